/*
 * Checks the fixed look rules of the deck builder: how a text is cut into emoji and plain runs,
 * and which colour or symbol a karma or suit name gets. The calls need no widget or fixture, so
 * each case stands alone.
 */
#include "screens/deck_builder/widgets/deck_builder_look.h"

#include <gtest/gtest.h>

#include <vector>

#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using EmojiRun = EmojiText::Run;

TEST(EmojiTextRuns, SplitSignsDrawnAsEmojiFromTheWordsAroundThem) {
  struct Case {
    QString text;
    std::vector<EmojiRun> runs;
  };
  // Each text is paired with the runs expected, true marking a run drawn as emoji. Neighbouring
  // emoji share one run, so the two signs between "a " and "b" come back as a single piece with
  // the selector kept inside. An empty text gives no runs, not one empty run.
  const std::vector<Case> cases = {
      {QStringLiteral("\u2600\uFE0F White"),
       {{QStringLiteral("\u2600\uFE0F"), true}, {QStringLiteral(" White"), false}}},
      {QStringLiteral("\U0001F319 Black"), {{QStringLiteral("\U0001F319"), true}, {QStringLiteral(" Black"), false}}},
      // Suits and zodiac signs stay text: the views colour them.
      {QStringLiteral("\u2666 Diamonds"), {{QStringLiteral("\u2666 Diamonds"), false}}},
      {QStringLiteral("\u264C"), {{QStringLiteral("\u264C"), false}}},
      {QStringLiteral("\u26A1 shock: 2"), {{QStringLiteral("\u26A1"), true}, {QStringLiteral(" shock: 2"), false}}},
      {QStringLiteral("a \U0001F5E1\uFE0F\U0001F525b"),
       {{QStringLiteral("a "), false},
        {QStringLiteral("\U0001F5E1\uFE0F\U0001F525"), true},
        {QStringLiteral("b"), false}}},
      // A selector after a sign already drawn as text adds nothing.
      {QStringLiteral("\uFE0Fx"), {{QStringLiteral("x"), false}}},
      {QString(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EmojiText::runs(c.text), c.runs) << c.text.toStdString();
}

TEST(DeckBuilderLookColours, KarmaAndSuitsFollowTheirTables) {
  EXPECT_EQ(DeckBuilderLook::karmaColor("white").rgba(), material::kAmber);
  EXPECT_EQ(DeckBuilderLook::karmaColor("black").rgba(), material::kPurple);
  EXPECT_EQ(DeckBuilderLook::karmaColor("neutral").rgba(), material::kGrey);
  // An empty karma is not treated as neutral: it gets blue, not grey.
  EXPECT_EQ(DeckBuilderLook::karmaColor("").rgba(), material::kBlue);
  EXPECT_EQ(DeckBuilderLook::suitColor("spades").rgba(), material::kDeepPurple300);
  // A suit outside the table still gets an answer, grey here and a question mark as its symbol
  // below.
  EXPECT_EQ(DeckBuilderLook::suitColor("stars").rgba(), material::kGrey);
  EXPECT_EQ(DeckBuilderLook::suitSymbol("clubs"), QStringLiteral("\u2663"));
  EXPECT_EQ(DeckBuilderLook::suitSymbol("stars"), QStringLiteral("?"));
}

}  // namespace
}  // namespace zv
