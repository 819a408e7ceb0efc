// A published property: reads like a field, and a write reaches the control.
#pragma once

#include <functional>
#include <utility>

namespace vcl {

template <class T>
class Property {
 public:
  using Filter = std::function<T(const T& requested)>;  // the value actually kept
  using Changed = std::function<void(const T& kept)>;   // runs after every write

  explicit Property(T initial, Changed changed = nullptr, Filter filter = nullptr)
      : value_(std::move(initial)), changed_(std::move(changed)), filter_(std::move(filter)) {}
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  Property& operator=(const T& value) {
    value_ = filter_ ? filter_(value) : value;
    if (changed_) changed_(value_);
    return *this;
  }
  operator const T&() const { return value_; }
  const T& Get() const { return value_; }

 private:
  T value_;
  Changed changed_;
  Filter filter_;
};

}  // namespace vcl
