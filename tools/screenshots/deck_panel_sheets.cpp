/*
 * Builds the pictures of the deck panel, its champion, castle and relic selections, and the
 * confirmation dialogs. The panel scenes are described as data, one record per column, and a page
 * turns each record into a controller with a filled deck and a panel over it, all on a temporary
 * database that lives as long as the page. The selection page works from drafts made by hand
 * instead. Construction settles content and widths; onLaidOut() then does what depends on final
 * geometry or on a shown page: scrolling, hovering and opening dialogs.
 */
#include "deck_panel_sheets.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "builders/deck_builder_controller.h"
#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "data/database_helper.h"
#include "screens/deck_builder/widgets/deck_panel/castle_selection.h"
#include "screens/deck_builder/widgets/deck_panel/deck_list.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"
#include "screens/deck_builder/widgets/deck_panel/hero_selection.h"
#include "screens/deck_builder/widgets/deck_panel/relic_selection.h"
#include "services/card_loader_service.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/painting/material_colors.h"

namespace zv::screenshots {

namespace {

// A deck of the hearts: 60 cards in six groups, its champion, castle and relic; valid.
const std::vector<std::pair<const char*, int>> kDeckPanelSheetHearts = {
    {"unit_white_001", 3},
    {"unit_white_002", 3},
    {"unit_white_007", 3},
    {"unit_white_010", 2},
    {"unit_white_011", 3},
    {"unit_white_014", 2},
    {"unit_white_bastion_warden", 2},
    {"unit_white_bell_ringer", 3},
    {"unit_white_cathedral_acolyte", 2},
    {"unit_white_field_chaplain", 2},
    {"unit_white_martyr", 3},
    {"unit_white_seraph_sentinel", 1},
    {"unit_white_shieldwall_captain", 2},
    {"unit_diamonds_fortune_teller", 2},
    {"major_17_the_star", 1},
    {"spell_clubs_iron_skin", 2},
    {"spell_clubs_war_cry", 2},
    {"spell_diamonds_insight", 2},
    {"spell_neutral_sharpen_blade", 2},
    {"spell_clubs_thicket", 2},
    {"socket_white_051", 2},
    {"socket_white_063", 2},
    {"socket_white_067", 2},
    {"major_19_the_sun", 1},
    {"item_sun_knights_blade", 2},
    {"item_sword_of_dawn", 2},
    {"item_health_potion", 2},
    {"trap_white_binding_light", 3},
};

// Forty cards of the spades and no castle: two errors.
const std::vector<std::pair<const char*, int>> kDeckPanelSheetSpades = {
    {"unit_black_009", 3},          {"unit_black_028", 3},         {"unit_black_030", 3},
    {"unit_black_031", 3},          {"unit_black_032", 3},         {"unit_black_036", 2},
    {"unit_black_039", 2},          {"unit_black_hemomancer", 3},  {"unit_black_hex_weaver", 3},
    {"spell_clubs_battle_fury", 3}, {"item_shadow_blade", 2},      {"item_moonlit_ward_plate", 2},
    {"trap_black_snare", 3},        {"socket_black_war_drums", 2}, {"major_15_the_devil", 1},
    {"major_13_death", 1},          {"trap_black_pitfall", 1},
};

// A database of its own for one picture, in a fresh temporary folder, holding the shipped cards;
// the process's environment and database door are given back when the picture is done.
class DeckPanelSheetDatabase {
 public:
  // Points the process at a new folder before it touches the database. The folder's name joins the
  // process id and a running number: in process 4242 the first picture gets a name ending in
  // 4242_0 and the next 4242_1, so neither pictures nor parallel runs share a file.
  explicit DeckPanelSheetDatabase(VirtualScheduler& scheduler) : _scheduler(scheduler) {
    static std::atomic<int> pictures{0};
    _folder = std::filesystem::temp_directory_path() /
              ("zv_deck_panel_sheet_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
               std::to_string(pictures++));
    std::filesystem::create_directories(_folder);
    auto environment = std::make_shared<MemoryEnvironment>();
    // One variable for Linux and one for Windows, so that the data folder falls inside the
    // picture's folder on either platform.
    environment->setVariable("XDG_DATA_HOME", _folder.string());
    environment->setVariable("LOCALAPPDATA", _folder.string());
    environment->setExecutableFolder(_folder / "app");
    environment->setProcessId(QCoreApplication::applicationPid());
    Environment::setInstance(environment);
    // Comes after the new environment is set, so that the instance() call below makes its helper
    // under that environment and not under the previous one.
    DatabaseHelper::resetInstance();
    run(CardLoaderService(DatabaseHelper::instance()).loadAllCards(true));
  }
  // A copy would reset the database and remove the folder a second time, while the other object
  // still used them.
  DeckPanelSheetDatabase(const DeckPanelSheetDatabase&) = delete;  // owns the process's database for a while
  DeckPanelSheetDatabase& operator=(const DeckPanelSheetDatabase&) = delete;
  // Undoes the constructor, database first: the helper has to let go of its file before the folder
  // is removed, as Windows does not delete open files.
  ~DeckPanelSheetDatabase() {
    DatabaseHelper::resetInstance();
    Environment::setInstance(nullptr);
    // The overload with an error code reports a failed removal instead of throwing, which in a
    // destructor would end the program. A folder left behind does no harm to the picture.
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
  }

  template <typename T>
  T run(Task<T> task) {
    // Runs on the scene's scheduler and returns once the task is done, so the page's constructor
    // can fill its decks step by step.
    return runToCompletion(_scheduler, std::move(task));
  }

 private:
  // Held by reference, so the scene's scheduler must outlive this object.
  VirtualScheduler& _scheduler;
  std::filesystem::path _folder;
};

// What one panel of a sheet shows: its deck (none: still loading) and what is done to it once
// it is laid out.
struct DeckPanelSheetColumn {
  // The scenes at the end fill these fields by position: caption, cards, champion, castle, relic,
  // loading, hovered card, clear all. Four of them have the same pointer type, so a changed order
  // would still compile and put an id in the wrong place.
  QString caption;
  // Card ids with the number of copies of each.
  std::vector<std::pair<const char*, int>> cards;
  // Null leaves this choice open; the same holds for the castle and the relic.
  const char* champion = nullptr;
  const char* castle = nullptr;
  const char* relic = nullptr;
  // When set, the controller is not initialized, and the cards and choices above are ignored.
  bool loading = false;
  // Scrolled to the end of the list, with the row of this card under the pointer.
  const char* hoveredCard = nullptr;
  // Opens the question that "Clear All" asks, and leaves it unanswered.
  bool clearAllAsked = false;
};

// A page of deck panels side by side, each over a controller of its own on the page's database.
class DeckPanelSheet final : public SheetPage, public SceneActor {
 public:
  // Builds the columns from left to right. The list must not be empty, because the width is
  // divided by its length.
  DeckPanelSheet(SceneContext& context, const QString& title, const QString& subtitle,
                 std::vector<DeckPanelSheetColumn> columns)
      : SheetPage(title, subtitle, context.size), _database(context.scheduler), _columns(std::move(columns)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(px(28));
    const int count = static_cast<int>(_columns.size());
    // Shares the width left after the page's margins and the gaps, with no column above two fifths
    // of the page. For a page 1600 wide, and px() leaving numbers as they are, three columns get
    // (1600 - 112 - 56) / 3 = 477 each; two would get 730 and are held to 640.
    const int room = (context.size.width() - px(112) - (count - 1) * px(28)) / count;
    const int width = std::min(room, context.size.width() * 2 / 5);
    for (const DeckPanelSheetColumn& column : _columns) {
      // The database member is built before this body runs, so instance() here is the page's own
      // helper, already holding the shipped cards.
      auto controller = std::make_unique<DeckBuilderController>(Random(5), DatabaseHelper::instance());
      // Skipping initialize() is what keeps a loading panel in its waiting state. For the others
      // it must finish before cards and choices are added.
      if (!column.loading) {
        _database.run(controller->initialize());
        // addCard() adds one copy per call, hence the inner loop: an entry with 3 makes three
        // calls.
        for (const auto& [id, copies] : column.cards)
          for (int i = 0; i < copies; ++i) controller->addCard(*shippedCard(id));
        if (column.champion != nullptr) controller->selectChampion(column.champion);
        if (column.castle != nullptr) controller->selectCastle(column.castle);
        if (column.relic != nullptr) controller->selectRelic(column.relic);
      }
      auto* stack = new QVBoxLayout;
      stack->setSpacing(px(8));
      stack->addWidget(makeCaption(column.caption, textPx(14), kMuted));
      // Created after the deck is filled, so it is built over the finished draft. It has no parent
      // yet; it gets one when the layouts reach the page's body.
      auto* panel = new DeckPanel(*controller, context.frames);
      panel->setFixedWidth(width);
      stack->addWidget(panel, 1);
      row->addLayout(stack);
      _controllers.push_back(std::move(controller));
      _panels.push_back(panel);
    }
    // Takes up the width that the capped columns leave, which keeps them together at the left.
    row->addStretch(1);
    body()->addLayout(row, 1);
  }

  DeckPanelSheet(const DeckPanelSheet&) = delete;  // its panels point at its controllers
  DeckPanelSheet& operator=(const DeckPanelSheet&) = delete;
  // The panels go before the controllers they follow.
  ~DeckPanelSheet() override {
    // Deleting a child widget also removes it from its parent, so the base class does not delete
    // it again. Left to the base class, the panels would go only after the members, and so after
    // their controllers.
    for (DeckPanel* panel : _panels) delete panel;
  }

  void onLaidOut(SceneContext&) override {
    // The page is shown without an event loop: a few rounds of its posted layout requests reach each panel's scroll
    // column, which only then grows to the height of its cards.
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
    for (std::size_t i = 0; i < _columns.size(); ++i) {
      DeckPanel* panel = _panels[i];
      if (_columns[i].hoveredCard != nullptr) {
        // The maximum is right only after the rounds above have let the scroll column grow; read
        // earlier, it would stop short of the last cards.
        QScrollBar* bar = panel->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Null if the deck has no row for this card, and then the panel is only scrolled.
        if (DeckCardEntry* entry = panel->deckList()->row(_columns[i].hoveredCard)) {
          const QPointF at = QRectF(entry->rect()).center();
          // Stands in for the real pointer, at the middle of the row. The event is delivered
          // before sendEvent() returns, so it can be a local.
          QEnterEvent enter(at, at, entry->mapToGlobal(at));
          QCoreApplication::sendEvent(entry, &enter);
        }
      }
      if (_columns[i].clearAllAsked) {
        // Only asks: the deck stays as it is while the dialog is open. The dialog is then looked
        // up in the whole window, since the list opens it and the page has no pointer to it.
        panel->deckList()->confirmClearDeck();
        if (auto* dialog = window()->findChild<ConfirmDialog*>()) markAsOverlay(dialog);
      }
    }
  }

 private:
  // Declared first so that it is destroyed last: the controllers go before their database is reset
  // and its folder removed.
  DeckPanelSheetDatabase _database;
  // Kept after construction because onLaidOut() still needs the hovered card and the clear-all
  // mark. Entry i belongs to panel i.
  std::vector<DeckPanelSheetColumn> _columns;
  std::vector<std::unique_ptr<DeckBuilderController>> _controllers;
  std::vector<DeckPanel*> _panels;
};

// Wraps the records in a scene that builds the page on demand. The lambda owns its texts and
// columns and hands the page copies, so the same scene can be built more than once. The ids inside
// are plain pointers and have to point at literals, which last as long as the program.
Scene deckPanelSheetScene(std::string name, QString title, QString subtitle,
                          std::vector<DeckPanelSheetColumn> columns) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle),
                columns = std::move(columns)](SceneContext& context) -> std::unique_ptr<QWidget> {
                 return std::make_unique<DeckPanelSheet>(context, title, subtitle, columns);
               },
               400};
}

// A relic as shipped but with no effect texts and no flavour, for the closing row alone.
CardRef deckPanelSheetPlainRelic() {
  // Changed on a copy and given an id of its own, because the shipped relic is in the same pool
  // and drafts pick their relic by id.
  CardModel relic = *shippedCard("relic_merchants_ledger");
  relic.id = "relic_merchants_ledger_plain";
  // The effects themselves stay in the list; only their texts are emptied.
  for (CardEffect& effect : relic.effects) effect.description.clear();
  relic.flavorText.reset();
  return makeCardRef(std::move(relic));
}

// A relic as shipped with a line of flavour, which no shipped relic has yet.
CardRef deckPanelSheetStoriedRelic() {
  // Keeps its shipped id, which is free in the pool below: the shipped version of this relic is
  // not added there, and the draft with every choice made finds this one by that id.
  CardModel relic = *shippedCard("relic_scholars_codex");
  relic.flavorText = "Every margin holds another margin, and every margin a question the author was afraid to ask.";
  return makeCardRef(std::move(relic));
}

// The three selections in each state, and the champion's and castle's lists as they open, over
// drafts of the shipped heroes, castles and relics.
class DeckPanelSelectionSheet final : public SheetPage, public SceneActor {
 public:
  // Needs no database of cards: the controller is not initialized, and what the widgets show comes
  // from three drafts over one hand-picked pool.
  explicit DeckPanelSelectionSheet(SceneContext& context)
      : SheetPage(QStringLiteral("Deck panel: champion, castle and relic"),
                  QStringLiteral("Each selection without a choice and with one, the champion's and the castle's "
                                 "lists as they open, and a relic with effect texts and flavour and one without."),
                  context.size),
        _controller(Random(5), DatabaseHelper::instance()) {
    std::vector<CardRef> pool;
    for (const char* id :
         {"hero_king_hearts", "hero_queen_hearts", "hero_jack_hearts", "hero_king_spades", "hero_queen_spades",
          "hero_jack_spades_akazuken", "hero_king_clubs", "hero_jack_diamonds", "castle_king_hearts",
          "castle_king_spades", "castle_queen_clubs", "castle_jack_diamonds", "castle_queen_diamonds",
          "relic_blood_chalice", "relic_merchants_ledger", "relic_zephyn_wellspring"})
      pool.push_back(shippedCard(id));
    pool.push_back(deckPanelSheetStoriedRelic());
    pool.push_back(deckPanelSheetPlainRelic());
    // The same pool serves all three drafts, so they differ only in their choices. Each id named
    // below must be in it, the two altered relics included.
    _empty = std::make_unique<DeckDraft>(pool);
    _chosen =
        std::make_unique<DeckDraft>(pool, "Chosen", "hero_king_hearts", "castle_king_spades", "relic_scholars_codex");
    _plain = std::make_unique<DeckDraft>(pool, "Plain", "hero_queen_spades", "castle_queen_diamonds",
                                         "relic_merchants_ledger_plain");

    // Three columns: nothing chosen over the champion's list; the choices over the relic without effect texts; the
    // castle's list.
    const int columnWidth = std::min((context.size.width() - px(112) - 2 * px(32)) / 3, context.size.width() * 2 / 5);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(px(32));
    auto* left = new QVBoxLayout;
    left->setSpacing(px(10));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(px(10));
    auto* right = new QVBoxLayout;
    right->setSpacing(px(10));
    // Captions and widgets enter a column in the order of the calls, so the sequence below is also
    // the order from top to bottom.
    const auto caption = [this](QVBoxLayout* column, const QString& text) {
      column->addWidget(makeCaption(text, textPx(14), kMuted));
    };
    // Gives each widget the column's width before it enters the layout, so that long names and
    // texts cannot make one column wider than another.
    const auto add = [columnWidth](QVBoxLayout* column, QWidget* widget) {
      widget->setFixedWidth(columnWidth);
      column->addWidget(widget);
    };

    caption(left, QStringLiteral("Nothing chosen"));
    auto* noHero = new HeroSelection(_controller);
    noHero->setDraft(*_empty);
    add(left, noHero);
    auto* noCastle = new CastleSelection(_controller);
    noCastle->setDraft(*_empty);
    add(left, noCastle);
    auto* noRelic = new RelicSelection(_controller);
    // Added before its draft is set, the other way round from the hero and the castle, so
    // setDraft() meets a widget that already has its final width. The two other relic selections
    // follow the same order.
    add(left, noRelic);
    noRelic->setDraft(*_empty);
    caption(left, QStringLiteral("The champion's list, open"));
    // The list is placed in the page as an ordinary widget, so it can be shown open beside the
    // selections without a click. It takes its entries and the current choice from the same draft,
    // and the function makes one row for each card.
    auto* heroes = new SelectionMenu(_chosen->availableHeroes(), _chosen->selectedChampionId,
                                     [](const CardRef& card, bool withView, QWidget* owner) -> SelectionEntry* {
                                       return new HeroDropdownItem(card, withView, owner);
                                     });
    // Fixed to what the list asks for, so that the column neither squeezes nor stretches it; the
    // stretch below takes the spare height.
    heroes->setFixedHeight(heroes->preferredHeight());
    add(left, heroes);
    left->addStretch(1);

    caption(middle, QStringLiteral("Chosen: a relic with effect texts and flavour"));
    auto* hero = new HeroSelection(_controller);
    hero->setDraft(*_chosen);
    add(middle, hero);
    auto* castle = new CastleSelection(_controller);
    castle->setDraft(*_chosen);
    add(middle, castle);
    auto* relic = new RelicSelection(_controller);
    add(middle, relic);
    relic->setDraft(*_chosen);
    caption(middle, QStringLiteral("Chosen: a relic without effect texts"));
    // The second relic in this column uses the other draft, so both forms of the closing row stand
    // one above the other for comparison.
    auto* plain = new RelicSelection(_controller);
    add(middle, plain);
    plain->setDraft(*_plain);
    middle->addStretch(1);

    caption(right, QStringLiteral("The castle's list, open"));
    // Built like the champion's list, from the same draft, with the castle's own kind of row.
    auto* castles = new SelectionMenu(_chosen->availableCastles(), _chosen->selectedCastleId,
                                      [](const CardRef& card, bool withView, QWidget* owner) -> SelectionEntry* {
                                        return new CastleDropdownItem(card, withView, owner);
                                      });
    castles->setFixedHeight(castles->preferredHeight());
    add(right, castles);
    right->addStretch(1);

    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    columns->addStretch(1);
    body()->addLayout(columns, 1);
  }

  // The lists' scroll areas learn their final size from posted layout requests, the page having no event loop.
  void onLaidOut(SceneContext&) override {
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
  }

 private:
  DeckBuilderController _controller;
  // Members and not locals, because the selections receive them by reference and are shown after
  // the constructor has returned.
  std::unique_ptr<DeckDraft> _empty;
  std::unique_ptr<DeckDraft> _chosen;
  std::unique_ptr<DeckDraft> _plain;
};

// The kit's three-button question over an empty page, as the avatar builder asks it.
class ConfirmDialogSheet final : public SheetPage, public SceneActor {
 public:
  // The body holds nothing but a stretch; the dialog is opened later, in onLaidOut(), when the
  // page it covers has its size.
  explicit ConfirmDialogSheet(SceneContext& context)
      : SheetPage(QStringLiteral("Confirmation dialog"),
                  QStringLiteral("The dialog kit's question with three buttons: red text, plain text and a filled "
                                 "teal button."),
                  context.size) {
    body()->addStretch(1);
  }

  void onLaidOut(SceneContext&) override {
    DialogLook look;
    // Each button is paired with the value it answers with: 0 to discard, 1 to cancel, 2 to save.
    // Nobody presses one here, so the question is still open when the picture is taken.
    _answer = ConfirmDialog::ask<int>(
        this, QStringLiteral("Unsaved Changes"), QStringLiteral("You have unsaved changes. Save before leaving?"),
        {{DialogButton{QStringLiteral("Discard"), DialogButtonStyle::destructiveText}, 0},
         {DialogButton{QStringLiteral("Cancel")}, 1},
         {DialogButton{QStringLiteral("Save & Leave"), DialogButtonStyle::filled, QColor::fromRgba(material::kTeal)},
          2}},
        look);
    // Searched under the page itself, which was passed to ask() as the dialog's parent.
    if (auto* dialog = findChild<ConfirmDialog*>()) markAsOverlay(dialog);
  }

 private:
  // Holds the answer still to come for as long as the page lives.
  Future<std::optional<int>> _answer;
};

}  // namespace

// Lists the scenes without building any page; each page, with its database where it has one, is
// made when its scene is run.
std::vector<Scene> deckPanelScenes() {
  std::vector<Scene> scenes;
  // Both columns have the same deck and choices. The second also names a hovered card, which makes
  // its panel scroll to the end.
  scenes.push_back(deckPanelSheetScene(
      "deck_panel_valid", QStringLiteral("Deck panel: a valid deck"),
      QStringLiteral("A 60-card deck of the hearts with its champion, castle and relic: at the top, and scrolled to "
                     "its cards with a row of three copies under the pointer."),
      {
          {QStringLiteral("At the top"), kDeckPanelSheetHearts, "hero_king_hearts", "castle_king_hearts",
           "relic_scholars_codex"},
          {QStringLiteral("Scrolled to the cards, Binding Light hovered"), kDeckPanelSheetHearts, "hero_king_hearts",
           "castle_king_hearts", "relic_scholars_codex", false, "trap_white_binding_light"},
      }));
  // The first column sets only the loading mark, the second leaves all but the caption at its
  // default, and the third names a champion but no castle.
  scenes.push_back(deckPanelSheetScene(
      "deck_panel_states", QStringLiteral("Deck panel: waiting, empty and in error"),
      QStringLiteral("The ring before the catalogue has loaded, an empty deck with nothing chosen, and 40 cards of "
                     "the spades without a castle: two errors."),
      {
          {QStringLiteral("Loading"), {}, nullptr, nullptr, nullptr, true},
          {QStringLiteral("An empty deck"), {}},
          {QStringLiteral("Two errors"), kDeckPanelSheetSpades, "hero_queen_spades"},
      }));
  scenes.push_back(Scene{"deck_panel_selections",
                         [](SceneContext& context) -> std::unique_ptr<QWidget> {
                           return std::make_unique<DeckPanelSelectionSheet>(context);
                         },
                         400});
  // Null for the hovered card keeps the panel at the top, behind the question that the last value
  // asks for.
  scenes.push_back(deckPanelSheetScene("deck_panel_clear_all", QStringLiteral("Deck panel: clearing the deck"),
                                       QStringLiteral("\"Clear All\" asks first; the champion, castle and relic stay."),
                                       {{QStringLiteral("The valid deck"), kDeckPanelSheetHearts, "hero_king_hearts",
                                         "castle_king_hearts", "relic_scholars_codex", false, nullptr, true}}));
  scenes.push_back(Scene{
      "confirm_dialog_three_way",
      [](SceneContext& context) -> std::unique_ptr<QWidget> { return std::make_unique<ConfirmDialogSheet>(context); },
      400});
  return scenes;
}

}  // namespace zv::screenshots
