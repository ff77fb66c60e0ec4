#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace zv::test {

// The word a sign that changes what a text means is spelled as in a test name; null for others.
inline const char* signWord(char sign) {
  switch (sign) {
    case '#':
      return "hash";
    case '!':
      return "not";
    case '<':
      return "lt";
    case '>':
      return "gt";
    case '=':
      return "eq";
    default:
      return nullptr;
  }
}

// A case's readable label as a test name ([A-Za-z0-9_] only). Each run of other characters
// becomes one underscore, except the signs of signWord and a "-" that starts a word, "minus",
// which become words of their own (so "-5" and "5", "<=" and "=" stay apart). An empty label is
// "empty".
inline std::string testNameOf(std::string_view label) {
  const auto isWordChar = [&label](std::size_t i) {
    return i < label.size() && std::isalnum(static_cast<unsigned char>(label[i]));
  };
  std::string name;
  const auto separate = [&name] {
    if (!name.empty() && name.back() != '_') name += '_';
  };
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char* word = signWord(label[i]);
    if (label[i] == '-' && (i == 0 || !isWordChar(i - 1)) && isWordChar(i + 1)) word = "minus";
    if (isWordChar(i)) {
      name += label[i];
    } else if (word) {
      separate();
      name += word;
      name += '_';
    } else {
      separate();
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

// Names each instance of a parameterized suite by what its parameter prints (its PrintTo), for
// the fourth argument of INSTANTIATE_TEST_SUITE_P. Printed labels must differ between instances.
struct PrintedName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return testNameOf(::testing::PrintToString(info.param));
  }
};
inline constexpr PrintedName printedName;

}  // namespace zv::test
