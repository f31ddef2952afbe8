// Bounds-checked little-endian reads over byte spans: the only way parsers touch disk data.
//
// Every reader takes the span and a byte offset. A read that does not fit in the span yields
// 0 instead of touching memory outside it, so a damaged length or offset read from disk can
// never make a parser read out of bounds. Parsers that must tell "zero" from "out of range"
// check with fits() first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qvx {

using ByteSpan = std::span<const std::byte>;

// True when [offset, offset + length) lies inside a span of `size` bytes; overflow-proof.
constexpr bool fits(std::size_t size, std::size_t offset, std::size_t length) {
    return offset <= size && length <= size - offset;
}
constexpr bool fits(ByteSpan bytes, std::size_t offset, std::size_t length) {
    return fits(bytes.size(), offset, length);
}

constexpr std::uint8_t u8(ByteSpan bytes, std::size_t offset) {
    return fits(bytes, offset, 1) ? std::to_integer<std::uint8_t>(bytes[offset]) : 0;
}

namespace detail {
template <typename T>
constexpr T readLittleEndian(ByteSpan bytes, std::size_t offset) {
    if (!fits(bytes, offset, sizeof(T))) {
        return 0;
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value = static_cast<T>(
            value | (static_cast<T>(std::to_integer<std::uint8_t>(bytes[offset + i])) << (8 * i)));
    }
    return value;
}
template <typename T>
constexpr T readBigEndian(ByteSpan bytes, std::size_t offset) {
    if (!fits(bytes, offset, sizeof(T))) {
        return 0;
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value = static_cast<T>((value << 8) | std::to_integer<std::uint8_t>(bytes[offset + i]));
    }
    return value;
}
}  // namespace detail

constexpr std::uint16_t le16(ByteSpan b, std::size_t off) {
    return detail::readLittleEndian<std::uint16_t>(b, off);
}
constexpr std::uint32_t le32(ByteSpan b, std::size_t off) {
    return detail::readLittleEndian<std::uint32_t>(b, off);
}
constexpr std::uint64_t le64(ByteSpan b, std::size_t off) {
    return detail::readLittleEndian<std::uint64_t>(b, off);
}
constexpr std::uint16_t be16(ByteSpan b, std::size_t off) {
    return detail::readBigEndian<std::uint16_t>(b, off);
}
constexpr std::uint32_t be32(ByteSpan b, std::size_t off) {
    return detail::readBigEndian<std::uint32_t>(b, off);
}
constexpr std::uint64_t be64(ByteSpan b, std::size_t off) {
    return detail::readBigEndian<std::uint64_t>(b, off);
}

// True when the bytes at `offset` spell `text` exactly (and fit in the span).
constexpr bool hasText(ByteSpan bytes, std::size_t offset, std::string_view text) {
    if (!fits(bytes, offset, text.size())) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::to_integer<char>(bytes[offset + i]) != text[i]) {
            return false;
        }
    }
    return true;
}

// The sub-span [offset, offset + length) clipped to what the span holds.
constexpr ByteSpan slice(ByteSpan bytes, std::size_t offset, std::size_t length) {
    if (offset >= bytes.size()) {
        return {};
    }
    return bytes.subspan(offset, std::min(length, bytes.size() - offset));
}

}  // namespace qvx
