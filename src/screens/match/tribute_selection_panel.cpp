/*
 * Shows how far the sacrifices for a tribute summon have got and hands the Cancel and Summon taps
 * to the controller. The constructor builds the widgets once. After that `applySize` sets fonts,
 * icons and margins from the panel's size, and `refresh` fills in texts, tints, the chosen units
 * and Summon's enabled state from the controller's current state. The panel does not subscribe to
 * the controller, so `refresh` has to be called from outside after the selection changes. A resize
 * runs `applySize` again, and also `refresh` when the text scale moved, because the chosen lines
 * are built for one scale.
 */
#include "screens/match/tribute_selection_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/unified/unified_game_controller.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The inset is 12 px at full width scale and shrinks with it, but stops at 6 px.
constexpr int kTributeMinInset = 6;
constexpr int kTributeMaxInset = 12;
// Buttons take a quarter of the panel's width as height, so these limits take hold below 160 px
// and above 224 px of width.
constexpr int kTributeMinButtonHeight = 40;
constexpr int kTributeMaxButtonHeight = 56;

// Sizes at full scale.
constexpr double kTributeGap = 10;
constexpr double kTributeTitleIcon = 24;
constexpr double kTributeTitleText = 13;
constexpr double kTributeCounterText = 28;
constexpr double kTributeSmallText = 11;
constexpr double kTributeListText = 12;
constexpr double kTributeHintIcon = 16;
constexpr double kTributeLineIcon = 14;
constexpr double kTributeButtonText = 13;
// The two buttons' labels shrink to this so that their icons stay beside them.
constexpr double kTributeMinButtonText = 9;
constexpr double kTributeButtonGap = 8;
// The compact form's buttons.
constexpr double kTributeCompactMinText = 11;
// At 8% of the width the label grows from 11 to 14 px between widths of 137.5 and 175 px.
constexpr double kTributeCompactMaxText = 14;
// At 10% of the width the icon grows from 16 to 20 px between widths of 160 and 200 px.
constexpr double kTributeCompactMinIcon = 16;
constexpr double kTributeCompactMaxIcon = 20;
constexpr int kTributeCompactInset = 8;

// The ink goes through the palette's WindowText role, which a QLabel uses for its text. Word wrap
// is on, so a label's height depends on the width it is given.
QLabel* tributeLabel(QWidget* parent, QColor ink, Qt::Alignment alignment = Qt::AlignCenter) {
  auto* label = new QLabel(parent);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

// The label starts without a picture or a fixed size; `setIcon` gives it both and can be run again
// at another scale.
QLabel* tributeIcon(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

// Rounds to whole pixels with a floor of 8, so a 24 px icon at scale 0.3 gives 7.2, then 7, and is
// drawn at 8. Fixing the label to the same square keeps the layout from stretching it.
void setIcon(QLabel* label, std::string_view name, QColor color, double size) {
  const int pixels = std::max(8, static_cast<int>(std::lround(size)));
  label->setPixmap(IconFont::instance().pixmap(name, pixels, color));
  label->setFixedSize(pixels, pixels);
}

// Rounds to the nearest pixel with halves going up for positive sizes: 10 at scale 0.75 is 7.5 and
// becomes 8.
int scaled(double base, double scale) { return static_cast<int>(std::lround(base * scale)); }

// A rounded box tinted with `color`, its border a stronger tone of it.
void tintBox(QFrame* box, QColor color) {
  // The rule is bound to the box by its object name, which therefore must be set before this call.
  // Without the name the rule would also reach the labels inside, since a QLabel is a QFrame too.
  // `arg` replaces each occurrence of a marker, so the three colour parts serve both background
  // and border. The alphas run to 255: 46 is about 18% and 140 about 55%.
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, 46); border: 1px solid rgba(%2, %3, "
                                    "%4, 140); border-radius: 8px; }")
                         .arg(box->objectName())
                         .arg(color.red())
                         .arg(color.green())
                         .arg(color.blue()));
}

// A null unit or one without a card yields an empty name rather than being dropped, so the list
// keeps one line per chosen unit.
QString tributeUnitName(const UnitRef& unit) {
  return unit != nullptr && unit->card != nullptr ? QString::fromStdString(unit->card->name) : QString();
}

}  // namespace

TributeSelectionPanel::TributeSelectionPanel(UnifiedGameController& controller, QWidget* parent)
    : TributeSelectionPanel(controller, Form::adaptive, parent) {}

// Widgets and layouts are created first, because `applySize` and `refresh` at the end use them
// without null checks.
TributeSelectionPanel::TributeSelectionPanel(UnifiedGameController& controller, Form form, QWidget* parent)
    : QWidget(parent), _controller(controller), _form(form) {
  setObjectName(QStringLiteral("tributeSelectionPanel"));
  _column = new QVBoxLayout(this);

  _titleBox = new QFrame(this);
  _titleBox->setObjectName(QStringLiteral("tributeTitleBox"));
  tintBox(_titleBox, QColor::fromRgba(material::kRed));
  _titleColumn = new QVBoxLayout(_titleBox);
  _titleIcon = tributeIcon(_titleBox);
  _titleColumn->addWidget(_titleIcon, 0, Qt::AlignHCenter);
  _title = tributeLabel(_titleBox, QColor::fromRgba(material::kRed300));
  _title->setObjectName(QStringLiteral("tributeTitle"));
  _title->setText(QStringLiteral("TRIBUTE SUMMON"));
  _titleColumn->addWidget(_title);
  _cardName = tributeLabel(_titleBox, Qt::white);
  _cardName->setObjectName(QStringLiteral("tributeCardName"));
  _titleColumn->addWidget(_cardName);
  _column->addWidget(_titleBox);

  // This box gets no tint here, since its colour depends on whether enough units are chosen;
  // `refresh` sets it.
  _counterBox = new QFrame(this);
  _counterBox->setObjectName(QStringLiteral("tributeCounterBox"));
  _counterColumn = new QVBoxLayout(_counterBox);
  _counter = tributeLabel(_counterBox, Qt::white);
  _counter->setObjectName(QStringLiteral("tributeCounter"));
  _counterCaption = tributeLabel(_counterBox, QColor(0xFFBDBDBD));
  _counterCaption->setObjectName(QStringLiteral("tributeCounterCaption"));
  _counterCaption->setText(QStringLiteral("units selected"));
  _counterColumn->addWidget(_counter);
  _counterColumn->addWidget(_counterCaption);
  _column->addWidget(_counterBox);

  _hintBox = new QFrame(this);
  _hintBox->setObjectName(QStringLiteral("tributeHintBox"));
  tintBox(_hintBox, QColor::fromRgba(material::kBlue));
  _hintColumn = new QVBoxLayout(_hintBox);
  _hintRow = new QHBoxLayout();
  _hintIcon = tributeIcon(_hintBox);
  _hint = tributeLabel(_hintBox, QColor(0xFFE0E0E0), Qt::AlignLeft | Qt::AlignVCenter);
  _hint->setObjectName(QStringLiteral("tributeHint"));
  _hint->setText(QStringLiteral("Click units on the board to select them for sacrifice"));
  _hintRow->addWidget(_hintIcon, 0, Qt::AlignTop);
  _hintRow->addWidget(_hint, 1);
  _hintColumn->addLayout(_hintRow);
  _castCost = tributeLabel(_hintBox, QColor::fromRgba(material::kBlue200));
  _castCost->setObjectName(QStringLiteral("tributeCastCost"));
  _hintColumn->addWidget(_castCost);
  _column->addWidget(_hintBox);

  _selectedBlock = new QWidget(this);
  _selectedColumn = new QVBoxLayout(_selectedBlock);
  _selectedColumn->setContentsMargins(0, 0, 0, 0);
  _selectedTitle = tributeLabel(_selectedBlock, QColor(0xFFE0E0E0), Qt::AlignLeft | Qt::AlignVCenter);
  _selectedTitle->setObjectName(QStringLiteral("tributeSelectedTitle"));
  _selectedTitle->setText(QStringLiteral("Selected for Sacrifice:"));
  _selectedColumn->addWidget(_selectedTitle);
  // The chosen lines have a layout of their own, so `refresh` can empty it without touching the
  // title above.
  _selectedLines = new QVBoxLayout();
  _selectedColumn->addLayout(_selectedLines);
  _column->addWidget(_selectedBlock);

  // The stretch takes up spare height and so keeps the buttons at the bottom edge.
  _column->addStretch(1);

  _buttonRow = new QHBoxLayout();
  _cancel = new HostPanelButton(QStringLiteral("Cancel"), "close", QColor::fromRgba(material::kGrey),
                                HostPanelButton::Style::outlined, this);
  _cancel->setObjectName(QStringLiteral("tributeCancelButton"));
  _summon = new HostPanelButton(QStringLiteral("Summon"), "check", QColor::fromRgba(material::kGreen700),
                                HostPanelButton::Style::filled, this);
  _summon->setObjectName(QStringLiteral("tributeSummonButton"));
  // Equal stretch factors split the row in halves, which is the width `applySize` fits the labels
  // into.
  _buttonRow->addWidget(_cancel, 1);
  _buttonRow->addWidget(_summon, 1);
  _column->addLayout(_buttonRow);

  // Both taps only call the controller; what the panel shows changes with the next `refresh`.
  connect(_cancel, &TapArea::tapped, this, [this] { _controller.cancelTributeSelection(); });
  connect(_summon, &TapArea::tapped, this, [this] { _controller.confirmTributeSelection(); });

  // Sizes come first, because `refresh` builds the chosen lines with the `_textScale` that
  // `applySize` stores.
  applySize();
  refresh();
}

// Only the width scale is read, so the height passed in is a dummy 0. A scale of 0.75 gives 9 px;
// a scale of 0.4 gives 4.8, rounded to 5 and raised to 6.
int TributeSelectionPanel::insetFor(int width) {
  const double widthScale = ActionPanelSize::of(QSize(width, 0)).widthScale;
  return std::clamp(static_cast<int>(std::lround(kTributeMaxInset * widthScale)), kTributeMinInset, kTributeMaxInset);
}

// A width of 200 gives 50 px, 120 gives 30 raised to 40, and 300 gives 75 cut to 56.
int TributeSelectionPanel::buttonHeightFor(int width) {
  return std::clamp(static_cast<int>(std::lround(0.25 * width)), kTributeMinButtonHeight, kTributeMaxButtonHeight);
}

// A width of 150 gives 12 px; the result is not rounded, so sizes between whole pixels occur.
double TributeSelectionPanel::compactButtonTextFor(int width) {
  return std::clamp(0.08 * width, kTributeCompactMinText, kTributeCompactMaxText);
}

double TributeSelectionPanel::compactButtonIconFor(int width) {
  return std::clamp(0.1 * width, kTributeCompactMinIcon, kTributeCompactMaxIcon);
}

// The tighter direction decides: scales of 0.9 across and 0.6 down give texts at 0.6.
double TributeSelectionPanel::textScaleFor(QSize size) {
  const ActionPanelSize scales = ActionPanelSize::of(size);
  return std::min(scales.widthScale, scales.heightScale);
}

// Can be called at any time after construction, also with no state or no waiting card. It rebuilds
// the chosen lines from scratch instead of comparing them with the old ones.
void TributeSelectionPanel::refresh() {
  const MatchGameplayState* state = _controller.state.get();
  // A state without a waiting card counts as closed: the name is emptied and Summon disabled,
  // while the counter still prints that state's numbers.
  const bool open = state != nullptr && state->tributeCard != nullptr;
  _cardName->setText(open ? QString::fromStdString(state->tributeCard->name) : QString());
  _counter->setText(counterText());
  tintBox(_counterBox, QColor::fromRgba(isCounterComplete() ? material::kGreen : material::kGrey));
  const QString cost = castCostText();
  _castCost->setText(cost);
  // Hiding the empty label keeps it from taking up a row and its spacing in the hint box.
  _castCost->setVisible(!cost.isEmpty());

  // `takeAt` only detaches an item and leaves its widget a child of the block, so both are deleted
  // here; otherwise old lines would stay on the panel.
  while (QLayoutItem* item = _selectedLines->takeAt(0)) {
    delete item->widget();
    delete item->layout();
    delete item;
  }
  const std::vector<QString> names = selectedNames();
  // With no names the block disappears together with its title, which is also how the compact form
  // stays without a list.
  _selectedBlock->setVisible(!names.empty());
  for (const QString& name : names) _selectedLines->addWidget(selectedLine(name));
  // With 1 of 2 units chosen Summon is disabled, and with 2 of 2 it is enabled.
  _summon->setButtonEnabled(open && isCounterComplete());
  // The chosen lines keep their full height however the column is squeezed.
  _selectedBlock->setMinimumHeight(names.empty() ? 0 : _selectedBlock->layout()->sizeHint().height());
  // Applies the new layout at once instead of waiting for the event loop.
  _column->activate();
}

// Fonts, icon and margins are fixed at the `_textScale` of this moment, so a later change of scale
// needs the line rebuilt. The block is its parent; the caller puts it into `_selectedLines`.
QWidget* TributeSelectionPanel::selectedLine(const QString& name) {
  auto* line = new QWidget(_selectedBlock);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(scaled(4, _textScale), 0, 0, 0);
  row->setSpacing(scaled(6, _textScale));
  QLabel* icon = tributeIcon(line);
  setIcon(icon, "close", QColor::fromRgba(material::kRed300), kTributeLineIcon * _textScale);
  row->addWidget(icon);
  QLabel* label = tributeLabel(line, QColor::fromRgba(material::kRed300), Qt::AlignLeft);
  label->setFont(weightedFont(kTributeListText * _textScale, QFont::DemiBold));
  label->setText(name);
  label->setObjectName(QStringLiteral("tributeSelectedUnit"));
  row->addWidget(label, 1);
  return line;
}

QString TributeSelectionPanel::cardNameText() const { return _cardName->text(); }

QString TributeSelectionPanel::counterText() const {
  const MatchGameplayState* state = _controller.state.get();
  if (state == nullptr) return QStringLiteral("0 / 0");
  return QStringLiteral("%1 / %2").arg(state->selectedTributeUnits.size()).arg(state->requiredTributeCount);
}

// Having more than the required number also counts as complete. With a waiting card and a required
// count of 0 it is complete from the start. The size is cast to int so that the comparison is
// between signed numbers.
bool TributeSelectionPanel::isCounterComplete() const {
  const MatchGameplayState* state = _controller.state.get();
  return state != nullptr && state->tributeCard != nullptr &&
         static_cast<int>(state->selectedTributeUnits.size()) >= state->requiredTributeCount;
}

QString TributeSelectionPanel::castCostText() const {
  const MatchGameplayState* state = _controller.state.get();
  if (_form == Form::compact || state == nullptr || state->tributeCard == nullptr || !state->tributeCard->castCost)
    return {};
  return QString::fromStdString(state->tributeCard->castCost->displayString());
}

// The compact form returns before the state is read, whatever units are chosen.
std::vector<QString> TributeSelectionPanel::selectedNames() const {
  std::vector<QString> names;
  if (_form == Form::compact) return names;
  if (const MatchGameplayState* state = _controller.state.get())
    for (const UnitRef& unit : state->selectedTributeUnits) names.push_back(tributeUnitName(unit));
  return names;
}

void TributeSelectionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Compared with the scale after `applySize` to spare a rebuild when only spacings changed. In
  // the compact form the scale stays 1.0, so a resize never refreshes there.
  const double before = _textScale;
  applySize();
  if (_textScale != before) refresh();
}

void TributeSelectionPanel::applySize() {
  const bool compact = _form == Form::compact;
  const ActionPanelSize scales = ActionPanelSize::of(size());
  // The compact form pins the three scales to 1.0, so the shared code below yields its fixed
  // sizes.
  const double text = compact ? 1.0 : textScaleFor(size());
  const double across = compact ? 1.0 : scales.widthScale;
  const double down = compact ? 1.0 : scales.heightScale;
  _textScale = text;
  _hintIcon->setVisible(!compact);

  const int inset = compact ? kTributeCompactInset : insetFor(width());
  _column->setContentsMargins(inset, inset, inset, inset);
  _column->setSpacing(scaled(kTributeGap, down));

  _titleColumn->setContentsMargins(scaled(10, across), scaled(10, down), scaled(10, across), scaled(10, down));
  _titleColumn->setSpacing(scaled(4, down));
  setIcon(_titleIcon, "group_remove", QColor::fromRgba(material::kRed300), kTributeTitleIcon * text);
  _title->setFont(weightedFont(kTributeTitleText * text, QFont::Bold));
  _cardName->setFont(weightedFont(kTributeTitleText * text, QFont::DemiBold));

  _counterColumn->setContentsMargins(scaled(10, across), scaled(8, down), scaled(10, across), scaled(8, down));
  _counterColumn->setSpacing(scaled(2, down));
  _counter->setFont(weightedFont(kTributeCounterText * text, QFont::Bold));
  _counterCaption->setFont(weightedFont(kTributeSmallText * text));

  _hintColumn->setContentsMargins(scaled(10, across), scaled(8, down), scaled(10, across), scaled(8, down));
  _hintColumn->setSpacing(scaled(4, down));
  _hintRow->setSpacing(scaled(6, across));
  setIcon(_hintIcon, "info", QColor::fromRgba(material::kBlue200), kTributeHintIcon * text);
  _hint->setFont(weightedFont(kTributeSmallText * text));
  _castCost->setFont(weightedFont(kTributeSmallText * text, QFont::Normal, true));

  _selectedColumn->setSpacing(scaled(4, down));
  _selectedLines->setSpacing(scaled(3, down));
  _selectedTitle->setFont(weightedFont(kTributeListText * text, QFont::Bold));

  const int buttonHeight = buttonHeightFor(width());
  // The gap is rounded once and used for both the row and the width calculation, so the two agree.
  const int buttonGap = scaled(kTributeButtonGap, across);
  _buttonRow->setSpacing(buttonGap);
  // Each button's label and icon fit its half of the row; the label shrinks before the icon goes,
  // in the compact form no further than its smallest size.
  const int buttonWidth = (width() - 2 * inset - buttonGap) / 2;
  // A compact panel 200 px wide leaves (200 - 16 - 8) / 2 = 88 px for each button, and its label
  // starts at 0.08 * 200 = 16, cut to 14 px.
  double buttonText = compact ? compactButtonTextFor(width()) : kTributeButtonText * text;
  const double smallestText = compact ? kTributeCompactMinText : kTributeMinButtonText;
  // Asks the buttons for their preferred widths, so the text size under test has to be set on them
  // before each call.
  const auto fits = [this, buttonWidth] {
    return _cancel->sizeHint().width() <= buttonWidth && _summon->sizeHint().width() <= buttonWidth;
  };
  // Both buttons share one text size, even when only one label is too wide.
  for (HostPanelButton* button : {_cancel, _summon}) {
    button->setFixedHeight(buttonHeight);
    button->setTextSize(buttonText);
    if (compact) button->setIconSize(compactButtonIconFor(width()));
  }
  // Shrinks by half a pixel at a time and lands exactly on the smallest size, so the loop ends
  // even if the labels still do not fit. From 13 px down to 9 that is 8 steps at most. A start at
  // or below the smallest size skips the loop.
  while (buttonText > smallestText && !fits()) {
    buttonText = std::max(smallestText, buttonText - 0.5);
    for (HostPanelButton* button : {_cancel, _summon}) button->setTextSize(buttonText);
  }
  _column->activate();
}

}  // namespace zv
