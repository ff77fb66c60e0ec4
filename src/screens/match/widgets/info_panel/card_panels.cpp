/*
 * Builds the info panel's two card views by turning a card's values into a stack of widgets inside
 * a scrolling column. Both views run the same row builder, which makes the blocks from top to
 * bottom, drops those that report themselves empty and hands the rest to the column with a gap
 * above. A kind flag decides which rows a hand card and a viewed card do not share, and the viewed
 * card puts its owner banner into the column before the builder runs. The widgets show the card as
 * it was when they were built; nothing here refreshes them.
 */
#include "screens/match/widgets/info_panel/card_panels.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "game/match_view/match_gameplay_state.h"
#include "models/card_cost.h"
#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/core_stats_row.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "services/qt/qt_text.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/key_text.h"

namespace zv {

namespace {

// Vision printed for a unit whose stats give no range. core_stats_row.cpp compares against the
// same 5, so the two have to change together.
constexpr int kCardPanelsDefaultVision = 5;

// Which of the two card views the rows are for.
enum class CardPanelKind { hand, viewing };

// A badge of the socket and possessed kinds: an icon, a bold spaced title and a subtitle in one
// colour, on that colour's tint; fixed sizes.
QWidget* cardPanelsBadge(const QString& name, const QColor& color, std::string_view icon, const QString& title,
                         const QString& subtitle, QWidget* owner) {
  // The layout is installed on the owner itself, so the owner must not have one yet; each badge
  // class passes `this` once, from its constructor.
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* box = new InfoPanelBox(withAlpha(color, 0.15), 8, owner, withAlpha(color, 0.5), 1.5);
  box->setObjectName(name);
  layout->addWidget(box);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(8);
  row->addWidget(infoPanelIcon(icon, 20, color, box));
  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(1);
  auto* head = infoPanelLabel(title, infoPanelFont(11, QFont::Bold, false, 1.2), color, box);
  head->setObjectName(QStringLiteral("title"));
  auto* below = infoPanelLabel(subtitle, infoPanelFont(9), withAlpha(color, 0.8), box, true);
  below->setObjectName(QStringLiteral("subtitle"));
  lines->addWidget(head);
  lines->addWidget(below);
  row->addLayout(lines, 1);
  return box;
}

// The owner banner of a viewed card: an eye and whose card it is, on the banner colour's tint.
QWidget* cardPanelsOwnerBanner(const QString& text, const QColor& color, QWidget* parent) {
  auto* banner = new InfoPanelBox(withAlpha(color, 0.2), 8, parent, withAlpha(color, 0.5), 1);
  banner->setObjectName(QStringLiteral("ownerBanner"));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  row->addWidget(infoPanelIcon("visibility", 16, color, banner), 0, Qt::AlignVCenter);
  auto* label = infoPanelLabel(text, infoPanelFont(12, QFont::Bold), color, banner, true);
  label->setObjectName(QStringLiteral("text"));
  row->addWidget(label, 1);
  return banner;
}

// Stacks the card's rows, leaving out a block that has nothing to show and the gap before it.
class CardPanelsRows {
 public:
  explicit CardPanelsRows(InfoPanelScrollable& column) : _column(column) {}

  QWidget* parent() const { return _column.content(); }

  template <typename Block>
  void add(Block* block, int gapBefore, Qt::Alignment alignment = {}) {
    // Decided at compile time: a block type without `isEmpty`, such as the portrait, is added
    // without being asked.
    if constexpr (requires { block->isEmpty(); }) {
      if (block->isEmpty()) {
        // The block is already a child of the column's content, so merely skipping it would leave
        // a stray widget there outside the layout.
        delete block;
        return;
      }
    }
    // The first row gets no gap. In a viewed card the banner is already a row, so the portrait
    // gets its 8 pixels; in a hand card the portrait starts right at the column's margin.
    if (!_column.rows().isEmpty()) _column.addGap(gapBefore);
    _column.addRow(block, alignment);
  }

 private:
  InfoPanelScrollable& _column;
};

// The order of the calls is the order on screen. Blocks that can judge their own emptiness are
// added without a test here, while the `if`s guard optional values and rows of one view only.
void cardPanelsBuildRows(InfoPanelScrollable& column, const CardModel& card, CardPanelKind kind) {
  CardPanelsRows rows(column);
  QWidget* parent = rows.parent();
  const bool hand = kind == CardPanelKind::hand;
  rows.add(new InfoPanelPortrait(CardDetailDialog::karmaColor(card.karma), _getCardIcon(card), card.art, parent), 8);
  rows.add(new _CardNameWithCost(card, parent), 8);
  rows.add(new _CardTypeLabel(card, parent), 4);
  rows.add(new _CastCostSection(card, parent), 8);
  const std::optional<std::string> suit = infoPanelSuitOf(card);
  rows.add(
      new KarmaSuitRow(card.karma, suit, suit ? std::optional<QString>(suitSymbolOf(*suit)) : std::nullopt, parent), 8);
  if (card.unitSubtypes && !card.unitSubtypes->empty())
    rows.add(new UnitSubtypesDisplay(*card.unitSubtypes, parent), 6);
  rows.add(new _SocketTypeBadge(card, parent), 8);
  if (hand) rows.add(new _PossessedItemBadge(card, parent), 8);

  // The rows below dereference the stats, so a unit card without them skips the whole group.
  const bool unitWithStats = card.isUnit() && card.stats;
  if (unitWithStats) {
    const CardStats& stats = *card.stats;
    rows.add(new CardLevelDisplay(stats, parent), 8, Qt::AlignHCenter);
    if (stats.isHeroUnit && stats.zodiacSign) rows.add(new ZodiacBadge(*stats.zodiacSign, parent), 6, Qt::AlignHCenter);
    // A card shown without a unit: its printed numbers, never marked.
    rows.add(new CoreStatsRow(QString::number(stats.hp), QString::number(stats.speed.value_or(0)),
                              QString::number(stats.move.value_or(0)),
                              getVisionDisplay(stats.visionRange.value_or(kCardPanelsDefaultVision)), &stats, nullptr,
                              parent),
             8);
    rows.add(new TerrainIndicators(stats, parent), 6);
    if (stats.nightVision) rows.add(new NightVisionIndicator(parent), 4);
    rows.add(new CardManifestStats(stats, parent), 8);
    if (!stats.basicAttackManifests.empty())
      rows.add(new AttackTypesDisplay(stats.basicAttackManifests, nullptr, &stats, parent), 8);
    if (hand && stats.itemSlots > 0) rows.add(new CardItemSlotsPreview(stats, parent), 8);
  }

  if (hand && card.flavorText && !card.flavorText->empty())
    rows.add(new FlavorTextSection(toQString(*card.flavorText), parent), 8);
  // The hand shows the effects in place of the description; a viewed card shows both.
  const bool showDescription = !card.description.empty() && (!hand || card.effects.empty());
  if (showDescription) rows.add(new DescriptionSection(toQString(card.description), parent), 8);
  if (!card.effects.empty()) rows.add(new EffectsSection(card.effects, parent), 8);
}

QVBoxLayout* cardPanelsFill(QWidget* panel) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

// --- The scroll column ----------------------------------------------------------------------------

InfoPanelScrollable::InfoPanelScrollable(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("infoPanelScrollable"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Makes the content follow the viewport's width, so rows are fitted to the panel while extra
  // height scrolls.
  setWidgetResizable(true);
  // The panel's own grey shows through.
  QPalette clear = palette();
  // `setWidget` turns on background filling for the content, so the transparent Window colour it
  // inherits is what keeps the area behind the rows clear.
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  setPalette(clear);
  setAutoFillBackground(false);
  viewport()->setPalette(clear);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 1px 2px 0; }"
                     "QScrollBar::handle:vertical { background: rgba(255,255,255,0.32); border-radius: 2px; "
                     "min-height: 24px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
  _content = new QWidget(this);
  _content->setObjectName(QStringLiteral("rows"));
  _content->setAutoFillBackground(false);
  _rows = new QVBoxLayout(_content);
  const int margin = InfoPanelScaling::sizesOf(parent).paddingPx(8);
  _rows->setContentsMargins(margin, margin, margin, margin);
  _rows->setSpacing(0);
  // This stretch must stay the last item: it takes up spare height so that a short card sits at
  // the top, and `addRow` and `addGap` insert just before it.
  _rows->addStretch(1);
  setWidget(_content);
  // The range grows once the layout gives the rows their height, which can be after
  // `restoreScrollPosition` was called, so each change tries the waiting position again.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &InfoPanelScrollable::applyPendingScroll);
  // The bar emits this for the user's scrolling but not for `setValue`, so restoring a position
  // does not cancel itself.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _pendingScroll.reset(); });
}

void InfoPanelScrollable::restoreScrollPosition(int value) {
  _pendingScroll = value;
  applyPendingScroll();
}

// With 300 pending and a maximum of 120, the bar goes to 120 and 300 stays pending; once the
// maximum reaches 500, the bar goes to 300 and the request is cleared.
void InfoPanelScrollable::applyPendingScroll() {
  if (!_pendingScroll) return;
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(std::min(*_pendingScroll, bar->maximum()));
  if (bar->maximum() >= *_pendingScroll) _pendingScroll.reset();
}

void InfoPanelScrollable::addRow(QWidget* row, Qt::Alignment alignment) {
  row->setParent(_content);
  // With one row, one gap and the stretch, the count is 3 and the new row goes in at index 2,
  // which leaves the stretch last.
  _rows->insertWidget(_rows->count() - 1, row, 0, alignment);
}

void InfoPanelScrollable::addGap(int height) { _rows->insertSpacing(_rows->count() - 1, height); }

QList<QWidget*> InfoPanelScrollable::rows() const {
  QList<QWidget*> out;
  for (int i = 0; i < _rows->count(); ++i) {
    // Gaps and the stretch are spacer items whose `widget()` is null, so they drop out.
    // `CardPanelsRows::add` relies on this to see a column holding only the stretch as empty.
    if (QWidget* widget = _rows->itemAt(i)->widget()) out.push_back(widget);
  }
  return out;
}

// --- Small pieces ---------------------------------------------------------------------------------

std::string_view _getCardIcon(const CardModel& card) {
  // The stats are tested before they are read, so a unit without stats gets the ordinary unit's
  // icon.
  if (card.isUnit()) return card.stats && card.stats->isHeroUnit ? "star" : "person";
  if (card.type == "spell") return "auto_fix_high";
  if (card.isSocket()) return "offline_bolt";
  if (card.isItem()) return "inventory_2";
  return "help";
}

namespace {

// The printed cost in its blue disc.
class CardPanelsCostDisc final : public QWidget {
 public:
  // The number is painted and not held in a label, so the accessible name carries it for screen
  // readers. The square is 28 pixels a side, twice the radius of 14.
  CardPanelsCostDisc(std::int64_t cost, QWidget* parent) : QWidget(parent), _cost(cost) {
    setObjectName(QStringLiteral("costBadge"));
    setAccessibleName(QString::number(cost));
    setFixedSize(2 * _CardNameWithCost::kBadgeRadius, 2 * _CardNameWithCost::kBadgeRadius);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFF1976D2));
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(infoPanelFont(13, QFont::Bold));
    painter.setPen(Qt::white);
    drawBoxedText(painter, rect(), Qt::AlignCenter, QString::number(_cost));
  }

 private:
  std::int64_t _cost;
};

}  // namespace

_CardNameWithCost::_CardNameWithCost(const CardModel& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("nameWithCost"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  _badge = new CardPanelsCostDisc(printedCost(card), this);
  _name = infoPanelLabel(toQString(card.name), infoPanelFont(15, QFont::Bold), Qt::white, this, true, Qt::AlignCenter);
  _name->setObjectName(QStringLiteral("name"));
  // Measured once, since text and font stay fixed after this. The 2 extra pixels keep the label
  // slightly wider than its measured text, as in the wrapped case of `nameWidthFor`.
  _nameLineWidth = QFontMetrics(_name->font()).horizontalAdvance(_name->text()) + 2;
}

// In a row of 200, the disc and the gap take 36 and leave 164: a name measuring 150 keeps 150,
// while one measuring 220 wraps within 164. The floor of 1 keeps the room positive in a very
// narrow row and the bounds of the clamp below in order.
int _CardNameWithCost::nameWidthFor(int width) const {
  const int room = std::max(1, width - 2 * kBadgeRadius - kGap);
  if (_nameLineWidth <= room) return _nameLineWidth;
  // Wrapped, the name is only as wide as its longest line, so the disc stays beside it.
  const QRect lines = QFontMetrics(_name->font())
                          .boundingRect(QRect(0, 0, room, 4096), Qt::TextWordWrap | Qt::AlignHCenter, _name->text());
  return std::clamp(lines.width() + 2, 1, room);
}

// Measures the name at the width `resizeEvent` will give it, so the wrapped lines fit the reported
// height; a low name still leaves the disc its 28 pixels.
int _CardNameWithCost::heightForWidth(int width) const {
  return std::max(2 * kBadgeRadius, _name->heightForWidth(nameWidthFor(width)));
}

// Asks for the name on one line: a line width of 100 gives 136, and `nameWidthFor(136)` leaves
// exactly 100 again, so nothing wraps at this size.
QSize _CardNameWithCost::sizeHint() const {
  const int width = 2 * kBadgeRadius + kGap + _nameLineWidth;
  return {width, heightForWidth(width)};
}

QSize _CardNameWithCost::minimumSizeHint() const {
  const int width = 2 * kBadgeRadius + kGap + _name->minimumSizeHint().width();
  return {width, 2 * kBadgeRadius};
}

void _CardNameWithCost::resizeEvent(QResizeEvent*) {
  const int nameWidth = nameWidthFor(width());
  const int nameHeight = _name->heightForWidth(nameWidth);
  // Centres the pair as one block: in a row of 200 with a name of 100 they take 136, so the disc
  // starts at 32 and the name at 68. In a row too narrow for both, the disc stays at the left
  // edge.
  const int left = std::max(0, (width() - (2 * kBadgeRadius + kGap + nameWidth)) / 2);
  _badge->move(left, (height() - 2 * kBadgeRadius) / 2);
  _name->setGeometry(left + 2 * kBadgeRadius + kGap, (height() - nameHeight) / 2, nameWidth, nameHeight);
}

QString _CardTypeLabel::text(const CardModel& card) {
  const QString type = keyText(card.type).toUpper();
  // Each optional is tested before it is read. An item with a missing or empty slot kind falls
  // through to the bare type and so gets no leading space.
  if (card.isItem() && card.itemConfig && card.itemConfig->slotType && !card.itemConfig->slotType->empty())
    return keyText(*card.itemConfig->slotType).toUpper() + QLatin1Char(' ') + type;
  return type;
}

_CardTypeLabel::_CardTypeLabel(const CardModel& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("typeLabel"));
  auto* layout = cardPanelsFill(this);
  auto* label = infoPanelLabel(text(card), infoPanelFont(11), withAlpha(Qt::white, 0.6), this, true, Qt::AlignHCenter);
  label->setObjectName(QStringLiteral("text"));
  layout->addWidget(label);
}

_SocketTypeBadge::_SocketTypeBadge(const CardModel& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("socketBadge"));
  // For any other card the constructor stops before building a badge, and `CardPanelsRows::add`
  // then deletes the widget.
  _empty = !card.isSocket();
  if (_empty) return;
  // A card without a socket configuration fires once, as the default configuration does.
  const bool continuous = card.socketConfig && !card.socketConfig->oneShot;
  if (continuous) {
    cardPanelsBadge(QStringLiteral("continuous"), QColor::fromRgba(0xFF00BCD4), "all_inclusive",
                    QStringLiteral("CONTINUOUS"), QStringLiteral("Passive effect while socketed"), this);
  } else {
    cardPanelsBadge(QStringLiteral("trigger"), QColor::fromRgba(0xFFFFC107), "bolt", QStringLiteral("TRIGGER"),
                    QStringLiteral("One-shot activation"), this);
  }
}

QString _PossessedItemBadge::subtitle(const ItemConfig& config) {
  // Zero or less counts like a missing value: 7 gives "HP: 7 - Unique", 0 the plain text.
  if (!config.possessedHp || *config.possessedHp < 1) return QStringLiteral("Unique equipped item");
  return QStringLiteral("HP: %1 - Unique").arg(*config.possessedHp);
}

_PossessedItemBadge::_PossessedItemBadge(const CardModel& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("possessedBadge"));
  // The configuration must be known to exist before `possessed` is read, and a card that passes
  // all the tests can have it dereferenced below.
  _empty = !card.isItem() || !card.itemConfig || !card.itemConfig->possessed;
  if (_empty) return;
  cardPanelsBadge(QStringLiteral("possessed"), QColor::fromRgba(0xFF9C27B0), "auto_awesome",
                  QStringLiteral("POSSESSED"), subtitle(*card.itemConfig), this);
}

// --- The two card views ---------------------------------------------------------------------------

HandCardPanel::HandCardPanel(CardRef card, QWidget* parent) : QWidget(parent), _card(std::move(card)) {
  setObjectName(QStringLiteral("handCardPanel"));
  auto* layout = cardPanelsFill(this);
  _scrollable = new InfoPanelScrollable(this);
  layout->addWidget(_scrollable);
  // Reads `_card` because `card` was moved from in the initialiser list. It is dereferenced
  // without a check, so the caller must pass a card.
  cardPanelsBuildRows(*_scrollable, *_card, CardPanelKind::hand);
}

QString ViewingCardPanel::bannerText(const std::optional<std::string>& ownerName) {
  if (!ownerName) return QStringLiteral("Card Preview");
  return toQString(*ownerName) + QStringLiteral("'s Card");
}

QColor ViewingCardPanel::bannerColor(const std::optional<std::string>& ownerName, const std::string& humanName) {
  // Whose card it is counts from the side this screen plays, so a human player 2 sees its own
  // cards in blue too.
  const bool own = !ownerName || *ownerName == humanName;
  return QColor::fromRgba(own ? kOwnBanner : kOtherBanner);
}

ViewingCardPanel::ViewingCardPanel(CardRef card, std::optional<std::string> ownerName,
                                   const MatchGameplayState& gameplayState, QWidget* parent)
    : QWidget(parent), _card(std::move(card)) {
  setObjectName(QStringLiteral("viewingCardPanel"));
  auto* layout = cardPanelsFill(this);
  _scrollable = new InfoPanelScrollable(this);
  layout->addWidget(_scrollable);
  const PlayerState* human = gameplayState.humanPlayerState();
  // Without a human player the name is empty, so a card with a non-empty owner label gets the
  // other side's colour.
  const std::string humanName = human != nullptr ? human->name : std::string();
  _scrollable->addRow(
      cardPanelsOwnerBanner(bannerText(ownerName), bannerColor(ownerName, humanName), _scrollable->content()));
  cardPanelsBuildRows(*_scrollable, *_card, CardPanelKind::viewing);
}

}  // namespace zv
