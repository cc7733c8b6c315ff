// What the value matcher knows of numbers and types: a number as written,
// the dimensions a math expression can have, and what each numeric type of
// the value definition syntax accepts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stylora::current {

char LowerChar(char c);

bool EqualsLower(std::string_view s, std::string_view lower);

std::string Lower(std::string_view s);

// A number as the tokenizer wrote it: its value, whether it is an integer,
// and for a dimension the unit in lower case.
struct Numeric {
  double value = 0;
  bool integer = true;
  std::string unit;
};

Numeric ReadNumeric(std::string_view s);

// The dimensions a math expression can have; percent is a base of its own
// until it meets the dimension it resolves against.
enum Base { kLength, kAngle, kTime, kFrequency, kResolution, kFlex, kPercent, kBases };

struct MathType {
  std::array<int8_t, kBases> exp{};
  bool percentHint = false;  // a percentage was added into this (length + %)
  bool unknown = false;      // var() and the like: any type
  bool Number() const {
    for (int8_t e : exp) {
      if (e != 0) return false;
    }
    return true;
  }
  bool Single(Base b) const {
    for (int i = 0; i < kBases; ++i) {
      if (exp[i] != (i == b ? 1 : 0)) return false;
    }
    return true;
  }
};

std::optional<Base> UnitBase(std::string_view unit);

bool IsMathFunction(std::string_view lowerName);

// Custom functions (--name()) too: only the browser knows what they return.
bool IsSubstitution(std::string_view lowerName);

// What a builtin type accepts of numeric values.
enum class Want : uint8_t {
  None,
  Number,
  Integer,
  Length,
  LengthPercentage,
  Percentage,
  Angle,
  AnglePercentage,
  Time,
  TimePercentage,
  Frequency,
  FrequencyPercentage,
  Resolution,
  Flex,
  Dimension
};

Want NumericWant(std::string_view type);

bool TypeFits(const MathType& t, Want want);

}  // namespace stylora::current
