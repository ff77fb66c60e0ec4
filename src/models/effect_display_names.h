#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The words a player reads for two kinds of data key: the trigger of a card effect ("on_play"
// reads "On Play") and a status a unit carries ("aura_speed_boost" reads "Haste Aura", the name
// its aura gives the units it reaches). Every key the shipped cards and the rules use has its own
// entry; the `find` forms answer null for any other key.
std::optional<std::string_view> findTriggerDisplayName(std::string_view trigger);
std::optional<std::string_view> findStatusDisplayName(std::string_view status);

// The entry's name, or, for a key without one, its words capitalised ("new_trigger" reads "New
// Trigger"), so that no id reaches the screen.
std::string triggerDisplayName(std::string_view trigger);
std::string statusDisplayName(std::string_view status);

}  // namespace zv
