/*
 * Looks up an icon and a colour for tags and categories, and paints the chips, headers and cards
 * by hand with QPainter. The styles hold views of string literals, so a header or card can look
 * its category up once in the constructor and keep the result. Selection and hover are plain
 * flags: the handlers store them and ask for a repaint, and paintEvent picks the colours from
 * them. A card works out its text column both in descriptionLines and in paintEvent from the same
 * constants, so the two must change together.
 */
#include "screens/match/scenario_browser_views.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The values are 0xAARRGGBB and are read through QColor::fromRgba, which keeps the alpha byte;
// QColor's constructor from a QRgb would ignore it.
constexpr QRgb kBrowserCard = 0xFF1E1E24;
constexpr QRgb kBrowserCardHover = 0xFF26262E;
constexpr QRgb kBrowserCardBorder = 0xFF33333C;
constexpr QRgb kBrowserChip = 0xFF24242B;
constexpr QRgb kBrowserChipBorder = 0xFF45454F;
constexpr QRgb kBrowserInk = 0xFFEDEDF2;
constexpr QRgb kBrowserDimInk = 0xFFA8A8B3;

constexpr int kChipPadding = 12;
constexpr int kChipIcon = 16;
constexpr int kChipGap = 6;
constexpr double kChipText = 13;

// The card's rows share its fixed height of 112: the name starts at 14, the description at 38, its
// two lines end at 70, and the tags start at 112 - 14 - 20 = 78. A third line of 16 would run into
// the tags.
constexpr int kCardPadding = 14;
constexpr int kCardSquare = 56;
constexpr double kCardNameText = 15;
constexpr double kCardDescriptionText = 12;
constexpr int kCardDescriptionLine = 16;
constexpr int kCardTagHeight = 20;
constexpr double kCardTagText = 10;
constexpr int kCardTagIcon = 12;
constexpr int kCardPlayIcon = 30;

struct CategoryStyleRow {
  std::string_view category;
  ScenarioBadgeStyle style;
};

constexpr std::array kCategoryStyles = std::to_array<CategoryStyleRow>({
    {"Multi-Attack", {"flash_on", material::kOrange}},
    {"Combat", {"sports_martial_arts", material::kRed}},
    {"Spells", {"auto_fix_high", material::kPurple}},
    {"Movement", {"directions_walk", material::kBlue}},
    {"Item System", {"backpack", material::kBrown}},
    {"Scripted AI", {"smart_toy", material::kCyan}},
    {"Sockets", {"stars", material::kDeepPurple}},
    {"Battle Abilities", {"bolt", material::kAmber}},
});

constexpr ScenarioBadgeStyle kOtherCategoryStyle{"science", material::kTeal};

// A colour light enough to read on the dark card.
QColor readableOnDark(QColor color) { return color.lightness() < 110 ? color.lighter(150) : color; }

}  // namespace

ScenarioBadgeStyle scenarioTagStyle(ScenarioTag tag) {
  switch (tag) {
    case ScenarioTag::battlePhase:
      return {"flash_on", material::kRed};
    case ScenarioTag::mainPhase:
      return {"play_arrow", material::kBlue};
    case ScenarioTag::aiActive:
      return {"smart_toy", material::kOrange};
    case ScenarioTag::scriptedAI:
      return {"code", material::kCyan};
    case ScenarioTag::hasItems:
      return {"backpack", material::kBrown};
    case ScenarioTag::hasSockets:
      return {"stars", material::kPurple};
    case ScenarioTag::hasUnits:
      return {"group", material::kGreen};
    case ScenarioTag::sandbox:
      return {"science", material::kTeal};
  }
  // The switch has no default, so a compiler that checks enum switches can report a tag added
  // without a style. A value outside the listed ones ends here and looks like sandbox.
  return {"science", material::kTeal};
}

ScenarioBadgeStyle scenarioCategoryStyle(std::string_view category) {
  // The comparison is of the whole text, case included: "Combat" gets its own row, while "combat"
  // falls through to the shared style.
  for (const CategoryStyleRow& row : kCategoryStyles)
    if (row.category == category) return row.style;
  return kOtherCategoryStyle;
}

std::string_view scenarioCardIcon(const ScenarioDefinition& scenario) {
  return scenario.startPhase == GamePhase::battlePhase ? "flash_on" : "science";
}

// --- Filter chip -----------------------------------------------------------------------------------

ScenarioFilterChip::ScenarioFilterChip(QString label, std::string_view icon, QColor color, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _icon(icon), _color(color) {
  setCursor(Qt::PointingHandCursor);
  // The size is measured once here, after the label and icon are set. Neither has a setter, so it
  // stays right; code that lets the label change must also set the size again.
  setFixedSize(sizeHint());
}

void ScenarioFilterChip::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

// Adds the label's width rounded up, the icon with its gap if there is one, both paddings and 2
// spare pixels. A label 40.3 wide with an icon gives 41 + 22 + 24 + 2 = 89. The font must be the
// one paintEvent uses, or the label no longer fits.
QSize ScenarioFilterChip::sizeHint() const {
  const double text = QFontMetricsF(weightedFont(kChipText, QFont::DemiBold)).horizontalAdvance(_label);
  const int icon = _icon.empty() ? 0 : kChipIcon + kChipGap;
  return {static_cast<int>(std::ceil(text)) + icon + 2 * kChipPadding + 2, kHeight};
}

void ScenarioFilterChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving the edges in by half a pixel centres the 1-pixel border on whole pixels; on the
  // widget's own edge half of it would be clipped.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  if (_selected)
    paintRoundedBox(painter, box, radius, _color, _color.lighter(130), 1);
  else
    paintRoundedBox(painter, box, radius, QColor::fromRgba(kBrowserChip), QColor::fromRgba(kBrowserChipBorder), 1);

  double x = kChipPadding;
  if (!_icon.empty()) {
    IconFont::instance().paint(painter, _icon, QPointF(x + kChipIcon / 2.0, height() / 2.0), kChipIcon,
                               _selected ? QColor(Qt::white) : readableOnDark(_color));
    x += kChipIcon + kChipGap;
  }
  painter.setFont(weightedFont(kChipText, QFont::DemiBold));
  painter.setPen(_selected ? QColor(Qt::white) : QColor::fromRgba(kBrowserInk));
  // The label's box takes back the 2 spare pixels of sizeHint, so that rounding in the text
  // measurement does not cut the last letter.
  drawBoxedText(painter, QRectF(x, 0, width() - x - kChipPadding + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                _label);
}

// --- Group header ----------------------------------------------------------------------------------

ScenarioGroupHeader::ScenarioGroupHeader(QString category, int count, QWidget* parent)
    : QWidget(parent),
      _category(std::move(category)),
      _count(count),
      _style(scenarioCategoryStyle(_category.toStdString())) {
  // The style is looked up from the _category member because the parameter has been moved from by
  // then. This relies on _category being declared before _style.
  setFixedHeight(kHeight);
}

void ScenarioGroupHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A colour with an HSL lightness below 110 is brightened by half, others pass unchanged. The
  // badge's fill below uses the raw colour, since a faint tint needs no contrast of its own.
  const QColor color = readableOnDark(QColor::fromRgba(_style.color));
  IconFont::instance().paint(painter, _style.icon, QPointF(14, height() / 2.0), 22, color);

  const QFont nameFont = weightedFont(17, QFont::Bold);
  painter.setFont(nameFont);
  painter.setPen(color);
  const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(_category);
  drawBoxedText(painter, QRectF(34, 0, nameWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _category);

  const QFont badgeFont = weightedFont(12, QFont::Bold);
  const QString badge = QString::number(_count);
  // The badge grows with its number but stays at least 24 wide: digits 7 wide would need 21 and
  // get 24, digits 21 wide get 35.
  const double badgeWidth = std::max(24.0, QFontMetricsF(badgeFont).horizontalAdvance(badge) + 14);
  const QRectF badgeBox(34 + nameWidth + 10, (height() - 22) / 2.0, badgeWidth, 22);
  paintRoundedBox(painter, badgeBox, 11, withAlpha(QColor::fromRgba(_style.color), 0.25), color, 1);
  painter.setFont(badgeFont);
  painter.setPen(QColor::fromRgba(kBrowserInk));
  drawBoxedText(painter, badgeBox, Qt::AlignCenter, badge);
}

// --- Scenario card ---------------------------------------------------------------------------------

ScenarioCard::ScenarioCard(ScenarioRef scenario, QWidget* parent)
    : TapArea(parent),
      _scenario(std::move(scenario)),
      _tags(getScenarioTags(*_scenario)),
      _style(scenarioCategoryStyle(_scenario->category)) {
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_Hover);
  setToolTip(QString::fromStdString(_scenario->id));
}

// The width left for text is the card's width less the square and its paddings on the left (84)
// and the play icon and its paddings on the right (58). A card 600 wide leaves 458; below 142 the
// width is held at 0 instead of turning negative.
QStringList ScenarioCard::descriptionLines() const {
  const double textLeft = kCardPadding + kCardSquare + kCardPadding;
  const double textWidth = std::max(0.0, width() - textLeft - kCardPadding - kCardPlayIcon - kCardPadding);
  return elidedLines(QString::fromStdString(_scenario->description), weightedFont(kCardDescriptionText), textWidth, 2);
}

void ScenarioCard::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  // The base handler still runs, so the tap area's own handling of the pointer is kept.
  TapArea::enterEvent(event);
}

void ScenarioCard::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TapArea::leaveEvent(event);
}

void ScenarioCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = QColor::fromRgba(_style.color);
  const QColor ink = readableOnDark(color);
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                  QColor::fromRgba(_hovered ? kBrowserCardHover : kBrowserCard),
                  _hovered ? withAlpha(color, 0.7) : QColor::fromRgba(kBrowserCardBorder), 1);

  const QRectF square(kCardPadding, (height() - kCardSquare) / 2.0, kCardSquare, kCardSquare);
  paintRoundedBox(painter, square, 10, withAlpha(color, 0.2), withAlpha(color, 0.6), 1);
  IconFont::instance().paint(painter, scenarioCardIcon(*_scenario), square.center(), 30, ink);

  // The same column as in descriptionLines: left is 14 + 56 + 14 = 84, and right stops 58 before
  // the card's edge, clear of the play icon.
  const double left = square.right() + kCardPadding;
  const double right = width() - kCardPadding - kCardPlayIcon - kCardPadding;
  const double textWidth = std::max(0.0, right - left);
  double y = kCardPadding;

  const QFont nameFont = weightedFont(kCardNameText, QFont::Bold);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(kBrowserInk));
  const QString name =
      QFontMetricsF(nameFont).elidedText(QString::fromStdString(_scenario->name), Qt::ElideRight, textWidth);
  drawBoxedText(painter, QRectF(left, y, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft, name);
  y += 24;

  painter.setFont(weightedFont(kCardDescriptionText));
  painter.setPen(QColor::fromRgba(kBrowserDimInk));
  for (const QString& line : descriptionLines()) {
    drawBoxedText(painter, QRectF(left, y, textWidth, kCardDescriptionLine), Qt::AlignVCenter | Qt::AlignLeft, line);
    y += kCardDescriptionLine;
  }

  const double chipTop = height() - kCardPadding - kCardTagHeight;
  const QFont tagFont = weightedFont(kCardTagText, QFont::DemiBold);
  painter.setFont(tagFont);
  double x = left;
  for (ScenarioTag tag : _tags) {
    const ScenarioBadgeStyle style = scenarioTagStyle(tag);
    // The label is given with its length because a string view need not end in a null character.
    const QString label =
        QString::fromUtf8(scenarioTagLabel(tag).data(), static_cast<qsizetype>(scenarioTagLabel(tag).size()));
    const double chipWidth = 6 + kCardTagIcon + 4 + QFontMetricsF(tagFont).horizontalAdvance(label) + 8;
    // The row ends at the first chip that does not fit, even if a later, shorter one would, so the
    // tags shown are the leading ones in order. On a card 400 wide the row runs from 84 to 342:
    // chips 80 wide start at 84, 170 and 256, and a fourth at 342 is dropped.
    if (x + chipWidth > right) break;
    const QColor tagColor = QColor::fromRgba(style.color);
    const QColor tagInk = readableOnDark(tagColor);
    const QRectF chip(x, chipTop, chipWidth, kCardTagHeight);
    paintRoundedBox(painter, chip, kCardTagHeight / 2.0, withAlpha(tagColor, 0.18), withAlpha(tagColor, 0.55), 1);
    IconFont::instance().paint(painter, style.icon, QPointF(x + 6 + kCardTagIcon / 2.0, chip.center().y()),
                               kCardTagIcon, tagInk);
    painter.setPen(tagInk);
    drawBoxedText(painter, QRectF(x + 6 + kCardTagIcon + 4, chipTop, chipWidth - kCardTagIcon - 10, kCardTagHeight),
                  Qt::AlignVCenter | Qt::AlignLeft, label);
    x += chipWidth + 6;
  }

  IconFont::instance().paint(painter, "play_circle_filled",
                             QPointF(width() - kCardPadding - kCardPlayIcon / 2.0, height() / 2.0), kCardPlayIcon, ink);
}

}  // namespace zv
