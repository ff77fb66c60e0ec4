/*
 * Pins the text forms of the match setup choices: the line a whole selection writes, and the names
 * of the player sides. Each selection row is built with designated initializers, so fields left
 * out keep their unset defaults and read as random.
 */
#include "match_setup/game_mode_selection.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct TextCase {
  GameModeSelection selection;
  const char* text;
  // Names a row in test output by its deck name, else by its id as in "id 7", else "none", which
  // keeps the row with an id alone apart from the empty one.
  friend void PrintTo(const TextCase& c, std::ostream* out) {
    *out << "deck "
         << c.selection.deckName.value_or(c.selection.deckId ? "id " + std::to_string(*c.selection.deckId) : "none")
         << ", ai " << c.selection.aiName.value_or("none");
  }
};

class GameModeSelectionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(GameModeSelectionText, WritesTheDeckTheOpponentAndTheSide) {
  EXPECT_EQ(GetParam().selection.toString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, GameModeSelectionText,
    ::testing::Values(
        TextCase{{}, "GameModeSelection(deck: random, ai: random, side: random)"},
        // The text is for the log: a deck chosen by id alone still reads as random.
        TextCase{{.deckId = 7}, "GameModeSelection(deck: random, ai: random, side: random)"},
        TextCase{{.deckId = 7, .deckName = "Cups Rush", .castleCardId = "castle_keep", .side = PlayerSide::sun},
                 "GameModeSelection(deck: Cups Rush, ai: random, side: sun)"},
        TextCase{{.aiPersonalityId = "arcana_18_the_moon", .aiName = "Selene", .side = PlayerSide::moon},
                 "GameModeSelection(deck: random, ai: Selene, side: moon)"}),
    zv::test::printedName);

// The text form carries the enum's name as a prefix, but parsing takes the bare value name and
// matches case exactly, so "Moon" gives nothing instead of a fallback.
TEST(PlayerSide, TextFormNamesTheEnumAndTheValue) {
  EXPECT_EQ(playerSideText(PlayerSide::sun), "PlayerSide.sun");
  EXPECT_EQ(playerSideText(PlayerSide::moon), "PlayerSide.moon");
  EXPECT_EQ(playerSideText(PlayerSide::random), "PlayerSide.random");
  EXPECT_EQ(kPlayerSideTable.parse("moon"), PlayerSide::moon);
  EXPECT_FALSE(kPlayerSideTable.parse("Moon").has_value());
}

}  // namespace
}  // namespace zv
