// A small set of enumeration values, standing for the library's set types (provider flags,
// field attributes, field life cycles).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace platform::db {

/// A set over an enumeration whose values are 0..31.
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr void Include(E v) { bits_ |= Bit(v); }
  constexpr void Exclude(E v) { bits_ &= ~Bit(v); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr uint32_t Bit(E v) { return uint32_t(1) << static_cast<unsigned>(v); }
  uint32_t bits_ = 0;
};

}  // namespace platform::db
