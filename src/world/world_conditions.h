#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "core/json/json.h"

// The world's condition language: the texts that decide which beats, people, objects and story
// events are live, written as clauses joined by "&&" ("flag:met_zephyr && day>=3 && !flag:left").
namespace zv::world {

// The story flags that are set, in the order they were first set.
using WorldFlags = tsl::ordered_set<std::string>;
// The world variables by name, each kept as the JSON value it was stored as; numbers in practice.
using WorldVars = tsl::ordered_map<std::string, Json>;

// A decimal whole number as both of the world's languages write it: an optional "-" and digits,
// nothing else; none when it is no such number or does not fit 64 bits.
std::optional<std::int64_t> parseWorldInteger(std::string_view text);
// How many characters at the start of `text` make a name: letters, digits, "_" and ".".
std::size_t worldNameLength(std::string_view text);

// A world variable as a whole number: a number truncated toward zero and held within the 64-bit
// range; anything else, and a variable never set, reads as 0.
std::int64_t worldVarAsInt(const WorldVars& vars, std::string_view name);

// Whether one clause holds: "flag:" + name and "!flag:" + name test the flags for the trimmed name;
// name op n (op one of >=, <=, ==, !=, =, >, <; n a whole number, possibly negative) compares the
// day when the name is "day", else the variable as `worldVarAsInt` reads it. Any other clause holds,
// among them a fraction ("x>=1.5"), another word before a colon ("foo:bar") and a number too large
// for 64 bits.
bool worldClauseHolds(std::string_view clause, const WorldFlags& flags, const WorldVars& vars, std::int64_t day);

// Whether a condition holds: none, or only blanks, always holds; otherwise every clause between
// the "&&"s must, each trimmed, an empty one holding.
bool evalWorldCondition(const std::optional<std::string>& condition, const WorldFlags& flags, const WorldVars& vars,
                        std::int64_t day);

}  // namespace zv::world
