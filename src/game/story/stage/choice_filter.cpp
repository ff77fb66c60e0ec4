/*
 * Decides which choices are offered by matching the prefix of each condition and looking the rest
 * up among the set flags. offeredChoiceIndices applies that test to the whole list and keeps
 * positions instead of copies.
 */
#include "game/story/stage/choice_filter.h"

#include <string>
#include <string_view>

namespace zv {

namespace {

constexpr std::string_view kFlagCondition = "flag:";
constexpr std::string_view kNotFlagCondition = "!flag:";

}  // namespace

bool isChoiceVisible(const StoryChoice& choice, const StoryTextSet& flags) {
  if (!choice.condition) return true;
  const std::string_view condition = *choice.condition;
  if (condition.starts_with(kFlagCondition))
    return flags.contains(std::string(condition.substr(kFlagCondition.size())));
  // Only one of the two prefixes can match, as this one starts with "!". The rest is looked up
  // exactly, so a blank after the colon becomes part of the flag's name.
  if (condition.starts_with(kNotFlagCondition))
    return !flags.contains(std::string(condition.substr(kNotFlagCondition.size())));
  return true;
}

std::vector<std::size_t> offeredChoiceIndices(const std::vector<StoryChoice>& choices, const StoryTextSet& flags) {
  std::vector<std::size_t> offered;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (isChoiceVisible(choices[i], flags)) offered.push_back(i);
  return offered;
}

}  // namespace zv
