/*
 * Evaluates the conditions, assignments and text references of story scripts and keeps the
 * catalogue of variable bounds. Assignments and variable conditions go the same way: a regular
 * expression splits the expression, a reader callback supplies the variable's current value, and
 * the number part is parsed into a StoryNumber. An applied assignment then passes through the
 * catalogue's clamp before it enters the new state. Shown texts take a separate path, from
 * substituteVars through resolveReference to the variable's text or a pronoun. The shared mutable
 * state is the process-wide catalogue, whose bounds take effect only once it is loaded.
 */
#include "game/story/story_variables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/text/text_utils.h"

namespace zv {
namespace {

constexpr std::string_view kCatalogTag = "[StoryVariables]";

// Compiled on the first call and kept for the rest of the run, since building a std::regex costs
// far more than returning a reference to it. The two functions below do the same for their
// patterns.
const std::regex& referenceRegex() {
  static const std::regex pattern(kStoryReferencePattern.data(), kStoryReferencePattern.size());
  return pattern;
}

const std::regex& setVarRegex() {
  static const std::regex pattern(kStorySetVarPattern.data(), kStorySetVarPattern.size());
  return pattern;
}

const std::regex& varConditionRegex() {
  static const std::regex pattern(kStoryVarConditionPattern.data(), kStoryVarConditionPattern.size());
  return pattern;
}

// A real in the shortest digits that read back to it, laid out as the story shows numbers.
std::string realText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Zero has to leave here: its magnitude is below 1e-6, so the test further down would lay it out
  // in exponent form.
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

  char buffer[64];
  // Without a precision, to_chars writes the fewest digits that read back to the same double. The
  // sign is taken off first and put back by hand, so the digit handling below never meets a minus
  // sign in front.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string scientific(buffer, result.ptr);  // "d.ddde+XX" or "de-XX"
  const auto e = scientific.find('e');
  // Splits the scientific form into bare digits and a power of ten: 1234.5 is written
  // "1.2345e+03", which gives the digits "12345" and the exponent 3.
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(scientific.substr(e + 1));
  const std::string sign = value < 0 ? "-" : "";

  const double magnitude = std::fabs(value);
  // Exponent form puts the point back after the first digit and drops the exponent's leading
  // zeros: "1.5e-07" becomes "1.5e-7", and a single digit gets no point, as in "1e+21".
  if (magnitude >= 1e21 || magnitude < 1e-6) {
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    return fmt::format("{}{}e{}{}", sign, mantissa, exponent < 0 ? "-" : "+", std::abs(exponent));
  }
  // A negative exponent needs one zero fewer than its size after the point: 0.025 has the digits
  // "25" and the exponent -2, so one zero goes between "0." and "25".
  if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
  // All digits lie before the point, so zeros fill the missing places: 1200 has the digits "12"
  // and four whole digits, which gives "1200.0". When digits are left over, the last return splits
  // them instead, "12345" into "1234.5".
  if (digits.size() <= wholeDigits) return sign + digits + std::string(wholeDigits - digits.size(), '0') + ".0";
  return sign + digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
}

// The variable as text, none when it is missing or null.
std::optional<std::string> variableText(const Json& variables, std::string_view name) {
  if (!variables.is_object()) return std::nullopt;
  const auto it = variables.find(name);
  if (it == variables.end() || it->is_null()) return std::nullopt;
  return storyValueText(*it);
}

// A number of the language: digits with an optional point, read as an integer without one.
std::optional<StoryNumber> literal(const std::string& text) {
  if (text.find('.') == std::string::npos) {
    std::int64_t integer = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;  // beyond 64 bits
    return StoryNumber(integer);
  }
  double real = 0.0;
  // The whole text must be consumed and the value must fit a double. Callers treat a number that
  // fails here like a malformed expression.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), real);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return StoryNumber(real);
}

// The one place that owns the catalogue. It holds nothing until instance() or resetInstance()
// fills it, and a reset destroys the old object, so references taken before it must not be used
// afterwards.
std::unique_ptr<StoryVariablesCatalog>& installedCatalog() {
  static std::unique_ptr<StoryVariablesCatalog> catalog;
  return catalog;
}

// A number key of a catalogue entry, keeping its kind.
StoryNumber numberKey(const JsonReader& r, std::string_view key, StoryNumber fallback) {
  if (!r.has(key)) return fallback;
  const Json value = r.any(key);
  const auto number = StoryNumber::fromJson(value);
  // The dereference on the next line relies on fail() throwing rather than returning.
  if (!number) r.fail(key, "number", value);
  return *number;
}

}  // namespace

std::string storyValueText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    // Unsigned values have their own case because those above the signed 64-bit maximum would not
    // survive the conversion used for signed integers.
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return realText(value.get<double>());
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    default:
      return value.dump();
  }
}

std::string substituteVars(std::string_view text, const Json& variables) {
  // Every form of reference contains "$" or "{", so a text with neither can skip the regular
  // expression.
  if (text.find_first_of("${") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const char* last = text.data();
  const char* const end = text.data() + text.size();
  // Walks the original text, not the output, so a value that itself contains "$gold" is inserted
  // as it is and not resolved again. With gold at 5, "Gold: $gold!" is built from "Gold: ", "5"
  // and, after the loop, the tail "!".
  for (std::cregex_iterator it(text.data(), end, referenceRegex()), done; it != done; ++it) {
    const std::cmatch& match = *it;
    out.append(last, match[0].first);
    std::string name;
    // The pattern's alternatives exclude each other, so exactly one of the three groups holds the
    // name.
    for (int group = 1; group <= 3; ++group)
      if (match[group].matched) name = match[group].str();
    out += resolveReference(name, variables).value_or(match[0].str());
    last = match[0].second;
  }
  out.append(last, end);
  return out;
}

// The fixed words are tested before the variables, so a script variable called "they" or "name"
// cannot be reached by a reference. The pronoun words always resolve; the others give nullopt when
// the variable behind them is missing or null.
std::optional<std::string> resolveReference(std::string_view name, const Json& variables) {
  const std::string key = toLowerAscii(name);
  std::optional<std::string> result;
  if (key == "name" || key == "playername" || key == "player_name") {
    result = variableText(variables, "player_name");
  } else if (key == "gender" || key == "player_gender") {
    result = variableText(variables, "player_gender");
  } else if (key == "pronoun" || key == "they") {
    result = pronounsFor(variables).they;
  } else if (key == "them") {
    result = pronounsFor(variables).them;
  } else if (key == "their") {
    result = pronounsFor(variables).their;
  } else if (key == "theirs") {
    result = pronounsFor(variables).theirs;
  } else if (key == "themself" || key == "themselves") {
    result = pronounsFor(variables).themself;
  } else {
    result = variableText(variables, name);
    if (!result) result = variableText(variables, key);
  }
  // Looks at the reference as written, since the lower-cased key has lost its capital. Only an
  // ASCII letter is raised: {Gold} with the value 5 still gives "5".
  if (result && !result->empty() && !name.empty() && name.front() >= 'A' && name.front() <= 'Z') {
    char& first = result->front();
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  }
  return result;
}

Pronouns pronounsFor(const Json& variables) {
  const std::string gender = toLowerAscii(variableText(variables, "player_gender").value_or(""));
  if (gender == "male") return {"he", "him", "his", "his", "himself"};
  if (gender == "female") return {"she", "her", "her", "hers", "herself"};
  return {"they", "them", "their", "theirs", "themself"};
}

// The lambda holds its own copy of the state, so the reader stays valid after the caller's state
// is gone and does not see later changes to that variable.
StoryNumberReader numberReaderOf(const StoryState& state) {
  return [state](std::string_view name, StoryNumber fallback) { return state.getVar(name, fallback); };
}

// Only computes the new value; storing it and holding it within bounds is left to
// applyStorySetVar. With gold at 10, "gold += 5" gives 15 and "gold -= -3" gives 13. Plain "="
// does not read the variable at all.
std::optional<StorySetVar> parseSetVar(std::string_view expression, const StoryNumberReader& read) {
  std::cmatch match;
  if (!std::regex_match(expression.data(), expression.data() + expression.size(), match, setVarRegex()))
    return std::nullopt;
  const auto number = literal(match[3].str());
  if (!number) return std::nullopt;
  const std::string name = match[1].str();
  const std::string op = match[2].str();
  if (op == "+=") return StorySetVar{name, read(name, 0) + *number};
  if (op == "-=") return StorySetVar{name, read(name, 0) - *number};
  return StorySetVar{name, *number};
}

bool evaluateVarExpression(std::string_view expression, const StoryNumberReader& read) {
  std::cmatch match;
  if (!std::regex_match(expression.data(), expression.data() + expression.size(), match, varConditionRegex()))
    return false;
  const StoryNumber current = read(match[1].str(), 0);
  // The operator and the number are optional independently in the pattern, so "gold >=" and "gold
  // 5" also match and fall back to the test for not 0.
  if (!match[2].matched || !match[3].matched) return !current.isZero();
  const auto number = literal(match[3].str());
  // A number that cannot be represented makes the condition false whatever the operator, "!="
  // included.
  if (!number) return false;
  const std::string op = match[2].str();
  if (op == ">=") return current >= *number;
  if (op == "<=") return current <= *number;
  if (op == ">") return current > *number;
  if (op == "<") return current < *number;
  if (op == "==") return current == *number;
  return !(current == *number);
}

bool evaluateStoryCondition(std::string_view condition, const StoryState& state) {
  if (condition.starts_with("flag:")) return state.hasFlag(condition.substr(5));
  if (condition.starts_with("!flag:")) return !state.hasFlag(condition.substr(6));
  // The negation covers the whole result, so a malformed expression, false under "var:", comes out
  // true under "!var:".
  if (condition.starts_with("!var:")) return !evaluateVarExpression(condition.substr(5), numberReaderOf(state));
  if (condition.starts_with("var:")) return evaluateVarExpression(condition.substr(4), numberReaderOf(state));
  return true;
}

StoryState applyStorySetVar(const StoryState& state, std::string_view expression,
                            const StoryVariablesCatalog& catalog) {
  const auto assignment = parseSetVar(expression, numberReaderOf(state));
  if (!assignment) {
    log::warning("[StoryController] Ignoring malformed setVar: \"{}\"", expression);
    return state;
  }
  // Bounds apply to the final result, not to the amount added: with gold at 80 and a maximum of
  // 100, "gold += 50" computes 130 and stores 100.
  const StoryNumber value = catalog.clamp(assignment->name, assignment->value);
  return state.withVariable(assignment->name, value.toJson());
}

StoryVariableDef StoryVariableDef::fromJson(const Json& json) {
  const JsonReader r(json, "StoryVariableDef");
  StoryVariableDef def;
  def.id = r.requiredText("id");
  // Called only to check the key's kind; the text is dropped, as it is for the three keys at the
  // end.
  r.optionalText("name");
  def.type = r.text("type", "integer");
  def.defaultValue = numberKey(r, "defaultValue", 0);
  // An absent bound becomes an infinity, so clamp never cuts a finite value on that side.
  def.min = numberKey(r, "min", -std::numeric_limits<double>::infinity());
  def.max = numberKey(r, "max", std::numeric_limits<double>::infinity());
  r.optionalText("category");
  r.optionalText("icon");
  r.optionalText("description");
  return def;
}

StoryVariablesCatalog& StoryVariablesCatalog::instance() {
  auto& catalog = installedCatalog();
  // The constructor is private, which rules out std::make_unique, so the object is created with
  // new inside the class's own member.
  if (!catalog) catalog.reset(new StoryVariablesCatalog());
  return *catalog;
}

void StoryVariablesCatalog::resetInstance() { installedCatalog().reset(new StoryVariablesCatalog()); }

Task<void> StoryVariablesCatalog::ensureLoaded() {
  if (_loaded) co_return;
  try {
    const auto text = AssetBundle::instance().loadText(kAssetPath);
    // Thrown into the handler below, so a missing asset is logged the same way as a document that
    // cannot be parsed or has the wrong shape.
    if (!text) throw std::runtime_error(fmt::format("Unable to load asset: {}", kAssetPath));
    const Json document = parseJson(*text);
    if (!document.is_object()) throw JsonTypeError("story variables file", "", "map", jsonKindName(document));
    loadFromMap(document);
  } catch (const std::exception& e) {
    log::error("{} load failed: {}", kCatalogTag, e.what());
  }
  // Read once per run, whatever happened: a broken catalogue is not retried on every playback.
  _loaded = true;
}

// Clears the old definitions before reading, so an error part-way does not bring them back.
void StoryVariablesCatalog::loadFromMap(const Json& map) {
  _definitions.clear();
  const JsonReader r(map, "story variables file");
  const Json entries = r.any("variables");
  if (!entries.is_null() && !entries.is_array()) r.fail("variables", "list of maps", entries);
  if (entries.is_array()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string path = fmt::format("variables[{}]", i);
      if (!entries[i].is_object()) r.fail(path, "map", entries[i]);
      StoryVariableDef def;
      try {
        def = StoryVariableDef::fromJson(entries[i]);
      } catch (const JsonTypeError& e) {
        // Adds the entry's position to the error, for example "variables[2]", which the entry's
        // own reader does not know.
        throw e.nestedIn("story variables file", path);
      }
      if (def.min > def.max) {
        // An inverted range would pin every value to one bound; the author meant the other order.
        log::warning("{} Variable {}: min {} is above max {}, bounds swapped", kCatalogTag, def.id,
                     storyValueText(def.min.toJson()), storyValueText(def.max.toJson()));
        // Swapped after the warning, so the log shows the bounds as the file has them. clamp
        // relies on min not being above max.
        std::swap(def.min, def.max);
      }
      // A repeated id replaces the definition but keeps the place of its first entry in the order.
      _definitions.insert_or_assign(def.id, std::move(def));
    }
  }
  // Set only when the reading succeeded. After a direct call to this method, ensureLoaded returns
  // at once and does not replace these definitions with the asset's.
  _loaded = true;
}

tsl::ordered_map<std::string, StoryNumber> StoryVariablesCatalog::defaults() const {
  tsl::ordered_map<std::string, StoryNumber> out;
  for (const auto& [id, def] : _definitions) out.insert_or_assign(id, def.defaultValue);
  return out;
}

// Both bounds are inclusive. A value outside them is replaced by the bound itself and so takes the
// bound's number kind: an integer 130 against a maximum of 100.0 comes back as the real 100.0.
StoryNumber StoryVariablesCatalog::clamp(std::string_view name, StoryNumber value) const {
  const auto it = _definitions.find(std::string(name));
  if (it == _definitions.end()) return value;
  if (value < it->second.min) return it->second.min;
  if (value > it->second.max) return it->second.max;
  return value;
}

}  // namespace zv
