// Writes small binary fixtures field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qvx::test {

// GCC 12 at -O3 warns falsely of a std::vector of bytes that grows by an insert after earlier
// growth (-Wstringop-overflow, -Warray-bounds inside the standard headers, a false positive of
// its optimiser that later versions no longer give): the two are kept off for this builder.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

class ByteBuilder {
  public:
    explicit ByteBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}

    ByteBuilder& byte(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    ByteBuilder& bytes(std::initializer_list<std::uint8_t> values) {
        bytes_.insert(bytes_.end(), values);
        return *this;
    }
    ByteBuilder& bytes(std::span<const std::uint8_t> values) {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
        return *this;
    }
    ByteBuilder& text(std::string_view t) {
        bytes_.insert(bytes_.end(), t.begin(), t.end());
        return *this;
    }
    ByteBuilder& fill(std::size_t count, std::uint8_t v) {
        bytes_.insert(bytes_.end(), count, v);
        return *this;
    }
    // Integers in the builder's byte order.
    ByteBuilder& u16(std::uint32_t v) { return number(v, 2, bigEndian_); }
    ByteBuilder& u32(std::uint64_t v) { return number(v, 4, bigEndian_); }
    // Integers in a fixed byte order.
    ByteBuilder& be16(std::uint32_t v) { return number(v, 2, true); }
    ByteBuilder& be32(std::uint64_t v) { return number(v, 4, true); }
    ByteBuilder& be64(std::uint64_t v) { return number(v, 8, true); }
    ByteBuilder& le16(std::uint32_t v) { return number(v, 2, false); }
    ByteBuilder& le32(std::uint64_t v) { return number(v, 4, false); }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& get() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    ByteBuilder& number(std::uint64_t v, int width, bool big) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (big ? width - 1 - i : i);
            bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
        }
        return *this;
    }

    bool bigEndian_;
    std::vector<std::uint8_t> bytes_;
};

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

}  // namespace qvx::test
