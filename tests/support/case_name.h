// Test names for the rows of a parameterised GoogleTest table.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace kvextest {

// The test name for a row called `text`: letters and digits stay, every other
// character becomes '_'. GoogleTest accepts only those in a name, and a row's
// name may be free text ("substitution by a line feed", "subc=x").
inline std::string TestNameOf(std::string_view text) {
  std::string n;
  n.reserve(text.size());
  for (const char c : text) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

// Names every row of a table after its `name` member; the last argument of
// INSTANTIATE_TEST_SUITE_P: kvextest::ByCaseName().
struct ByCaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return TestNameOf(info.param.name);
  }
};

}  // namespace kvextest
