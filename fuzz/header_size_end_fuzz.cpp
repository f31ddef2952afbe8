// The picture ends read from a header: BMP and WebP sizes, icon directories, RAF pointers.
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    for (auto finder : {qvx::bmpEnd, qvx::webpEnd, qvx::icoEnd, qvx::rafEnd}) {
        qvx::fuzz::requireEndInside(finder(bytes), bytes);
    }
    return 0;
}
