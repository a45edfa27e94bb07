// Results that carry either a value or the one line that tells the user what
// went wrong.  Every failure in the player travels up to main as one of
// these, so nothing is lost and nothing is printed twice.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orvalune::player {

struct Error {
  std::string message;  // one line, no trailing newline, no program name
  int exitStatus = 1;   // 2 for a command line that makes no sense, 130 when interrupted
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : content_(std::move(value)) {}
  Result(Error error) : content_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(content_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(content_); }
  T&& value() && { return std::get<T>(std::move(content_)); }
  const T& value() const& { return std::get<T>(content_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<Error>(content_); }

 private:
  std::variant<T, Error> content_;
};

// For operations that produce nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace orvalune::player
