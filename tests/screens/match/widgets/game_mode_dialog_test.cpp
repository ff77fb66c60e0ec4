/*
 * Drives the game mode dialog with simulated clicks and checks what it shows and what its future
 * returns. The fixture's open() sizes a window, hands the dialog sources backed by the fixture's
 * own vectors, runs the queued microtasks and finds the dialog among the window's children. Tests
 * therefore fill decks and personalities first, then open, then tap. The outcome arrives through a
 * future: a filled optional after start, an empty one when the dialog is cancelled or its window
 * is destroyed.
 */
#include "screens/match/widgets/game_mode_dialog.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/screen_fixture.h"

namespace zv {
namespace {

using game_mode_dialog::RadioRow;

Json deckRow(std::int64_t id, const std::string& name, std::int64_t total) {
  return Json{{"deck_id", id}, {"deck_name", name}, {"total_cards", total}};
}

// The dialog over a window of the height a test asks for, reading the decks and opponents held here.
class GameModeDialogTest : public test::ScreenFixture {
 protected:
  GameModeDialog* open(int height, bool isDemo = false) {
    window.resize(1280, height);
    window.show();
    GameModeDialogSources sources;
    sources.decks = [this]() -> Task<std::vector<Json>> { co_return decks; };
    // Answers any id with the same castle. The rows from deckRow carry no castle, so finding
    // castle_stone_keep in the selection shows that this lookup's deck was used.
    sources.deck = [](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      SavedDeck deck;
      deck.deckId = id;
      deck.castleCardId = "castle_stone_keep";
      co_return deck;
    };
    sources.personalities = [this]() -> Task<std::vector<AIPersonalityRef>> { co_return personalities; };
    result = GameModeDialog::show(&window, isDemo, sources, &settings);
    // The sources are coroutines; without this a test could look at the dialog before its lists
    // are loaded.
    scheduler.runMicrotasks();
    return window.findChild<GameModeDialog*>();
  }
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }

  QWidget window;
  std::vector<Json> decks;
  std::vector<AIPersonalityRef> personalities;
  Future<std::optional<GameModeSelection>> result;
};

TEST_F(GameModeDialogTest, WithoutSavedDecksCustomDeckIsDisabledAndSaysSoInATallWindow) {
  GameModeDialog* dialog = open(1000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->customDeckRow()->isRowEnabled());
  EXPECT_EQ(dialog->customDeckRow()->subtitle(), QStringLiteral("No saved decks found"));
  EXPECT_EQ(dialog->randomDeckRow()->subtitle(), QStringLiteral("Auto-generated test deck"));
  // A click on the disabled row must leave the random deck chosen, which keeps start enabled
  // without a saved deck.
  tap(dialog->customDeckRow());
  EXPECT_TRUE(dialog->state().randomDeck());
  EXPECT_TRUE(dialog->startButton()->isButtonEnabled());
  EXPECT_EQ(dialog->panel()->width(), 420);
  // The panel may take 85% of the window's height: 0.85 * 1000 = 850 here, and 339 once 0.85 * 399
  // is truncated in the low-window test.
  EXPECT_LE(dialog->panel()->height(), 850);
}

TEST_F(GameModeDialogTest, AWindowLowerThan400DropsSubtitlesAndThePreview) {
  personalities.push_back(std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality()));
  GameModeDialog* dialog = open(399);
  EXPECT_TRUE(dialog->layout().veryCompact);
  EXPECT_FALSE(dialog->randomDeckRow()->subtitle().has_value());
  EXPECT_FALSE(dialog->customDeckRow()->subtitle().has_value());
  EXPECT_FALSE(dialog->randomOpponentRow()->subtitle().has_value());
  tap(dialog->chooseOpponentRow());
  dialog = window.findChild<GameModeDialog*>();
  ASSERT_NE(dialog->opponentList(), nullptr);
  // An opponent is chosen first, so the missing preview comes from the low window and not from an
  // empty choice.
  dialog->state().choosePersonality("default");
  EXPECT_EQ(dialog->preview(), nullptr);
  EXPECT_LE(dialog->panel()->height(), static_cast<int>(0.85 * 399));
}

TEST_F(GameModeDialogTest, TheDeckListMarksSizesAndStartWaitsForAPick) {
  decks = {deckRow(1, "Short", 59), deckRow(2, "Exact", 60)};
  GameModeDialog* dialog = open(1000);
  EXPECT_TRUE(dialog->customDeckRow()->isRowEnabled());
  EXPECT_FALSE(dialog->customDeckRow()->subtitle().has_value());
  tap(dialog->customDeckRow());
  EXPECT_FALSE(dialog->startButton()->isButtonEnabled());
  QComboBox* list = dialog->deckList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->placeholderText(), QStringLiteral("Select deck..."));
  EXPECT_EQ(list->currentIndex(), -1);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("Short"));
  // The count takes its icon's colour: orange for 59, green for 60.
  EXPECT_EQ(list->itemData(0, Qt::UserRole + 2).value<QColor>(), QColor(0xFF, 0x98, 0x00));
  EXPECT_EQ(list->itemData(1, Qt::UserRole + 2).value<QColor>(), QColor(0x66, 0xBB, 0x6A));
  // A disabled start ignores the click.
  tap(dialog->startButton());
  EXPECT_FALSE(result.isCompleted());
  // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the test
  // emits it by hand.
  list->setCurrentIndex(1);
  Q_EMIT list->activated(1);
  scheduler.runMicrotasks();
  EXPECT_TRUE(dialog->startButton()->isButtonEnabled());
  tap(dialog->startButton());
  ASSERT_TRUE(result.isCompleted());
  const auto selection = result.value();
  ASSERT_TRUE(selection.has_value());
  EXPECT_EQ(selection->deckId, 2);
  EXPECT_EQ(selection->deckName, "Exact");
  EXPECT_EQ(selection->castleCardId, "castle_stone_keep");
}

TEST_F(GameModeDialogTest, TheThemeFollowsTheMode) {
  GameModeDialog* debug = open(1000);
  EXPECT_EQ(debug->primaryColor(), QColor(0xFF, 0x98, 0x00));
  EXPECT_EQ(debug->accentColor(), QColor(0xFF, 0xB7, 0x4D));
  debug->cancel();
  EXPECT_TRUE(result.isCompleted());
  EXPECT_FALSE(result.value().has_value());
  // cancel() completes the future but leaves the widget alive. open() looks for a dialog under the
  // same window, so a leftover one could be returned in place of the demo dialog.
  delete debug;
  GameModeDialog* demo = open(1000, true);
  EXPECT_EQ(demo->primaryColor(), QColor(0x67, 0x3A, 0xB7));
  EXPECT_EQ(demo->accentColor(), QColor(0x95, 0x75, 0xCD));
}

TEST_F(GameModeDialogTest, AWindowClosedUnderTheDialogCountsAsCancel) {
  auto* owner = new QWidget;
  owner->resize(800, 600);
  owner->show();
  const auto pending = GameModeDialog::show(
      owner, false,
      GameModeDialogSources{[]() -> Task<std::vector<Json>> { co_return std::vector<Json>{}; },
                            [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; },
                            []() -> Task<std::vector<AIPersonalityRef>> { co_return std::vector<AIPersonalityRef>{}; }},
      &settings);
  // No microtasks are run here, so the future is still open when the window goes; the deletion
  // alone has to complete it with an empty selection.
  EXPECT_FALSE(pending.isCompleted());
  delete owner;
  ASSERT_TRUE(pending.isCompleted());
  EXPECT_FALSE(pending.value().has_value());
}

}  // namespace
}  // namespace zv
