// INDX record: update sequence, then the entries; also read as an $INDEX_ROOT value.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filesystems/ntfs/index_record.h"
#include "filesystems/ntfs/update_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qvx::ntfs;
    // The input is copied because the update sequence is applied to the record in place.
    std::vector<std::byte> record(size);
    if (size != 0) {
        std::memcpy(record.data(), data, size);
    }
    if (parseIndexRoot(record).entries.size() > size / 82) {
        std::abort();
    }
    // The index root is parsed from the raw bytes above; the record only after this fix-up.
    applyUpdateSequence(record, "INDX");
    const auto parsed = parseIndexRecord(record);
    if (parsed && parsed->entries.entries.size() > size / 82) {
        std::abort();
    }
    return 0;
}
