/*
 * Builds and combines sets as 256-bit masks, one bit per byte value.
 */
#include "text/charset.h"

namespace stylora {

CharSet::CharSet(std::string_view members) {
  for (char c : members) bits_.set(static_cast<unsigned char>(c));
}

CharSet CharSet::Range(unsigned char first, unsigned char last) {
  CharSet s;
  // The wider counter lets last be 255, where an unsigned char would wrap around.
  for (unsigned c = first; c <= last; ++c) s.bits_.set(c);
  return s;
}

CharSet CharSet::operator+(const CharSet& other) const {
  CharSet s;
  s.bits_ = bits_ | other.bits_;
  return s;
}

CharSet CharSet::operator~() const {
  CharSet s;
  s.bits_ = ~bits_;
  return s;
}

}  // namespace stylora
