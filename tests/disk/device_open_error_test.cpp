// The words of a failed open name what went wrong for this kind of source and this user: an
// image file the user may not read is not a question of the 'disk' group, root refused by a
// container does not need root, and a socket is not a missing disk.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "disk/device_opener.h"
#include "fixtures/disk_image.h"
#include "fixtures/temp_dir.h"
#include "fixtures/unix_socket.h"

namespace qvx {
namespace {

TEST(DeviceOpenError, NamesWhatThePathIsAndWhoAsked) {
    test::TempDir dir;
    const std::string image = test::makeImage(dir / "card.img", kSectorSize).string();
    const std::string socket = (dir / "qvx.sock").string();
    const test::BoundUnixSocket bound(socket);
    ASSERT_TRUE(bound.bound()) << std::strerror(errno);
    const std::string missing = (dir / "missing.img").string();
    const std::string disk = "/dev/qvx-no-such-disk";  // a device the system no longer has

    const struct {
        const char* name;
        std::string path;
        int err;
        bool asRoot;
        ErrorCode code;
        std::string message;
    } cases[] = {
        {"image file the user may not read", image, EACCES, false, ErrorCode::PermissionDenied,
         image + ": permission denied (this user may not read the image file)"},
        {"image file refused to root", image, EPERM, true, ErrorCode::PermissionDenied,
         image + ": permission denied (this user may not read the image file)"},
        {"disk refused to a user", disk, EACCES, false, ErrorCode::PermissionDenied,
         disk + ": permission denied (reading a disk needs root or membership of the 'disk' "
                "group)"},
        {"disk refused to root", disk, EPERM, true, ErrorCode::PermissionDenied,
         disk + ": not permitted, even to root (a container or security policy forbids reading "
                "this disk)"},
        {"socket", socket, ENXIO, false, ErrorCode::InvalidArgument,
         socket + ": not a disk or a disk image file"},
        {"missing image", missing, ENOENT, false, ErrorCode::NotFound,
         missing + ": no such disk or image"},
        {"disk that went away", disk, ENXIO, true, ErrorCode::NotFound,
         disk + ": no such disk or image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Error error = deviceOpenError(c.path, c.err, c.asRoot);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

}  // namespace
}  // namespace qvx
