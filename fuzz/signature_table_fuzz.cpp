// The signature table loader (records of four lines, hexadecimal signatures, decimal sizes)
// and the matcher built from what it loaded, tried on sectors cut from the same input.
#include "carving/signature_matcher.h"
#include "carving/signature_table.h"
#include "fuzz_support.h"

using qvx::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qvx::SignatureTable table;
    qvx::appendSignatureRecords(text, table);
    for (const auto& entry : table) {
        require(entry.maxSizeBytes() <= std::numeric_limits<std::int32_t>::max());
        require(qvx::readDecimal(entry.signatureLength) ==
                static_cast<std::int64_t>(entry.signature.size()));
    }

    const qvx::SignatureMatcher matcher(table);
    const qvx::ByteSpan input = qvx::fuzz::inputBytes(data, size);
    for (std::size_t at = 0; at < size; at += 97) {
        const qvx::ByteSpan sector = input.subspan(at, std::min<std::size_t>(512, size - at));
        if (const qvx::FileType* entry = matcher.match(sector)) {
            require(entry >= table.data() && entry < table.data() + table.size());
            require(entry->signature.size() <= sector.size());
            for (std::size_t i = 0; i < entry->signature.size(); ++i) {
                require(std::to_integer<std::uint8_t>(sector[i]) == entry->signature[i]);
            }
        }
    }
    return 0;
}
