/*
 * Builds a single page of three board strips and gives every unit on them the marks its caption
 * names. Each strip owns a controller that holds overlay state and a renderer that draws from it.
 * A sample goes through add() first, which places the unit and passes it to the renderer, and then
 * through an update call on the strip's controller, addressed by the returned unit or its instance
 * id. One update is left to a timer on the scene's scheduler, so that part of the picture depends
 * on time.
 */
#include "overlay_sheets.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "game/core/models/unit_on_board.h"
#include "vfx/painting/unit_overlay_renderer.h"
#include "vfx/unit_overlay_controller.h"
#include "widgets/unit_art_widget.h"

namespace zv::screenshots {

namespace {

// The picture is taken at this time; a kill counted 300 ms before it is still being absorbed.
constexpr std::int64_t kOverlaySheetsPictureMs = 2000;
// Has to stay below kOverlaySheetsPictureMs, or the picture would be taken while the fresh stack
// still counts 3 kills. Moving it changes how far the absorption has come.
constexpr std::int64_t kFreshKillMs = 1700;

// A strip of board cells with units standing two cells apart of the middle row, their
// overlays drawn by the board's own overlay layer on top.
class OverlayStrip : public QWidget {
 public:
  // Sample n stands in column 3n + 1, which leaves a free column at both ends. Six samples give 19
  // columns with the last unit in column 16, so a unit two cells wide there covers 16 and 17 and
  // column 18 stays free.
  OverlayStrip(int samples, double scale, SceneContext& context)
      : _scale(scale),
        _columns(3 * samples + 1),
        _store(std::make_unique<UnitOverlayController>(context.scheduler)),
        _renderer(new UnitOverlayRenderer(*_store, context.frames, this)) {
    // Three rows of cells plus a band for the two caption lines. At scale 1 a cell is 64 px, so
    // six samples need 1216 × 244.
    setFixedSize(static_cast<int>(std::ceil(_columns * cell())), static_cast<int>(std::ceil(3 * cell() + 52 * scale)));
    _renderer->setGeometry(0, 0, width(), static_cast<int>(std::ceil(3 * cell())));
    markAsOverlay(_renderer);
    // One pixel less than the pitch of the cells. With the half-pixel offset below, this gives the
    // renderer the same rectangles that paintEvent fills.
    _inputs.cellSize = QSizeF(cell() - 1, cell() - 1);
    const double c = cell();
    _inputs.tileToScreen = [c](int row, int col) { return QPointF(col * c + 0.5, row * c + 0.5); };
  }

  UnitOverlayController& store() { return *_store; }

  // Adds a unit with its art and captions, and returns it so that the caller can address overlays
  // to it. The sample number must be below the count given to the constructor, or the unit falls
  // outside the fixed width.
  UnitRef add(int sample, const CardRef& card, std::optional<Player> owner, const QString& caption,
              const QString& detail, int side = 1) {
    const double c = cell();
    const int column = 3 * sample + 1;
    // The same ids come back in every strip. That is harmless because each strip has its own
    // controller.
    UnitRef unit = makeUnit(card, "sample_" + std::to_string(sample), owner, Position{1, column});
    // The position stays the top left cell. A side of 2 therefore covers rows 1 and 2, which still
    // fits the three rows.
    unit->width = side;
    unit->height = side;
    const int inset = static_cast<int>(std::lround(4 * _scale));
    auto* art = new UnitArtWidget(unit, {}, this);
    // The inset is taken off both edges: at scale 1 a one-cell unit gets 64 - 8 = 56 px of art.
    art->setGeometry(static_cast<int>(column * c) + inset, static_cast<int>(c) + inset,
                     static_cast<int>(side * c) - 2 * inset, static_cast<int>(side * c) - 2 * inset);
    // A new child widget is stacked above its older siblings, so the renderer has to be brought
    // back to the front after each art widget, or the art would cover the overlays.
    _renderer->raise();
    _inputs.units.push_back(unit);
    // The whole input set is passed again because the list has just grown by one unit.
    _renderer->setInputs(_inputs);

    // The caption spans three cells around the unit's own column, less 2 px at each side. A wider
    // unit is still captioned around its left column.
    const int left = static_cast<int>((column - 1) * c) + 2;
    const int width = static_cast<int>(3 * c) - 4;
    const int top = static_cast<int>(3 * c + 8 * _scale);
    // The floor of 11 keeps captions readable on small pages: at scale 0.5 the computed size would
    // be 7.
    auto* title = makeCaption(caption, std::max(11, static_cast<int>(14 * _scale)), kInk, true);
    title->setParent(this);
    title->setAlignment(Qt::AlignHCenter);
    title->setGeometry(left, top, width, title->sizeHint().height());
    auto* note = makeCaption(detail, std::max(11, static_cast<int>(12 * _scale)), kMuted);
    note->setParent(this);
    note->setAlignment(Qt::AlignHCenter);
    note->setGeometry(left, top + title->sizeHint().height() + 1, width, note->sizeHint().height());
    return unit;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double c = cell();
    painter.fillRect(QRectF(0, 0, _columns * c, 3 * c), QColor(0xFF1C2418));
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < _columns; ++col) {
        const QRectF r(col * c + 0.5, row * c + 0.5, c - 1, c - 1);
        // The fill beneath shows through as a one-pixel line between neighbouring cells.
        painter.fillRect(r, (row + col) % 2 == 0 ? QColor(0xFF34502F) : QColor(0xFF3B5A35));
      }
    }
  }

 private:
  // About the match board's own cells at this page size.
  double cell() const { return std::round(64 * _scale); }

  // The order of these members matters: the constructor computes the columns and creates the
  // controller before the renderer, which is given a reference to that controller.
  double _scale;
  int _columns;
  std::unique_ptr<UnitOverlayController> _store;
  UnitOverlayRenderer* _renderer;
  UnitOverlayRendererInputs _inputs;
};

std::unique_ptr<QWidget> buildOverlaySheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Unit overlays"),
      QStringLiteral("What stands on a unit, drawn over the board: kill stacks as circling charges that redden toward "
                     "the item's cap, buffs at the top left, debuffs beside them, shields as a turning cyan ring."),
      context.size);
  const double s = page->scale();
  const CardRef squire = shippedCard("unit_white_001");
  const CardRef knight = shippedCard("unit_black_033");
  const CardRef king = shippedCard("hero_king_hearts");

  page->body()->addWidget(heading(QStringLiteral("Kill stacks"), *page));
  auto* kills = new OverlayStrip(6, s, context);
  UnitOverlayController& killStore = kills->store();
  // The last two numbers are the kills counted and the item's cap, here 3 of 10.
  killStore.updateKillStackOverlay(
      *kills->add(0, knight, Player::player2, QStringLiteral("3 kills"), QStringLiteral("steady")), "item_blade", 3,
      10);
  killStore.updateKillStackOverlay(
      *kills->add(1, knight, Player::player2, QStringLiteral("7 kills"), QStringLiteral("count badge")), "item_blade",
      7, 10);
  const UnitRef fresh =
      kills->add(2, squire, Player::player1, QStringLiteral("Fresh kill"), QStringLiteral("soul absorbed"));
  // Starts at 3 so that the timer's later update to 4 is a rise by one kill.
  killStore.updateKillStackOverlay(*fresh, "item_blade", 3, 10);
  // A count above the cap: 12 are passed with a cap of 10, and the caption expects ten charges.
  killStore.updateKillStackOverlay(
      *kills->add(3, knight, Player::player2, QStringLiteral("12 kills"), QStringLiteral("ten shown")), "item_blade",
      12, 10);
  killStore.updateKillStackOverlay(
      *kills->add(4, squire, Player::player1, QStringLiteral("Shadow Blade"), QStringLiteral("its own look")),
      "item_shadow_blade", 5, 10);
  killStore.updateKillStackOverlay(
      *kills->add(5, king, Player::player1, QStringLiteral("Large unit"), QStringLiteral("2 × 2 ring"), 2),
      "item_blade", 4, 10);
  page->body()->addWidget(kills, 0, Qt::AlignHCenter);
  // The kill that feeds the fresh stack came from the cell to its right.
  context.scheduler.startTimer(kFreshKillMs, [&killStore, fresh] {
    // The fresh unit is sample 2 in column 7, and column 10 belongs to sample 3. The controller is
    // captured by reference, so the strip must still exist when the timer fires; the unit is held
    // by value.
    killStore.updateKillStackOverlay(*fresh, "item_blade", 4, 10, Position{1, 10});
  });

  page->body()->addWidget(heading(QStringLiteral("Buffs and debuffs"), *page));
  auto* marks = new OverlayStrip(6, s, context);
  UnitOverlayController& markStore = marks->store();
  markStore.updateBuffOverlay(
      marks->add(0, squire, Player::player1, QStringLiteral("Power"), QStringLiteral("three stacks"))->instanceId,
      "power", "physical", 3, 5, "buff_power");
  const UnitRef stacked =
      marks->add(1, squire, Player::player1, QStringLiteral("Two buffs"), QStringLiteral("one above another"));
  // Both calls use the same instance id with different effect names, so one unit carries two
  // buffs.
  markStore.updateBuffOverlay(stacked->instanceId, "regen", "spiritual", 1, 1, "buff_regen");
  markStore.updateBuffOverlay(stacked->instanceId, "defense", "physical", 2, 2, "buff_defense");
  markStore.updateBuffOverlay(
      marks->add(2, king, Player::player1, QStringLiteral("Flame buff"), QStringLiteral("ring of flames"))->instanceId,
      "flames", "magical", 2, 3, "buff_flame_aura");
  // The flag before the icon name tells whether the debuff deals damage: true for the poison,
  // false for the frozen unit below.
  markStore.updateDebuffOverlay(
      marks->add(3, knight, Player::player2, QStringLiteral("Poisoned"), QStringLiteral("damage each turn"))
          ->instanceId,
      "poison", "poison", 2, 3, true, "debuff_poison");
  markStore.updateDebuffOverlay(
      marks->add(4, knight, Player::player2, QStringLiteral("Frozen"), QStringLiteral("no damage"))->instanceId,
      "frozen", "magical", 1, 1, false, "debuff_frozen");
  const UnitRef both =
      marks->add(5, squire, Player::player1, QStringLiteral("Mixed"), QStringLiteral("category glyphs"));
  // Both marks on this unit leave out the icon name, which is how the sample comes to show
  // category glyphs.
  markStore.updateBuffOverlay(both->instanceId, "zeal", "spiritual", 1, 1);
  markStore.updateDebuffOverlay(both->instanceId, "plague", "disease", 1, 1, true);
  page->body()->addWidget(marks, 0, Qt::AlignHCenter);

  page->body()->addWidget(heading(QStringLiteral("Shields"), *page));
  auto* shields = new OverlayStrip(5, s, context);
  UnitOverlayController& shieldStore = shields->store();
  // Value and maximum for each ring. A maximum of 0 stands for none, as in the last row with a
  // value of 4.
  const struct {
    QString caption;
    QString detail;
    int value;
    int max;
  } rings[] = {{QStringLiteral("Full"), QStringLiteral("10 of 10"), 10, 10},
               {QStringLiteral("Half"), QStringLiteral("5 of 10"), 5, 10},
               {QStringLiteral("Low"), QStringLiteral("2 of 10"), 2, 10},
               {QStringLiteral("No maximum"), QStringLiteral("full strength"), 4, 0}};
  // The bound must match the rows of the table. Sample 4, the strip's fifth and last place, is
  // kept for the king below.
  for (int i = 0; i < 4; ++i) {
    const UnitRef unit = shields->add(i, i % 2 == 0 ? squire : knight, i % 2 == 0 ? Player::player1 : Player::player2,
                                      rings[i].caption, rings[i].detail);
    shieldStore.updateShieldOverlay(unit->instanceId, "ward", rings[i].value, rings[i].max);
  }
  const UnitRef warded =
      shields->add(4, king, Player::player1, QStringLiteral("Everything"), QStringLiteral("all at once"));
  shieldStore.updateShieldOverlay(warded->instanceId, "ward", 6, 10);
  shieldStore.updateBuffOverlay(warded->instanceId, "power", "physical", 1, 1, "buff_power");
  shieldStore.updateDebuffOverlay(warded->instanceId, "slow", "magical", 1, 1, false, "debuff_slow");
  // Kill stacks are given the unit itself, while the other three kinds of overlay take its
  // instance id.
  shieldStore.updateKillStackOverlay(*warded, "item_blade", 5, 10);
  page->body()->addWidget(shields, 0, Qt::AlignHCenter);
  page->body()->addStretch(1);
  return page;
}

}  // namespace

std::vector<Scene> overlayScenes() { return {Scene{"unit_overlays", buildOverlaySheet, kOverlaySheetsPictureMs}}; }

}  // namespace zv::screenshots
