// What a call of the file layer gives back: whether it succeeded and, when
// it did not, the reason, together in one value, so that the reason is the
// one of that call whatever thread asks and whenever. A reason is the
// system's wording (strerror, FormatMessageW) or the layer's own ("not a
// regular file"); it may be empty where there is nothing more to say than
// that the call failed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status Failure(std::string reason) { return Status(Kind::Failed, std::move(reason)); }
  // A failure because something has the name already: the caller may try
  // another name.
  static Status NameTaken(std::string reason) { return Status(Kind::NameTaken, std::move(reason)); }

  bool Ok() const { return kind_ == Kind::Ok; }
  explicit operator bool() const { return Ok(); }
  bool IsNameTaken() const { return kind_ == Kind::NameTaken; }
  // Empty on success.
  const std::string& Reason() const { return reason_; }

 private:
  enum class Kind { Ok, Failed, NameTaken };
  Status(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

  Kind kind_ = Kind::Ok;
  std::string reason_;
};

template <class T>
inline constexpr bool kIsUniquePointer = false;
template <class U>
inline constexpr bool kIsUniquePointer<std::unique_ptr<U>> = true;

// A value, or the failure that left none. A result that holds a
// std::unique_ptr is used through -> as the pointer itself.
template <class T>
class [[nodiscard]] Result {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): a value is a result as it is
  Result(T value) : value_(std::move(value)) {}
  // `failure` must not be Ok.
  // NOLINTNEXTLINE(google-explicit-constructor): so is a failure
  Result(Status failure) : status_(std::move(failure)) {}

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  const Status& Failure() const { return status_; }
  const std::string& Reason() const { return status_.Reason(); }

  // Only when Ok().
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  auto operator->() {
    if constexpr (kIsUniquePointer<T>) {
      return value_->get();
    } else {
      return &*value_;
    }
  }
  auto operator->() const {
    if constexpr (kIsUniquePointer<T>) {
      return value_->get();
    } else {
      return &*value_;
    }
  }
  // The value, taken out; only when Ok().
  T Take() { return std::move(*value_); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace platform
