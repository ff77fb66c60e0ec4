#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task.h"
#include "game/story/card_collection.h"
#include "game/story/story_deck_store.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "real_window/real_pointer.h"
#include "real_window/real_window_fixture.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/story/story_deck_builder_screen.h"
#include "screens/story/story_deck_list_panel.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/screen_fixture.h"
#include "support/shipped_cards.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

// The story deck builder played in a real window on X with the window system's pointer, opened as
// the world map's card inventory will open it: pushed with the catalogue and the owned ids, the
// active deck read again once it has closed.
namespace zv {
namespace {

constexpr const char* kStoryWorldStandInRoute = "/story-world-stand-in";

// Stands in for the world map: its one button pushes the story deck builder with the starting
// collection and, once the builder has closed, reads the active story deck as the map will.
class StoryWorldStandIn final : public QWidget {
 public:
  // Keeps a reference to the caller's optional, which therefore has to outlive this page.
  StoryWorldStandIn(std::vector<CardRef> catalogue, std::optional<std::string>& activeAfterClose)
      : _catalogue(std::move(catalogue)), _activeAfterClose(activeAfterClose) {
    setObjectName(QStringLiteral("storyWorldStandIn"));
    _cards = new QPushButton(QStringLiteral("Cards"), this);
    _cards->setGeometry(40, 40, 160, 48);
    connect(_cards, &QPushButton::clicked, this, [this] { spawn(openDeckBuilder(), "story deck builder"); });
  }

  QPushButton* cardsButton() const { return _cards; }

 private:
  // Runs as a coroutine that is suspended while the builder is open and resumes on this page's
  // members, so the page must still exist when the builder closes. Without a navigator, or when
  // the push yields no future, it ends early and leaves the result untouched.
  Task<void> openDeckBuilder() {
    Navigator* navigator = findNavigator(this);
    if (navigator == nullptr) co_return;
    std::set<std::string> owned;
    for (const std::string& id : CardCollection::fresh().ids()) owned.insert(id);
    std::optional<Future<RouteResult>> closed =
        navigator->push(StoryDeckBuilderScreen::kRoute, StoryDeckBuilderInputs{_catalogue, std::move(owned)});
    if (!closed) co_return;
    co_await *closed;
    // Read only after the builder has closed, so that a deck saved or set active inside it is the
    // one found.
    Task<std::optional<std::string>> reading = StoryDeckStore::activeDeck();
    _activeAfterClose = co_await std::move(reading);
  }

  std::vector<CardRef> _catalogue;
  std::optional<std::string>& _activeAfterClose;
  QPushButton* _cards = nullptr;
};

class StoryDeckBuilderInARealWindow : public test::RealWindowFixture {
 protected:
  // The cards must be in the sandbox's assets before the catalogue is loaded from it.
  StoryDeckBuilderInARealWindow() {
    test::addShippedCards(sandbox.assets());
    catalogue = test::loadShippedCatalogue(sandbox);
  }
  // The pages go first, while the routes, context and catalogue they refer to still exist; then
  // the timers due within 100 ms and the queued events get their turn before the members are
  // destroyed.
  ~StoryDeckBuilderInARealWindow() override {
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
  }

  void open() {
    routes.add(kStoryWorldStandInRoute,
               [this] { return std::make_unique<StoryWorldStandIn>(catalogue, activeAfterClose); });
    StoryDeckBuilderScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator));
    navigator->openFirst(kStoryWorldStandInRoute);
    advance(100);
  }

  ::testing::AssertionResult clickOn(const QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ::testing::AssertionResult over = pointAt(widget);
    // Clicks only when the pointer has arrived; otherwise the failure goes back to the caller's
    // ASSERT_TRUE with its reason.
    if (over) {
      pointer.click(button);
      advance(50);
    }
    return over;
  }
  // Opens the picker's list by pointer and clicks the row of that text in it.
  ::testing::AssertionResult pickByPointer(QComboBox* picker, const QString& text) {
    if (::testing::AssertionResult over = clickOn(picker); !over) return over;
    QAbstractItemView* list = picker->view();
    // The list is a popup window of its own, so its appearance is awaited for up to 2000 ms
    // instead of being expected at once.
    if (!test::RealPointer::waitFor([&] { return list->isVisible(); }, 2000))
      return ::testing::AssertionFailure() << "the list never opened";
    const int row = picker->findText(text);
    if (row < 0) return ::testing::AssertionFailure() << "no " << text.toStdString() << " in the list";
    // The row's rectangle is in the viewport's coordinates, which is why the pointer is moved onto
    // the viewport and not onto the list itself.
    const QRect item = list->visualRect(list->model()->index(row, 0));
    if (!pointer.moveOnto(*list->viewport(), item.center()))
      return ::testing::AssertionFailure() << "the move never reached the list";
    pointer.click();
    advance(50);
    (void)test::RealPointer::waitFor([&] { return !list->isVisible(); }, 2000);
    // Success means that the row was clicked; whether the pick took effect is for the caller to
    // check.
    return ::testing::AssertionSuccess();
  }

  // Null while another page is on top. The helpers below use it unchecked, so they may be called
  // only while the builder is the current page.
  StoryDeckBuilderScreen* builder() const { return dynamic_cast<StoryDeckBuilderScreen*>(navigator->currentPage()); }
  // Searches just the tiles the grid has built and gives null for a card without one.
  CardTile* tile(const std::string& id) const {
    for (const auto& [index, built] : builder()->grid()->builtTiles())
      if (built->card()->id == id) return built;
    return nullptr;
  }
  StoryDeckChip* chip(const QString& name) const {
    for (StoryDeckChip* shown : builder()->chips())
      if (shown->name() == name) return shown;
    return nullptr;
  }
  // Empty when no bar is showing, so that the text of an earlier message can't satisfy a check.
  QString message() const {
    SnackBar* bar = builder()->messages();
    return bar->isShowing() ? bar->text() : QString();
  }
  // Selecting everything first makes the new text replace the old: "Night Watch" typed over "Ember
  // Road" leaves only "Night Watch". The click goes through the window system, while the
  // characters are sent straight to the field by QTest.
  void typeName(const QString& text) {
    ASSERT_TRUE(clickOn(builder()->nameField()));
    builder()->nameField()->selectAll();
    QTest::keyClicks(builder()->nameField(), text);
    advance(50);
  }

  // Members are built in this order: the context takes the texts declared above it, and the
  // navigator comes last because it works on the routes.
  test::DatabaseSandbox sandbox;
  std::vector<CardRef> catalogue;
  std::optional<std::string> activeAfterClose;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(17)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

TEST_F(StoryDeckBuilderInARealWindow, APlayerBuildsSavesAndSwitchesStoryDecksByPointer) {
  open();
  auto* world = dynamic_cast<StoryWorldStandIn*>(navigator->currentPage());
  ASSERT_NE(world, nullptr);
  ASSERT_TRUE(clickOn(world->cardsButton()));
  // Lets the page transition run out, with 100 ms to spare, before the builder is used.
  advance(StandardPageRoute::kDurationMs + 100);
  ASSERT_NE(builder(), nullptr);
  EXPECT_TRUE(builder()->chips().empty());

  // The hover strip follows the real pointer.
  CardTile* first = tile("unit_black_021");
  ASSERT_TRUE(pointAt(first));
  EXPECT_TRUE(first->isHovered());
  EXPECT_EQ(first->hoverText(), QStringLiteral("Click to add"));
  ASSERT_TRUE(pointAt(builder()->statusLine()));
  EXPECT_FALSE(tile("unit_black_021")->isHovered());

  // One click more than the limit allows: four add a copy each, the fifth leaves the count at 4
  // and brings the message.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(clickOn(tile("unit_black_021")));
  EXPECT_EQ(builder()->model().draft().getCardCount("unit_black_021"), 4);
  EXPECT_TRUE(message().endsWith(QStringLiteral(" is at its copy limit (4).")));
  ASSERT_TRUE(clickOn(tile("spell_black_046")));

  typeName(QStringLiteral("Ember Road"));
  // Return in the name field asks for a save, which is refused while the draft has no champion.
  pointer.key(Qt::Key_Return);
  advance(50);
  EXPECT_EQ(message(), QStringLiteral("Pick a Champion before saving."));

  ASSERT_TRUE(pickByPointer(builder()->championPicker(), QStringLiteral("Irinya, King of Hearts")));
  EXPECT_EQ(builder()->model().draft().selectedChampionId, "hero_king_hearts");
  ASSERT_TRUE(clickOn(builder()->saveButton()));
  EXPECT_EQ(message(), QStringLiteral("Saved \"Ember Road\" — now your active deck."));
  ASSERT_NE(chip(QStringLiteral("Ember Road")), nullptr);
  EXPECT_TRUE(chip(QStringLiteral("Ember Road"))->isActive());

  // The preview's add button, by pointer.
  ASSERT_TRUE(clickOn(tile("spell_black_049"), Qt::RightButton));
  CardPreviewOverlay* preview = builder()->previewOverlay();
  ASSERT_NE(preview, nullptr);
  // Found by its label, as a part of the text, among all the preview's buttons.
  QPushButton* add = nullptr;
  for (QPushButton* button : preview->findChildren<QPushButton*>())
    if (button->text().contains(QStringLiteral("Add to Deck"))) add = button;
  ASSERT_TRUE(clickOn(add));
  EXPECT_EQ(builder()->previewOverlay(), nullptr);
  EXPECT_EQ(builder()->model().draft().getCardCount("spell_black_049"), 1);

  // A second deck becomes active; the first is set active again by its star, and the second goes.
  typeName(QStringLiteral("Night Watch"));
  // Saving under a new name adds a deck beside the first, hence two chips, and makes the new one
  // active.
  ASSERT_TRUE(clickOn(builder()->saveButton()));
  ASSERT_EQ(builder()->chips().size(), 2u);
  EXPECT_TRUE(chip(QStringLiteral("Night Watch"))->isActive());
  ASSERT_TRUE(clickOn(chip(QStringLiteral("Ember Road"))->setActiveButton()));
  EXPECT_EQ(message(), QStringLiteral("\"Ember Road\" is now your active deck."));
  ASSERT_TRUE(clickOn(chip(QStringLiteral("Night Watch"))->deleteButton()));
  EXPECT_EQ(message(), QStringLiteral("Deleted \"Night Watch\"."));
  ASSERT_EQ(builder()->chips().size(), 1u);

  // A deck-list row by pointer removes a copy.
  StoryDeckListRow* row = builder()->deckList()->rows().front();
  // The id is copied and the count taken before the click, because the click changes the list the
  // row belongs to.
  const std::string removed = row->row().cardId;
  const std::int64_t before = builder()->model().draft().getCardCount(removed);
  ASSERT_TRUE(clickOn(row));
  EXPECT_EQ(builder()->model().draft().getCardCount(removed), before - 1);

  ASSERT_TRUE(clickOn(builder()->backButton()));
  advance(StandardPageRoute::kDurationMs + 100);
  EXPECT_EQ(navigator->routeNames(), std::vector<std::string>{kStoryWorldStandInRoute});
  EXPECT_EQ(activeAfterClose, "Ember Road");
}

}  // namespace
}  // namespace zv
