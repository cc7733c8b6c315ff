// A set of 8-bit character codes, tested by one bit lookup.
//
// Sets are small values: pass them by value or const reference, combine them
// with + and build them from a string of members or a range.
#pragma once

#include <bitset>
#include <string_view>

namespace stylora {

class CharSet {
 public:
  CharSet() = default;
  // The set of the characters in `members`.
  explicit CharSet(std::string_view members);

  static CharSet Range(unsigned char first, unsigned char last);

  bool Contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  CharSet operator+(const CharSet& other) const;
  // Every character that is not in this set.
  CharSet operator~() const;
  bool operator==(const CharSet& other) const = default;

 private:
  std::bitset<256> bits_;
};

}  // namespace stylora
