/*
 * Pins down the wording and validation rules of the online hub: the errors a login or register
 * form shows, the win/loss line, the deck rows, the deck check and the fallback names. The form
 * rules run as a table, where one parameterized test passes each input through validateLoginForm
 * and compares the result with the expected errors. The other tests call the helpers directly, on
 * decks built from Json literals.
 */
#include "online/online_hub_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// One row of the table. Fields left out of the input or expected initializer keep their defaults,
// so an expected value of {} stands for a form without errors.
struct LoginRuleCase {
  const char* name;
  LoginFormInput input;
  LoginFormErrors expected;
  // GoogleTest finds this through argument-dependent lookup and prints the case name in failure
  // messages instead of a dump of the struct.
  friend void PrintTo(const LoginRuleCase& c, std::ostream* out) { *out << c.name; }
};

class LoginFormRules : public ::testing::TestWithParam<LoginRuleCase> {};

// The error struct is compared as a whole, so an extra error on another field fails the case just
// as a missing one does.
TEST_P(LoginFormRules, ShowsEachShownFieldsFirstFailingRule) {
  EXPECT_EQ(validateLoginForm(GetParam().input), GetParam().expected);
}

// Nine characters, so it passes the minimum of 8 and cases about other fields see no password
// error.
const std::string kGoodPassword = "secret123";

// The lambda at the end turns each case name into a test name, so names must be unique and free of
// spaces. Blanks around a username don't count: "  ab  " is six characters long but leaves two and
// fails, while "  abc  " leaves three and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFormRules,
    ::testing::Values(
        LoginRuleCase{"EmptyLogin",
                      {.username = "", .password = ""},
                      {.username = "Username is required", .password = "Password is required"}},
        LoginRuleCase{
            "BlanksOnlyName", {.username = "   ", .password = kGoodPassword}, {.username = "Username is required"}},
        LoginRuleCase{"TwoLettersInBlanks",
                      {.username = "  ab  ", .password = kGoodPassword},
                      {.username = "At least 3 characters"}},
        LoginRuleCase{"ThreeLettersInBlanks", {.username = "  abc  ", .password = kGoodPassword}, {}},
        // Three characters, six bytes: characters are counted.
        LoginRuleCase{"ThreeWideLetters", {.username = "äöü", .password = kGoodPassword}, {}},
        LoginRuleCase{"SevenCharacterPasswordLogin",
                      {.username = "ann", .password = "1234567"},
                      {.password = "At least 8 characters"}},
        LoginRuleCase{"SevenCharacterPasswordRegister",
                      {.registerMode = true,
                       .username = "ann",
                       .email = "a@b",
                       .password = "1234567",
                       .confirmPassword = "1234567"},
                      {.password = "At least 8 characters"}},
        // Blanks are part of a password.
        LoginRuleCase{"BlanksCountInPassword", {.username = "ann", .password = "  123456"}, {}},
        LoginRuleCase{"MismatchedConfirmation",
                      {.registerMode = true,
                       .username = "ann",
                       .email = "a@b",
                       .password = kGoodPassword,
                       .confirmPassword = "secret124"},
                      {.confirmPassword = "Passwords do not match"}},
        LoginRuleCase{"MissingEmail",
                      {.registerMode = true,
                       .username = "ann",
                       .email = "  ",
                       .password = kGoodPassword,
                       .confirmPassword = kGoodPassword},
                      {.email = "Email is required"}},
        LoginRuleCase{"EmailWithoutAt",
                      {.registerMode = true,
                       .username = "ann",
                       .email = "ann.example.org",
                       .password = kGoodPassword,
                       .confirmPassword = kGoodPassword},
                      {.email = "Invalid email"}},
        // What register mode left in the hidden fields is not judged in login mode.
        LoginRuleCase{"HiddenFieldsIgnoredInLogin",
                      {.username = "ann", .email = "bad", .password = kGoodPassword, .confirmPassword = "other"},
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnlineHubTexts, WinRateRoundsHalfUpAndIsZeroWithoutMatches) {
  // The arguments are wins, losses and total matches: 2 of 3 is 66.7, shown as 67%.
  EXPECT_EQ(winLossLine(2, 1, 3), "2W / 1L (67%)");
  EXPECT_EQ(winLossLine(0, 0, 0), "0W / 0L (0%)");
  EXPECT_EQ(winRatePercent(1, 3), 33);
  EXPECT_EQ(winRatePercent(1, 8), 13);  // 12.5 goes up
  EXPECT_EQ(winRatePercent(3, 3), 100);
  // A negative match count is treated like zero matches, giving 0 rather than -500.
  EXPECT_EQ(winRatePercent(5, -1), 0);
}

TEST(OnlineHubTexts, DeckRowNamesWhatIsMissingInRed) {
  HubDeck full{Json{{"deck_id", 4}, {"deck_name", "Storm"}, {"relic_card_ids", "relic_1"}, {"total_cards", 60}},
               "Alder", "Keep", "Orb"};
  EXPECT_EQ(deckRowTitle(full, 0), "Storm");
  EXPECT_EQ(deckRowParts(full),
            (std::vector<DeckRowPart>{{"Alder", false}, {"Keep", false}, {"Orb", false}, {"60 cards", false}}));
  // A null name and an absent total_cards must both be tolerated. The title then falls back to the
  // row index plus one, so index 2 gives "Deck 3".
  HubDeck bare{Json{{"deck_id", 5}, {"deck_name", nullptr}, {"relic_card_ids", ""}}};
  EXPECT_EQ(deckRowTitle(bare, 2), "Deck 3");
  // The flag marks a part as missing. The card count stays unflagged even at 0.
  EXPECT_EQ(
      deckRowParts(bare),
      (std::vector<DeckRowPart>{{"No Champion", true}, {"No Castle", true}, {"No Relic", true}, {"0 cards", false}}));
}

TEST(OnlineHubTexts, DeckCheckWantsASelectedDeckWithARelic) {
  // The relic id is filled, empty and absent in turn; the last two must give the same answer.
  const std::vector<HubDeck> decks{HubDeck{Json{{"deck_id", 1}, {"relic_card_ids", "relic_1"}}},
                                   HubDeck{Json{{"deck_id", 2}, {"relic_card_ids", ""}}},
                                   HubDeck{Json{{"deck_id", 3}}}};
  EXPECT_EQ(hubDeckCheck(decks, std::nullopt), std::string(online_hub_texts::kSelectDeckFirst));
  // The second argument is a position in the list, not a deck_id. With three decks, 3 is one past
  // the end and counts as no selection, although a deck with id 3 exists.
  EXPECT_EQ(hubDeckCheck(decks, 3), std::string(online_hub_texts::kSelectDeckFirst));
  // An empty result means the deck passes the check.
  EXPECT_EQ(hubDeckCheck(decks, 0), std::nullopt);
  EXPECT_EQ(hubDeckCheck(decks, 1), std::string(online_hub_texts::kNoRelic));
  EXPECT_EQ(hubDeckCheck(decks, 2), std::string(online_hub_texts::kNoRelic));
}

TEST(OnlineHubTexts, LobbyNameAndPlayerNameFallBackToPlayer) {
  EXPECT_EQ(suggestedLobbyName(std::string("Ann")), "Ann's Game");
  EXPECT_EQ(suggestedLobbyName(std::nullopt), "Player's Game");
  // An empty name falls back just as an absent one does.
  EXPECT_EQ(onlinePlayerName(std::string()), "Player");
}

}  // namespace
}  // namespace zv
