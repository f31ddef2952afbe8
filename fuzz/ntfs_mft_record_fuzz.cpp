// MFT record: the update sequence, the header and the attribute walk with every attribute's
// $FILE_NAME, $STANDARD_INFORMATION, data runs and attribute list.
#include <cstring>
#include <vector>

#include "filesystems/ntfs/attribute_list.h"
#include "filesystems/ntfs/data_runs.h"
#include "filesystems/ntfs/file_name.h"
#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/update_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qvx::ntfs;
    std::vector<std::byte> record(size);
    if (size != 0) {
        std::memcpy(record.data(), data, size);
    }
    // The record is parsed only after its update sequence has been applied to it.
    applyUpdateSequence(record, "FILE");
    const auto parsed = parseMftRecord(record);
    if (!parsed) {
        return 0;
    }
    // Each attribute's value goes to the parser its type names; the results are dropped, so these
    // calls are only checked for returning.
    for (const Attribute& a : parsed->attributes) {
        switch (a.type) {
            case kFileName:
                parseFileName(a.value);
                break;
            case kStandardInformation:
                parseStandardInformation(a.value);
                break;
            case kAttributeList:
                parseAttributeList(a.value);
                break;
            // Other non-resident attributes have their mapping pairs decoded from their lowest VCN
            // against a 2^20-cluster volume; resident ones are skipped.
            default:
                if (a.nonResident) {
                    decodeDataRuns(a.mappingPairs, a.lowestVcn, 1u << 20);
                }
        }
    }
    return 0;
}
