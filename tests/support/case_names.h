// Parameterised cases named by their table row. A row names itself with a
// `name` member, or, where its name is made from its fields, with a function
// caseName(row) beside its type. GoogleTest then names each test and prints
// each parameter by that name (never by the row's raw bytes, padding and
// pointers included):
//
//   using testsupport::PrintTo;  // in the namespace of the row's type
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(rows), testsupport::CaseName());
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace testsupport {

template <class Case>
concept RowWithName = requires(const Case& c) {
  std::string_view(c.name);
};

template <class Case>
concept NamedRow = RowWithName<Case> || requires(const Case& c) {
  { caseName(c) } -> std::convertible_to<std::string>;
};

template <NamedRow Case>
std::string rowName(const Case& c) {
  if constexpr (RowWithName<Case>)
    return std::string(c.name);
  else
    return caseName(c);
}

// Found by GoogleTest beside the row's type once a using-declaration puts it
// there; more constrained than GoogleTest's own, so it is the one chosen.
template <NamedRow Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << rowName(c);
}

// The name generator: the row's name with each character a test name cannot
// hold made '_' ("grey -1 bits" is grey__1_bits).
struct CaseName {
  template <NamedRow Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name = rowName(info.param);
    for (char& ch : name) {
      const bool letterOrDigit =
          (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
      if (!letterOrDigit)
        ch = '_';
    }
    return name;
  }
};

}  // namespace testsupport
