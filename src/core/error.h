// Errors cross subsystem boundaries as values: a code, the sector where it happened (when
// there is one) and a sentence for the user. Message boxes and the CLI show `message`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace qvx {

enum class ErrorCode {
    NotFound,          // the device or file is not there
    PermissionDenied,  // the device is there but we may not read it
    ReadFailed,        // the device answered with an I/O error
    InvalidArgument,   // the caller asked for something that cannot be done
    Damaged,           // a structure was recognised but is not usable
    Unsupported,
    Cancelled,
    Io,  // any other operating-system failure
};

struct Error {
    ErrorCode code = ErrorCode::Io;
    std::string message;
    std::optional<std::uint64_t> sector;
};

// A value or an Error. Small on purpose: std::expected arrives with C++23.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T val) : state_(std::move(val)) {}          // NOLINT(google-explicit-constructor)
    Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<Error>(state_); }

  private:
    std::variant<T, Error> state_;
};

// For operations that give nothing back but may fail.
struct Done {};
using Status = Result<Done>;
inline Status success() {
    return Done{};
}

}  // namespace qvx
