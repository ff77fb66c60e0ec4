/*
 * Drives the avatar builder screen through its widgets: opening, choosing and searching items,
 * saving, reverting, clearing and leaving. The fixture puts the screen on a route table and
 * navigator, gives it a real avatar service over in-memory preferences and pictures, and moves
 * time by hand. A test calls initialise, which loads the service, then openBuilder, which creates
 * the screen, and then clicks or taps, each followed by settle so that the widgets have caught up
 * before they are checked. Edits live in the controller's loadout, and the service and preferences
 * receive them on saving.
 */
#include "screens/avatar_builder/avatar_builder_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builders/avatar_builder_controller.h"
#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/avatar_builder/widgets/avatar_builder_look.h"
#include "screens/avatar_builder/widgets/equipped_sidebar.h"
#include "screens/avatar_builder/widgets/inventory_grid.h"
#include "screens/avatar_builder/widgets/paper_doll_panel.h"
#include "services/avatar_service.h"
#include "services/localization.h"
#include "support/art_images.h"
#include "support/recording_preferences.h"
#include "support/screen_fixture.h"
#include "widgets/avatar_renderer.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/painting/avatar_image_cache.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

using Spots = std::vector<std::string>;

constexpr std::int64_t kAvatarScreenTransitionMs = 1000;

constexpr const char* kAvatarScreenConfigText = R"({
  "canvas_width": 100, "canvas_height": 200,
  "body_types": [{"body_type": "male", "asset_path": "avatar/male.png", "anchors": {}},
                 {"body_type": "female", "asset_path": "avatar/female.png", "anchors": {}}],
  "default_slot_z_order": {"hair": 70, "top": 40}
})";

// Two hairs with thumbnails, one whose picture is missing and one whose thumbnail leaves the asset
// folder; a top drawn only by its layer image.
constexpr const char* kAvatarScreenItemsText = R"([
  {"id": "hair_bob", "name": "Bob", "slot": "hair", "asset_path": "avatar/hair_bob.png",
   "thumbnail_path": "avatar/thumb_bob.png"},
  {"id": "hair_braid", "name": "Braid", "slot": "hair", "asset_path": "avatar/hair_braid.png",
   "thumbnail_path": "avatar/thumb_braid.png"},
  {"id": "hair_lost", "name": "Lost", "slot": "hair", "asset_path": "avatar/nowhere.png"},
  {"id": "hair_sly", "name": "Sly", "slot": "hair", "asset_path": "avatar/hair_bob.png",
   "thumbnail_path": "../secrets/thumb.png"},
  {"id": "top_vest", "name": "Vest", "slot": "top", "asset_path": "avatar/top_vest.png"}
])";

// The avatar builder on its route over a stand-in main menu, over an avatar service of its own
// that saves into preferences counting their writes, with its sounds recorded, on virtual time.
class AvatarBuilderScreenTest : public test::ScreenFixture {
 protected:
  AvatarBuilderScreenTest() {
    assets->add(std::string(AvatarConfig::kAssetPath), kAvatarScreenConfigText);
    assets->add("assets/avatar/items/hair_manifest.json", kAvatarScreenItemsText);
    for (const char* picture : {"male", "female", "hair_bob", "hair_braid", "thumb_bob", "thumb_braid", "top_vest"})
      assets->add(std::string("assets/avatar/") + picture + ".png", test::solidImageBytes(Qt::darkCyan, 20));
    // This picture exists, so hair_sly comes up without one because its path leaves the asset
    // folder and not because the file is absent.
    assets->add("assets/secrets/thumb.png", test::solidImageBytes(Qt::red, 20));
    AssetBundle::setInstance(assets);
    Preferences::setInstance(preferences);
    // The cache is shared by the whole process; without the reset a picture from an earlier test
    // could be reused here.
    AvatarImageCache::instance().reset();
    routes.add("/main-menu", [] {
      auto page = std::make_unique<QWidget>();
      page->setObjectName(QStringLiteral("/main-menu"));
      return page;
    });
    // The function runs when the route is opened, not here, so the service can be initialised
    // after the route is added but must be ready before openBuilder. It captures this, so no page
    // may be created once the fixture is gone.
    routes.add(std::string(AvatarBuilderScreen::kRoute), [this] {
      return std::make_unique<AvatarBuilderScreen>(context, &service,
                                                   [this](std::string spot) { played.push_back(std::move(spot)); });
    });
  }
  // The navigator goes first because its pages work with the service, the context and the picture
  // cache; the process-wide instances are taken away once nothing on screen uses them.
  ~AvatarBuilderScreenTest() override {
    navigator.reset();
    AvatarImageCache::instance().reset();
    Preferences::setInstance(nullptr);
    AssetBundle::setInstance(nullptr);
  }

  void initialise(const std::optional<AvatarLoadout>& saved = std::nullopt) {
    // The saved avatar is written straight to the preferences before the service loads them.
    // Forgetting the writes afterwards keeps this one out of the counts, so that a test expecting
    // 1 counts its own save.
    if (saved) preferences->setString(AvatarService::kLoadoutKey, saved->toJsonString());
    preferences->forgetWrites();
    runToCompletion(scheduler, service.initialize());
  }
  // The builder pushed over the menu, or opened first.
  void openBuilder(bool overMenu = true) {
    // Assigning here destroys an earlier navigator with its pages, so a test may open the builder
    // again; screen is then set anew.
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    if (overMenu) {
      navigator->openFirst("/main-menu");
      navigator->push(AvatarBuilderScreen::kRoute);
    } else {
      navigator->openFirst(AvatarBuilderScreen::kRoute);
    }
    scheduler.advanceBy(kAvatarScreenTransitionMs);
    screen = dynamic_cast<AvatarBuilderScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    settle();
  }
  // Does the work of an event loop by hand. The plain sendPostedEvents call does not cover
  // DeferredDelete events here, so widgets released by deleteLater need the second call. The
  // rounds repeat because handling one event may post another, and the frame at the end lets
  // frame-driven work move on.
  void settle() {
    scheduler.runMicrotasks();
    for (int round = 0; round < 4; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    runFrames(1);
  }
  QString currentPageName() const { return navigator->currentPage()->objectName(); }

  AvatarBuilderController& builder() { return screen->controller(); }
  AvatarBuilderTopBar& bar() { return *screen->topBar(); }
  // QAbstractButton::click does nothing on a disabled button, so a test that relies on its effect
  // also depends on the button being enabled.
  void click(QAbstractButton* button) {
    button->click();
    settle();
  }
  // Sends a real press and release to the middle of the widget, unlike click. The null check turns
  // a card or chip that could not be found into a test failure instead of a crash.
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }
  // Searches the cards the grid shows now, so an item of another slot, or one the search hides,
  // gives null.
  AvatarItemCard* card(const std::string& id) const {
    for (AvatarItemCard* shown : screen->inventory()->grid()->cards())
      if (shown->item().id == id) return shown;
    return nullptr;
  }
  std::vector<std::string> shownCards() const {
    std::vector<std::string> ids;
    for (AvatarItemCard* shown : screen->inventory()->grid()->cards()) ids.push_back(shown->item().id);
    return ids;
  }
  AvatarChoiceChip* chip(const std::vector<AvatarChoiceChip*>& chips, const QString& label) const {
    for (AvatarChoiceChip* one : chips)
      if (one->label() == label) return one;
    return nullptr;
  }
  AvatarChoiceChip* slotChip(const QString& label) const { return chip(screen->inventory()->slotChips(), label); }
  void type(const QString& text) {
    QTest::keyClicks(screen->inventory()->searchField(), text);
    settle();
  }

  // An answered dialog is passed over even while it is still visible, so a question that is
  // closing is not taken for an open one.
  ConfirmDialog* showingDialog() const {
    for (ConfirmDialog* dialog : navigator->findChildren<ConfirmDialog*>())
      if (dialog->isVisible() && !dialog->isAnswered()) return dialog;
    return nullptr;
  }
  void choose(ConfirmDialog& dialog, std::size_t index) {
    dialog.choose(index);
    settle();
  }
  static QStringList labels(const ConfirmDialog& dialog) {
    QStringList shown;
    for (const DialogButtonView* button : dialog.buttons()) shown << button->label();
    return shown;
  }
  void wear(const std::string& id) { builder().equipItem(service.items().at(id)); }
  static AvatarLoadout savedBraid() {
    AvatarLoadout loadout;
    loadout.bodyType = AvatarBodyType::female;
    return loadout.withEquipped(AvatarSlot::hair, "hair_braid");
  }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  AvatarService service;
  Spots played;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(5)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  // Owned by the navigator. After the builder is left this may point to a destroyed page, so a
  // test must fetch it again before using it.
  AvatarBuilderScreen* screen = nullptr;
};

// --- Opening and the top bar -------------------------------------------------------------------

TEST_F(AvatarBuilderScreenTest, ANewPlayerFindsMaleNothingWornPortraitAndHairWithNothingToSaveOrClear) {
  initialise();
  openBuilder();
  EXPECT_TRUE(chip(screen->paperDoll()->bodyChips(), "Male")->isChosen());
  EXPECT_FALSE(chip(screen->paperDoll()->bodyChips(), "Female")->isChosen());
  EXPECT_TRUE(chip(screen->paperDoll()->displayModeChips(), "Portrait")->isChosen());
  EXPECT_TRUE(screen->sidebar()->tile(AvatarSlot::hair)->isSelected());
  EXPECT_TRUE(slotChip("Hair")->isChosen());
  EXPECT_EQ(screen->inventory()->searchField()->placeholderText(), QStringLiteral("Search Hair..."));
  EXPECT_FALSE(bar().saveButton()->isEnabled());
  EXPECT_FALSE(bar().clearButton()->isEnabled());
  EXPECT_FALSE(bar().revertButton()->isVisible());
  EXPECT_EQ(bar().clearButton()->toolTip(), QStringLiteral("Clear All"));
  EXPECT_EQ(bar().revertButton()->toolTip(), QStringLiteral("Revert Changes"));
  // Portrait is the chosen mode, yet the preview draws the full body: the mode is part of the
  // avatar to save, not a setting of this preview.
  EXPECT_EQ(screen->paperDoll()->preview()->displayMode(), AvatarDisplayMode::fullBody);
}

TEST_F(AvatarBuilderScreenTest, ASavedAvatarOpensDressedWithItsItemNamedInTheSidebar) {
  initialise(savedBraid());
  openBuilder();
  EXPECT_TRUE(chip(screen->paperDoll()->bodyChips(), "Female")->isChosen());
  EXPECT_EQ(screen->sidebar()->tile(AvatarSlot::hair)->itemName(), QStringLiteral("Braid"));
  EXPECT_EQ(screen->sidebar()->tile(AvatarSlot::top)->itemName(), QString());
  EXPECT_TRUE(card("hair_braid")->isEquipped());
  EXPECT_FALSE(card("hair_bob")->isEquipped());
  // Clear All depends on something being worn and Save on there being an edit, so a freshly opened
  // saved avatar enables the first but not the second.
  EXPECT_TRUE(bar().clearButton()->isEnabled());
  EXPECT_FALSE(bar().saveButton()->isEnabled());
  EXPECT_EQ(screen->paperDoll()->preview()->loadout(), savedBraid());
}

TEST_F(AvatarBuilderScreenTest, TheChosenPortraitChipEnablesSaveButTheChosenBodyChipDoesNot) {
  initialise();
  openBuilder();
  // Male is already the body type, so choosing it again changes nothing. Portrait below is also
  // shown as chosen, but tapping it counts as an edit.
  tap(chip(screen->paperDoll()->bodyChips(), "Male"));
  EXPECT_FALSE(bar().saveButton()->isEnabled());
  tap(chip(screen->paperDoll()->displayModeChips(), "Portrait"));
  EXPECT_TRUE(bar().saveButton()->isEnabled());
  EXPECT_TRUE(bar().revertButton()->isVisible());
  tap(chip(screen->paperDoll()->displayModeChips(), "Full Body"));
  EXPECT_TRUE(chip(screen->paperDoll()->displayModeChips(), "Full Body")->isChosen());
  EXPECT_EQ(screen->paperDoll()->preview()->displayMode(), AvatarDisplayMode::fullBody)
      << "the preview shows the whole body whatever the mode";
}

// --- Inventory ---------------------------------------------------------------------------------

TEST_F(AvatarBuilderScreenTest, TappingCardsWearsReplacesAndTakesOffTheSlotsItem) {
  initialise();
  openBuilder();
  EXPECT_EQ(shownCards(), (std::vector<std::string>{"hair_bob", "hair_braid", "hair_lost", "hair_sly"}));
  tap(card("hair_bob"));
  EXPECT_TRUE(card("hair_bob")->isEquipped());
  EXPECT_EQ(screen->sidebar()->tile(AvatarSlot::hair)->itemName(), QStringLiteral("Bob"));
  EXPECT_TRUE(bar().clearButton()->isEnabled());
  tap(card("hair_braid"));
  EXPECT_FALSE(card("hair_bob")->isEquipped());
  EXPECT_TRUE(card("hair_braid")->isEquipped());
  EXPECT_EQ(builder().getEquippedItemId(AvatarSlot::hair), "hair_braid");
  // Tapping the worn card toggles it off, which leaves the slot as empty as it was at the start;
  // Save stays enabled all the same.
  tap(card("hair_braid"));
  EXPECT_FALSE(builder().getEquippedItemId(AvatarSlot::hair));
  EXPECT_EQ(screen->sidebar()->tile(AvatarSlot::hair)->itemName(), QString());
  EXPECT_TRUE(bar().saveButton()->isEnabled()) << "taking it off again is still an edit";
}

TEST_F(AvatarBuilderScreenTest, ACardShowsItsThumbnailElseItsLayerElseTheSlotIcon) {
  initialise();
  openBuilder();
  builder().selectSlot(AvatarSlot::top);
  settle();
  ASSERT_NE(card("top_vest"), nullptr);
  // A finished load and a picture are separate facts: for a card that falls back to the slot icon
  // isPictureLoaded is true while its picture is null.
  EXPECT_TRUE(card("top_vest")->isPictureLoaded());
  EXPECT_FALSE(card("top_vest")->picture().isNull()) << "no thumbnail: the layer image";
  builder().selectSlot(AvatarSlot::hair);
  settle();
  EXPECT_FALSE(card("hair_bob")->picture().isNull());
  // The layer image of hair_sly exists, but its rejected thumbnail does not fall back to it;
  // top_vest got its layer image because it names no thumbnail.
  for (const char* placeholder : {"hair_lost", "hair_sly"}) {
    SCOPED_TRACE(placeholder);
    EXPECT_TRUE(card(placeholder)->isPictureLoaded());
    EXPECT_TRUE(card(placeholder)->picture().isNull()) << "a missing picture, or one outside the asset folder";
  }
}

TEST_F(AvatarBuilderScreenTest, TheSearchFieldFollowsTheQueryAndAnotherSlotEmptiesIt) {
  initialise();
  openBuilder();
  type(QStringLiteral("BR"));
  EXPECT_EQ(builder().searchQuery(), "BR");
  EXPECT_EQ(shownCards(), (std::vector<std::string>{"hair_braid"}));
  tap(slotChip("Hair"));
  tap(screen->sidebar()->tile(AvatarSlot::hair));
  EXPECT_EQ(screen->inventory()->searchField()->text(), QStringLiteral("BR")) << "the same slot keeps the query";
  tap(slotChip("Top"));
  EXPECT_EQ(screen->inventory()->searchField()->text(), QString());
  EXPECT_EQ(screen->inventory()->searchField()->placeholderText(), QStringLiteral("Search Top..."));
  EXPECT_TRUE(screen->sidebar()->tile(AvatarSlot::top)->isSelected());
  EXPECT_EQ(shownCards(), (std::vector<std::string>{"top_vest"}));
}

TEST_F(AvatarBuilderScreenTest, AnEmptyGridSaysWhetherTheSlotHasNoItemsOrTheSearchFindsNone) {
  initialise();
  openBuilder();
  type(QStringLiteral("zz"));
  EXPECT_TRUE(screen->inventory()->isShowingEmpty());
  EXPECT_EQ(screen->inventory()->emptyText(), QStringLiteral("No matching items"));
  // The new slot drops the query "zz", so the empty text is about the slot and not the search.
  tap(screen->sidebar()->tile(AvatarSlot::gloves));
  EXPECT_TRUE(screen->inventory()->isShowingEmpty());
  EXPECT_EQ(screen->inventory()->emptyText(), QStringLiteral("No Gloves items yet"));
  tap(screen->sidebar()->tile(AvatarSlot::hair));
  EXPECT_FALSE(screen->inventory()->isShowingEmpty());
}

TEST_F(AvatarBuilderScreenTest, GridCellsAreAtMostAHundredWideSixApartAndFourFifthsAsWideAsHigh) {
  initialise();
  openBuilder();
  AvatarItemGridCanvas& grid = *screen->inventory()->grid();
  for (const int width : {300, 437, 90}) {
    SCOPED_TRACE(width);
    grid.resize(width, grid.heightForWidth(width));
    const QSize cell = grid.cellSize();
    EXPECT_LE(cell.width(), AvatarItemGridCanvas::kMaxCellWidth);
    // Cell sizes are whole pixels, so the 4 to 5 proportion may be off by one; a cell 96 wide
    // would be 120 high.
    EXPECT_NEAR(cell.height() * 0.8, cell.width(), 1.0);
    const QRect first = grid.cards()[0]->geometry();
    if (grid.columns() > 1) {
      // QRect::right is left + width - 1. With a first card at 0 and 100 wide it gives 99; a next
      // card at 106 then yields 106 - 99 - 1 = 6, the gap.
      EXPECT_NEAR(grid.cards()[1]->geometry().left() - first.right() - 1, AvatarItemGridCanvas::kSpacing, 1);
    }
  }
  EXPECT_EQ(grid.columns(), 1);
}

// --- Sidebar -----------------------------------------------------------------------------------

TEST_F(AvatarBuilderScreenTest, ALongPressTakesOffTheTilesItemAndSelectsNothing) {
  initialise(savedBraid());
  openBuilder();
  AvatarSlotTile* hair = screen->sidebar()->tile(AvatarSlot::hair);
  // Another slot is selected first, so that a release wrongly taken as a tap on the hair tile
  // would show up as a changed selection.
  builder().selectSlot(AvatarSlot::top);
  settle();
  QTest::mousePress(hair, Qt::LeftButton, {}, hair->rect().center());
  // One millisecond short of the limit nothing has happened; the next one takes the item off while
  // the button is still down.
  scheduler.advanceBy(AvatarSlotTile::kLongPressMs - 1);
  EXPECT_EQ(builder().getEquippedItemId(AvatarSlot::hair), "hair_braid");
  scheduler.advanceBy(1);
  EXPECT_FALSE(builder().getEquippedItemId(AvatarSlot::hair));
  QTest::mouseRelease(hair, Qt::LeftButton, {}, hair->rect().center());
  settle();
  EXPECT_EQ(builder().selectedSlot(), AvatarSlot::top) << "the release after a long press is no tap";

  preferences->forgetWrites();
  const AvatarLoadout before = builder().loadout();
  AvatarSlotTile* hat = screen->sidebar()->tile(AvatarSlot::hat);
  QTest::mousePress(hat, Qt::LeftButton, {}, hat->rect().center());
  scheduler.advanceBy(AvatarSlotTile::kLongPressMs);
  QTest::mouseRelease(hat, Qt::LeftButton, {}, hat->rect().center());
  settle();
  EXPECT_EQ(builder().loadout(), before) << "an empty tile has nothing to take off";
}

TEST_F(AvatarBuilderScreenTest, AWornIdTheCatalogueLacksLeavesItsTileEmptyButClearAllEnabled) {
  AvatarLoadout stale;
  // The map is keyed by slot name, which lets the test store an id the manifest does not contain.
  // The tile needs the item to show a name, while Clear All goes by the loadout itself.
  stale.equipped["hat"] = "hat_gone";
  initialise(stale);
  openBuilder();
  EXPECT_EQ(screen->sidebar()->tile(AvatarSlot::hat)->itemName(), QString());
  EXPECT_TRUE(bar().clearButton()->isEnabled());
}

// --- Save, revert and clear ---------------------------------------------------------------------

TEST_F(AvatarBuilderScreenTest, SaveWritesTheAvatarPlaysTheConfirmationAndSaysSoForTwoSeconds) {
  initialise();
  openBuilder();
  tap(card("hair_bob"));
  click(bar().saveButton());
  EXPECT_EQ(preferences->writes(AvatarService::kLoadoutKey), 1);
  EXPECT_EQ(preferences->getString(AvatarService::kLoadoutKey), builder().loadout().toJsonString());
  EXPECT_EQ(played, (Spots{"ui_confirm"}));
  EXPECT_TRUE(screen->messages()->isShowing());
  EXPECT_EQ(screen->messages()->text(), QStringLiteral("Avatar saved!"));
  EXPECT_FALSE(bar().saveButton()->isEnabled());
  EXPECT_FALSE(bar().revertButton()->isVisible());
  // The two steps add up to kSavedMessageMs exactly. The first stops one frame and one millisecond
  // early, because settle inside click has already run a frame and part of the message's time may
  // be used up.
  scheduler.advanceBy(AvatarBuilderScreen::kSavedMessageMs - FrameTicker::kFrameIntervalMs - 1);
  EXPECT_TRUE(screen->messages()->isShowing());
  scheduler.advanceBy(FrameTicker::kFrameIntervalMs + 1);
  EXPECT_FALSE(screen->messages()->isShowing());
}

TEST_F(AvatarBuilderScreenTest, AFailedSaveKeepsTheEditsUnsavedAndSaysAndPlaysNothing) {
  initialise();
  openBuilder();
  tap(card("hair_bob"));
  // Refusing starts after the screen is open, so loading works and the save fails. The controller
  // then keeps its edits marked as unsaved, which leaves Save available for another try.
  preferences->refuseWrites = true;
  click(bar().saveButton());
  EXPECT_TRUE(builder().hasUnsavedChanges());
  EXPECT_TRUE(bar().saveButton()->isEnabled());
  EXPECT_TRUE(played.empty());
  EXPECT_FALSE(screen->messages()->isShowing());
}

TEST_F(AvatarBuilderScreenTest, RevertChangesRestoresTheSavedAvatarAndHidesItself) {
  initialise(savedBraid());
  openBuilder();
  builder().selectSlot(AvatarSlot::top);
  type(QStringLiteral("ve"));
  tap(card("top_vest"));
  tap(chip(screen->paperDoll()->bodyChips(), "Male"));
  // Revert puts the loadout back but leaves the view alone: the selected slot and the search text
  // are no part of the avatar.
  click(bar().revertButton());
  EXPECT_EQ(builder().loadout(), savedBraid());
  EXPECT_FALSE(bar().revertButton()->isVisible());
  EXPECT_FALSE(bar().saveButton()->isEnabled());
  EXPECT_EQ(builder().selectedSlot(), AvatarSlot::top);
  EXPECT_EQ(screen->inventory()->searchField()->text(), QStringLiteral("ve"));
  EXPECT_FALSE(card("top_vest")->isEquipped());
}

TEST_F(AvatarBuilderScreenTest, ClearAllAsksFirstAndEmptiesEverySlotButKeepsBodyAndMode) {
  AvatarLoadout dressed =
      savedBraid().withEquipped(AvatarSlot::top, "top_vest").withDisplayMode(AvatarDisplayMode::fullBody);
  initialise(dressed);
  openBuilder();
  click(bar().clearButton());
  ConfirmDialog* question = showingDialog();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title(), QStringLiteral("Clear Avatar"));
  EXPECT_EQ(question->message(), QStringLiteral("Remove all equipped items?"));
  EXPECT_EQ(labels(*question), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Clear All")}));
  choose(*question, 0);
  EXPECT_EQ(builder().loadout(), dressed);
  EXPECT_FALSE(builder().hasUnsavedChanges());

  click(bar().clearButton());
  ASSERT_NE(showingDialog(), nullptr);
  choose(*showingDialog(), 1);
  EXPECT_FALSE(builder().loadout().hasEquippedItems());
  EXPECT_EQ(builder().loadout().bodyType, AvatarBodyType::female);
  EXPECT_EQ(builder().loadout().displayMode, AvatarDisplayMode::fullBody);
  EXPECT_FALSE(bar().clearButton()->isEnabled());
  EXPECT_TRUE(bar().saveButton()->isEnabled());
  // The service still holds the old avatar: clearing edits the controller's loadout, and Save has
  // yet to hand it over.
  EXPECT_EQ(service.loadout(), dressed) << "nothing saved yet";
}

// --- Leaving -----------------------------------------------------------------------------------

TEST_F(AvatarBuilderScreenTest, BackWithNothingUnsavedLeavesAtOnceAndOpenedFirstItGoesToTheMenu) {
  // Both rounds run in one fixture; openBuilder replaces the navigator the second time. When the
  // builder was opened first there is no page below it, so the back button has to bring up the
  // menu itself.
  for (const bool overMenu : {true, false}) {
    SCOPED_TRACE(overMenu);
    initialise();
    openBuilder(overMenu);
    click(bar().backButton());
    EXPECT_EQ(showingDialog(), nullptr);
    scheduler.advanceBy(kAvatarScreenTransitionMs);
    EXPECT_EQ(currentPageName(), QStringLiteral("/main-menu"));
  }
}

// One answer to the unsaved-changes question, and whether the save's write works.
struct AvatarLeaveCase {
  const char* name;
  // Index into the question's buttons: 0 is Discard, 1 Cancel and 2 Save & Leave.
  std::size_t button;
  bool writesFail;
  bool leaves;
  // Tells whether the preferences end up with the new avatar, which is different from the service
  // having it.
  bool saved;
  friend void PrintTo(const AvatarLeaveCase& c, std::ostream* out) { *out << c.name; }
};

class AvatarBuilderLeaving : public AvatarBuilderScreenTest, public ::testing::WithParamInterface<AvatarLeaveCase> {};

TEST_P(AvatarBuilderLeaving, AnswersTheUnsavedChangesQuestion) {
  const AvatarLeaveCase& c = GetParam();
  initialise(savedBraid());
  openBuilder();
  tap(card("hair_bob"));
  click(bar().backButton());
  ConfirmDialog* question = showingDialog();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title(), QStringLiteral("Unsaved Changes"));
  EXPECT_EQ(question->message(), QStringLiteral("You have unsaved changes. Save before leaving?"));
  EXPECT_EQ(labels(*question),
            (QStringList{QStringLiteral("Discard"), QStringLiteral("Cancel"), QStringLiteral("Save & Leave")}));
  preferences->refuseWrites = c.writesFail;
  choose(*question, c.button);
  scheduler.advanceBy(kAvatarScreenTransitionMs);
  EXPECT_EQ(currentPageName(), c.leaves ? QStringLiteral("/main-menu") : QStringLiteral("avatarBuilderScreen"));
  // A save that was tried hands the avatar to the service even when its write then fails.
  const bool handed = c.button == 2;
  EXPECT_EQ(service.loadout()->getEquippedItemId(AvatarSlot::hair), handed ? "hair_bob" : "hair_braid");
  // A refused write is not counted, so the failing case expects 0 here although the save was
  // attempted.
  EXPECT_EQ(preferences->writes(AvatarService::kLoadoutKey), c.saved ? 1 : 0);
  EXPECT_EQ(preferences->getString(AvatarService::kLoadoutKey),
            (c.saved ? savedBraid().withEquipped(AvatarSlot::hair, "hair_bob") : savedBraid()).toJsonString());
  EXPECT_TRUE(played.empty()) << "leaving plays nothing";
  // Once the page is left, screen may point to a destroyed widget, so the checks that use it are
  // for the cases that stay.
  if (c.leaves) return;
  EXPECT_TRUE(screen->controller().hasUnsavedChanges());
  EXPECT_FALSE(screen->messages()->isShowing());
  // Cancel closes the question and a failed write leaves it up; of the cases that get here,
  // writesFail separates the two.
  EXPECT_EQ(showingDialog() != nullptr, c.writesFail) << "a failed save keeps the question open";
}

INSTANTIATE_TEST_SUITE_P(Answers, AvatarBuilderLeaving,
                         ::testing::Values(AvatarLeaveCase{"Discard", 0, false, true, false},
                                           AvatarLeaveCase{"Cancel", 1, false, false, false},
                                           AvatarLeaveCase{"SaveAndLeave", 2, false, true, true},
                                           AvatarLeaveCase{"SaveAndLeaveWhoseWriteFails", 2, true, false, false}),
                         [](const ::testing::TestParamInfo<AvatarLeaveCase>& info) {
                           // googletest accepts letters, digits and underscores in a parameter
                           // name, so the case names do without spaces and "&".
                           return std::string(info.param.name);
                         });

TEST_F(AvatarBuilderScreenTest, DismissingTheUnsavedChangesQuestionStaysLikeCancel) {
  initialise();
  openBuilder();
  tap(card("hair_bob"));
  click(bar().backButton());
  ASSERT_NE(showingDialog(), nullptr);
  showingDialog()->dismiss();
  settle();
  scheduler.advanceBy(kAvatarScreenTransitionMs);
  EXPECT_EQ(currentPageName(), QStringLiteral("avatarBuilderScreen"));
  EXPECT_TRUE(builder().hasUnsavedChanges());
}

TEST_F(AvatarBuilderScreenTest, DiscardingThenReopeningShowsTheLastSavedAvatar) {
  initialise(savedBraid());
  openBuilder();
  tap(card("hair_bob"));
  click(bar().backButton());
  choose(*showingDialog(), 0);
  scheduler.advanceBy(kAvatarScreenTransitionMs);
  navigator->push(AvatarBuilderScreen::kRoute);
  scheduler.advanceBy(kAvatarScreenTransitionMs);
  // The push builds a new screen through the route table, and the old pointer must not be used any
  // more. The new controller shows the service's loadout, which Discard left untouched.
  screen = dynamic_cast<AvatarBuilderScreen*>(navigator->currentPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(builder().loadout(), savedBraid());
  EXPECT_FALSE(builder().hasUnsavedChanges());
}

}  // namespace
}  // namespace zv
