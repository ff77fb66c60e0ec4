/*
 * Builds the pictures of the card browser and of the card preview over it. Each scene is a
 * function that creates a page with a temporary database, opens controllers on it, prepares their
 * filters and decks, and puts a browser panel over each. What needs final geometry, a tile under
 * the pointer or the preview overlay, is only noted on the page by hover() and preview();
 * onLaidOut() carries it out once the page is laid out. The order of calls matters, as a
 * controller opens on the catalogue as it stands at that moment.
 */
#include "deck_builder_sheets.h"

#include "sheets_storage.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "builders/deck_builder_controller.h"
#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "core/random/random.h"
#include "data/database_helper.h"
#include "screens/deck_builder/widgets/card_browser/card_browser_panel.h"
#include "screens/deck_builder/widgets/card_browser/card_grid.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "services/card_loader_service.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

// A database of the scene's own in a fresh folder, filled with the shipped catalogue, for the
// deck builder's controllers to read; everything it replaced comes back when it goes.
class DeckBuilderSheetsStorage : SheetsStorage {
 public:
  // The base class and _storage are both built before this body runs, so the cards go into the
  // scene's own database and run() already has a scheduler to work on.
  DeckBuilderSheetsStorage() { run(CardLoaderService(DatabaseHelper::instance()).loadAllCards(true)); }

  template <typename T>
  T run(Task<T> task) {
    // Drives the scheduler until the task is done and hands back its result, so the page builders
    // can use asynchronous services in plain sequence.
    return runToCompletion(_storage, std::move(task));
  }

  // A controller that has opened on the catalogue as it is now.
  std::unique_ptr<DeckBuilderController> openController() {
    // The constant argument gives each controller the same random source, so the pictures do not
    // vary from run to run on its account.
    auto controller = std::make_unique<DeckBuilderController>(Random(11));
    run(controller->initialize());
    return controller;
  }

  // Loads an empty list through the same service. Controllers opened earlier have finished
  // initialize() by then; only those opened afterwards start from the emptied catalogue.
  void emptyCatalogue() { run(CardLoaderService(DatabaseHelper::instance()).loadCardsFromJsonStrings({})); }

 private:
  // Separate from the scene's scheduler, which drives the page's widgets, so database work is
  // finished here without running theirs.
  VirtualScheduler _storage;
};

// A shipped card changed for a picture, to show a section no shipped card has yet.
CardRef deckBuilderSheetsVariant(std::string_view id, const std::function<void(CardModel&)>& change) {
  // A copy, so that the change stays in this picture and the shipped card keeps its values for the
  // other scenes.
  CardModel card = *shippedCard(id);
  change(card);
  return makeCardRef(std::move(card));
}

// One review page over the deck builder's controllers: the browser filling the page, or two
// browsers side by side, and the preview overlay over everything when one is asked for.
class DeckBuilderSheetsScene final : public SheetPage, public SceneActor {
 public:
  using Prepare = std::function<void(DeckBuilderController&)>;

  DeckBuilderSheetsScene(SceneContext& context, const QString& title, const QString& subtitle)
      : SheetPage(title, subtitle, context.size), _context(context) {
    // Made before any browser, because addBrowser() passes it by reference to each panel.
    _messages = new SnackBar(this, context.scheduler);
  }

  // Takes ownership of the controller and returns the panel built over it. The caller must still
  // add `into` to the page's body, as this only fills it.
  CardBrowserPanel* addBrowser(std::unique_ptr<DeckBuilderController> controller, const Prepare& prepare,
                               QBoxLayout* into, const QString& caption = {}) {
    // Taken before the move. The vector may move its pointers when it grows, but the controller
    // itself stays put, so this reference and the panel's remain valid.
    DeckBuilderController& held = *controller;
    _controllers.push_back(std::move(controller));
    // Runs before the panel exists, so the panel is built over a controller that already has its
    // filters and deck. An empty function means the controller is shown as opened.
    if (prepare) prepare(held);
    auto* column = new QVBoxLayout;
    column->setSpacing(px(8));
    if (!caption.isEmpty()) column->addWidget(heading(caption, *this));
    auto* panel = new CardBrowserPanel(held, _context.scheduler, *_messages);
    column->addWidget(panel, 1);
    into->addLayout(column, 1);
    _panels.push_back(panel);
    return panel;
  }

  DeckBuilderSheetsStorage& storage() { return _storage; }
  DeckBuilderController& controller(std::size_t i = 0) { return *_controllers[i]; }

  // The card shown over everything, counted in the first controller's deck.
  void preview(CardRef card) { _previewCard = std::move(card); }
  // The grid's tile at `index` of the first browser with the pointer over it.
  void hover(int index) { _hovered = index; }

  // Delivers the pending layout requests first, since the tiles have no dependable size or
  // position until then.
  void onLaidOut(SceneContext&) override {
    QCoreApplication::sendPostedEvents();
    if (_hovered >= 0 && !_panels.empty())
      if (CardTile* tile = _panels.front()->grid()->tileAt(_hovered)) {
        // The middle of the tile, in its own coordinates. There is no real pointer, so the enter
        // event is built by hand and sent directly; sendEvent() returns after delivery, which lets
        // the event live on the stack.
        const QPointF at(tile->width() / 2.0, tile->height() / 2.0);
        QEnterEvent enter(at, at, tile->mapToGlobal(at));
        QCoreApplication::sendEvent(tile, &enter);
      }
    if (_previewCard != nullptr) {
      DeckBuilderController& held = controller();
      const CardRef card = _previewCard;
      // The callbacks outlast this function: they hold the card by value and refer to the
      // controller, which the page owns. The count shown comes from the first controller's draft,
      // so a page with a preview needs at least one browser.
      auto* overlay = new CardPreviewOverlay(
          card, held.draft(), [&held] { held.hideCardPreview(); }, [&held, card] { held.addCard(*card); }, this);
      markAsOverlay(overlay);
      overlay->show();
      overlay->raise();
    }
  }

 private:
  SceneContext& _context;
  // Declared before the controllers and so destroyed after them: they go while their database is
  // still in place.
  DeckBuilderSheetsStorage _storage;
  std::vector<std::unique_ptr<DeckBuilderController>> _controllers;
  std::vector<CardBrowserPanel*> _panels;
  SnackBar* _messages = nullptr;
  CardRef _previewCard;
  // Below zero means that no tile is hovered.
  int _hovered = -1;
};

// Fills the deck from the sorted result itself, so the badges land on known tiles whatever the
// cards are: two copies on the first, four on the second, none on the third and one on the fourth.
// The hover at index 1 then meets the tile with four.
std::unique_ptr<QWidget> buildFilteredBrowser(SceneContext& context) {
  auto page = std::make_unique<DeckBuilderSheetsScene>(
      context, QStringLiteral("Card browser"),
      QStringLiteral("White units by name: the deck's copies on each tile (green below the limit, red at it), the "
                     "pointer over a tile at its limit, the filter bar's active filters and the header's sort."));
  auto* row = new QHBoxLayout;
  page->addBrowser(
      page->storage().openController(),
      [](DeckBuilderController& controller) {
        controller.setTypeFilter("unit");
        controller.setKarmaFilter("white");
        controller.setSort("name", true);
        // Read after the filters and the sort are set, since the indexes below count in that
        // order. At least four cards must match.
        const auto& cards = controller.filteredCards();
        for (int i = 0; i < 2; ++i) controller.addCard(*cards[0]);
        for (int i = 0; i < 4; ++i) controller.addCard(*cards[1]);
        controller.addCard(*cards[3]);
      },
      row);
  page->body()->addLayout(row, 1);
  page->hover(1);
  return page;
}

std::unique_ptr<QWidget> buildEmptyBrowsers(SceneContext& context) {
  auto page = std::make_unique<DeckBuilderSheetsScene>(
      context, QStringLiteral("Card browser: nothing to show"),
      QStringLiteral("Left, a search that matches no card, with the way back to every card; right, a catalogue "
                     "without a card to browse."));
  auto* row = new QHBoxLayout;
  row->setSpacing(page->px(24));
  page->addBrowser(
      page->storage().openController(), [](DeckBuilderController& controller) { controller.setSearchQuery("zzyzx"); },
      row, QStringLiteral("Filters match nothing"));
  // Must stay between the two openController() calls: the left browser needs the full catalogue,
  // the right one the empty one.
  page->storage().emptyCatalogue();
  page->addBrowser(page->storage().openController(), {}, row, QStringLiteral("No cards"));
  page->body()->addLayout(row, 1);
  return page;
}

// The overlay of `card` over the browser, with `copies` of it in the deck.
Scene previewScene(std::string name, const QString& what, std::function<CardRef()> card, int copies) {
  // The card is passed as a function so that it is looked up when the picture is built, not when
  // the list of scenes is put together. The captures are values because the scene outlives this
  // call.
  return Scene{std::move(name),
               [what, card = std::move(card), copies](SceneContext& context) -> std::unique_ptr<QWidget> {
                 auto page = std::make_unique<DeckBuilderSheetsScene>(
                     context, QStringLiteral("Card preview: ") + what,
                     QStringLiteral("The full view of one card over the deck builder, with the deck's count of it."));
                 auto* row = new QHBoxLayout;
                 // Fetched once, so the copies in the deck and the card in the overlay are the
                 // same one. With `copies` at 0 the loop adds nothing and the preview shows a card
                 // absent from the deck.
                 const CardRef shown = card();
                 page->addBrowser(
                     page->storage().openController(),
                     [shown, copies](DeckBuilderController& controller) {
                       for (int i = 0; i < copies; ++i) controller.addCard(*shown);
                     },
                     row);
                 page->body()->addLayout(row, 1);
                 page->preview(shown);
                 return page;
               }};
}

}  // namespace

std::vector<Scene> deckBuilderScenes() {
  std::vector<Scene> scenes;
  scenes.push_back({"card_browser", buildFilteredBrowser});
  scenes.push_back({"card_browser_empty", buildEmptyBrowsers});
  scenes.push_back(previewScene(
      "card_preview_unit", QStringLiteral("a unit"), [] { return shippedCard("unit_black_036"); }, 2));
  scenes.push_back(previewScene(
      "card_preview_hero", QStringLiteral("a hero"),
      [] {
        // The sign is set only if the card has stats, while the flavour text is set in either
        // case.
        return deckBuilderSheetsVariant("hero_jack_clubs", [](CardModel& card) {
          if (card.stats) card.stats->zodiacSign = "scorpio";
          card.flavorText = "He counts the cards twice, and the coins three times.";
        });
      },
      1));
  scenes.push_back(previewScene(
      "card_preview_structure", QStringLiteral("a structure"), [] { return shippedCard("castle_queen_clubs"); }, 0));
  scenes.push_back(previewScene(
      "card_preview_item", QStringLiteral("an item at its limit"), [] { return shippedCard("item_sword_of_dawn"); },
      4));
  scenes.push_back(previewScene(
      "card_preview_socket", QStringLiteral("a trigger socket"),
      [] { return shippedCard("socket_neutral_echo_chamber"); }, 1));
  scenes.push_back(previewScene(
      "card_preview_tribute", QStringLiteral("a spell with a tribute"),
      [] {
        // Only art that the card already has is marked and credited; a card without art passes
        // through unchanged.
        return deckBuilderSheetsVariant("spell_black_dark_tithe", [](CardModel& card) {
          if (card.art) {
            card.art->isTemp = true;
            card.art->artist = "Odile Marchetti";
          }
        });
      },
      0));
  return scenes;
}

}  // namespace zv::screenshots
