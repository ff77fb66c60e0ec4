/*
 * Shows a modal table over the dimmed world where cards are disenchanted on one tab and recipes
 * crafted on the other. The constructor builds the fixed frame once; fillMaterials, fillCards and
 * fillRecipes then turn `_content` into chips, tiles and recipe cards, and setContent runs them
 * again when the content changes. Taps go out through the `_actions` callbacks and change nothing
 * here, so a result shows only once the owner hands in new content. Replaced widgets are hidden at
 * once but deleted later, since the tap being handled may come from one of them.
 */
#include "screens/world/widgets/world_alchemy_overlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_scroll_style.h"
#include "services/qt/qt_text.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/plain_label.h"

namespace zv::world {
namespace {

constexpr int kAlchemyPadding = 18;
constexpr int kAlchemyHeaderHeight = 36;
constexpr int kAlchemyTabHeight = 40;
constexpr int kAlchemyStripHeight = 22;
// These colours carry their alpha in the top byte, so they go through QColor::fromRgba; the plain
// QColor constructor from a QRgb would ignore it and paint them opaque.
constexpr QRgb kAlchemyBorder = 0x8CE040FB;
constexpr QRgb kAlchemyDivider = 0x26FFFFFF;
constexpr QRgb kAlchemyDimInk = 0x99FFFFFF;
constexpr QRgb kAlchemyBodyInk = 0xDDFFFFFF;
constexpr QRgb kAlchemyChipFill = 0x14FFFFFF;
constexpr QRgb kAlchemyChipBorder = 0x33FFFFFF;
constexpr QRgb kAlchemyShortFill = 0x1FFF5252;
constexpr QRgb kAlchemyOutputFill = 0x1F69F0AE;
constexpr QRgb kAlchemyCardFill = 0x0FFFFFFF;
constexpr QRgb kAlchemyCardBorder = 0x1FFFFFFF;
constexpr QRgb kAlchemyBadgeFill = 0xE62E7D32;
constexpr QRgb kAlchemyStripFill = 0xD97B1FA2;
constexpr int kAlchemyShadowSteps = 6;

QString alchemyText(const std::string& text) { return QString::fromStdString(text); }

// Emoji in the chips draw from the colour face, the words from the body face.
QFont alchemyFont(int pixelSize, int weight = QFont::Normal) {
  QFont font = worldHudFont(pixelSize, weight);
  QStringList families = font.families();
  // The body face has to be in the list before the emoji face is added, or the emoji face would be
  // the only one named and would draw the words too.
  if (families.isEmpty()) families.push_back(font.family());
  families.push_back(QStringLiteral("Noto Color Emoji"));
  font.setFamilies(families);
  return font;
}

// The materials' glyphs in colour: the emoji face first, the body face for anything it lacks.
QFont alchemyEmojiFont(int pixelSize) {
  QFont font = worldHudFont(pixelSize);
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  return font;
}

// The font is set again after plainLabel so that emoji within the text find the colour face. The
// parent takes ownership of the label.
QLabel* alchemyLabel(const QString& text, int pixelSize, QRgb ink, QWidget* parent, bool bold = false) {
  QLabel* label = plainLabel(text, pixelSize, QColor::fromRgba(ink), bold);
  label->setParent(parent);
  label->setFont(alchemyFont(pixelSize, bold ? QFont::Bold : QFont::Normal));
  return label;
}

// A tab's label across half the panel; the selected one in the accent, bold and underlined.
class WorldAlchemyTab final : public TapArea {
 public:
  explicit WorldAlchemyTab(QWidget* parent) : TapArea(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kAlchemyTabHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // Called for both tabs at every selection, since the label may change as well as the selected
  // state.
  void setLabel(QString label, bool selected) {
    _label = std::move(label);
    _selected = selected;
    update();
  }
  const QString& label() const { return _label; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor ink = _selected ? QColor::fromRgba(WorldAlchemyOverlay::kAccent) : QColor::fromRgba(kAlchemyDimInk);
    painter.setPen(ink);
    painter.setFont(worldHudFont(15, _selected ? QFont::Bold : QFont::Normal));
    // The text keeps clear of the 3 pixels of the underline whether or not it is drawn, so the
    // label does not shift up or down when the selection moves.
    drawBoxedText(painter, rect().adjusted(0, 0, 0, -3), Qt::AlignCenter, _label);
    if (_selected) painter.fillRect(QRect(0, height() - 3, width(), 3), ink);
  }

 private:
  QString _label;
  bool _selected = false;
};

// Its faint look and its deafness to taps hang on the same flag, which fillRecipes sets from
// canAfford.
class WorldCraftButton final : public TapArea {
 public:
  explicit WorldCraftButton(QWidget* parent) : TapArea(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(84, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A recipe the materials cannot pay for is faint.
    painter.setOpacity(isTappable() ? 1.0 : 0.35);
    QColor fill = QColor::fromRgba(WorldAlchemyOverlay::kAccent);
    // A factor of 115 divides the brightness by 1.15, so a value of 230 becomes 200 while the
    // button is held.
    if (isPressed()) fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setPen(Qt::white);
    painter.setFont(worldHudFont(14, QFont::Bold));
    drawBoxedText(painter, rect(), Qt::AlignCenter, QStringLiteral("Craft"));
  }
};

// The marks over a tile: its copies in green at the top left and the purple strip along its foot.
// Taps go through to the tile.
class WorldTileMarks final : public QWidget {
 public:
  // The marks are a sibling of the tile, not its child: layOutTiles gives both the same cell and
  // raises the marks above it.
  WorldTileMarks(QString badge, QWidget* parent) : QWidget(parent), _badge(std::move(badge)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip(0, height() - kAlchemyStripHeight, width(), kAlchemyStripHeight);
    QPainterPath foot;
    foot.addRoundedRect(strip, 6, 6);
    painter.fillPath(foot, QColor::fromRgba(kAlchemyStripFill));
    painter.setPen(Qt::white);
    painter.setFont(alchemyFont(12, QFont::Bold));
    drawBoxedText(painter, strip, Qt::AlignCenter, QStringLiteral("\u267B Disenchant"));
    // copiesBadge gives an empty string for a single copy; such a tile gets the strip but no pill.
    if (_badge.isEmpty()) return;
    const QFont font = worldHudFont(12, QFont::Bold);
    // Leaves 6 pixels on either side of the text, so the pill widens with the number of digits.
    const double w = QFontMetricsF(font).horizontalAdvance(_badge) + 12;
    const QRectF badge(4, 4, w, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kAlchemyBadgeFill));
    painter.drawRoundedRect(badge, 10, 10);
    painter.setPen(Qt::white);
    painter.setFont(font);
    drawBoxedText(painter, badge, Qt::AlignCenter, _badge);
  }

 private:
  QString _badge;
};

// A learned recipe: its name and "Craft", its description, then its costs and what it makes.
class WorldRecipeCard final : public QWidget {
 public:
  explicit WorldRecipeCard(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kAlchemyCardBorder), 1.0));
    painter.setBrush(QColor::fromRgba(kAlchemyCardFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// `parent` must not be null, as its pixel ratio decides how finely the icon is rendered. The ratio
// is read once, when the label is made.
QLabel* alchemyIcon(std::string_view icon, QRgb color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(IconFont::instance().pixmap(icon, size, QColor::fromRgba(color), parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

}  // namespace

// --- Chips ---------------------------------------------------------------------------------------

WorldAlchemyChip::WorldAlchemyChip(QString icon, QString label, QColor ink, QColor fill, QColor border, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _label(std::move(label)), _ink(ink), _fill(fill), _border(border) {
  // The chip stays at its size hint, so the flow layout wraps whole chips instead of squeezing
  // their text.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Must add up the same parts as paintEvent: 10 at each end, and the icon with 5 after it if there
// is one. An icon 16 wide and a label 40.3 wide give 61.3, rounded up to 62, plus 20, so 82.
QSize WorldAlchemyChip::sizeHint() const {
  const double label = QFontMetricsF(worldHudFont(kTextPixelSize)).horizontalAdvance(_label);
  const double icon =
      _icon.isEmpty() ? 0.0 : QFontMetricsF(alchemyEmojiFont(kTextPixelSize)).horizontalAdvance(_icon) + 5;
  return {static_cast<int>(std::ceil(icon + label)) + 20, kHeight};
}

void WorldAlchemyChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(_border, 1.0));
  painter.setBrush(_fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2.0, kHeight / 2.0);
  double x = 10;
  painter.setPen(_ink);
  if (!_icon.isEmpty()) {
    const QFont emoji = alchemyEmojiFont(kTextPixelSize);
    painter.setFont(emoji);
    const double w = QFontMetricsF(emoji).horizontalAdvance(_icon);
    drawBoxedText(painter, QRectF(x, 0, w, height()), Qt::AlignCenter, _icon);
    x += w + 5;
  }
  painter.setFont(worldHudFont(kTextPixelSize));
  // The label gets what is left after the icon and the end padding. In a chip 82 wide with an icon
  // of 16 it starts at 31 and has 41 pixels, enough for a label of 40.3 because sizeHint rounds
  // up.
  drawBoxedText(painter, QRectF(x, 0, width() - x - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

// --- The table -----------------------------------------------------------------------------------

WorldAlchemyOverlay::WorldAlchemyOverlay(Content content, Actions actions, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      _content(std::move(content)),
      _actions(std::move(actions)),
      _scheduler(scheduler),
      _box(new WorldPanelBox(WorldAlchemyOverlay::kBoxFill, kAlchemyBorder, this)) {
  setObjectName(QStringLiteral("worldAlchemy"));
  auto* column = new QVBoxLayout(_box);
  column->setContentsMargins(kAlchemyPadding, kAlchemyPadding - 6, kAlchemyPadding, kAlchemyPadding);
  column->setSpacing(0);
  // A divider is a bare widget with no painting of its own; eventFilter recognises it by its place
  // in `_dividers` and draws the line.
  const auto addDivider = [this, column] {
    auto* divider = new QWidget(_box);
    divider->setFixedHeight(13);
    divider->installEventFilter(this);
    _dividers.push_back(divider);
    column->addWidget(divider);
  };

  auto* header = new QWidget(_box);
  header->setFixedHeight(kAlchemyHeaderHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  headerRow->addWidget(alchemyIcon("science", kAccent, 22, header));
  headerRow->addWidget(alchemyLabel(QStringLiteral("Alchemy"), 19, 0xFFFFFFFF, header, true), 1);
  _close = new WorldCloseButton(kAlchemyHeaderHeight, Qt::white, header);
  _close->setObjectName(QStringLiteral("alchemyClose"));
  connect(_close, &TapArea::tapped, this, [this] { close(); });
  headerRow->addWidget(_close);
  column->addWidget(header);
  addDivider();

  // The chip bar and the message below it share one place in the column: fillMaterials shows one
  // and hides the other.
  _materialBar = new QWidget(_box);
  auto* chips = new FlowLayout(_materialBar, 8, 8);
  chips->setContentsMargins(0, 2, 0, 2);
  column->addWidget(_materialBar);
  _noMaterials = alchemyLabel(QStringLiteral("No materials yet \u2014 disenchant a card to gather some."), 13,
                              kAlchemyDimInk, _box);
  // As high as a single row of chips with the bar's margins of 2 above and below, so the tabs do
  // not move when the first material arrives.
  _noMaterials->setMinimumHeight(WorldAlchemyChip::kHeight + 4);
  column->addWidget(_noMaterials);
  addDivider();

  auto* tabs = new QWidget(_box);
  auto* tabRow = new QHBoxLayout(tabs);
  tabRow->setContentsMargins(0, 0, 0, 0);
  tabRow->setSpacing(0);
  // The index given to selectTab is also the page number in `_pages`, so the pages below must be
  // added in the same order: cards first, then recipes.
  for (int index = 0; index < 2; ++index) {
    auto* tab = new WorldAlchemyTab(tabs);
    tab->setObjectName(index == 0 ? QStringLiteral("alchemyDisenchantTab") : QStringLiteral("alchemyCraftTab"));
    connect(tab, &TapArea::tapped, this, [this, index] { selectTab(index); });
    _tabs[static_cast<std::size_t>(index)] = tab;
    tabRow->addWidget(tab, 1);
  }
  column->addWidget(tabs);
  column->addSpacing(10);

  _pages = new QStackedWidget(_box);
  column->addWidget(_pages, 1);

  auto* cardsPage = new QWidget(_pages);
  auto* cardsColumn = new QVBoxLayout(cardsPage);
  cardsColumn->setContentsMargins(0, 0, 0, 0);
  cardsColumn->setSpacing(8);
  _noCards = alchemyLabel(QStringLiteral("No cards to disenchant."), 14, kAlchemyDimInk, cardsPage);
  _noCards->setAlignment(Qt::AlignCenter);
  cardsColumn->addWidget(_noCards, 1);
  _hint = alchemyLabel(QStringLiteral("Tap a card to disenchant one copy. Long-press to inspect."), 13, kAlchemyBodyInk,
                       cardsPage);
  cardsColumn->addWidget(_hint);
  _tileScroll = new QScrollArea(cardsPage);
  _tileScroll->setFrameShape(QFrame::NoFrame);
  _tileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _tileScroll->setStyleSheet(worldScrollStyle());
  // The canvas has no layout, and the scroll area does not resize it; layOutTiles sets its size
  // and places every tile by hand.
  _tileCanvas = new QWidget();
  _tileScroll->setWidget(_tileCanvas);
  // The viewport is watched instead of the overlay because its width also changes when the
  // vertical scroll bar comes or goes.
  _tileScroll->viewport()->installEventFilter(this);
  cardsColumn->addWidget(_tileScroll, 1);
  _pages->addWidget(cardsPage);

  auto* craftPage = new QWidget(_pages);
  auto* craftColumn = new QVBoxLayout(craftPage);
  craftColumn->setContentsMargins(0, 0, 0, 0);
  _noRecipes = alchemyLabel(QStringLiteral("No recipes learned yet.\nPick up a Recipe to learn one."), 14,
                            kAlchemyDimInk, craftPage);
  _noRecipes->setAlignment(Qt::AlignCenter);
  craftColumn->addWidget(_noRecipes, 1);
  _recipeScroll = new QScrollArea(craftPage);
  _recipeScroll->setFrameShape(QFrame::NoFrame);
  _recipeScroll->setWidgetResizable(true);
  _recipeScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _recipeScroll->setStyleSheet(worldScrollStyle());
  _recipeList = new QWidget();
  _recipeLayout = new QVBoxLayout(_recipeList);
  _recipeLayout->setContentsMargins(0, 0, 0, 0);
  _recipeLayout->setSpacing(10);
  // This stretch stays the last item and keeps a short list of recipes packed at the top;
  // fillRecipes inserts the cards in front of it.
  _recipeLayout->addStretch(1);
  _recipeScroll->setWidget(_recipeList);
  craftColumn->addWidget(_recipeScroll, 1);
  _pages->addWidget(craftPage);

  // The fills show, hide and measure widgets of both pages, so they can run only after everything
  // above exists. selectTab comes last and gives the tabs their first labels.
  fillMaterials();
  fillCards();
  fillRecipes();
  selectTab(0);
}

// The count takes in every learned recipe, whether or not the materials can pay for it: three
// recipes read "Craft (3)".
QString WorldAlchemyOverlay::tabLabel(int tab) const {
  if (tab == 0) return QStringLiteral("Disenchant");
  return QStringLiteral("Craft (%1)").arg(_content.recipes.size());
}

// One copy needs no number, so counts up to 1 give an empty string; 3 gives "×3".
QString WorldAlchemyOverlay::copiesBadge(std::int64_t count) {
  return count > 1 ? QStringLiteral("\u00D7%1").arg(count) : QString();
}

void WorldAlchemyOverlay::selectTab(int tab) {
  _tab = std::clamp(tab, 0, 1);
  // The cast holds because the constructor puts nothing but WorldAlchemyTab objects into `_tabs`.
  for (int index = 0; index < 2; ++index)
    static_cast<WorldAlchemyTab*>(_tabs[static_cast<std::size_t>(index)])->setLabel(tabLabel(index), index == _tab);
  _pages->setCurrentIndex(_tab);
  // Places the tiles afresh for the width the viewport has now.
  layOutTiles();
}

void WorldAlchemyOverlay::setContent(Content content) {
  // Equal content leaves all the widgets alone, including a tile or button that is being pressed.
  if (content == _content) return;
  // Both comparisons need the old content, so they come before the move.
  const bool materialsChanged = content.materials != _content.materials;
  const bool cardsChanged = content.cards != _content.cards;
  _content = std::move(content);
  if (materialsChanged) fillMaterials();
  if (cardsChanged) fillCards();
  // The chips count the materials, so the recipes follow them too.
  fillRecipes();
  // Keeps the current tab; the call is needed because the "Craft" label carries the number of
  // recipes.
  selectTab(_tab);
}

void WorldAlchemyOverlay::fillMaterials() {
  for (WorldAlchemyChip* chip : _materialChips) {
    chip->hide();
    chip->deleteLater();
  }
  _materialChips.clear();
  auto* flow = static_cast<FlowLayout*>(_materialBar->layout());
  // Going through the table, not through what is held, gives the chips a fixed order. Materials
  // that are not held are left out.
  for (const MaterialDef& material : materialTable()) {
    const std::int64_t count = materialCount(_content.materials, material.id);
    if (count <= 0) continue;
    auto* chip = new WorldAlchemyChip(
        QString::fromUtf8(material.icon.data(), static_cast<qsizetype>(material.icon.size())),
        QStringLiteral("%1 \u00D7%2")
            .arg(QString::fromUtf8(material.name.data(), static_cast<qsizetype>(material.name.size())))
            .arg(count),
        Qt::white, QColor::fromRgba(kAlchemyChipFill), QColor::fromRgba(kAlchemyChipBorder), _materialBar);
    flow->addWidget(chip);
    _materialChips.push_back(chip);
  }
  _materialBar->setVisible(!_materialChips.empty());
  _noMaterials->setVisible(_materialChips.empty());
}

void WorldAlchemyOverlay::fillCards() {
  // The tile tapped may be among them: each goes once its tap is over.
  for (CardTile* tile : _tiles) {
    tile->hide();
    tile->deleteLater();
  }
  for (QWidget* marks : _tileMarks) {
    marks->hide();
    marks->deleteLater();
  }
  _tiles.clear();
  _tileMarks.clear();
  for (const CollectedCard& row : _content.cards) {
    // Copied so that the handlers below hold their own reference to the card; `row` belongs to
    // `_content`, which setContent replaces while the old tiles are still waiting to be deleted.
    const CardRef card = row.card;
    // Deck count 0 against a limit of 4: a tile here never reads as full.
    auto* tile = new CardTile(card, 0, 4, _scheduler, _tileCanvas);
    tile->setHoverText(toQString(kTileHoverText));
    connect(tile, &CardTile::tapped, this, [this, card] {
      if (_actions.onDisenchant) _actions.onDisenchant(card);
    });
    // A right click and a long press both inspect, so the card can be looked at by mouse and by
    // touch.
    const auto inspect = [this, card] {
      if (_actions.onInspect) _actions.onInspect(card);
    };
    connect(tile, &CardTile::secondaryTapped, this, inspect);
    connect(tile, &CardTile::longPressed, this, inspect);
    // The tiles and marks are in no layout and may be made while the table is already on screen,
    // where a new child stays hidden until it is shown.
    tile->show();
    auto* marks = new WorldTileMarks(copiesBadge(row.count), _tileCanvas);
    marks->show();
    // `_tiles` and `_tileMarks` run in step: layOutTiles uses one index for both.
    _tiles.push_back(tile);
    _tileMarks.push_back(marks);
  }
  _noCards->setVisible(_tiles.empty());
  _hint->setVisible(!_tiles.empty());
  _tileScroll->setVisible(!_tiles.empty());
  layOutTiles();
}

void WorldAlchemyOverlay::layOutTiles() {
  const int width = std::max(1, _tileScroll->viewport()->width());
  // Rounds width / (maximum + gap) up, so tiles shrink below the maximum to fill the row. Taking
  // 100 and 10 for illustration, a width of 330 gives 439 / 110 = 3 columns, and 331 gives 440 /
  // 110 = 4.
  const int columns = std::max(1, (width + kTileGap + kTileMaxWidth - 1) / (kTileMaxWidth + kTileGap));
  // Shares out what the gaps leave, with a cap. In the same illustration, 3 columns in 330 would
  // get 103 each and are held to 100, while 4 columns in 331 get 75.
  const int tileWidth = std::min(kTileMaxWidth, (width - (columns - 1) * kTileGap) / columns);
  const auto tileHeight = static_cast<int>(std::round(tileWidth / kTileAspect));
  for (std::size_t index = 0; index < _tiles.size(); ++index) {
    const auto column = static_cast<int>(index) % columns;
    const auto row = static_cast<int>(index) / columns;
    const QRect cell(column * (tileWidth + kTileGap), row * (tileHeight + kTileGap), tileWidth, tileHeight);
    _tiles[index]->setGeometry(cell);
    _tileMarks[index]->setGeometry(cell);
    // Raised each time so that the marks stay above their tile whatever the order in which the
    // children were made.
    _tileMarks[index]->raise();
  }
  // Rounds up, so a partly filled row counts: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows.
  const auto rows = (static_cast<int>(_tiles.size()) + columns - 1) / columns;
  // Each row brings a gap and the last one is taken off again; without tiles that would give a
  // negative height, hence the floor of 0.
  _tileCanvas->resize(width, std::max(0, rows * (tileHeight + kTileGap) - kTileGap));
}

// Rebuilds every card from scratch. The buttons and chips are children of their card and go with
// it, so their lists only need clearing.
void WorldAlchemyOverlay::fillRecipes() {
  for (QWidget* card : _recipeCards) {
    card->hide();
    card->deleteLater();
  }
  _recipeCards.clear();
  _craftButtons.clear();
  _recipeChips.clear();
  for (const RecipeView& view : _content.recipes) {
    auto* card = new WorldRecipeCard(_recipeList);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    QLabel* name = alchemyLabel(alchemyText(view.recipe.name), 15, 0xFFFFFFFF, card, true);
    name->setWordWrap(true);
    top->addWidget(name, 1);
    auto* craft = new WorldCraftButton(card);
    craft->setObjectName(QStringLiteral("alchemyCraft"));
    // Worked out here and not on the tap, so the button is right only as long as the recipes are
    // refilled whenever the materials change; setContent sees to that.
    craft->setTappable(canAfford(view.recipe, _content.materials));
    // The button's handler keeps its own copy, because `view` refers into `_content` and the
    // handler outlives this loop.
    const AlchemyRecipe recipe = view.recipe;
    connect(craft, &TapArea::tapped, this, [this, recipe] {
      if (_actions.onCraft) _actions.onCraft(recipe);
    });
    top->addWidget(craft, 0, Qt::AlignTop);
    column->addLayout(top);
    if (!view.recipe.description.empty()) {
      QLabel* description = alchemyLabel(alchemyText(view.recipe.description), 13, kAlchemyDimInk, card);
      description->setWordWrap(true);
      column->addWidget(description);
    }
    auto* chipRow = new QWidget(card);
    auto* flow = new FlowLayout(chipRow, 6, 6);
    flow->setContentsMargins(0, 2, 0, 0);
    std::vector<WorldAlchemyChip*> chips;
    for (const auto& [material, need] : view.recipe.cost) {
      const std::int64_t have = materialCount(_content.materials, material);
      // Having exactly the amount needed is enough. With 2 held of 5 needed the chip reads "2/5"
      // in the short colours; with 5 of 5 it looks like any other chip.
      const bool enough = have >= need;
      auto* chip =
          new WorldAlchemyChip(alchemyText(materialIcon(material)),
                               QStringLiteral("%1  %2/%3").arg(alchemyText(materialName(material))).arg(have).arg(need),
                               enough ? Qt::white : QColor::fromRgba(kShortInk),
                               QColor::fromRgba(enough ? kAlchemyChipFill : kAlchemyShortFill),
                               enough ? QColor::fromRgba(kAlchemyChipBorder) : QColor::fromRgba(kShortInk), chipRow);
      flow->addWidget(chip);
      chips.push_back(chip);
    }
    auto* arrow = alchemyIcon("arrow_forward", kAlchemyDimInk, 18, chipRow);
    // Made as high as a chip so that the arrow, an 18 pixel icon, sits level with the chips beside
    // it.
    arrow->setFixedSize(18, WorldAlchemyChip::kHeight);
    flow->addWidget(arrow);
    auto* output = new WorldAlchemyChip(
        alchemyText(view.icon.value_or("\U0001F0CF")),
        QStringLiteral("%1 \u00D7%2").arg(alchemyText(view.name)).arg(view.recipe.output.amount),
        QColor::fromRgba(kOutputInk), QColor::fromRgba(kAlchemyOutputFill), QColor::fromRgba(kOutputInk), chipRow);
    flow->addWidget(output);
    // The output goes in last, so each row of `_recipeChips` holds the costs in order and then the
    // result.
    chips.push_back(output);
    column->addWidget(chipRow);
    // Inserts before the closing stretch. Old cards still waiting to be deleted may count in the
    // layout as well, but the stretch is the last item either way, so the new cards keep their
    // order.
    _recipeLayout->insertWidget(_recipeLayout->count() - 1, card);
    _recipeCards.push_back(card);
    _craftButtons.push_back(craft);
    _recipeChips.push_back(std::move(chips));
  }
  _noRecipes->setVisible(_recipeCards.empty());
  _recipeScroll->setVisible(!_recipeCards.empty());
}

QRect WorldAlchemyOverlay::boxRect() const { return _box->geometry(); }

// The box gives the region in its own coordinates; it is shifted here into those of the overlay.
QRegion WorldAlchemyOverlay::worldHidden() const { return _box->opaqueInside().translated(_box->pos()); }

// The box is in no layout, so it is centred by hand: as large as its limits allow, with a margin
// on every side. In a window smaller than the two margins the size stops at 0 and does not turn
// negative.
void WorldAlchemyOverlay::placeBox() {
  const int width = std::max(0, std::min(kMaxWidth, this->width() - 2 * kMargin));
  const int height = std::max(0, std::min(kMaxHeight, this->height() - 2 * kMargin));
  _box->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// Only tells the owner; the overlay neither hides nor deletes itself. The close button and a tap
// on the dim both end up here.
void WorldAlchemyOverlay::close() {
  if (_actions.onClose) _actions.onClose();
}

void WorldAlchemyOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBox();
}

bool WorldAlchemyOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    auto* divider = qobject_cast<QWidget*>(watched);
    if (divider != nullptr && std::find(_dividers.begin(), _dividers.end(), divider) != _dividers.end()) {
      QPainter painter(divider);
      // In a divider 13 high the line falls on row 6, with 6 pixels free above and below it.
      painter.fillRect(QRect(0, divider->height() / 2, divider->width(), 1), QColor::fromRgba(kAlchemyDivider));
      // The event counts as handled, so the divider's own painting does not follow.
      return true;
    }
  }
  // Not swallowed: the viewport still handles its own resize after the tiles are placed.
  if (watched == _tileScroll->viewport() && event->type() == QEvent::Resize) layOutTiles();
  return QWidget::eventFilter(watched, event);
}

void WorldAlchemyOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor::fromRgba(kDim));
  // A soft shadow under the panel.
  const QRectF panel = QRectF(_box->geometry());
  painter.setPen(Qt::NoPen);
  // Six nested layers, from 12 pixels out down to 2, darken towards the panel where they overlap.
  // The shift of 4 makes the shadow reach 16 below the panel but only 8 above it.
  for (int step = kAlchemyShadowSteps; step >= 1; --step) {
    painter.setBrush(QColor(0, 0, 0, 18));
    const double grow = step * 2.0;
    painter.drawRoundedRect(panel.adjusted(-grow, -grow + 4, grow, grow + 4), 16 + grow, 16 + grow);
  }
}

// A tap on the dim around the table closes it.
void WorldAlchemyOverlay::mousePressEvent(QMouseEvent* event) {
  // A press with another button clears the flag, so only a left press can start a closing tap.
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void WorldAlchemyOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Letting go outside the overlay calls the tap off.
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before close(), since the owner's handler runs inside that call and no member should
  // be touched after it.
  _pressed = false;
  if (tapped) close();
}

}  // namespace zv::world
