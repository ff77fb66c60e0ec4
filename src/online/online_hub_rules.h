#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"

namespace zv {

// What the login form holds when its main button is pressed. The e-mail and the confirmation are
// read only in register mode.
struct LoginFormInput {
  bool registerMode = false;
  std::string username;
  std::string email;
  std::string password;
  std::string confirmPassword;
};

// The message under each field of the login form; none where the field passed (or is hidden).
struct LoginFormErrors {
  std::optional<std::string> username;
  std::optional<std::string> email;
  std::optional<std::string> password;
  std::optional<std::string> confirmPassword;

  bool passed() const { return !username && !email && !password && !confirmPassword; }
  bool operator==(const LoginFormErrors&) const = default;
};

// Each shown field's first failing rule: the user name and e-mail are judged trimmed, the password
// as typed (blanks count), and characters are counted, not bytes.
LoginFormErrors validateLoginForm(const LoginFormInput& input);
// Surrounding blanks off, as the user name and e-mail are sent.
std::string trimmedField(std::string_view text);

// The profile card's "<wins>W / <losses>L (<rate>%)": the rate rounded to the nearest whole
// percent, 0 without a match.
std::int64_t winRatePercent(std::int64_t wins, std::int64_t matches);
std::string winLossLine(std::int64_t wins, std::int64_t losses, std::int64_t matches);

// One saved deck as the online hub lists it: its `local_decks` row as read, and the names of its
// champion, castle and relic looked up in the card catalogue (none when unset or unknown).
struct HubDeck {
  Json row;
  std::optional<std::string> championName;
  std::optional<std::string> castleName;
  std::optional<std::string> relicName;

  std::optional<std::int64_t> deckId() const;
  // A non-empty text column, else none.
  std::optional<std::string> text(std::string_view column) const;
  bool hasRelic() const { return text("relic_card_ids").has_value(); }
};

// One part of a deck row's second line; a missing champion, castle or relic is shown in red.
struct DeckRowPart {
  std::string text;
  bool missing = false;
  bool operator==(const DeckRowPart&) const = default;
};

// The row's name: `deck_name`, or "Deck <index + 1>" without one.
std::string deckRowTitle(const HubDeck& deck, std::size_t index);
// The champion, the castle, the relic and "<total_cards> cards", in that order.
std::vector<DeckRowPart> deckRowParts(const HubDeck& deck);

// The deck check the hub's three actions share: none when the chosen deck may go online, else the
// notice that stops the action.
std::optional<std::string> hubDeckCheck(const std::vector<HubDeck>& decks, std::optional<std::size_t> selected);

// What the hub says when the account service does not answer at all.
std::string unreachableServiceText(std::string_view serviceAddress);
// How a failure reads on the hub: one of the network's names the service out of reach; any other
// reads "Exception: " and its message, as the services' failures read everywhere.
std::string hubFailureText(const std::exception& error, std::string_view serviceAddress);
bool isUnreachableFailure(const std::exception& error);

// The lobby name dialog's first text: "<user name>'s Game", "Player's Game" without a user.
std::string suggestedLobbyName(const std::optional<std::string>& username);
// The name the game server knows a player by.
std::string onlinePlayerName(const std::optional<std::string>& username);

// What the hub hands to the screens its actions open.
struct MatchmakingArguments {
  std::string serverDeckId;
  std::int64_t deckId = 0;
  std::optional<std::string> castleCardId;
};
struct LobbyHostArguments {
  std::string serverDeckId;
  std::int64_t deckId = 0;
  std::optional<std::string> castleCardId;
  std::string lobbyName;
};
// The hub's own list, shared and only read by the browser.
struct LobbyBrowserArguments {
  std::shared_ptr<const std::vector<HubDeck>> decks;
  std::size_t selectedDeckIndex = 0;
};

namespace online_hub_texts {
inline constexpr std::string_view kSelectDeckFirst = "Please select a deck first";
inline constexpr std::string_view kNoRelic = "Selected deck has no Relic — add one in the Deck Builder";
inline constexpr std::string_view kInvalidDeck = "Invalid deck — please re-save it in the Deck Builder";
inline constexpr std::string_view kNoDeckData = "Could not load deck data";
inline constexpr std::string_view kRejoinRefused = "Server rejected reconnection";
inline constexpr std::string_view kActiveGame = "You have an active game in progress!";
inline constexpr std::string_view kOffline = "Offline";
inline constexpr std::string_view kOfflineAdvice =
    "Check that the server is running, or set its address in Settings (Online).";
inline constexpr std::string_view kRetry = "Retry";
// A login the service accepted that this machine's secure storage could not keep.
// The player stays logged in for the session.
inline constexpr std::string_view kLoginNotRemembered =
    "Logged in, but the login could not be remembered on this device";
}  // namespace online_hub_texts

}  // namespace zv
