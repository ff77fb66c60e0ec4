/*
 * Builds the sections of a unit panel that show level and experience, item slots, statuses and
 * manifest values. Each constructor takes its sizes from the parent's scale and puts together its
 * labels, icons and boxes once; nothing refreshes later. Larger sections create the smaller ones:
 * the level section its experience bar, the item section one icon per slot, the manifest section
 * one row per map. A section that may have nothing to show sets its empty flag and returns before
 * making any child, and its creator is expected to ask for that flag and delete it.
 */
#include "screens/match/widgets/info_panel/unit_stat_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "models/effect_display_names.h"
#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "services/qt/qt_text.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

// fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
QColor unitStatsColor(QRgb value) { return QColor::fromRgba(value); }

// The boxed body of a section that keeps a gap above its box.
InfoPanelBox* unitStatsBoxBelowGap(QWidget* owner, int gapAbove, QColor fill, double radius,
                                   QColor border = Qt::transparent, double borderWidth = 0) {
  // The gap is the top margin of the owner's own layout, so it belongs to the section and goes
  // away with it. Callers that pass a gap here should not add another before the section.
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, gapAbove, 0, 0);
  outer->setSpacing(0);
  auto* box = new InfoPanelBox(fill, radius, owner, border, borderWidth);
  box->setObjectName(QStringLiteral("box"));
  outer->addWidget(box);
  return box;
}

StatMap unitStatsMapOf(const TextKeyedMap<std::int64_t>& printed) {
  StatMap out;
  // Narrowed to int so that printed values have the same type as the live maps they are compared
  // with; a printed value has to fit into an int.
  for (const auto& [key, value] : printed) out[key] = static_cast<int>(value);
  return out;
}

// The effectiveness the card prints, each value cut to a whole number toward zero.
StatMap unitStatsEffectivenessOf(const CardStats& stats) {
  StatMap out;
  // 1.9 becomes 1 and -1.9 becomes -1, where rounding down would give -2.
  for (const auto& [key, value] : stats.effectiveness()) out[key] = static_cast<int>(std::trunc(value));
  return out;
}

// The experience bar's track and fill.
class UnitStatsBarTrack final : public QWidget {
 public:
  // The fraction is expected between 0 and 1 and is not clamped again; _ExpBar::fillFraction sees
  // to that.
  UnitStatsBarTrack(QColor color, double fraction, double scale, QWidget* parent)
      : QWidget(parent), _color(color), _fraction(fraction), _radius(2 * scale) {
    setObjectName(QStringLiteral("bar"));
    // Rounded to whole pixels and never below 1, so the bar cannot vanish at a tiny scale: a scale
    // of 0.75 gives 4.5 and so 5 pixels.
    setFixedHeight(std::max(1, static_cast<int>(std::lround(6 * scale))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(_color, 0.2));
    painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
    if (_fraction <= 0) return;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), _radius, _radius);
    // The fill is a plain rectangle clipped to the rounded track, so its left end follows the
    // corners even when it is narrower than they are, while its right end stays straight. At a
    // width of 200 and a fraction of 0.25 it covers 50 pixels.
    painter.setClipPath(track);
    painter.setBrush(_color);
    painter.drawRect(QRectF(0, 0, width() * _fraction, height()));
  }

 private:
  QColor _color;
  double _fraction;
  double _radius;
};

}  // namespace

// --- Level ----------------------------------------------------------------------------------------

LevelSection::LevelSection(const UnitOnBoard& unit, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("levelSection"));
  // Returning here also guards the reads of the card's stats further down.
  _empty = !unit.card || !unit.card->stats;
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  const bool hero = unit.card->stats->isHeroUnit;
  const QColor color = unitStatsColor(hero ? kHeroColor : kUnitColor);
  InfoPanelBox* box =
      unitStatsBoxBelowGap(this, sizes.paddingPx(8), withAlpha(color, 0.1), sizes.side(6), withAlpha(color, 0.3), 1);
  auto* column = infoPanelColumn(box, sizes.paddingPx(8), 0);
  auto* head = infoPanelRow(sizes.paddingPx(6));
  head->addWidget(infoPanelIcon(hero ? "military_tech" : "grade", sizes.iconPx(16), color, box));
  auto* level = infoPanelLabel(QStringLiteral("Level: %1").arg(unit.level),
                               infoPanelFont(sizes.fontPx(12), QFont::Bold), color, box);
  level->setObjectName(QStringLiteral("level"));
  head->addWidget(level);
  // The stretch keeps the level at the left and pushes the hero's maximum to the right edge.
  head->addStretch(1);
  if (hero) {
    auto* max = infoPanelLabel(QStringLiteral("Max: %1").arg(kMaxUnitLevel), infoPanelFont(sizes.fontPx(10)),
                               withAlpha(color, 0.7), box);
    max->setObjectName(QStringLiteral("maxLevel"));
    head->addWidget(max);
  }
  column->addLayout(head);
  // A hero at the top level has nothing left to fill, so the bar goes while the "Max" label stays.
  // Other units never get a bar.
  if (hero && unit.level < kMaxUnitLevel) {
    column->addSpacing(sizes.paddingPx(6));
    column->addWidget(new _ExpBar(unit, color, box));
  }
}

double _ExpBar::fillFraction(int exp, int next) {
  // Also keeps the division below from meeting a zero: with no experience needed the bar counts as
  // full.
  if (next < 1) return 1.0;
  // The cast comes before the division, which would otherwise cut every partial value to 0. 30 of
  // 120 gives 0.25, and 150 of 120 is held at 1.
  return std::clamp(static_cast<double>(exp) / next, 0.0, 1.0);
}

_ExpBar::_ExpBar(const UnitOnBoard& unit, QColor color, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("expBar"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  const int next = unit.expForNextLevel();
  _fraction = fillFraction(unit.exp, next);
  auto* column = infoPanelColumn(this, 0, sizes.paddingPx(2));
  auto* top = infoPanelRow(sizes.paddingPx(4));
  const QFont font = infoPanelFont(sizes.fontPx(9));
  const QColor text = withAlpha(color, 0.8);
  top->addWidget(infoPanelLabel(QStringLiteral("EXP"), font, text, this));
  top->addStretch(1);
  // The text shows the raw numbers, so experience above the need reads "150 / 120" beside a full
  // bar.
  auto* amount = infoPanelLabel(QStringLiteral("%1 / %2").arg(unit.exp).arg(next), font, text, this);
  amount->setObjectName(QStringLiteral("amount"));
  top->addWidget(amount);
  column->addLayout(top);
  column->addWidget(new UnitStatsBarTrack(color, _fraction, sizes.scale, this));
}

// --- Item slots -----------------------------------------------------------------------------------

QString _ItemSlotIcon::tooltipFor(const EquippedItem* item, const std::string& slotType) {
  // An item without a card has no name or description to offer, so it shares the text of an empty
  // slot.
  if (item == nullptr || !item->card) return QStringLiteral("Empty %1 slot").arg(itemSlotLabel(slotType));
  return toQString(item->card->name) + QLatin1Char('\n') + toQString(item->card->description);
}

_ItemSlotIcon::_ItemSlotIcon(const EquippedItem* item, const std::string& slotType, QWidget* parent)
    : QWidget(parent), _slotType(slotType), _filled(item != nullptr) {
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  _scale = sizes.scale;
  // The side is rounded to whole pixels, while the scale is kept for the radii, the icon and the
  // dot drawn later.
  _side = sizes.sidePx(32);
  setFixedSize(_side, _side);
  setObjectName(QStringLiteral("itemSlot_") + toQString(slotType));
  setToolTip(tooltipFor(item, slotType));
  // Art is optional and its path may be empty, so each step is checked. If one fails the image
  // stays null and painting falls back to the slot type's icon.
  if (item != nullptr && item->card && item->card->art && !item->card->art->imagePath.empty())
    _image = CardArtImages::instance().assetImage(item->card->art->imagePath);
}

void _ItemSlotIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const ItemSlotStyle style = itemSlotStyle(_slotType);
  const double radius = 6 * _scale;
  // Border widths are in plain pixels and do not follow the scale.
  const double border = _filled ? 2 : 1;
  painter.setPen(QPen(withAlpha(style.color, _filled ? 0.8 : 0.5), border));
  painter.setBrush(_filled ? withAlpha(style.color, 0.3) : withAlpha(Qt::black, 0.26));
  // A pen is drawn centred on its outline, so the rectangle shrinks by half the border: with a
  // border of 2 it moves in by 1 on each side, and the stroke is not cut off at the widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
  const QRectF square(rect());
  if (!_image.isNull()) {
    // Leaves 2 pixels free on each side so the border stays visible: a side of 32 gives a picture
    // of 28. The lower bound keeps the size positive for a very small slot.
    const double inner = std::max(1.0, square.width() - 4);
    const QRectF picture(square.center().x() - inner / 2, square.center().y() - inner / 2, inner, inner);
    QPainterPath corners;
    corners.addRoundedRect(picture, 4 * _scale, 4 * _scale);
    // The clip must end with the picture, or the dot painted afterwards would be cut by the
    // picture's rounded corners.
    painter.save();
    painter.setClipPath(corners);
    drawImageCover(painter, picture, _image);
    painter.restore();
  } else {
    IconFont::instance().paint(painter, style.icon, square.center(), InfoPanelSizes{_scale}.icon(16), style.color);
  }
  // Painted last so that it lies on top of the picture. With a side of 32 at scale 1, the dot is 8
  // wide and starts at 22, which leaves 2 pixels to the right and bottom edges.
  if (_filled) {
    const double dot = 8 * _scale;
    const QRectF mark(width() - 2 - dot, height() - 2 - dot, dot, dot);
    painter.setPen(QPen(withAlpha(Qt::black, 0.45), 1));
    painter.setBrush(unitStatsColor(material::kGreen));
    painter.drawEllipse(mark);
  }
}

ItemSlotsDisplay::ItemSlotsDisplay(const UnitOnBoard& unit, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("itemSlots"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  const QColor brown = unitStatsColor(material::kBrown);
  const QColor light = unitStatsColor(material::kBrown300);
  // No gap of its own, unlike the level and manifest sections; whoever adds this section provides
  // the space above it.
  InfoPanelBox* box = unitStatsBoxBelowGap(this, 0, withAlpha(brown, 0.1), sizes.side(6), withAlpha(brown, 0.3), 1);
  auto* column = infoPanelColumn(box, sizes.paddingPx(8), sizes.paddingPx(6));
  // The same count feeds the header and the loop below, so the second number in the header matches
  // the icons drawn.
  const int slots = unit.itemSlotCount();
  auto* header = infoPanelRow(sizes.paddingPx(4));
  header->addWidget(infoPanelIcon("inventory_2", sizes.iconPx(14), light, box));
  auto* title =
      infoPanelLabel(QStringLiteral("ITEMS"), infoPanelFont(sizes.fontPx(10), QFont::Bold, false, 1), light, box);
  title->setObjectName(QStringLiteral("title"));
  header->addWidget(title);
  header->addStretch(1);
  // Every equipped item counts, also one in a slot beyond the count, which gets no icon.
  auto* count = infoPanelLabel(QStringLiteral("%1/%2").arg(unit.equippedItems.size()).arg(slots),
                               infoPanelFont(sizes.fontPx(10)), unitStatsColor(material::kBrown200), box);
  count->setObjectName(QStringLiteral("count"));
  header->addWidget(count);
  column->addLayout(header);
  auto* icons = new QWidget(box);
  icons->setObjectName(QStringLiteral("slots"));
  auto* flow = new FlowLayout(icons, sizes.paddingPx(6), sizes.paddingPx(6));
  // Slots are numbered from 0. Empty ones get an icon as well: a null item gives the dimmer look
  // and the "Empty" tooltip.
  for (int slot = 0; slot < slots; ++slot)
    flow->addWidget(new _ItemSlotIcon(unit.getEquippedItem(slot), unit.getSlotType(slot), icons));
  column->addWidget(icons);
}

// --- Statuses -------------------------------------------------------------------------------------

StatusEffectsDisplay::StatusEffectsDisplay(const std::vector<std::string>& statuses, QWidget* parent)
    : QWidget(parent) {
  // Meant for a list with entries: there is no empty flag here, and an empty list would leave the
  // "Status:" heading standing alone.
  setObjectName(QStringLiteral("statusEffects"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* column = infoPanelColumn(this, 0, sizes.paddingPx(4));
  column->addWidget(
      infoPanelLabel(QStringLiteral("Status:"), infoPanelFont(sizes.fontPx(10)), withAlpha(Qt::white, 0.6), this));
  auto* chips = new QWidget(this);
  chips->setObjectName(QStringLiteral("chips"));
  auto* flow = new FlowLayout(chips, sizes.paddingPx(4), sizes.paddingPx(4));
  const QColor purple = unitStatsColor(material::kPurple);
  // One chip per entry in the list's order; a status listed twice gets two chips.
  for (const std::string& status : statuses) {
    auto* chip = new InfoPanelBox(withAlpha(purple, 0.3), sizes.side(4), chips);
    chip->setObjectName(QStringLiteral("statusChip"));
    auto* inner = new QHBoxLayout(chip);
    inner->setContentsMargins(sizes.paddingPx(6), sizes.paddingPx(2), sizes.paddingPx(6), sizes.paddingPx(2));
    auto* text = infoPanelLabel(toQString(statusDisplayName(status)), infoPanelFont(sizes.fontPx(9)), Qt::white, chip);
    text->setObjectName(QStringLiteral("text"));
    inner->addWidget(text);
    flow->addWidget(chip);
  }
  column->addWidget(chips);
}

// --- Manifests ------------------------------------------------------------------------------------

_ManifestRowWithModifiers::_ManifestRowWithModifiers(const QString& label, const StatMap& values, QColor color,
                                                     const std::optional<StatMap>& baseValues, QWidget* parent)
    : QWidget(parent) {
  // The label becomes part of the object name, so the ATK row is found as "manifestRowATK".
  setObjectName(QStringLiteral("manifestRow") + label);
  // True for an empty map and for one without a value above 0. The row then has no layout or
  // children, and its creator must drop it.
  _empty = std::none_of(values.begin(), values.end(), [](const auto& entry) { return entry.second > 0; });
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(sizes.paddingPx(6));
  auto* chip = new InfoPanelBox(withAlpha(color, 0.3), sizes.side(4), this);
  chip->setObjectName(QStringLiteral("label"));
  // One width for all labels makes the values of the ATK, DEF and EFF rows start at the same
  // place.
  chip->setFixedWidth(sizes.sidePx(32));
  auto* chipLayout = new QVBoxLayout(chip);
  // The label is centred in the box's fixed width; side margins would leave "ATK" no room at the
  // smallest scale.
  chipLayout->setContentsMargins(0, sizes.paddingPx(2), 0, sizes.paddingPx(2));
  chipLayout->addWidget(
      infoPanelLabel(label, infoPanelFont(sizes.fontPx(9), QFont::Bold), color, chip, false, Qt::AlignCenter));
  // Aligned to the top so the label stays beside the first line when the entries wrap onto more.
  layout->addWidget(chip, 0, Qt::AlignTop);
  auto* entries = new QWidget(this);
  entries->setObjectName(QStringLiteral("entries"));
  auto* flow = new FlowLayout(entries, sizes.paddingPx(6), sizes.paddingPx(2));
  for (const auto& [key, value] : values) {
    // A value brought down to 0 or below disappears from the row and is not marked as lowered.
    if (value <= 0) continue;
    // A manifest the card does not print counts as 0, so any value shown for it is raised. With 3
    // printed, 5 is green with an up arrow, 2 is red with a down arrow, and 3 keeps the row's
    // colour without an arrow.
    int base = 0;
    if (baseValues) {
      if (const auto found = baseValues->find(key); found != baseValues->end()) base = found->second;
    }
    const bool up = value > base;
    const bool down = value < base;
    const QColor shown = up     ? unitStatsColor(material::kGreen300)
                         : down ? unitStatsColor(material::kRed300)
                                : withAlpha(color, 0.9);
    auto* entry = new QWidget(entries);
    entry->setObjectName(QStringLiteral("entry_") + toQString(key));
    // Carries the outcome of the comparison on the widget as a dynamic property; it is an empty
    // string when the value equals the base.
    entry->setProperty("modification", up ? QStringLiteral("buffed") : down ? QStringLiteral("debuffed") : QString());
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sizes.paddingPx(1));
    if (up || down)
      row->addWidget(infoPanelIcon(up ? "arrow_upward" : "arrow_downward", sizes.iconPx(8), shown, entry));
    auto* text = infoPanelLabel(QStringLiteral("%1: %2").arg(capitalize(key)).arg(value),
                                infoPanelFont(sizes.fontPx(10)), shown, entry);
    text->setObjectName(QStringLiteral("text"));
    row->addWidget(text);
    flow->addWidget(entry);
  }
  // The stretch factor gives the entries all the width the label leaves, which is the width they
  // wrap in.
  layout->addWidget(entries, 1);
}

UnitManifestStats::UnitManifestStats(const UnitOnBoard& unit, const CardStats* stats, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("unitManifestStats"));
  const StatMap atk = unit.effectiveManifestAtk();
  const StatMap def = unit.effectiveManifestDef();
  const StatMap effectiveness = unit.effectiveEffectiveness();
  // This asks whether the maps have entries, not whether any value is above 0.
  _empty = atk.empty() && def.empty() && effectiveness.empty();
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  InfoPanelBox* box = unitStatsBoxBelowGap(this, sizes.paddingPx(8), withAlpha(Qt::black, 0.26), sizes.side(6));
  auto* column = infoPanelColumn(box, sizes.paddingPx(8), 0);
  // Turns one of the card's printed maps into the base for a row, or into no base when the unit's
  // card has no stats. The reader is called only when there are stats.
  const auto base = [stats](auto read) -> std::optional<StatMap> {
    if (stats == nullptr) return std::nullopt;
    return read(*stats);
  };
  // The gaps follow the maps, not the rows: a map of zeros draws no row but keeps its gap.
  bool above = false;
  const auto addRow = [&](const QString& label, const StatMap& values, QRgb color, std::optional<StatMap> printed) {
    if (values.empty()) return;
    if (above) column->addSpacing(sizes.paddingPx(4));
    above = true;
    auto* row = new _ManifestRowWithModifiers(label, values, unitStatsColor(color), printed, box);
    if (row->isEmpty()) {
      // The row was created as a child of the box, so it must be deleted and not just left out of
      // the column.
      delete row;
      return;
    }
    column->addWidget(row);
  };
  addRow(QStringLiteral("ATK"), atk, material::kOrange,
         base([](const CardStats& s) { return unitStatsMapOf(s.manifestAtk()); }));
  addRow(QStringLiteral("DEF"), def, material::kBlue,
         base([](const CardStats& s) { return unitStatsMapOf(s.manifestDef()); }));
  // The printed effectiveness is cut to whole numbers before the comparison, because the live map
  // holds whole numbers: 1.5 printed against 1 live counts as unchanged and not as lowered.
  addRow(QStringLiteral("EFF"), effectiveness, material::kCyan, base(unitStatsEffectivenessOf));
}

}  // namespace zv
