/*
 * Runs the scenario browser on simulated time with synthetic clicks and keys, and checks what it
 * lists, filters, loads and opens. The fixture hands its library to the screen through callbacks
 * that read the fixture's fields when they are called, so a test sets those fields and the build
 * settings before it opens anything. The browser is then shown alone or as the first page of a
 * navigator, and settle() drives the battle load, the frames and the Qt events. Small helpers turn
 * chips, cards and group headers into strings, so that one comparison covers content and order.
 */
#include "screens/match/scenario_test_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/scenario_browser_views.h"
#include "screens/match/scenario_gameplay_screen.h"
#include "screens/settings/settings_views.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/screen_fixture.h"
#include "support/small_card_pool.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/message_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/tap_area.h"

namespace zv {
namespace {

using Texts = std::vector<QString>;

// Sets only the four descriptive fields and leaves the rest at the defaults of ScenarioDefinition.
// The result is shared and const, so browsedLibrary() copies it into a mutable object before it
// adds units or items.
ScenarioRef browsed(std::string id, std::string name, std::string category, std::string description = {}) {
  ScenarioDefinition scenario;
  scenario.id = std::move(id);
  scenario.name = std::move(name);
  scenario.category = std::move(category);
  scenario.description = std::move(description);
  return std::make_shared<const ScenarioDefinition>(std::move(scenario));
}

// A library of five scenarios in the categories A, B and C, first met in that order; the battle
// files add a sixth in D when they are read.
std::vector<ScenarioRef> browsedLibrary() {
  auto items = std::make_shared<ScenarioDefinition>(*browsed("items_sandbox", "Pack Mule", "B", "Carry the load."));
  // The sword on this unit is the scenario's only item, so its hasItems tag shows that equipped
  // items count.
  items->boardUnits = {ScenarioUnit{.position = {3, 3}, .cardId = "unit_1", .equippedItemIds = {"item_sword"}}};
  // Of the library's scenarios only this one is found by the Sandbox chip.
  items->neverComplete = true;
  auto itemsOnly = std::make_shared<ScenarioDefinition>(*browsed("items_only", "Quartermaster", "C", "Hand it out."));
  // An item in the hand counts for Has Items as well, without any unit on the board.
  itemsOnly->playerHandCardIds = {"item_shield"};
  // The categories come as A, B, A, C, B. The two scenarios of A and the two of B are not
  // neighbours, so the list has to gather each group itself.
  return {browsed("alpha_strike", "Opening Blow", "A", "Strike first, strike hard."), items,
          browsed("moonlit_xray", "Night Watch", "A", "A quiet night."), itemsOnly,
          browsed("cedar_grove", "Grove", "B", "Trees all around.")};
}

// Owns the data, the services and the browser under test. The callbacks from sources() hold a
// pointer to the fixture, so no screen may outlive it. A test fills either screen or navigator,
// and browser() finds the page in both cases.
class ScenarioBrowserTest : public test::ScreenFixture {
 protected:
  // The sound manager and the portrait effects are shared by the whole process, so each test puts
  // them on its own scheduler, where time passes only when the test advances it.
  ScenarioBrowserTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
  }
  // The order matters: the pages go first, while the shared instances still exist, then 100 ms
  // pass for work that is still scheduled, and only then are the instances reset. The scheduler
  // belongs to the base class and outlives all of this.
  ~ScenarioBrowserTest() override {
    navigator.reset();
    screen.reset();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    // Without this, a scenarioId set by one test would still be in force when the next one opens
    // its browser.
    BuildSettings::setInstance(nullptr);
  }

  // Each call builds a fresh set of callbacks over the same fixture state. Scenarios appended by
  // the load show up the next time the screen asks for scenarios or categories.
  ScenarioBrowserSources sources() {
    ScenarioBrowserSources sources;
    sources.loadBattles = [this]() -> Task<void> {
      // Counted before the wait, so a test can see that a load has begun while it is still
      // pending.
      ++loads;
      // The captured pointer lives in the closure and not in the coroutine's frame, so the closure
      // must stay alive until a delayed load resumes. With a delay of 0 the body does not suspend
      // here.
      if (loadDelayMs > 0) co_await scheduler.delay(loadDelayMs);
      library.insert(library.end(), battleFiles.begin(), battleFiles.end());
      // Emptied after the copy, so a second load adds no duplicates.
      battleFiles.clear();
    };
    sources.scenarios = [this] { return library; };
    // Collects each category once by a linear search, which keeps the order of first appearance; a
    // sorted set would lose it.
    sources.categories = [this] {
      std::vector<std::string> out;
      for (const ScenarioRef& scenario : library)
        if (std::find(out.begin(), out.end(), scenario->category) == out.end()) out.push_back(scenario->category);
      return out;
    };
    sources.host.cardPool = []() -> Task<std::vector<CardRef>> { co_return test::smallMatchPool(); };
    sources.host.makeController = [this](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scheduler);
      // A fixed seed, so that it does not differ from one run to the next.
      controller->randomSeed = 3;
      return controller;
    };
    sources.host.initialize = [](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
      auto initializing = controller.initialize(std::move(cards));
      co_await std::move(initializing);
    };
    return sources;
  }

  // The browser alone, shown, its battle files read.
  ScenarioTestScreen& open() {
    // Tests that look at the list before the battle files arrive repeat these steps themselves,
    // because settle() here already runs a load without delay to its end.
    screen = std::make_unique<ScenarioTestScreen>(context, sources());
    screen->resize(1280, 720);
    screen->show();
    settle();
    return *screen;
  }
  // The browser as the first page of a navigator, as the game opens it.
  // The browser, or null when the navigator went on to a scenario's host at once.
  ScenarioTestScreen* openOnNavigator() {
    // The route has to be in the table before openFirst() asks for it. The factory builds a new
    // browser on each call, so a page that is the same object as before was kept and not rebuilt.
    routes.add("/scenario-test", [this] { return std::make_unique<ScenarioTestScreen>(context, sources()); });
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    navigator->openFirst("/scenario-test");
    settle();
    return browser();
  }
  // Null while another page is on top of the navigator. The helpers cardIds() and groupNames() use
  // the result unchecked, so call them only while the browser is the current page.
  ScenarioTestScreen* browser() const {
    return navigator ? dynamic_cast<ScenarioTestScreen*>(navigator->currentPage()) : screen.get();
  }
  void build(BuildSettings settings) { BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings)); }
  // Advances by whole frames and handles Qt's events after each, so what one frame posts is done
  // before the next. The time is rounded up to a full frame: with an interval of 16 ms, 200 ms
  // would become 13 steps or 208 ms.
  void settle(std::int64_t ms = 200) {
    for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
  }
  // The assertion leaves only this helper, not the test. Together with chip(), which reports a
  // missing label and returns null, a wrong label gives failures instead of a crash.
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
  }
  ScenarioFilterChip* chip(const std::vector<ScenarioFilterChip*>& chips, const QString& label) {
    for (ScenarioFilterChip* found : chips)
      if (found->label() == label) return found;
    ADD_FAILURE() << "no chip " << label.toStdString();
    return nullptr;
  }
  Texts chipLabels(const std::vector<ScenarioFilterChip*>& chips) {
    Texts out;
    for (ScenarioFilterChip* found : chips) out.push_back(found->label());
    return out;
  }
  // The labels come in the order of the chips, not in the order they were chosen.
  Texts selectedLabels(const std::vector<ScenarioFilterChip*>& chips) {
    Texts out;
    for (ScenarioFilterChip* found : chips)
      if (found->isSelected()) out.push_back(found->label());
    return out;
  }
  std::vector<std::string> cardIds() {
    std::vector<std::string> out;
    for (ScenarioCard* card : browser()->cards()) out.push_back(card->scenario()->id);
    return out;
  }
  // Joins name and count, as in "B 2", so that one comparison checks the groups, their sizes and
  // their order.
  Texts groupNames() {
    Texts out;
    for (ScenarioGroupHeader* header : browser()->groupHeaders())
      out.push_back(header->category() + " " + QString::number(header->count()));
    return out;
  }
  // Asks whether the widget is hidden anywhere between itself and the browser, whatever the state
  // of the window around it. Null counts as not shown.
  bool shown(QWidget* widget) { return widget != nullptr && widget->isVisibleTo(browser()); }

  std::vector<ScenarioRef> library = browsedLibrary();
  // Scenarios that only the load brings in; left empty, the load changes nothing in the library.
  std::vector<ScenarioRef> battleFiles;
  int loads = 0;
  std::int64_t loadDelayMs = 0;
  Localization texts;
  // Must be declared after texts, which it is initialised from.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(4)};
  RouteTable routes;
  log::ScopedCapture logs;
  std::unique_ptr<AppNavigator> navigator;
  std::unique_ptr<ScenarioTestScreen> screen;
};

// --- The list --------------------------------------------------------------------------------------

TEST_F(ScenarioBrowserTest, CategoriesFirstMetAsABCGiveChipsInThatOrderAndGroupsTheOtherWayRound) {
  open();
  // "All" is added by the screen; the other labels follow the order that sources.categories gives.
  EXPECT_EQ(chipLabels(screen->categoryChips()), (Texts{"All", "A", "B", "C"}));
  EXPECT_EQ(selectedLabels(screen->categoryChips()), (Texts{"All"}));
  EXPECT_EQ(chipLabels(screen->tagChips()), (Texts{"Battle Phase", "Main Phase", "AI Active", "Scripted AI",
                                                   "Has Items", "Has Sockets", "Has Units", "Sandbox"}));
  EXPECT_TRUE(selectedLabels(screen->tagChips()).empty());
  EXPECT_EQ(groupNames(), (Texts{"C 1", "B 2", "A 2"}));
  EXPECT_EQ(cardIds(),
            (std::vector<std::string>{"items_only", "items_sandbox", "cedar_grove", "alpha_strike", "moonlit_xray"}))
      << "library order inside each group";
  EXPECT_EQ(screen->countText(), QStringLiteral("5 of 5 scenarios"));
  // With no filter active there is nothing to clear, so both ways of clearing are hidden while the
  // help stays.
  EXPECT_FALSE(shown(screen->countClearButton()));
  EXPECT_FALSE(shown(screen->clearFiltersAction()));
  EXPECT_TRUE(shown(screen->helpAction()));
  EXPECT_FALSE(screen->isSearchClearShown());
  EXPECT_TRUE(screen->emptyTexts().isEmpty());
}

TEST_F(ScenarioBrowserTest, ACardShowsItsTagsInDerivationOrder) {
  open();
  const std::vector<ScenarioCard*> cards = screen->cards();
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(cards.size(), 5u);
  // Index 1, since the group of C comes first and holds a single card.
  EXPECT_EQ(cards[1]->scenario()->id, "items_sandbox");
  // The fixture sets no phase, so mainPhase comes from the defaults.
  EXPECT_EQ(cards[1]->tags(), (std::vector<ScenarioTag>{ScenarioTag::mainPhase, ScenarioTag::hasItems,
                                                        ScenarioTag::hasUnits, ScenarioTag::sandbox}));
  EXPECT_EQ(scenarioCardIcon(*cards[1]->scenario()), "science");
}

// --- The filters -----------------------------------------------------------------------------------

TEST_F(ScenarioBrowserTest, TheSearchFieldFindsAnIdInAnyCaseAndAnUntrimmedQueryOnlyWithItsBlank) {
  open();
  QTest::keyClicks(screen->searchField(), "XRAY");
  settle(50);
  EXPECT_EQ(screen->filter().query, "XRAY");
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"moonlit_xray"})) << "found only in the id";
  EXPECT_EQ(screen->countText(), QStringLiteral("1 of 5 scenarios"));
  EXPECT_TRUE(shown(screen->countClearButton()));
  EXPECT_TRUE(shown(screen->clearFiltersAction()));
  EXPECT_TRUE(screen->isSearchClearShown());

  // setQuery() works in the other direction from typing: it changes the filter and also fills the
  // field.
  screen->setQuery(QStringLiteral(" strike"));
  EXPECT_EQ(screen->searchField()->text(), QStringLiteral(" strike"));
  // "alpha_strike" holds "strike" but not " strike"; the description does.
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"alpha_strike"}));
  screen->setQuery(QStringLiteral(" grove"));
  EXPECT_TRUE(cardIds().empty()) << "\"Grove\" and \"cedar_grove\" have no blank before it";

  tap(screen->searchClearButton());
  EXPECT_TRUE(screen->searchField()->text().isEmpty());
  EXPECT_FALSE(screen->filter().isActive());
  EXPECT_FALSE(screen->isSearchClearShown());
  EXPECT_EQ(cardIds().size(), 5u);
}

TEST_F(ScenarioBrowserTest, OneCategoryAtATimeAndTheChosenChipAgainReturnsToAll) {
  open();
  tap(chip(screen->categoryChips(), "B"));
  EXPECT_EQ(selectedLabels(screen->categoryChips()), (Texts{"B"}));
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"items_sandbox", "cedar_grove"}));
  tap(chip(screen->categoryChips(), "A"));
  EXPECT_EQ(selectedLabels(screen->categoryChips()), (Texts{"A"}));
  EXPECT_EQ(groupNames(), (Texts{"A 2"}));
  // A tap on the chosen chip takes the category out of the filter, which leaves nullopt and not a
  // category named "All".
  tap(chip(screen->categoryChips(), "A"));
  EXPECT_EQ(selectedLabels(screen->categoryChips()), (Texts{"All"}));
  EXPECT_EQ(screen->filter().category, std::nullopt);
  tap(chip(screen->categoryChips(), "C"));
  tap(chip(screen->categoryChips(), "All"));
  EXPECT_EQ(selectedLabels(screen->categoryChips()), (Texts{"All"}));
  EXPECT_EQ(screen->countText(), QStringLiteral("5 of 5 scenarios"));
}

TEST_F(ScenarioBrowserTest, TagChipsAddUpAndAScenarioMustHaveEveryChosenTag) {
  open();
  tap(chip(screen->tagChips(), "Has Items"));
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"items_only", "items_sandbox"}));
  tap(chip(screen->tagChips(), "Sandbox"));
  EXPECT_EQ(selectedLabels(screen->tagChips()), (Texts{"Has Items", "Sandbox"}));
  // items_only drops out because it lacks the second tag; if either tag were enough, it would
  // stay.
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"items_sandbox"}));
  // A second tap removes just this tag and leaves Sandbox in force.
  tap(chip(screen->tagChips(), "Has Items"));
  EXPECT_EQ(screen->filter().tags, (std::vector<ScenarioTag>{ScenarioTag::sandbox}));
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"items_sandbox"}));
}

TEST_F(ScenarioBrowserTest, FiltersThatMatchNothingOfferClearFiltersWhichBringsTheWholeListBack) {
  open();
  // No scenario in A has items, so the two chips alone already empty the list. The typed text adds
  // the third kind of filter, and a single clear has to undo all three.
  tap(chip(screen->categoryChips(), "A"));
  tap(chip(screen->tagChips(), "Has Items"));
  QTest::keyClicks(screen->searchField(), "grove");
  EXPECT_EQ(screen->emptyTexts(), (QStringList{QStringLiteral("No matching scenarios"),
                                               QStringLiteral("Try adjusting your search or filters")}));
  EXPECT_TRUE(shown(screen->emptyClearButton()));
  EXPECT_FALSE(shown(screen->listArea()));
  EXPECT_EQ(screen->countText(), QStringLiteral("0 of 5 scenarios"));

  tap(screen->emptyClearButton());
  EXPECT_FALSE(screen->filter().isActive());
  EXPECT_TRUE(screen->searchField()->text().isEmpty());
  EXPECT_EQ(selectedLabels(screen->categoryChips()), (Texts{"All"}));
  EXPECT_TRUE(selectedLabels(screen->tagChips()).empty());
  EXPECT_EQ(cardIds().size(), 5u);
  EXPECT_TRUE(screen->emptyTexts().isEmpty());
  EXPECT_FALSE(shown(screen->clearFiltersAction()));

  // The bar's action and the count line's Clear do the same.
  tap(chip(screen->tagChips(), "Sandbox"));
  tap(screen->clearFiltersAction());
  EXPECT_FALSE(screen->filter().isActive());
  tap(chip(screen->categoryChips(), "C"));
  tap(screen->countClearButton());
  EXPECT_FALSE(screen->filter().isActive());
}

TEST_F(ScenarioBrowserTest, AnEmptyLibrarySaysNoScenariosAreDefinedWithoutClearFilters) {
  // Has to happen before open(), which builds the first list from the library.
  library.clear();
  open();
  EXPECT_EQ(screen->emptyTexts(), (QStringList{QStringLiteral("No scenarios defined"),
                                               QStringLiteral("Add scenarios in scenario_definitions")}));
  // No filter is active, so clearing could not bring anything back.
  EXPECT_FALSE(shown(screen->emptyClearButton()));
  EXPECT_EQ(chipLabels(screen->categoryChips()), (Texts{"All"}));
  EXPECT_EQ(screen->countText(), QStringLiteral("0 of 0 scenarios"));
}

// --- Opening ---------------------------------------------------------------------------------------

TEST_F(ScenarioBrowserTest, TheFirstFrameListsWhatIsLoadedAndTheBattleFilesFollow) {
  battleFiles = {browsed("file_battle", "From A File", "D")};
  // The first settle ends near 100 ms and the second near 700 ms, so the checks fall on either
  // side of the load's end at 500 ms.
  loadDelayMs = 500;
  screen = std::make_unique<ScenarioTestScreen>(context, sources());
  screen->resize(1280, 720);
  screen->show();
  settle(100);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(screen->hasLoadedBattles());
  EXPECT_EQ(screen->countText(), QStringLiteral("5 of 5 scenarios"));
  settle(600);
  EXPECT_TRUE(screen->hasLoadedBattles());
  EXPECT_EQ(screen->countText(), QStringLiteral("6 of 6 scenarios"));
  // The file's scenario is appended to the library, so D becomes the last chip and, as the groups
  // run the other way, the first group.
  EXPECT_EQ(chipLabels(screen->categoryChips()), (Texts{"All", "A", "B", "C", "D"}));
  EXPECT_EQ(groupNames().front(), QStringLiteral("D 1"));
}

TEST_F(ScenarioBrowserTest, ALoadEndingAfterTheBrowserWasHiddenChangesNothing) {
  battleFiles = {browsed("file_battle", "From A File", "D")};
  loadDelayMs = 500;
  screen = std::make_unique<ScenarioTestScreen>(context, sources());
  screen->resize(1280, 720);
  screen->show();
  settle(100);
  // Hidden at about 100 ms, with the load still waiting; the next settle runs well past the 500 ms
  // at which it is due.
  screen->hide();
  settle(600);
  EXPECT_FALSE(screen->hasLoadedBattles());
  EXPECT_EQ(screen->countText(), QStringLiteral("5 of 5 scenarios"));
}

TEST_F(ScenarioBrowserTest, AnUnknownScenarioIdIsReportedWithTheCountAndTheBrowserStays) {
  BuildSettings settings;
  settings.scenarioId = "no_such_scenario";
  // Installed before the browser opens, so the setting is in place from its first frame.
  build(settings);
  openOnNavigator();
  EXPECT_TRUE(
      logs.contains("[GameClient] WARNING: SCENARIO_ID=\"no_such_scenario\" not found in ScenarioLibrary (5 "
                    "scenarios registered) — staying on selection screen"));
  EXPECT_NE(browser(), nullptr);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/scenario-test"}));
}

TEST_F(ScenarioBrowserTest, AKnownScenarioIdOpensItsHostOnceTheBattleFilesAreRead) {
  // This id is not among the library's first five, so the lookup can succeed only after the load
  // has added it.
  battleFiles = {browsed("file_battle", "From A File", "D")};
  BuildSettings settings;
  settings.scenarioId = "file_battle";
  build(settings);
  openOnNavigator();
  EXPECT_TRUE(logs.contains("[GameClient] Auto-launching scenario \"file_battle\" (From A File)"));
  // Gives the change of pages time to finish before the current page is read.
  settle(400);
  auto* host = dynamic_cast<ScenarioGameplayScreen*>(navigator->currentPage());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->scenario()->id, "file_battle");
}

// --- A visit ---------------------------------------------------------------------------------------

TEST_F(ScenarioBrowserTest, TheHostComesAsAnUnnamedPageAndTheFiltersSurviveTheVisit) {
  openOnNavigator();
  tap(chip(browser()->categoryChips(), "B"));
  QTest::keyClicks(browser()->searchField(), "mule");
  ASSERT_EQ(cardIds(), (std::vector<std::string>{"items_sandbox"}));
  // Kept to compare after the return: the same pointer means the browser stayed alive under the
  // host, with its filters still in it.
  ScenarioTestScreen* before = browser();

  tap(browser()->cards().front());
  settle(StandardPageRoute::kDurationMs + 100);
  auto* host = dynamic_cast<ScenarioGameplayScreen*>(navigator->currentPage());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->scenario()->id, "items_sandbox");
  // The empty name belongs to the host, which was pushed without a route of its own.
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/scenario-test", ""}));

  host->back();
  settle(StandardPageRoute::kDurationMs + 100);
  ASSERT_EQ(browser(), before);
  EXPECT_EQ(browser()->searchField()->text(), QStringLiteral("mule"));
  EXPECT_EQ(selectedLabels(browser()->categoryChips()), (Texts{"B"}));
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"items_sandbox"}));
  EXPECT_EQ(browser()->countText(), QStringLiteral("1 of 5 scenarios"));
}

TEST_F(ScenarioBrowserTest, TheHelpDialogExplainsTheFiltersAndEveryTagAndGotItClosesIt) {
  open();
  tap(screen->helpAction());
  auto* dialog = screen->findChild<MessageDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText(), QStringLiteral("About Scenarios"));
  EXPECT_EQ(dialog->buttonText(), QStringLiteral("Got it"));
  QStringList lines;
  // Labels without text are left out, so the comparison covers only what can be read, line by
  // line.
  for (QLabel* label : dialog->scrollArea()->widget()->findChildren<QLabel*>())
    if (!label->text().isEmpty()) lines << label->text();
  EXPECT_EQ(lines,
            (QStringList{"Scenarios are pre-configured game states for testing specific mechanics.",
                         "Search & Filter:", "• Use the search bar to find scenarios by name or description",
                         "• Filter by category (exclusive) or tags (multiple)",
                         "• Tag filters use AND logic (must match all)", "Tags:", "Battle Phase", "Main Phase",
                         "AI Active", "Scripted AI", "Has Items", "Has Sockets", "Has Units", "Sandbox",
                         "Adding Scenarios:", "Edit files in scenarios/definitions/ to add new test scenarios."}));
  // Taken before the tap, because the dialog is deleted once it has closed.
  const Future<void> closed = dialog->closedFuture();
  tap(dialog->button());
  EXPECT_TRUE(closed.isCompleted());
  // processEvents() does not carry out deferred deletions, so they are sent by hand; otherwise the
  // dialog would still be found as a child.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(screen->findChild<MessageDialog*>(), nullptr);
}

}  // namespace
}  // namespace zv
