/*
 * Builds the scenes of the story deck builder, with decks saved in storage that belongs to one
 * picture. Constructing a scene first fills that storage, then sorts the shipped cards, works out
 * which are owned and creates the screen over both. After layout the scene's act drives the real
 * screen or its model, for example by pressing save or setting a filter, and pending work is
 * flushed so the result shows. Preparing and acting are both optional, so the same scene class
 * also serves an untouched first visit.
 */
#include "story_deck_builder_sheets.h"

#include "sheets_storage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "data/database_helper.h"
#include "game/story/card_collection.h"
#include "game/story/story_deck_store.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/story/story_deck_builder_screen.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

// The story decks of one picture: a database and preferences of their own in a fresh folder,
// everything they replaced back when they go.
class StoryDeckSheetsStorage : SheetsStorage {
 public:
  // Blocks until the task is done, driving it on this object's own scheduler. Deck set-up
  // therefore does not move the scene's clock, which the pictured screen runs on.
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(_storage, std::move(task));
  }

  void saveDeck(DeckSaveRequest request) { run(DatabaseHelper::instance().saveDeck(std::move(request))); }
  void listDecks(std::vector<std::string> names, std::optional<std::string> active) {
    run(StoryDeckStore::persist(std::move(names), std::move(active)));
  }

 private:
  VirtualScheduler _storage;
};

// A world some way in: the starting collection, every item and equipment card, and a few white
// units bought since.
std::set<std::string> storyDeckSheetsOwned(const std::vector<CardRef>& catalogue) {
  std::set<std::string> owned;
  for (const std::string& id : CardCollection::fresh().ids()) owned.insert(id);
  // Counts white units met in catalogue order, up to six. The caller sorts by name first, so the
  // choice is the first six by name and stays the same between runs. A unit that the starting
  // collection already holds still uses up one of the six.
  int whiteUnits = 0;
  for (const CardRef& card : catalogue) {
    if (card->isItem()) owned.insert(card->id);
    // Tokens, champions and castles are left out. The stats are tested for null before their flags
    // are read, so a unit without stats still qualifies.
    if (card->type == "unit" && card->karma == "white" && card->rarity != "token" && whiteUnits < 6 &&
        !(card->stats && (card->stats->isHeroUnit || card->stats->isCastle))) {
      owned.insert(card->id);
      ++whiteUnits;
    }
  }
  return owned;
}

// The starting collection as one legal deck: every copy of its cards with its champion, castle
// and relic.
DeckSaveRequest storyDeckSheetsStarter(const std::string& name) {
  DeckSaveRequest request;
  request.deckName = name;
  request.kingCardId = "hero_king_hearts";
  request.castleCardId = "castle_king_hearts";
  request.relicCardIds = "relic_zephyn_wellspring";
  const CardCollection fresh = CardCollection::fresh();
  for (const auto& [id, count] : fresh.cards()) {
    // These three cards already have fields of their own in the request, so they must not be
    // counted again among the deck's cards.
    if (id == "hero_king_hearts" || id == "castle_king_hearts" || id == "relic_zephyn_wellspring") continue;
    // Caps the copies at four: a card owned six times goes in as 4, one owned twice as 2.
    request.cardCounts[id] = static_cast<int>(std::min<std::int64_t>(count, 4));
  }
  return request;
}

// Three story decks, the legal starter active; a small one holds cards no longer owned.
void storyDeckSheetsShelf(StoryDeckSheetsStorage& storage) {
  storage.saveDeck(storyDeckSheetsStarter("Ember Road"));
  // Starts as the starter, so the champion and relic stay, but its cards are replaced by two
  // entries, 4 + 2 = 6 cards.
  DeckSaveRequest small = storyDeckSheetsStarter("Night Watch");
  small.cardCounts.clear();
  small.cardCounts["unit_black_021"] = 4;
  small.cardCounts["spell_black_046"] = 2;
  small.castleCardId = "";
  storage.saveDeck(std::move(small));
  DeckSaveRequest third = storyDeckSheetsStarter("Tidewatch Gambit");
  // The starter without any copy of this one card, which makes its total smaller than the active
  // deck's.
  third.cardCounts.erase("unit_black_030");
  storage.saveDeck(std::move(third));
  // Saving the decks and listing them are separate steps. The names here must match the saved ones
  // exactly, and the second argument names the active deck.
  storage.listDecks({"Ember Road", "Night Watch", "Tidewatch Gambit"}, "Ember Road");
}

// What sets one picture apart. prepare runs before the screen exists and fills the storage, act
// runs on the laid-out screen, and a width of 0 lets the screen fill the page. An empty function
// skips its step.
struct StoryDeckSheetsSetup {
  std::function<void(StoryDeckSheetsStorage&)> prepare{};
  std::function<void(StoryDeckBuilderScreen&)> act{};
  int width = 0;
};

class StoryDeckSheetsScene final : public SheetPage, public SceneActor {
 public:
  // The storage member comes before the context in declaration order, so the picture's own
  // database and preferences are in place before anything else here is built.
  StoryDeckSheetsScene(SceneContext& scene, const QString& title, const QString& subtitle, StoryDeckSheetsSetup setup)
      : SheetPage(title, subtitle, scene.size),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(29)},
        _setup(std::move(setup)) {
    // Must run before the screen is created, so that the screen finds the decks already saved.
    if (_setup.prepare) _setup.prepare(_storage);
    std::vector<CardRef> catalogue = shippedCardPool();
    // Cards with the same name keep their catalogue order, so the list looks the same in each run.
    // The sorted order also decides which white units count as owned, so the sort has to come
    // first.
    std::stable_sort(catalogue.begin(), catalogue.end(),
                     [](const CardRef& a, const CardRef& b) { return a->name < b->name; });
    std::set<std::string> owned = storyDeckSheetsOwned(catalogue);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    _screen = new StoryDeckBuilderScreen(_context, StoryDeckBuilderInputs{std::move(catalogue), std::move(owned)});
    // A fixed width needs the stretch on both sides to stay centred: on a page with 1200 of room,
    // a 720 screen leaves 240 left and right.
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

  void onLaidOut(SceneContext& scene) override {
    // Lets work queued by the screen's construction finish, and then the layout events it posted,
    // so the act meets a loaded screen rather than a half-built one.
    scene.scheduler.runMicrotasks();
    QCoreApplication::sendPostedEvents();
    if (_setup.act) _setup.act(*_screen);
    // The act may queue work of its own, as a click on save can, so the queue is emptied again
    // before the layout is brought up to date.
    scene.scheduler.runMicrotasks();
    // Twice: rows that came with the act lay out their list first, and the list's scroll area then.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    // Searched from the window rather than from the screen, so that a message bar is found
    // wherever in the window it was placed.
    for (auto* bar : window()->findChildren<SnackBar*>()) markAsOverlay(bar);
    if (CardPreviewOverlay* preview = _screen->previewOverlay()) markAsOverlay(preview);
  }

 private:
  StoryDeckSheetsStorage _storage;
  ScreenContext _context;
  StoryDeckSheetsSetup _setup;
  StoryDeckBuilderScreen* _screen = nullptr;
};

// The lambda keeps its own title, subtitle and setup and passes copies on, so the builder can run
// more than once. The final 300 is the scene's time.
Scene storyDeckScene(std::string name, QString title, QString subtitle, StoryDeckSheetsSetup setup = {}) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle),
                setup = std::move(setup)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<StoryDeckSheetsScene>(scene, title, subtitle, setup);
               },
               300};
}

}  // namespace

std::vector<Scene> storyDeckBuilderScenes() {
  std::vector<Scene> scenes;
  // The act presses the real save button, so the message in the picture comes from the screen's
  // own save path.
  scenes.push_back(storyDeckScene(
      "story_deck_builder_chips", QStringLiteral("Story deck builder"),
      QStringLiteral("Three story decks, the active \"Ember Road\" loaded and legal: green count and status; saved "
                     "again with its message."),
      {storyDeckSheetsShelf, [](StoryDeckBuilderScreen& screen) { screen.saveButton()->click(); }}));
  scenes.push_back(storyDeckScene(
      "story_deck_builder_empty", QStringLiteral("Story deck builder: a first visit"),
      QStringLiteral("No story decks yet: no saved decks bar, the pickers' hints, the empty deck's status in amber."),
      {}));
  scenes.push_back(
      storyDeckScene("story_deck_builder_items", QStringLiteral("Story deck builder: the Items filter"),
                     QStringLiteral("Item and equipment cards only; a card at its limit refused with its message."),
                     {storyDeckSheetsShelf, [](StoryDeckBuilderScreen& screen) {
                        screen.model().setFilter(StoryCardFilter::item);
                        // A copy of the list, so its first card stays valid while the adds below
                        // change the model.
                        const std::vector<CardRef> shown = screen.model().browsedCards();
                        // front() on an empty list is undefined, so a filter that matches nothing
                        // leaves the picture without adds.
                        if (shown.empty()) return;
                        // Tries the same card five times. add returns a text when it refuses and
                        // nothing when it accepts, so a message is shown for refused tries and the
                        // accepted ones just fill the deck.
                        for (int i = 0; i < 5; ++i)
                          if (const std::optional<std::string> refused = screen.model().add(*shown.front()))
                            screen.showMessage(*refused);
                      }}));
  scenes.push_back(storyDeckScene("story_deck_builder_preview", QStringLiteral("Story deck builder: card preview"),
                                  QStringLiteral("A card's full view over the whole screen, counted in the deck."),
                                  {storyDeckSheetsShelf, [](StoryDeckBuilderScreen& screen) {
                                     const std::vector<CardRef> shown = screen.model().browsedCards();
                                     // Takes the first browsed card that the loaded deck contains,
                                     // so the preview has a count above zero to show. If no
                                     // browsed card is in the deck, no preview opens.
                                     for (const CardRef& card : shown)
                                       if (screen.model().draft().getCardCount(card->id) > 0) {
                                         screen.model().showPreview(card);
                                         return;
                                       }
                                   }}));
  // Has no act: the picture differs from the default one just by its width of 720, the upper end
  // of the narrow layout.
  scenes.push_back(storyDeckScene("story_deck_builder_narrow", QStringLiteral("Story deck builder at 720 wide"),
                                  QStringLiteral("At 720 and below the deck list is a band on top of the browser."),
                                  {storyDeckSheetsShelf, {}, 720}));
  return scenes;
}

}  // namespace zv::screenshots
