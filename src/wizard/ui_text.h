// The system's texts (UTF-8, as the engine and the texts headers hold them) as Qt strings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qvx {

inline QString textOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline QString textOf(const char* utf8) {
    return QString::fromUtf8(utf8);
}

inline QString textOf(const std::string& utf8) {
    return textOf(std::string_view(utf8));
}

}  // namespace qvx
