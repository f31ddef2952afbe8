/*
 * Reads the entries of a directory index node, either inside an INDX record or in an $INDEX_ROOT
 * value, into pairs of file reference and parsed $FILE_NAME key. Both public functions only find
 * the node header and hand it to parseNode. parseNode walks the entries until the last-entry flag,
 * stopping early and setting damaged when a length points outside the node.
 */
#include "filesystems/ntfs/index_record.h"

namespace qvx::ntfs {

namespace {

// In an INDX record the VCN sits at byte 16 and the node header at byte 24; in an $INDEX_ROOT
// value the node header starts at byte 16.
constexpr std::size_t kRecordVcn = 16;
constexpr std::size_t kRecordNode = 24;
constexpr std::size_t kRootNode = 16;

// Node header, from its own start.
constexpr std::size_t kEntriesOffset = 0;
constexpr std::size_t kIndexLength = 4;

// Entry.
constexpr std::size_t kEntryLength = 8;
constexpr std::size_t kKeyLength = 10;
constexpr std::size_t kEntryFlags = 12;
constexpr std::size_t kKey = 16;
constexpr std::uint16_t kLastEntry = 0x0002;

// Walks the entries of the node whose header starts at `node` in `bytes`.
IndexEntries parseNode(ByteSpan bytes, std::size_t node) {
    IndexEntries parsed;
    const std::size_t first = le32(bytes, node + kEntriesOffset);
    const std::size_t length = le32(bytes, node + kIndexLength);
    // A first-entry offset beyond the node length leaves no entries to walk.
    if (!fits(bytes, node, 8) || first > length) {
        parsed.damaged = true;
        return parsed;
    }
    std::size_t end = node + length;
    // A node longer than the bytes is still walked up to their end, so the entries that do fit are
    // kept.
    if (!fits(bytes, node, length)) {
        parsed.damaged = true;
        end = bytes.size();
    }
    const ByteSpan area = bytes.first(end);
    std::size_t offset = node + first;
    // Every entry is at least 16 bytes long, so the walk ends with the node.
    while (true) {
        if (!fits(area, offset, kKey)) {
            parsed.damaged = true;
            break;
        }
        const std::size_t entryLength = le16(area, offset + kEntryLength);
        const std::uint16_t flags = le16(area, offset + kEntryFlags);
        if (entryLength < kKey || !fits(area, offset, entryLength)) {
            parsed.damaged = true;
            break;
        }
        // The last entry's key is not read, so the walk ends before it.
        if ((flags & kLastEntry) != 0) {
            break;
        }
        const std::size_t keyLength = le16(area, offset + kKeyLength);
        if (kKey + keyLength > entryLength) {
            parsed.damaged = true;
            break;
        }
        // The entry's first 8 bytes are the file reference. A key that does not parse marks the
        // node damaged, but the walk goes on to the next entry.
        if (auto name = parseFileName(area.subspan(offset + kKey, keyLength))) {
            parsed.entries.push_back({le64(area, offset), std::move(*name)});
        } else {
            parsed.damaged = true;
        }
        offset += entryLength;
    }
    return parsed;
}

}  // namespace

std::optional<IndexRecord> parseIndexRecord(ByteSpan record) {
    if (!hasText(record, 0, "INDX")) {
        return std::nullopt;
    }
    IndexRecord parsed;
    parsed.vcn = le64(record, kRecordVcn);
    parsed.entries = parseNode(record, kRecordNode);
    return parsed;
}

IndexEntries parseIndexRoot(ByteSpan value) {
    return parseNode(value, kRootNode);
}

}  // namespace qvx::ntfs
