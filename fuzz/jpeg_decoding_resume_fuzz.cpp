// A JPEG's decoding taken up again against decoding from the start: the input's first bytes
// are decoded, then all of it, by one decoding and by a copy of it, and a decoding of all of
// it is taken back to where the first run ended; each must decide exactly as validateJpeg
// over all of it, trail included. Input: where the first run ends (2 bytes,
// a share of the rest), then the picture.
#include "carving/jpeg_validation.h"
#include "fuzz_support.h"

using qvx::fuzz::require;

namespace {

bool sameTrail(const qvx::JpegDcTrail& a, const qvx::JpegDcTrail& b) {
    return a.restartInterval == b.restartInterval && a.mcusPerLine == b.mcusPerLine &&
           a.levels == b.levels && a.offsets == b.offsets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data + 2, size - 2);
    const std::size_t share = static_cast<std::size_t>(data[0]) << 8 | data[1];
    const std::size_t cut = bytes.size() * share / 0xFFFF;

    qvx::JpegDcTrail freshTrail;
    const qvx::JpegValidation fresh = qvx::validateJpeg(bytes, &freshTrail);

    qvx::JpegDecoding decoding;
    qvx::JpegDcTrail trail;
    const qvx::JpegValidation first = decoding.validate(bytes.first(cut), &trail);
    require(first.valid <= cut);
    require(decoding.resumesAt() <= cut);
    qvx::JpegDecoding copy = decoding;
    qvx::JpegDcTrail copyTrail = trail;
    // A decoding of all of it taken back to the cut, where it can be, decodes on as well.
    qvx::JpegDecoding back;
    qvx::JpegDcTrail backTrail;
    (void)back.validate(bytes, &backTrail);
    const bool wentBack = back.rewind(cut);
    require(!wentBack || back.resumesAt() <= cut);
    for (auto* d : {&decoding, &copy, &back}) {
        if (d == &back && !wentBack) {
            continue;
        }
        qvx::JpegDcTrail& t = d == &decoding ? trail : d == &copy ? copyTrail : backTrail;
        const qvx::JpegValidation resumed = d->validate(bytes, &t);
        require(resumed.valid == fresh.valid && resumed.ended == fresh.ended &&
                resumed.decoded == fresh.decoded);
        require(sameTrail(t, freshTrail));
    }
    return 0;
}
