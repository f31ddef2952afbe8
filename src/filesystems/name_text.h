// Turning on-disk names into UTF-8 text, and the test a name must pass before it is listed or
// used as a file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// Appends code point `codePoint` to `out` as UTF-8 (U+FFFD for values that are not scalars).
void appendUtf8(std::string& out, std::uint32_t codePoint);

// Decodes UTF-16 little-endian units; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// One byte of an 8.3 name in code page 437, as UTF-8.
void appendCodePage437(std::string& out, std::uint8_t byte);

// False for an empty name, "." and "..", and names holding a control character (1..31) or one
// of " \ / ? * < > | ; true otherwise (':' and letters of every script pass).
bool isValidName(std::string_view utf8);

}  // namespace qvx
