// A value or the error that kept it from being made: what every fallible call of platform/ and
// tk/ returns. It is the part of C++23's std::expected that the program uses, under the same
// names, and exists because not every compiler that builds the program has that one: the
// program is C++20, the machines that build it have g++ 12, and the fuzz build's clang 14
// cannot compile libstdc++'s <expected>. Once every compiler of every build can, the program
// moves to std::expected and this file goes.
#pragma once

#include <utility>
#include <variant>

#include "platform/system_error.hpp"

namespace vantrel {

/// The error side of an `Expected`, as `return Unexpected(error);`.
template <class E>
struct Unexpected {
  explicit Unexpected(E e) : error(std::move(e)) {}
  E error;
};

template <class T, class E = SystemError>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
  Expected(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u.error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T&& operator*() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  /// The error; only when there is no value.
  const E& error() const { return std::get<1>(v_); }
  template <class U>
  T value_or(U&& other) const& {
    return has_value() ? **this : static_cast<T>(std::forward<U>(other));
  }

  /// A value equal to `v`, as with std::expected.
  friend bool operator==(const Expected& x, const T& v) { return x.has_value() && *x == v; }

 private:
  std::variant<T, E> v_;
};

/// Success without a value, or the error.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  template <class G>
  Expected(Unexpected<G> u) : error_(std::move(u.error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const E& error() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace vantrel
