// The end searches of the formats whose directory comes last (Canon CRW, Sigma X3F).
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    qvx::fuzz::requireEndInside(qvx::crwEnd(bytes), bytes);
    qvx::fuzz::requireEndInside(qvx::x3fEnd(bytes), bytes);
    return 0;
}
