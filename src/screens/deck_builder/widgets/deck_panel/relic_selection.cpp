/*
 * Shows the deck's optional relic as a box with a painted header and, once a relic is chosen, its
 * effects, flavour text and chips. State comes in through setDraft alone, which hands the draft's
 * relics and selection to the drop-down, the remove button, the details and the glow. A pick or a
 * removal goes the other way, to the controller, and leaves the box as it is until setDraft is
 * called again. The border, glow and status getters all derive from the chosen card, so they
 * cannot disagree with each other.
 */
#include "screens/deck_builder/widgets/deck_panel/relic_selection.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "builders/deck_builder_controller.h"
#include "core/text/text_utils.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

using deck_panel::panelFont;

// The header sizes are shared by paintRelicHeader, which paints, and placeHeader, which positions
// the child widgets. The info sizes are shared by heightForWidth and paintEvent in the same way.
constexpr int kRelicPadX = 12;
constexpr int kRelicIcon = 20;
constexpr int kRelicButton = 28;
constexpr int kRelicStatus = 20;
constexpr int kRelicGap = 8;
constexpr int kRelicInfoTop = 4;
constexpr int kRelicDividerGap = 10;
constexpr int kRelicLineGap = 6;
constexpr int kRelicEffectIcon = 15;
constexpr int kRelicEffectIndent = 22;
constexpr int kRelicClosingGap = 10;
constexpr int kRelicInfoBottom = 12;
constexpr int kRelicFlavourLines = 2;
constexpr double kRelicEffectPx = 12;
constexpr double kRelicFlavourPx = 11.5;
constexpr double kRelicGlowAlpha = 0.08;
constexpr double kRelicBorderAlpha = 0.60;

QFont relicEffectFont() { return panelFont(kRelicEffectPx); }
QFont relicFlavourFont() { return panelFont(kRelicFlavourPx, QFont::Normal, true); }
QColor relicAmber() { return QColor::fromRgba(material::kAmber); }

// The height of 1e6 leaves the wrapped text unbounded, so the result is its full height. The width
// is held to at least 1 because a very narrow view would otherwise pass zero or a negative number.
double relicTextHeight(const QFont& font, const QString& text, double width) {
  return QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap, text).height();
}

// Raises the first character and leaves the rest: "rare" becomes "Rare", "RARE" stays as it is.
// Empty text stays empty, which the callers of rarityChip take to mean that there is no chip to
// draw.
QString relicCapitalised(const std::string& text) {
  QString shown = QString::fromStdString(text);
  if (!shown.isEmpty()) shown[0] = shown[0].toUpper();
  return shown;
}

// The relic box's header: the sparkle, the caption, and the status mark painted; the drop-down
// list and the remove button are the box's own children placed over it.
void paintRelicHeader(QPainter& painter, const QRectF& header, bool chosen, std::string_view status,
                      const QColor& statusColor) {
  // The tint is inset by 1.5, the border width of a chosen relic, so it does not cover the border
  // that paintEvent has already drawn under it.
  if (chosen) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(relicAmber(), 0.08));
    painter.drawRoundedRect(header.adjusted(1.5, 1.5, -1.5, 0), 9, 9);
  }
  const double middle = header.center().y();
  IconFont::instance().paint(painter, "auto_awesome", {kRelicPadX + kRelicIcon / 2.0, middle}, kRelicIcon,
                             relicAmber());
  painter.setFont(panelFont(13, QFont::Bold));
  painter.setPen(relicAmber());
  // The caption starts 38 pixels in (12 + 20 + 6). placeHeader builds the drop-down's left edge
  // from the same sum, so both must change together.
  drawBoxedText(painter, QRectF(kRelicPadX + kRelicIcon + 6, header.top(), 80, header.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Relic:"));
  IconFont::instance().paint(painter, status, {header.right() - kRelicPadX - kRelicStatus / 2.0, middle}, kRelicStatus,
                             statusColor);
}

}  // namespace

// --- RelicDropdownItem ---------------------------------------------------------------------------

RelicDropdownItem::RelicDropdownItem(CardRef card, QWidget* parent) : SelectionEntry(std::move(card), false, parent) {
  setObjectName(QStringLiteral("relicDropdownItem"));
}

void RelicDropdownItem::paintContent(QPainter& painter, const QRectF& area) const {
  const double middle = area.center().y();
  IconFont::instance().paint(painter, "auto_awesome", {area.left() + 8, middle}, 14, relicAmber());
  // A relic without a rarity keeps the default QSizeF, which counts as empty; the tests below then
  // reserve no room and paint no chip.
  const deck_panel::Chip chip = RelicSelection::rarityChip(card()->rarity);
  const QSizeF chipSize = chip.label.isEmpty() ? QSizeF() : deck_panel::chipSize(chip);
  const QFont nameFont = panelFont(13, QFont::DemiBold);
  const double left = area.left() + 22;
  // In an area 200 wide with a chip 50 wide, the name gets 200 - 22 - 58 = 120 pixels and is
  // elided beyond that.
  const double room = std::max(0.0, area.right() - left - (chipSize.isEmpty() ? 0 : chipSize.width() + 8));
  const QString name = QFontMetricsF(nameFont).elidedText(QString::fromStdString(card()->name), Qt::ElideRight, room);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(deck_panel::kInk));
  drawBoxedText(painter, QRectF(left, area.top(), room, area.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  if (!chipSize.isEmpty()) {
    // The chip follows the name as elided, not the right edge, so it sits close to a short name. A
    // name that fills its room still leaves exactly the chip's width and the gap of 8.
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name);
    deck_panel::paintChip(painter, {left + nameWidth + 8, middle - chipSize.height() / 2}, chip);
  }
}

// --- RelicInfoView -------------------------------------------------------------------------------

RelicInfoView::RelicInfoView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("relicInfo"));
  // The height depends on where the text wraps, so a layout has to ask for it at a given width.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void RelicInfoView::setRelic(CardRef relic) {
  _relic = std::move(relic);
  // Another relic can need another height, so the layout must measure again; the repaint is asked
  // for separately because the size may stay the same.
  updateGeometry();
  update();
}

// paintEvent walks the effects with the same rule for empty descriptions to find each line's icon,
// so a change to the filter belongs in both.
std::vector<QString> RelicInfoView::effectLines() const {
  std::vector<QString> lines;
  if (!_relic) return lines;
  for (const CardEffect& effect : _relic->effects)
    if (!effect.description.empty()) lines.push_back(QString::fromStdString(effect.description));
  return lines;
}

// Karma always counts, rarity only with a label. Chips of 50 and 44 pixels with the gap of 6 give
// 100.
double RelicInfoView::chipsWidth() const {
  if (!_relic) return 0;
  double width = deck_panel::chipSize(RelicSelection::karmaChip(_relic->karma)).width();
  const deck_panel::Chip rarity = RelicSelection::rarityChip(_relic->rarity);
  if (!rarity.label.isEmpty()) width += deck_panel::chipSize(rarity).width() + 6;
  return width;
}

QStringList RelicInfoView::flavourLinesAt(int width) const {
  if (!_relic || !_relic->flavorText || _relic->flavorText->empty()) return {};
  // With chips 100 wide, a view of 300 leaves 300 - 24 - 100 - 12 = 164 pixels for the text. The
  // floor of 20 below keeps the width positive in a narrow view.
  const double room = width - 2 * kRelicPadX - chipsWidth() - 12;
  return elidedLines(QStringLiteral("\"%1\"").arg(QString::fromStdString(*_relic->flavorText)), relicFlavourFont(),
                     std::max(20.0, room), kRelicFlavourLines);
}

QStringList RelicInfoView::flavourLines() const { return flavourLinesAt(width()); }

// Adds up the same steps as paintEvent, so any change in spacing must be made in both or the
// details get cut off. For one effect 30 pixels tall and a bottom row of 20: 15 + 36 + 4 + 20 + 12
// = 87.
int RelicInfoView::heightForWidth(int width) const {
  if (!_relic) return 0;
  double height = kRelicInfoTop + 1 + kRelicDividerGap;
  const double textWidth = width - 2 * kRelicPadX - kRelicEffectIndent;
  for (const QString& line : effectLines())
    height += std::max<double>(kRelicEffectIcon, relicTextHeight(relicEffectFont(), line, textWidth)) + kRelicLineGap;
  const double chips = deck_panel::chipSize(RelicSelection::karmaChip(_relic->karma)).height();
  const double flavour = flavourLinesAt(width).size() * QFontMetricsF(relicFlavourFont()).lineSpacing();
  // The last effect has already added a line gap of 6, so only the difference of 4 is added to
  // reach the closing gap of 10. Without effects there is nothing to close.
  height += (effectLines().empty() ? 0 : kRelicClosingGap - kRelicLineGap) + std::max(chips, flavour);
  return static_cast<int>(std::ceil(height + kRelicInfoBottom));
}

// The height is measured at 300 or wider, since a view not yet laid out may be narrow and would
// wrap into far too many lines.
QSize RelicInfoView::sizeHint() const { return {300, heightForWidth(std::max(300, width()))}; }

void RelicInfoView::paintEvent(QPaintEvent*) {
  if (!_relic) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  double y = kRelicInfoTop;
  painter.fillRect(QRectF(kRelicPadX, y, width() - 2 * kRelicPadX, 1), withAlpha(relicAmber(), 0.25));
  y += 1 + kRelicDividerGap;
  const double textLeft = kRelicPadX + kRelicEffectIndent;
  const double textWidth = width() - kRelicPadX - textLeft;
  const QFont effectFont = relicEffectFont();
  const double firstLine = QFontMetricsF(effectFont).height();
  // Moves through the effects in step with the lines. With the descriptions "", "A", "", "B", line
  // A takes effect 1 and leaves the index at 2; line B skips 2 and takes 3.
  std::size_t index = 0;
  for (const QString& line : effectLines()) {
    const CardEffect* effect = nullptr;
    for (; index < _relic->effects.size(); ++index) {
      if (_relic->effects[index].description.empty()) continue;
      effect = &_relic->effects[index++];
      break;
    }
    const double height = relicTextHeight(effectFont, line, textWidth);
    // The icon is centred on the first line of the text, not on the whole paragraph, so it stays
    // at the top of a wrapped description.
    IconFont::instance().paint(painter, RelicSelection::effectIcon(effect != nullptr ? effect->effect : ""),
                               {kRelicPadX + kRelicEffectIcon / 2.0, y + firstLine / 2}, kRelicEffectIcon,
                               relicAmber());
    painter.setFont(effectFont);
    painter.setPen(QColor::fromRgba(deck_panel::kInk));
    drawBoxedText(painter, QRectF(textLeft, y, textWidth, height), Qt::TextWordWrap | Qt::AlignLeft, line);
    y += std::max<double>(kRelicEffectIcon, height) + kRelicLineGap;
  }
  if (!effectLines().empty()) y += kRelicClosingGap - kRelicLineGap;

  const deck_panel::Chip karma = RelicSelection::karmaChip(_relic->karma);
  const deck_panel::Chip rarity = RelicSelection::rarityChip(_relic->rarity);
  const QStringList flavour = flavourLines();
  const double lineSpacing = QFontMetricsF(relicFlavourFont()).lineSpacing();
  const double chipHeight = deck_panel::chipSize(karma).height();
  // The row is as tall as the taller of chips and flavour text. The chips are centred in it, while
  // the text starts at its top.
  const double rowHeight = std::max<double>(chipHeight, flavour.size() * lineSpacing);
  painter.setFont(relicFlavourFont());
  painter.setPen(QColor::fromRgba(material::kGrey));
  // The lines were already broken and elided to their room beside the chips, so each is drawn as a
  // single line without wrapping.
  for (int i = 0; i < flavour.size(); ++i)
    drawBoxedText(painter, QRectF(kRelicPadX, y + i * lineSpacing, width(), lineSpacing),
                  Qt::AlignLeft | Qt::AlignVCenter, flavour[i]);
  // Right-aligns the pair: in a view of 300 with chips of 50 and 44, rarity starts at 188 and
  // karma at 244, ending at 288, the padding's edge.
  double x = width() - kRelicPadX - chipsWidth();
  const double chipTop = y + (rowHeight - chipHeight) / 2;
  if (!rarity.label.isEmpty()) {
    deck_panel::paintChip(painter, {x, chipTop}, rarity);
    x += deck_panel::chipSize(rarity).width() + 6;
  }
  deck_panel::paintChip(painter, {x, chipTop}, karma);
}

// --- RelicSelection ------------------------------------------------------------------------------

RelicSelection::RelicSelection(DeckBuilderController& controller, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("relicSelection"));
  auto* column = new QVBoxLayout(this);
  // The top margin keeps the header strip free. Only the details are in the layout; the drop-down
  // and the remove button are placed by hand in placeHeader.
  column->setContentsMargins(0, kHeaderHeight, 0, 0);
  column->setSpacing(0);
  _dropdown = new SelectionDropdown(
      QStringLiteral("Select relic (optional)..."),
      [](const CardRef& card, bool, QWidget* owner) -> SelectionEntry* { return new RelicDropdownItem(card, owner); },
      this);
  _remove = new deck_panel::PanelIconButton("close", QColor::fromRgba(material::kGrey400),
                                            QStringLiteral("Remove relic"), kRelicButton, this);
  _remove->setObjectName(QStringLiteral("removeRelicButton"));
  _remove->hide();
  _info = new RelicInfoView(this);
  _info->hide();
  column->addWidget(_info);
  // The signal carries a position in the drop-down's current cards, so the card is looked up there
  // when the signal arrives.
  connect(_dropdown, &SelectionDropdown::chosen, this,
          [this](int index) { _controller.selectRelic(_dropdown->cards()[static_cast<std::size_t>(index)]->id); });
  connect(_dropdown, &SelectionDropdown::viewed, this,
          [this](int index) { _controller.showCardPreview(_dropdown->cards()[static_cast<std::size_t>(index)]); });
  connect(_remove, &TapArea::tapped, this, [this] { _controller.selectRelic(std::nullopt); });
  // Stays hidden until setDraft finds a relic on offer.
  hide();
}

// Lower case serves the colour match only: "LEGENDARY" is orange but keeps its spelling in the
// label.
deck_panel::Chip RelicSelection::rarityChip(const std::string& rarity) {
  const std::string word = toLowerAscii(rarity);
  QRgb color = material::kGrey400;
  if (word == "legendary") {
    color = material::kOrange;
  } else if (word == "epic") {
    color = material::kPurple300;
  } else if (word == "rare") {
    color = material::kBlue300;
  } else if (word == "uncommon") {
    color = material::kGreen300;
  }
  return {relicCapitalised(rarity), QColor::fromRgba(color), 0.15, 0.40};
}

// Unlike rarityChip, a known word also replaces the label, so "BLACK" shows as "Black".
deck_panel::Chip RelicSelection::karmaChip(const std::string& karma) {
  const std::string word = toLowerAscii(karma);
  if (word == "white") return {QStringLiteral("White"), QColor::fromRgba(material::kYellow200), 0.12, 0.35};
  if (word == "black") return {QStringLiteral("Black"), QColor::fromRgba(material::kDeepPurple200), 0.12, 0.35};
  if (word == "neutral") return {QStringLiteral("Neutral"), QColor::fromRgba(material::kGrey400), 0.12, 0.35};
  return {QString::fromStdString(karma), QColor::fromRgba(material::kGrey400), 0.12, 0.35};
}

// The match is exact and case-sensitive. The results are string literals, so the returned view
// never dangles.
std::string_view RelicSelection::effectIcon(std::string_view keyword) {
  if (keyword == "increase_max_flow") return "water_drop";
  if (keyword == "draw_cards") return "style";
  if (keyword == "heal") return "favorite";
  return "auto_awesome";
}

QColor RelicSelection::borderColor() const {
  return isChosen() ? withAlpha(relicAmber(), kRelicBorderAlpha) : QColor::fromRgba(material::kGrey);
}

double RelicSelection::borderWidth() const { return isChosen() ? 1.5 : 1.0; }

// The empty list matters: updateGlow passes it on, so the shadows of a relic just removed are
// replaced by none.
std::vector<BoxShadow> RelicSelection::glow() const {
  if (!isChosen()) return {};
  return {BoxShadow{withAlpha(relicAmber(), kRelicGlowAlpha), 1, 8}};
}

std::string_view RelicSelection::statusIcon() const { return isChosen() ? "check_circle" : "radio_button_unchecked"; }

QColor RelicSelection::statusColor() const { return QColor::fromRgba(isChosen() ? material::kGreen : material::kGrey); }

void RelicSelection::setDraft(const DeckDraft& draft) {
  const std::vector<CardRef> relics = draft.availableRelics();
  _offered = !relics.empty();
  // Must come before the calls below, since isChosen, the glow and the header layout all read it.
  _chosen = draft.selectedRelic();
  _dropdown->setEntries(relics, _chosen ? std::optional<std::string>(_chosen->id) : std::nullopt);
  _remove->setVisible(isChosen());
  _info->setRelic(_chosen);
  _info->setVisible(isChosen());
  updateGlow();
  setVisible(_offered);
  // Needed even when the size is unchanged: the remove button takes room from the drop-down only
  // while a relic is chosen.
  placeHeader();
  update();
}

void RelicSelection::resizeEvent(QResizeEvent*) { placeHeader(); }

// Catches a box that had no parent at the last setDraft, when the glow could not be made yet.
void RelicSelection::showEvent(QShowEvent*) { updateGlow(); }

void RelicSelection::updateGlow() {
  // The guarded pointer turns null if the layer is destroyed elsewhere, and the next call then
  // makes a new one.
  if (_glow == nullptr && parentWidget() != nullptr) _glow = new BoxShadowLayer(this);
  if (_glow != nullptr) _glow->setShadows(glow(), deck_panel::kBoxRadius);
}

// Works inwards from the right edge. At width 300 the room ends at 260; with a relic chosen the
// remove button takes 232 to 260 and the drop-down ends at 228. With a caption 40 wide the
// drop-down starts at 86, so it is 142 wide, or 174 with none chosen.
void RelicSelection::placeHeader() {
  const int middle = kHeaderHeight / 2;
  int right = width() - kRelicPadX - kRelicStatus - kRelicGap;
  if (isChosen()) {
    right -= kRelicButton;
    _remove->move(right, middle - kRelicButton / 2);
    right -= 4;
  }
  const int left = kRelicPadX + kRelicIcon + 6 +
                   static_cast<int>(std::ceil(QFontMetricsF(panelFont(13, QFont::Bold)).horizontalAdvance("Relic:"))) +
                   kRelicGap;
  _dropdown->setGeometry(left, middle - SelectionDropdown::kHeight / 2, std::max(0, right - left),
                         SelectionDropdown::kHeight);
}

void RelicSelection::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The box goes first because its ground would otherwise cover the header's tint, caption and
  // icons.
  deck_panel::paintPanelBox(painter, QRectF(rect()), QColor::fromRgba(deck_panel::kBoxGround), borderColor(),
                            borderWidth(), deck_panel::kBoxRadius);
  paintRelicHeader(painter, QRectF(0, 0, width(), kHeaderHeight), isChosen(), statusIcon(), statusColor());
}

}  // namespace zv
