#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"

namespace zv::test {

template <typename R>
R readRecord(std::string_view text) {
  return R::fromJson(parseJson(text));
}

// Written as JSON text and read back, as the catalogue stores and rebuilds cards.
template <typename R>
R roundTrip(const R& record) {
  return R::fromJson(parseJson(record.toJson().dump()));
}

inline std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The path of the type error that `read` raises, or a note that it raised none.
inline std::string typeErrorPath(const std::function<void()>& read) {
  try {
    read();
  } catch (const JsonTypeError& e) {
    return e.path();
  }
  return "<no type error>";
}

}  // namespace zv::test
