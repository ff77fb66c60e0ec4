/*
 * Draws the card views on sample pages: card tiles in a hand and by kind, the card detail dialog
 * in several states, and unit tiles under their flags. Tile pages put each sample on a captioned
 * stage and line the stages up in rows. Dialog pages open the real dialog over a row of cards,
 * some with a hidden actor that scrolls to the end after layout. Looks that shipped cards do not
 * offer come from changed copies made by variant, so the catalogue is untouched. Nothing here is
 * timed, so the scenes give 0 as their picture moment.
 */
#include "card_view_sheets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "game/core/models/unit_on_board.h"
#include "services/qt/qt_text.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/game_card_preview.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/temp_art_overlay.h"
#include "widgets/unit_art_widget.h"

namespace zv::screenshots {

namespace {

// Height over width of a card tile: 160 wide makes 219 high, 100 wide about 137.
constexpr double kTileRatio = 219.0 / 160.0;

// A shipped card changed for a picture (a flavour text, a sign), to show a section no shipped card
// has yet.
CardRef variant(std::string_view id, const std::function<void(CardModel&)>& change) {
  // Works on a copy, so the shared shipped card keeps its values for the other samples and pages.
  CardModel card = *shippedCard(id);
  change(card);
  return makeCardRef(std::move(card));
}

// One sample with its caption beneath it.
QWidget* cardViewSheetsCaptioned(QWidget* sample, const QString& caption, const QString& detail,
                                 const SheetPage& page) {
  // Two nested widgets: the inner stage leaves a margin round the sample, and the outer cell adds
  // the captions. Without the margin the shadow and glow would be cut off at the edge of the
  // sample's own widget.
  auto* cell = new QWidget;
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(page.px(4));
  // The sample stands on a stage of its own with room for its shadow and glow all round.
  auto* stage = new QWidget;
  auto* stageLayout = new QVBoxLayout(stage);
  const int room = page.px(18);
  stageLayout->setContentsMargins(room, room, room, room);
  stageLayout->addWidget(sample, 0, Qt::AlignCenter);
  layout->addWidget(stage, 0, Qt::AlignHCenter);
  layout->addSpacing(page.px(8));
  layout->addWidget(makeCaption(caption, page.textPx(15), kInk, true), 0, Qt::AlignHCenter);
  // An empty detail adds no label, so no blank line is left under the caption.
  if (!detail.isEmpty()) layout->addWidget(makeCaption(detail, page.textPx(13), kMuted), 0, Qt::AlignHCenter);
  // Takes up spare height at the bottom, so that samples with one caption line and with two start
  // at the same top edge.
  layout->addStretch(1);
  return cell;
}

// A row of samples with room around each for its shadow.
QHBoxLayout* sampleRow(const SheetPage& page) {
  // Made without a parent; the caller has to add it to the page's body, which then owns it and the
  // widgets in it.
  auto* row = new QHBoxLayout;
  row->setSpacing(page.px(18));
  row->setContentsMargins(0, 0, 0, 0);
  return row;
}

// Only the width is chosen, the height follows from kTileRatio, so that no sample can be out of
// proportion. By default there is no extra glow and no dimming.
GameCardPreview* tile(CardRef card, double width, std::optional<QColor> glow = std::nullopt, bool dimmed = false) {
  return new GameCardPreview(CardTileLook{
      .card = std::move(card), .width = width, .height = width * kTileRatio, .glowColor = glow, .isDimmed = dimmed});
}

// ---------------------------------------------------------------------------------------------
// Card tiles

std::unique_ptr<QWidget> buildHandSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Card tiles: a hand"),
      QStringLiteral("Cards as the hand shows them: art filling the tile, the cost badge with the suit, the type "
                     "label, the name, a border and soft shadow in the karma's colour."),
      context.size);
  // At scale 1 a tile is 176 wide and 176 * 219 / 160 = 240.9 high, above the height of 200 below
  // which tiles turn compact, so this page shows the full look.
  const double w = 176 * page->scale();
  page->body()->addWidget(heading(QStringLiteral("In hand"), *page));
  auto* hand = sampleRow(*page);
  const QColor cyan(0xFF80DEEA);
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("unit_white_001"), w), QStringLiteral("Unit"),
                                          QStringLiteral("white"), *page));
  // The glow is added to the card's own shadow, so a black card is used here to show the two
  // together.
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("unit_black_033"), w, cyan), QStringLiteral("Selected"),
                                          QStringLiteral("extra glow, 60%"), *page));
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("spell_white_041"), w), QStringLiteral("Spell"),
                                          QStringLiteral("white"), *page));
  // The nullopt only fills the glow's place, to reach the dimmed argument after it.
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("spell_black_048"), w, std::nullopt, true),
                                          QStringLiteral("Dimmed"), QStringLiteral("cannot be played now"), *page));
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("socket_neutral_archive"), w), QStringLiteral("Socket"),
                                          QStringLiteral("neutral"), *page));
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("item_sword_of_dawn"), w), QStringLiteral("Equipment"),
                                          QStringLiteral("white"), *page));
  hand->addWidget(cardViewSheetsCaptioned(tile(shippedCard("trap_black_grave_mine"), w, QColor(0xFFFFD54F)),
                                          QStringLiteral("Trap"), QStringLiteral("gold glow"), *page));
  // Pushes the samples to the left instead of letting the row spread them over the page.
  hand->addStretch(1);
  page->body()->addLayout(hand);

  page->body()->addWidget(heading(QStringLiteral("Ranks, arcana and castles"), *page));
  // Seven tiles like the row above, so the two rows line up. Each stage adds 18 on both sides,
  // which makes 7 * 212 + 6 * 18 = 1592 at scale 1 if no caption is wider than its tile.
  auto* ranks = sampleRow(*page);
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("hero_jack_spades_akazuken"), w), QStringLiteral("Jack"),
                                           QStringLiteral("J for its cost"), *page));
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("hero_queen_diamonds"), w), QStringLiteral("Queen"),
                                           QStringLiteral("Q for its cost"), *page));
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("hero_king_clubs"), w), QStringLiteral("King"),
                                           QStringLiteral("K for its cost"), *page));
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("major_13_death"), w), QStringLiteral("Major arcana"),
                                           QStringLiteral("no suit"), *page));
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("major_00_the_fool"), w), QStringLiteral("The Fool"),
                                           QStringLiteral("neutral, grey"), *page));
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("castle_king_spades"), w), QStringLiteral("Castle"),
                                           QStringLiteral("K, spades"), *page));
  // Covers a cost of 0 on a card without a suit, a badge that could easily be mistaken for an
  // empty one.
  ranks->addWidget(cardViewSheetsCaptioned(tile(shippedCard("relic_zephyn_wellspring"), w), QStringLiteral("Relic"),
                                           QStringLiteral("cost 0, no suit"), *page));
  ranks->addStretch(1);
  page->body()->addLayout(ranks);
  page->body()->addStretch(1);
  return page;
}

// A stand-in for art in a space of a given shape, to show the ribbon over it.
class ArtSwatch : public QWidget {
 public:
  // The card must have art, because painting reads its image path without a test. The size is
  // fixed, so the layout cannot change the shape that the sample is there to show.
  ArtSwatch(QSize size, CardRef card) : _card(std::move(card)) { setFixedSize(size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QImage image = CardArtImages::instance().assetImage(_card->art->imagePath);
    // Fills the whole rectangle and keeps the picture's proportions, so a narrow or low swatch
    // shows just a part of the art.
    drawImageCover(painter, QRectF(rect()), image);
  }

 private:
  CardRef _card;
};

std::unique_ptr<QWidget> buildTileKindsSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Card tiles: sizes, placeholders and temporary art"),
      QStringLiteral("Every size scales with the width; below 200 high the tile turns compact. Cards without art "
                     "show their type's icon; temporary art carries the TEMP ribbon."),
      context.size);
  const double s = page->scale();
  page->body()->addWidget(heading(QStringLiteral("Sizes"), *page));
  auto* sizes = sampleRow(*page);
  const CardRef seraph = shippedCard("unit_white_seraph_sentinel");
  // Widths on both sides of the compact limit: 148 gives 202.6 high and stays normal, while 116
  // gives 158.8 and turns compact.
  for (const auto& [width, caption] :
       {std::pair{148.0, QStringLiteral("148 wide, normal")}, std::pair{116.0, QStringLiteral("116 wide, compact")},
        std::pair{80.0, QStringLiteral("80 wide, compact")}, std::pair{44.0, QStringLiteral("44 wide, compact")}}) {
    // The tile is drawn at the page's scale, but the caption gives the height at scale 1, cut to a
    // whole number: 80 wide reads 109 high, from 109.5. The tiles stand on a common bottom line so
    // their sizes are easy to compare.
    sizes->addWidget(
        cardViewSheetsCaptioned(tile(seraph, width * s), caption,
                                QStringLiteral("%1 high").arg(static_cast<int>(width * kTileRatio)), *page),
        0, Qt::AlignBottom);
  }
  sizes->addStretch(1);
  page->body()->addLayout(sizes);

  page->body()->addWidget(heading(QStringLiteral("Without art, and temporary art"), *page));
  auto* kinds = sampleRow(*page);
  // Makes a copy without art, which leaves the tile to fall back on the icon for the card's type.
  // The id, name and cost are still the shipped ones.
  const auto withoutArt = [](std::string_view id) { return variant(id, [](CardModel& card) { card.art.reset(); }); };
  // About 137 high at scale 1, so these samples are all compact tiles.
  const double w = 100 * s;
  kinds->addWidget(cardViewSheetsCaptioned(tile(withoutArt("unit_diamonds_storm_caller"), w), QStringLiteral("Unit"),
                                           QStringLiteral("person"), *page));
  kinds->addWidget(cardViewSheetsCaptioned(tile(withoutArt("spell_black_046"), w), QStringLiteral("Spell"),
                                           QStringLiteral("magic wand"), *page));
  kinds->addWidget(cardViewSheetsCaptioned(tile(withoutArt("socket_white_aegis_rune"), w), QStringLiteral("Socket"),
                                           QStringLiteral("flash"), *page));
  kinds->addWidget(cardViewSheetsCaptioned(tile(withoutArt("item_iron_buckler"), w), QStringLiteral("Equipment"),
                                           QStringLiteral("shield"), *page));
  kinds->addWidget(cardViewSheetsCaptioned(tile(withoutArt("trap_neutral_rune_seal"), w), QStringLiteral("Trap"),
                                           QStringLiteral("style"), *page));
  // Sets the flag inside the art, so the card chosen has to have some.
  const CardRef temp = variant("unit_black_hex_weaver", [](CardModel& card) { card.art->isTemp = true; });
  kinds->addWidget(
      cardViewSheetsCaptioned(tile(temp, w), QStringLiteral("Temporary art"), QStringLiteral("TEMP ribbon"), *page));
  kinds->addStretch(1);
  page->body()->addLayout(kinds);

  page->body()->addWidget(heading(QStringLiteral("The TEMP ribbon follows the smaller side"), *page));
  auto* ribbons = sampleRow(*page);
  const CardRef art = shippedCard("major_18_the_moon");
  // The smaller sides are 130, 60 and 76, so the ribbon should differ in size between the three
  // although the art is the same.
  for (const auto& [size, caption] : {std::pair{QSize(130, 130), QStringLiteral("Square")},
                                      std::pair{QSize(60, 150), QStringLiteral("Tall and narrow")},
                                      std::pair{QSize(230, 76), QStringLiteral("Wide and low")}}) {
    auto* swatch = new ArtSwatch(size * s, art);
    ribbons->addWidget(cardViewSheetsCaptioned(new TempArtOverlay(swatch, true), caption, QString(), *page), 0,
                       Qt::AlignBottom);
  }
  ribbons->addStretch(1);
  page->body()->addLayout(ribbons);
  page->body()->addStretch(1);
  return page;
}

// ---------------------------------------------------------------------------------------------
// Card detail

// Scrolls the open dialog to its end once the page is laid out.
class ScrollDialogToEnd : public QWidget, public SceneActor {
 public:
  // Has no size and nothing to draw; it exists to be called once the page is laid out. The dialog
  // is not owned here and must live as long as this actor, as it does when both belong to one
  // page.
  explicit ScrollDialogToEnd(CardDetailDialog* dialog) : _dialog(dialog) { setFixedSize(0, 0); }

  void onLaidOut(SceneContext&) override {
    // Delivers the layout events still waiting, so that the scroll bar's range is final. Read
    // earlier, the maximum could still be too small and the dialog would stop short of its end.
    QCoreApplication::sendPostedEvents();
    QScrollBar* bar = _dialog->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }

 private:
  CardDetailDialog* _dialog;
};

// Lays a hand of cards at the bottom of the page and opens the dialog over it, so the picture also
// shows how the dialog covers what lies behind. With scrolled set, the dialog is moved to its end
// later, after layout.
std::unique_ptr<QWidget> dialogPage(SceneContext& context, const QString& title, const QString& subtitle, CardRef card,
                                    CardDetailActions actions, bool scrolled) {
  auto page = std::make_unique<SheetPage>(title, subtitle, context.size);
  const double w = 150 * page->scale();
  auto* hand = sampleRow(*page);
  hand->addStretch(1);
  for (const char* id : {"unit_white_007", "spell_white_044", "hero_king_hearts", "castle_king_hearts",
                         "spell_black_047", "major_13_death", "item_spirit_blade"})
    hand->addWidget(tile(shippedCard(id), w));
  hand->addStretch(1);
  // The spare height goes above the row, which pushes the hand to the bottom edge.
  page->body()->addStretch(1);
  page->body()->addLayout(hand);
  // Called after the hand is in place, so that the dialog opens over a finished page.
  CardDetailDialog* dialog = CardDetailDialog::show(page.get(), context.scheduler, std::move(card), std::move(actions));
  markAsOverlay(dialog);
  if (scrolled) {
    // The scroll cannot be done here, since nothing has been laid out yet. The actor becomes the
    // page's child, which ties its life to the page, and stays hidden.
    auto* actor = new ScrollDialogToEnd(dialog);
    actor->setParent(page.get());
    actor->hide();
  }
  return page;
}

// Takes a function for the card and not the card itself, so the catalogue is read when the scene
// is built and not when the list of scenes is made. The rest is copied into the builder.
Scene dialogScene(std::string name, QString title, QString subtitle, std::function<CardRef()> card,
                  CardDetailActions actions, bool scrolled) {
  return Scene{std::move(name),
               [=](SceneContext& context) {
                 return dialogPage(context, title,
                                   subtitle + (scrolled ? QStringLiteral(" Scrolled to its end.") : QString()), card(),
                                   actions, scrolled);
               },
               0};
}

CardRef heroFixture() {
  return variant("hero_king_hearts", [](CardModel& card) {
    // The card must have stats, as these are changed without a test; the same holds for the castle
    // below.
    card.stats->zodiacSign = "Leo";
    card.flavorText = "The spring under the citadel answers to her alone.";
  });
}

// Adds a material, a high vision and a flavour text, so that the structure chips and the text
// section have something to show.
CardRef castleFixture() {
  return variant("castle_king_hearts", [](CardModel& card) {
    card.material = "stone";
    card.stats->highVision = 2;
    card.flavorText = "Its bells ring true even when the walls have fallen.";
  });
}

std::vector<Scene> dialogScenes() {
  // The empty functions give Discard and Play something to call; in a picture nobody presses them.
  const CardDetailActions playable{
      .canAfford = true, .onDiscard = [] {}, .onPlay = [] {}, .showDiscard = true, .showPlay = true};
  // Play is shown but has no action, which goes with the disabled look this state is meant to
  // show.
  const CardDetailActions unaffordable{.canAfford = false, .onDiscard = [] {}, .showDiscard = true, .showPlay = true};
  const CardDetailActions inspectOnly{};
  std::vector<Scene> scenes;
  // Makes each of the three dialogs twice, from the top and scrolled to the end, which gives six
  // scenes; the two item scenes below bring them to eight.
  for (const bool scrolled : {false, true}) {
    // Keeps the names apart: card_detail_unit for the top and card_detail_unit_end for the
    // scrolled one.
    const std::string end = scrolled ? "_end" : "";
    scenes.push_back(dialogScene("card_detail_unit" + end, QStringLiteral("Card detail: a unit"),
                                 QStringLiteral("A hero with its stats, suit and zodiac chips, manifest rows and "
                                                "effects; Discard and Play below."),
                                 heroFixture, playable, scrolled));
    scenes.push_back(dialogScene(
        "card_detail_spell" + end, QStringLiteral("Card detail: a spell"),
        QStringLiteral("A major arcana spell without stats; Play reads Can't Afford and is disabled."),
        [] { return shippedCard("major_13_death"); }, unaffordable, scrolled));
    scenes.push_back(dialogScene("card_detail_structure" + end, QStringLiteral("Card detail: a structure"),
                                 QStringLiteral("A castle: stats and the structure chips for its kind, material and "
                                                "tower; opened to inspect, without buttons."),
                                 castleFixture, inspectOnly, scrolled));
  }
  scenes.push_back(dialogScene(
      "card_detail_item", QStringLiteral("Card detail: a possessed item"),
      QStringLiteral("The possessed-item banner under the header."), [] { return shippedCard("item_spirit_blade"); },
      playable, false));
  // The same card as in the scene before, so the banner is what changes. Play is left out and
  // Discard alone is asked for.
  scenes.push_back(dialogScene(
      "card_detail_item_equipped", QStringLiteral("Card detail: an item already equipped"),
      QStringLiteral("The orange banner replaces the possessed one."), [] { return shippedCard("item_spirit_blade"); },
      CardDetailActions{.alreadyEquipped = true, .showDiscard = true}, false));
  return scenes;
}

// ---------------------------------------------------------------------------------------------
// Unit tiles

// A strip of board, three cells deep, with unit tiles standing on every other cell of its middle
// row and captioned beneath the board; glows spread over the neighbouring cells as they do on the
// board.
class BoardStrip : public QWidget {
 public:
  // One empty column stands between samples and at both ends: 9 samples make 19 columns. At scale
  // 1 with cells of 88 that is 1672 wide and 3 * 88 + 52 = 316 high, the 52 being the caption
  // band.
  BoardStrip(int samples, double scale) : _scale(scale), _columns(2 * samples + 1) {
    setFixedSize(static_cast<int>(std::ceil(_columns * cell())), static_cast<int>(std::ceil(3 * cell() + 52 * scale)));
  }

  // The sample number must be below the count given to the constructor, or the tile falls outside
  // the strip. Sample 0 stands in column 1, sample 8 in column 17.
  void add(int sample, UnitRef unit, UnitArtFlags flags, const QString& caption, const QString& detail) {
    const double c = cell();
    const int column = 2 * sample + 1;
    // Keeps the tile clear of its cell's edges: at scale 1 it is 88 - 2 * 5 = 78 wide and high.
    const int inset = static_cast<int>(std::lround(5 * _scale));
    auto* art = new UnitArtWidget(std::move(unit), flags, this);
    art->setGeometry(static_cast<int>(column * c) + inset, static_cast<int>(c) + inset, static_cast<int>(c) - 2 * inset,
                     static_cast<int>(c) - 2 * inset);
    // The caption may be two cells wide, less 2 pixels on each side, centred under its tile. At
    // scale 1, sample 0 starts at 0.5 * 88 + 2 = 46 and is 172 wide, so its middle is at 132, the
    // middle of column 1.
    const int left = static_cast<int>((column - 0.5) * c) + 2;
    const int width = static_cast<int>(2 * c) - 4;
    const int top = static_cast<int>(3 * c + 8 * _scale);
    // At least 11 pixels, so that captions can still be read on a small page.
    auto* title = makeCaption(caption, std::max(11, static_cast<int>(14 * _scale)), kInk, true);
    title->setParent(this);
    title->setAlignment(Qt::AlignHCenter);
    title->setGeometry(left, top, width, title->sizeHint().height());
    auto* note = makeCaption(detail, std::max(11, static_cast<int>(12 * _scale)), kMuted);
    note->setParent(this);
    note->setAlignment(Qt::AlignHCenter);
    note->setGeometry(left, top + title->sizeHint().height() + 1, width, note->sizeHint().height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double c = cell();
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < _columns; ++col) {
        // Cells here are not rounded to whole pixels, so the rectangles use fractions and meet
        // without gaps; the grid is drawn over them afterwards.
        const QRectF r(col * c, row * c, c, c);
        painter.fillRect(r, (row + col) % 2 == 0 ? QColor(0xFF34502F) : QColor(0xFF3B5A35));
      }
    }
    // Black with an alpha of 0x40, 64 of 255 or about a quarter, so the lines darken both greens
    // without hiding them.
    painter.setPen(QPen(QColor::fromRgba(0x40000000), 1));
    // Runs up to and including _columns, since n cells need n + 1 lines to close the grid.
    for (int col = 0; col <= _columns; ++col) painter.drawLine(QPointF(col * c, 0), QPointF(col * c, 3 * c));
    for (int row = 0; row <= 3; ++row) painter.drawLine(QPointF(0, row * c), QPointF(_columns * c, row * c));
  }

 private:
  double cell() const { return 88 * _scale; }

  double _scale;
  int _columns;
};

// The units share one position and by default one id. That does no harm here, as they never meet
// in a match and BoardStrip decides where each is drawn. An empty owner makes a neutral unit.
UnitRef unitOf(CardRef card, std::optional<Player> owner, UnitCategory category = UnitCategory::unit,
               std::string id = "sample") {
  return makeUnit(std::move(card), std::move(id), owner, Position{0, 0}, UnitOptions{.category = category});
}

std::unique_ptr<QWidget> buildUnitTilesSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Unit tiles"),
      QStringLiteral("Units on the board: art, owner tint and dot, attack and hit points; the first flag that holds "
                     "sets the border and glow. Castles and buildings have looks of their own."),
      context.size);
  const double s = page->scale();

  page->body()->addWidget(heading(QStringLiteral("Highlights, in the order they win"), *page));
  // Made for nine samples, the same number as the array below; a new flag needs both raised.
  auto* highlights = new BoardStrip(9, s);
  const CardRef knight = shippedCard("unit_black_033");
  const CardRef squire = shippedCard("unit_white_001");
  // The enemy field picks both the card and the owner, as the two target flags are shown on the
  // other player's unit.
  struct Flagged {
    UnitArtFlags flags;
    QString caption;
    QString detail;
    bool enemy;
  };
  // The last entry sets two flags at once to show which one wins: the border is that of the
  // selected unit, not of the target.
  const std::array<Flagged, 9> flagged{{
      {{}, QStringLiteral("No flag"), QStringLiteral("owner colour, 1"), false},
      {{.isSelected = true}, QStringLiteral("Selected"), QStringLiteral("amber, 3"), false},
      {{.isMoving = true}, QStringLiteral("Moving"), QStringLiteral("cyan, 2"), false},
      {{.isTributeSelected = true}, QStringLiteral("Tribute chosen"), QStringLiteral("red, 3"), false},
      {{.isTributeTarget = true}, QStringLiteral("Tribute candidate"), QStringLiteral("red accent, 2"), false},
      {{.isAttackTarget = true}, QStringLiteral("Attack target"), QStringLiteral("yellow, 3"), true},
      {{.isSpellTarget = true}, QStringLiteral("Spell target"), QStringLiteral("purple, 3"), true},
      {{.canAct = true}, QStringLiteral("Can act"), QStringLiteral("green, 2"), false},
      {{.isAttackTarget = true, .isSelected = true},
       QStringLiteral("Selected + target"),
       QStringLiteral("selected wins"),
       false},
  }};
  // The index is also the sample's place in the strip, so the order in the array is the order in
  // the picture.
  for (std::size_t i = 0; i < flagged.size(); ++i) {
    const auto& f = flagged[i];
    highlights->add(static_cast<int>(i), unitOf(f.enemy ? knight : squire, f.enemy ? Player::player2 : Player::player1),
                    f.flags, f.caption, f.detail);
  }
  page->body()->addWidget(highlights, 0, Qt::AlignHCenter);

  page->body()->addWidget(heading(QStringLiteral("Looks"), *page));
  auto* looks = new BoardStrip(9, s);
  const CardRef king = shippedCard("hero_king_hearts");
  looks->add(0, unitOf(king, Player::player1, UnitCategory::champion), {}, QStringLiteral("Champion"),
             QStringLiteral("star, attack/hp"));
  // No owner is given, to show how a neutral unit is tinted.
  UnitRef lurker = unitOf(shippedCard("unit_black_blood_berserker"), std::nullopt);
  looks->add(1, lurker, {}, QStringLiteral("Neutral"), QStringLiteral("red, like player 2"));
  looks->add(2, unitOf(shippedCard("token_sentry_ward"), Player::player2), {}, QStringLiteral("No attack"),
             QStringLiteral("hit points alone"));
  looks->add(3, unitOf(variant("unit_white_010", [](CardModel& card) { card.art.reset(); }), Player::player1), {},
             QStringLiteral("Without art"), QStringLiteral("owner colour"));
  // Only the id is changed and the category stays a plain unit, so the castle look seen here comes
  // from the id and not from the category.
  looks->add(4,
             unitOf(variant("castle_jack_diamonds", [](CardModel& card) { card.id = "castle_building"; }),
                    Player::player1, UnitCategory::unit),
             {}, QStringLiteral("castle_building"), QStringLiteral("castle look"));
  // The counterpart of the sample before: a castle card under its own id, in the building
  // category, with a flag set to show how a castle is marked as a target.
  looks->add(5, unitOf(shippedCard("castle_queen_clubs"), Player::player2, UnitCategory::building),
             {.isAttackTarget = true}, QStringLiteral("Castle card"), QStringLiteral("targeted"));
  looks->add(6, unitOf(shippedCard("token_wall"), Player::player1, UnitCategory::building), {}, QStringLiteral("Wall"),
             QStringLiteral("building with art"));
  // A building whose art is removed, next to the wall that has its own, so that both looks of a
  // building can be compared.
  looks->add(7,
             unitOf(variant("token_stone_barricade", [](CardModel& card) { card.art.reset(); }), Player::player2,
                    UnitCategory::building),
             {}, QStringLiteral("Building"), QStringLiteral("without art"));
  // Selected on purpose although nothing is highlighted: it shows that a building's look takes no
  // notice of this flag.
  looks->add(8, unitOf(shippedCard("token_wall"), Player::player2, UnitCategory::building), {.isSelected = true},
             QStringLiteral("Wall, selected"), QStringLiteral("no highlight"));
  page->body()->addWidget(looks, 0, Qt::AlignHCenter);
  page->body()->addStretch(1);
  return page;
}

}  // namespace

// Gives eleven scenes, three pages of tiles followed by the eight dialogs.
std::vector<Scene> cardViewScenes() {
  std::vector<Scene> scenes{
      Scene{"card_tiles_hand", buildHandSheet, 0},
      Scene{"card_tiles_kinds", buildTileKindsSheet, 0},
      Scene{"unit_tiles", buildUnitTilesSheet, 0},
  };
  // The loop keeps the temporary list alive until it ends, so each scene can be moved out of it
  // instead of copied.
  for (Scene& scene : dialogScenes()) scenes.push_back(std::move(scene));
  return scenes;
}

}  // namespace zv::screenshots
