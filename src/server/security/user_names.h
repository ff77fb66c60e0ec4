#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the account service reads the user names players choose: one text per look of a name, so
// that a name cannot be registered again in full-width or other compatibility forms, and no name
// carries characters that are not seen (controls, format and bidirectional marks, joiners).
namespace zv::server::names {

// Why `name` cannot be a user name, as the player is shown it; none when it can. Counts and
// checks the name as it will be stored (normalised): 3 to 32 characters, no space at either end,
// nothing but visible characters and spaces.
std::optional<std::string> nameRefusal(std::string_view name);

// The name as it is stored and shown: its compatibility composition (NFKC). Bytes that are not
// UTF-8 come back unchanged (such a name is refused anyway).
std::string normalisedName(std::string_view name);

// The key names are unique by and found by: the normalised name, case-folded, so "Ann", "ANN" and
// the full-width "ＡＮＮ" are one name.
std::string nameKey(std::string_view name);

}  // namespace zv::server::names
