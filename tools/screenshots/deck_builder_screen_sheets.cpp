/*
 * Builds the list of pictures that show the deck builder screen in its layouts, its loading and
 * failed views, and with its dialogs and messages open. Each entry pairs captions with a small
 * setup, and nothing touches a database until the entry's factory is called. The factory makes a
 * page that loads the catalogue into storage of its own, runs the setup's preparation on it and
 * only then constructs the screen. Once the page is laid out, pending work is run, the setup's
 * action drives the screen as a user would, and whatever popped up is marked as an overlay.
 * Preparation must therefore come before the screen exists, and actions after its first load.
 */
#include "deck_builder_screen_sheets.h"

#include "sheets_storage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "builders/deck_builder_controller.h"
#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "data/database_helper.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/deck_builder_screen.h"
#include "screens/deck_builder/widgets/dialogs/load_deck_dialog.h"
#include "screens/deck_builder/widgets/dialogs/save_deck_dialog.h"
#include "services/card_loader_service.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

// One minute in microseconds, 60,000,000, the unit of the clock's epoch value. The LL suffix makes
// the whole product 64 bits wide.
constexpr std::int64_t kScreenSheetsMinuteMicros = 60LL * 1000 * 1000;

// A database of the scene's own in a fresh folder with the shipped catalogue, for the screens of
// one picture; everything it replaced comes back when it goes.
class DeckScreenSheetsStorage : SheetsStorage {
 public:
  // The base class and the scheduler are both constructed before this body runs, so the catalogue
  // is complete before any scene's preparation reads it or renames its table.
  DeckScreenSheetsStorage() { run(CardLoaderService(DatabaseHelper::instance()).loadAllCards(true)); }

  // Drives a database task to its end on this object's own scheduler and hands back the result.
  // The scene's scheduler is not involved, so preparation is finished before the screen starts any
  // work.
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(_storage, std::move(task));
  }

  // A saved deck of `cards` distinct units, three copies each, saved `minutesAgo` ago.
  void saveDeck(const std::string& name, int cards, std::int64_t minutesAgo, bool withChampion = true) {
    // `cards` counts copies, not distinct units: 60 gives 20 units with three copies each, while
    // 64 gives 21 units with three and a 22nd with one. If the catalogue has too few matching
    // units, the deck simply ends up smaller.
    DeckSaveRequest request;
    request.deckName = name;
    // Without a champion the request keeps its default king, which together with a low count makes
    // the unfinished deck on the shelf.
    if (withChampion) request.kingCardId = "hero_king_hearts";
    request.castleCardId = "castle_queen_clubs";
    int placed = 0;
    for (const CardRef& card : run(CardLoaderService(DatabaseHelper::instance()).getAllCards())) {
      if (placed >= cards) break;
      // Only units that the builder's own browser would offer are taken.
      if (!card->isUnit() || !DeckBuilderController::isBrowsable(*card)) continue;
      // Hero units and castles are left out of the counted cards, since the king and the castle
      // have fields of their own in the request.
      if (card->stats && (card->stats->isHeroUnit || card->stats->isCastle)) continue;
      // The last unit takes whatever remains: at 63 of 64 placed, min(3, 1) adds a single copy.
      const int copies = std::min(3, cards - placed);
      request.cardCounts[card->id] = copies;
      placed += copies;
    }
    run(DatabaseHelper::instance().saveDeck(std::move(request)));
    // The age is counted back from the program's clock, so the list shows the same "minutes ago"
    // whenever the picture is taken. An age of 0 gives the present moment.
    const std::string stamp =
        localIsoTimestamp(Clock::instance().epochMicros() - minutesAgo * kScreenSheetsMinuteMicros);
    // The row must exist before its time can be set, so this follows the save. It is found by
    // name, which means the decks of one scene need different names.
    run(DatabaseHelper::instance().update("local_decks", Json{{"updated_at", stamp}}, "deck_name = ?", {name}));
  }

  // Renames the table so that the screen's query for the catalogue fails. It has to run after the
  // constructor has filled the table and before the screen loads.
  void hideCatalogue() {
    run(DatabaseHelper::instance().database())
        ->execute("ALTER TABLE local_card_definitions RENAME TO local_card_definitions_away");
  }

 private:
  VirtualScheduler _storage;
};

// What a picture of the deck builder screen starts from: a step that prepares its database, one
// that acts on the screen once it is laid out, the screen's width (the page's when 0), and whether
// its first load is held back, for the view that stands in meanwhile.
struct DeckScreenSheetsSetup {
  // Scenes fill these fields by position, as in `{deckScreenJourney, {}, 999}`, so changing their
  // order changes the meaning of the setups below. An empty function means the step is skipped.
  std::function<void(DeckScreenSheetsStorage&)> prepare{};
  std::function<void(DeckBuilderScreen&)> act{};
  int width = 0;
  bool loadHeldBack = false;
};

class DeckScreenSheetsScene final : public SheetPage, public SceneActor {
 public:
  // The context gets either the scene's scheduler or the one that is never run. That choice alone
  // decides whether the screen gets past its loading view.
  DeckScreenSheetsScene(SceneContext& scene, const QString& title, const QString& subtitle, DeckScreenSheetsSetup setup)
      : SheetPage(title, subtitle, scene.size),
        _context{setup.loadHeldBack ? static_cast<Scheduler&>(_heldBack) : scene.scheduler, scene.frames,
                 scene.settings, shippedTexts(), fixedRandom(23)},
        _setup(std::move(setup)) {
    // Runs before the screen is constructed, so its first load already finds the saved decks, or
    // the missing table.
    if (_setup.prepare) _setup.prepare(_storage);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    _screen = new DeckBuilderScreen(_context);
    // A fixed width sits centred between two equal stretches; with 0 the screen fills the row.
    if (_setup.width > 0) {
      row->addStretch(1);
      _screen->setFixedWidth(_setup.width);
      row->addWidget(_screen);
      row->addStretch(1);
    } else {
      row->addWidget(_screen, 1);
    }
    body()->addLayout(row, 1);
  }

  // The first round lets the load finish and delivers posted Qt events, so that the action meets a
  // filled screen. The second round does the same for work the action started, such as opening a
  // dialog or saving.
  void onLaidOut(SceneContext& scene) override {
    scene.scheduler.runMicrotasks();
    QCoreApplication::sendPostedEvents();
    if (_setup.act) _setup.act(*_screen);
    scene.scheduler.runMicrotasks();
    QCoreApplication::sendPostedEvents();
    // Marking comes last because the search sees only widgets that exist by now. It starts at the
    // window, so dialogs and messages that are not children of the screen are found too.
    for (auto* dialog : window()->findChildren<ModalDialog*>()) markAsOverlay(dialog);
    for (auto* bar : window()->findChildren<SnackBar*>()) markAsOverlay(bar);
    if (CardPreviewOverlay* preview = _screen->previewOverlay()) markAsOverlay(preview);
  }

 private:
  DeckScreenSheetsStorage _storage;
  // Never run: the screen's first load waits on it for ever.
  VirtualScheduler _heldBack;
  // Declared after the held-back scheduler, because members are constructed in this order and the
  // context may refer to it.
  ScreenContext _context;
  DeckScreenSheetsSetup _setup;
  DeckBuilderScreen* _screen = nullptr;
};

Scene deckScreenScene(std::string name, QString title, QString subtitle, DeckScreenSheetsSetup setup = {}) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle),
                setup = std::move(setup)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 // The captures are const here and get copied, so the factory can be called again
                 // and each call gives a new page with its own database.
                 return std::make_unique<DeckScreenSheetsScene>(scene, title, subtitle, setup);
               },
               300};
}

void deckScreenJourney(DeckScreenSheetsStorage& storage) { storage.saveDeck("Journey", 60, 3); }

// A few saved decks of every age the list writes, one too small to be valid.
void deckScreenShelf(DeckScreenSheetsStorage& storage) {
  // The ages are 0, 42 and 90 minutes, then 10,020 minutes (6 days 23 hours, just under a week)
  // and 11,520 minutes (8 days), so each falls into a different wording of the list.
  storage.saveDeck("Ember Vanguard", 60, 0);
  storage.saveDeck("Tidecaller Control", 72, 42);
  storage.saveDeck("Half-built Idea", 24, 90, false);
  storage.saveDeck("Moonlit Court of the Twelve Houses, Second Draft", 100, 6 * 24 * 60 + 23 * 60);
  storage.saveDeck("Old Faithful", 64, 8 * 24 * 60);
}

// A card more in the deck, so it has unsaved changes.
void deckScreenAddOneCard(DeckBuilderScreen& screen) {
  DeckBuilderController& controller = screen.controller();
  // Cards the controller refuses are passed over and the first accepted one ends the search. If it
  // refuses them all, the deck stays as it was.
  for (const CardRef& card : controller.filteredCards())
    if (controller.addCard(*card)) return;
}

}  // namespace

std::vector<Scene> deckBuilderScreenScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(deckScreenScene("deck_builder_split", QStringLiteral("Deck builder"),
                                   QStringLiteral("From 1000 wide: the browser and the deck panel share the width 3 : "
                                                  "2; the saved deck \"Journey\" opened at start."),
                                   {deckScreenJourney}));
  // 999 here and 699 below are the widest sizes still under their limits of 1000 and 700.
  scenes.push_back(deckScreenScene("deck_builder_side_panel", QStringLiteral("Deck builder at 999 wide"),
                                   QStringLiteral("Below 1000: the browser beside a deck panel 300 wide."),
                                   {deckScreenJourney, {}, 999}));
  scenes.push_back(deckScreenScene("deck_builder_tabs_browse", QStringLiteral("Deck builder at 699 wide: Browse"),
                                   QStringLiteral("Below 700: the tabs \"Browse\" and \"Deck\", Browse first."),
                                   {deckScreenJourney, {}, 699}));
  // Tabs count from 0, so 1 is "Deck". The signal is emitted directly, without a mouse event.
  scenes.push_back(deckScreenScene(
      "deck_builder_tabs_deck", QStringLiteral("Deck builder at 699 wide: Deck"),
      QStringLiteral("The \"Deck\" tab of the narrow layout."),
      {deckScreenJourney, [](DeckBuilderScreen& screen) { Q_EMIT screen.body()->tabBar()->tab(1)->tapped(); }, 699}));
  // No preparation, no action and the page's full width; only the last field matters, which leaves
  // the load waiting.
  scenes.push_back(deckScreenScene(
      "deck_builder_loading", QStringLiteral("Deck builder: loading"),
      QStringLiteral("Before the catalogue has loaded: the spinner and \"Loading cards...\"; the badge reads an "
                     "empty \"New Deck\", SAVE and SAVE AS disabled."),
      {{}, {}, 0, true}));
  scenes.push_back(deckScreenScene("deck_builder_failed", QStringLiteral("Deck builder: the catalogue failed"),
                                   QStringLiteral("The error in red and \"Retry\", which loads again."),
                                   {[](DeckScreenSheetsStorage& storage) { storage.hideCatalogue(); }}));
  scenes.push_back(deckScreenScene("deck_builder_preview", QStringLiteral("Deck builder: card preview"),
                                   QStringLiteral("A card's full view over the whole layout, counted in the deck."),
                                   {deckScreenJourney, [](DeckBuilderScreen& screen) {
                                      // Takes the first listed card that the open deck contains,
                                      // so that the preview has a count above zero to show.
                                      DeckBuilderController& controller = screen.controller();
                                      for (const CardRef& card : controller.filteredCards())
                                        if (controller.draft()->getCardCount(card->id) > 0) {
                                          controller.showCardPreview(card);
                                          return;
                                        }
                                    }}));
  scenes.push_back(deckScreenScene(
      "deck_builder_save_dialog", QStringLiteral("Deck builder: SAVE AS"),
      QStringLiteral("\"Save Deck\": the deck's name in the focused field, the note and the two actions."),
      {deckScreenJourney, [](DeckBuilderScreen& screen) { screen.topBar()->saveAsButton()->click(); }}));
  scenes.push_back(deckScreenScene(
      "deck_builder_load_dialog", QStringLiteral("Deck builder: LOAD"),
      QStringLiteral("\"Load Deck\": saved decks newest first with their mark, count and age (just now, minutes, "
                     "hours, days, then the date), a long name cut short."),
      {deckScreenShelf, [](DeckBuilderScreen& screen) { screen.topBar()->loadButton()->click(); }}));
  scenes.push_back(deckScreenScene("deck_builder_delete_question",
                                   QStringLiteral("Deck builder: deleting a saved deck"),
                                   QStringLiteral("\"Delete Deck?\" over the load dialog."),
                                   {deckScreenShelf, [](DeckBuilderScreen& screen) {
                                      // The click has to come first, since the dialog is looked up
                                      // among the window's children. If none is found, the
                                      // question is simply not asked.
                                      screen.topBar()->loadButton()->click();
                                      if (auto* dialog = screen.window()->findChild<LoadDeckDialog*>())
                                        dialog->requestDelete(1);
                                    }}));
  scenes.push_back(deckScreenScene("deck_builder_random_question",
                                   QStringLiteral("Deck builder: RANDOM with unsaved changes"),
                                   QStringLiteral("\"Build Random Deck?\" with Cancel, discard or save first."),
                                   {deckScreenJourney, [](DeckBuilderScreen& screen) {
                                      // The added card is what separates this picture from the
                                      // next one, where the same button is pressed on an unchanged
                                      // deck.
                                      deckScreenAddOneCard(screen);
                                      screen.topBar()->randomButton()->click();
                                    }}));
  scenes.push_back(deckScreenScene(
      "deck_builder_random_saved_question", QStringLiteral("Deck builder: RANDOM on a saved deck"),
      QStringLiteral("\"Build Random Deck?\" with \"Build Random\"."),
      {deckScreenJourney, [](DeckBuilderScreen& screen) { screen.topBar()->randomButton()->click(); }}));
  scenes.push_back(deckScreenScene("deck_builder_new_question",
                                   QStringLiteral("Deck builder: NEW with unsaved changes"),
                                   QStringLiteral("\"Unsaved Changes\" with Cancel, discard or save first."),
                                   {deckScreenJourney, [](DeckBuilderScreen& screen) {
                                      deckScreenAddOneCard(screen);
                                      screen.topBar()->newButton()->click();
                                    }}));
  scenes.push_back(
      deckScreenScene("deck_builder_new_saved_question", QStringLiteral("Deck builder: NEW on a saved deck"),
                      QStringLiteral("\"Create New Deck?\" with \"Create New\"."),
                      {deckScreenJourney, [](DeckBuilderScreen& screen) { screen.topBar()->newButton()->click(); }}));
  scenes.push_back(deckScreenScene("deck_builder_leave_question",
                                   QStringLiteral("Deck builder: leaving with unsaved changes"),
                                   QStringLiteral("\"Leave Deck Builder?\" from the back button."),
                                   {deckScreenJourney, [](DeckBuilderScreen& screen) {
                                      deckScreenAddOneCard(screen);
                                      screen.topBar()->backButton()->click();
                                    }}));
  scenes.push_back(
      deckScreenScene("deck_builder_load_discard_question", QStringLiteral("Deck builder: LOAD over unsaved changes"),
                      QStringLiteral("A deck picked in \"Load Deck\" replaces the one with unsaved changes only after "
                                     "\"Discard & Load\"."),
                      {deckScreenShelf, [](DeckBuilderScreen& screen) {
                         // The change must be made before the dialog opens, so that choosing a
                         // deck meets unsaved work and raises the question.
                         deckScreenAddOneCard(screen);
                         screen.topBar()->loadButton()->click();
                         if (auto* dialog = screen.window()->findChild<LoadDeckDialog*>()) dialog->choose(1);
                       }}));
  scenes.push_back(deckScreenScene(
      "deck_builder_saved_toast", QStringLiteral("Deck builder: saved under a long name"),
      QStringLiteral("SAVE AS under the longest name: the green message shows the name whole, on more lines where "
                     "it needs them."),
      {deckScreenJourney, [](DeckBuilderScreen& screen) {
         screen.topBar()->saveAsButton()->click();
         if (auto* dialog = screen.window()->findChild<SaveDeckDialog*>()) {
           // Replaces whatever the field held, then submits through the dialog itself. The
           // resulting message appears in the second round of pending work and is marked with the
           // other overlays.
           dialog->nameField()->setText(QStringLiteral("Moonlit Court of the Twelve Houses, Second Draft"));
           dialog->submit();
         }
       }}));
  // Nothing is prepared, so there is no saved deck to open and RANDOM starts from an empty one
  // without asking.
  scenes.push_back(deckScreenScene("deck_builder_random_built", QStringLiteral("Deck builder: a random deck"),
                                   QStringLiteral("RANDOM on an empty deck builds at once and says so in orange."),
                                   {{}, [](DeckBuilderScreen& screen) { screen.topBar()->randomButton()->click(); }}));
  return scenes;
}

}  // namespace zv::screenshots
