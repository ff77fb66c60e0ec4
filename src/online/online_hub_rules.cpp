/*
 * Holds the online hub's decisions and texts: checking the login form, describing saved decks,
 * judging whether a deck may go online and wording failures. The functions work only on their
 * arguments and return values or messages, leaving display and network calls to the caller. Deck
 * rows are read through type-checked column access, so a missing or oddly typed column becomes a
 * fallback text and not an exception.
 */
#include "online/online_hub_rules.h"

#include <fmt/format.h>

#include "core/platform/network_error.h"
#include "core/text/text_utils.h"

namespace zv {

namespace {

constexpr std::size_t kMinUsernameLength = 3;
constexpr std::size_t kMinPasswordLength = 8;

// The flag is set together with the placeholder, so a part counts as missing exactly when its name
// is absent.
void addHubDeckPart(const std::optional<std::string>& name, std::string_view missing, std::vector<DeckRowPart>& parts) {
  parts.push_back(name ? DeckRowPart{*name, false} : DeckRowPart{std::string(missing), true});
}

}  // namespace

std::string unreachableServiceText(std::string_view serviceAddress) {
  return fmt::format("Cannot reach the game server at {}", serviceAddress);
}

// The cast is made on a pointer, so another error type gives null and does not throw. It also
// matches types derived from NetworkError.
bool isUnreachableFailure(const std::exception& error) { return dynamic_cast<const NetworkError*>(&error) != nullptr; }

std::string hubFailureText(const std::exception& error, std::string_view serviceAddress) {
  if (isUnreachableFailure(error)) return unreachableServiceText(serviceAddress);
  return std::string("Exception: ") + error.what();
}

std::string trimmedField(std::string_view text) { return std::string(trimWhitespace(text)); }

// Each field's rules form one else-if chain, so a field reports one message at most, while
// different fields can fail together. Lengths are counted in UTF-16 units: " ab " trims to 2 and
// fails the minimum of 3, and a character outside the basic plane counts as 2.
LoginFormErrors validateLoginForm(const LoginFormInput& input) {
  LoginFormErrors errors;
  const std::string username = trimmedField(input.username);
  if (username.empty())
    errors.username = "Username is required";
  else if (utf16Length(username) < kMinUsernameLength)
    errors.username = "At least 3 characters";
  if (input.registerMode) {
    if (trimmedField(input.email).empty())
      errors.email = "Email is required";
    else if (input.email.find('@') == std::string::npos)
      errors.email = "Invalid email";
  }
  if (input.password.empty())
    errors.password = "Password is required";
  else if (utf16Length(input.password) < kMinPasswordLength)
    errors.password = "At least 8 characters";
  // Compared exactly as typed, and independently of the password's own rules, so both messages can
  // appear at once.
  if (input.registerMode && input.confirmPassword != input.password) errors.confirmPassword = "Passwords do not match";
  return errors;
}

// Adding half the divisor before dividing does the rounding: 2 of 3 is (400 + 3) / 6 = 67, and 1
// of 8 is (200 + 8) / 16 = 13. Fewer than one match returns early, which also avoids dividing by
// zero.
std::int64_t winRatePercent(std::int64_t wins, std::int64_t matches) {
  if (matches < 1) return 0;
  // Rounded half up in whole numbers, so that no floating point decides 2 of 3 or 1 of 8.
  return (wins * 200 + matches) / (matches * 2);
}

std::string winLossLine(std::int64_t wins, std::int64_t losses, std::int64_t matches) {
  return fmt::format("{}W / {}L ({}%)", wins, losses, winRatePercent(wins, matches));
}

std::optional<std::int64_t> HubDeck::deckId() const {
  const auto found = row.find("deck_id");
  // Only a JSON integer counts; a null, a string or a fraction reads as no id.
  if (found == row.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

std::optional<std::string> HubDeck::text(std::string_view column) const {
  const auto found = row.find(std::string(column));
  if (found == row.end() || !found->is_string()) return std::nullopt;
  std::string value = found->get<std::string>();
  // An empty string is treated like an absent column, which is why hasRelic() is false for a blank
  // relic.
  if (value.empty()) return std::nullopt;
  return value;
}

std::string deckRowTitle(const HubDeck& deck, std::size_t index) {
  if (auto name = deck.text("deck_name")) return *name;
  return fmt::format("Deck {}", index + 1);
}

std::vector<DeckRowPart> deckRowParts(const HubDeck& deck) {
  std::vector<DeckRowPart> parts;
  addHubDeckPart(deck.championName, "No Champion", parts);
  addHubDeckPart(deck.castleName, "No Castle", parts);
  addHubDeckPart(deck.relicName, "No Relic", parts);
  // Stays 0 when the row has no integer count, so the part reads "0 cards".
  std::int64_t total = 0;
  const auto found = deck.row.find("total_cards");
  if (found != deck.row.end() && found->is_number_integer()) total = found->get<std::int64_t>();
  parts.push_back({fmt::format("{} cards", total), false});
  return parts;
}

std::optional<std::string> hubDeckCheck(const std::vector<HubDeck>& decks, std::optional<std::size_t> selected) {
  // The range test guards the indexing below, and covers a selection left over from a longer list.
  if (!selected || *selected >= decks.size()) return std::string(online_hub_texts::kSelectDeckFirst);
  if (!decks[*selected].hasRelic()) return std::string(online_hub_texts::kNoRelic);
  return std::nullopt;
}

std::string suggestedLobbyName(const std::optional<std::string>& username) {
  return onlinePlayerName(username) + "'s Game";
}

std::string onlinePlayerName(const std::optional<std::string>& username) {
  // An empty name is handled like no name, so the result is never empty.
  return username && !username->empty() ? *username : std::string("Player");
}

}  // namespace zv
