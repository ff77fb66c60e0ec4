#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/json/json.h"
#include "game/story/story_state.h"

// The small language story scripts use on their flags and variables: conditions ("flag:x",
// "!flag:x", "var:gold >= 10", "!var:gold"), assignments ("gold += 5"), and references inside shown
// texts (${name}, $name or {name}) that name variables, the player's name and gender, or pronouns
// that follow the gender. Everything here but the catalogue is a pure function.
namespace zv {

// A reference in a shown text: group 1 is the name of ${name}, group 2 of $name, group 3 of {name}.
inline constexpr std::string_view kStoryReferencePattern =
    R"(\$\{([A-Za-z_]\w*)\}|\$([A-Za-z_]\w*)|\{([A-Za-z_]\w*)\})";
// An assignment: name, operator, number (no plus sign, no exponent, no leading point).
inline constexpr std::string_view kStorySetVarPattern = R"(^\s*([A-Za-z_]\w*)\s*(\+=|-=|=)\s*(-?\d+(?:\.\d+)?)\s*$)";
// A variable condition: name, then an optional operator and an optional number.
inline constexpr std::string_view kStoryVarConditionPattern =
    R"(^\s*([A-Za-z_]\w*)\s*(>=|<=|==|!=|>|<)?\s*(-?\d+(?:\.\d+)?)?\s*$)";

// A variable's value as a shown text: a text as it is, an integer in decimal digits, a real as
// the shortest decimal that reads back the same with at least one digit after the point (2.5,
// 3.0), in exponent form from 1e21 up and below 1e-6 (1e+21, 1.5e-7).
std::string storyValueText(const Json& value);

// Every reference replaced by what it resolves to; one that resolves to nothing stays as written.
// Names are read greedily: $gold_total names gold_total.
std::string substituteVars(std::string_view text, const Json& variables);

// What a reference names, matched in lower case: "name", "playername" or "player_name" give the
// player's name, "gender" or "player_gender" the gender, the pronoun words their pronoun, and any
// other name the variable of that exact name, else of its lower-case form. A reference that
// starts with a capital letter raises the first letter of the result ({They} gives She).
std::optional<std::string> resolveReference(std::string_view name, const Json& variables);

// The player's pronouns, chosen by "player_gender" in any case: "male", "female", else they.
struct Pronouns {
  std::string they;
  std::string them;
  std::string their;
  std::string theirs;
  std::string themself;
  bool operator==(const Pronouns&) const = default;
};
Pronouns pronounsFor(const Json& variables);

// Reads a variable as a number, `fallback` when it holds none: `StoryState::getVar` of a state.
using StoryNumberReader = std::function<StoryNumber(std::string_view name, StoryNumber fallback)>;
StoryNumberReader numberReaderOf(const StoryState& state);

struct StorySetVar {
  std::string name;
  StoryNumber value;
};
// The variable an assignment sets and its new value ("=" sets, "+=" and "-=" start from the
// current value, 0 when there is none); nullopt when the expression is malformed.
std::optional<StorySetVar> parseSetVar(std::string_view expression, const StoryNumberReader& read);

// A variable condition without its prefix: with an operator and a number, that comparison (2
// equals 2.0); otherwise whether the variable is not 0. A malformed expression is false.
bool evaluateVarExpression(std::string_view expression, const StoryNumberReader& read);

// A beat's condition against a state: "flag:" and "!flag:" test the flag named by the rest, taken
// as written; "var:" and "!var:" a variable condition. Any other text, the empty text included, is
// true.
bool evaluateStoryCondition(std::string_view condition, const StoryState& state);

// One known variable: its default, seeded into a state that lacks it, and the bounds assignments
// are held to.
struct StoryVariableDef {
  std::string id;
  std::string type = "integer";
  StoryNumber defaultValue = 0;
  StoryNumber min = -std::numeric_limits<double>::infinity();
  StoryNumber max = std::numeric_limits<double>::infinity();

  // Every key must hold its kind when present, the keys read only for authors ("name",
  // "category", "icon", "description") included; a missing id fails too.
  static StoryVariableDef fromJson(const Json& json);
  bool operator==(const StoryVariableDef&) const = default;
};

// The catalogue of known story variables, read once from "assets/story/world/variables.json".
// Process-wide and read-only once loaded; before it has loaded, and for a variable it does not
// define, values pass unclamped.
class StoryVariablesCatalog {
 public:
  static constexpr std::string_view kAssetPath = "assets/story/world/variables.json";
  using DefinitionMap = tsl::ordered_map<std::string, StoryVariableDef>;

  StoryVariablesCatalog(const StoryVariablesCatalog&) = delete;  // one catalogue per process
  StoryVariablesCatalog& operator=(const StoryVariablesCatalog&) = delete;

  // Created empty and not loaded on first use. Read-only after start-up: the variable definitions
  // load once before any story runs and are only read afterwards.
  static StoryVariablesCatalog& instance();
  // Tests: replaces the process-wide catalogue with a fresh, empty one.
  static void resetInstance();

  // Reads the catalogue asset the first time; a failure is logged once and leaves whatever was
  // read before it, and the catalogue counts as loaded either way. Never fails.
  Task<void> ensureLoaded();
  // Replaces the definitions with those under "variables", in file order (a later entry of the
  // same id replaces the earlier one). An entry that fails stops the reading with its
  // JsonTypeError; the entries before it stay. Bounds written the wrong way round are logged and
  // swapped.
  void loadFromMap(const Json& map);

  bool isLoaded() const { return _loaded; }
  const DefinitionMap& definitions() const { return _definitions; }
  // Each definition's default value, in file order.
  tsl::ordered_map<std::string, StoryNumber> defaults() const;
  // The value held within the variable's bounds; unchanged for a variable the catalogue lacks.
  StoryNumber clamp(std::string_view name, StoryNumber value) const;

 private:
  StoryVariablesCatalog() = default;

  DefinitionMap _definitions;
  bool _loaded = false;
};

// The state with an assignment applied and its result held within the catalogue's bounds. A
// malformed assignment is logged and changes nothing, and the same state comes back.
StoryState applyStorySetVar(const StoryState& state, std::string_view expression,
                            const StoryVariablesCatalog& catalog = StoryVariablesCatalog::instance());

}  // namespace zv
