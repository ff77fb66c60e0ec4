/*
 * Shows a tribute choice in progress: the card being summoned, how many units are picked against
 * how many are needed, the cast cost and the names of the picked units. The constructor builds the
 * fixed widgets once, then applySize() fits them to the width and refresh() fills them from the
 * controller's state. Cancel and Summon only call the controller, which holds the selection. No
 * state signal is connected here, so refresh() has to be called after the state changes.
 */
#include "screens/debug/tribute_selection_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "game/unified/unified_game_controller.h"
#include "screens/debug/host_panel_button.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kTributeMinInset = 6;
constexpr int kTributeMaxInset = 12;
constexpr int kTributeMinButtonHeight = 40;
constexpr int kTributeMaxButtonHeight = 56;
constexpr int kTributeGap = 10;
constexpr int kTributeIconSize = 20;

// Colours the text through the WindowText palette role and wraps it, so a long card name grows
// downwards instead of widening a narrow panel.
QLabel* tributeLabel(QWidget* parent, const QFont& font, QColor ink, Qt::Alignment alignment = Qt::AlignCenter) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

QLabel* tributeIcon(QWidget* parent, std::string_view name, QColor color, int size = kTributeIconSize) {
  auto* label = new QLabel(parent);
  label->setPixmap(IconFont::instance().pixmap(name, size, color));
  label->setFixedSize(size, size);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

// A rounded box tinted with `color`, its border a stronger tone of it.
void tintBox(QFrame* box, QColor color) {
  // The box needs its object name before this runs, because the rule selects by it. The name also
  // keeps the style off the labels inside: QLabel derives from QFrame, so a bare QFrame rule would
  // give them a border too. Each call replaces the whole style sheet, which lets refresh()
  // recolour the counter box again and again.
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, 46); border: 1px solid rgba(%2, %3, "
                                    "%4, 140); border-radius: 8px; }")
                         .arg(box->objectName())
                         .arg(color.red())
                         .arg(color.green())
                         .arg(color.blue()));
}

QString tributeUnitName(const UnitRef& unit) {
  // A null unit or card gives an empty string, so the list still gets an entry for it.
  return unit != nullptr && unit->card != nullptr ? QString::fromStdString(unit->card->name) : QString();
}

}  // namespace

TributeSelectionPanel::TributeSelectionPanel(UnifiedGameController& controller, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("tributeSelectionPanel"));
  _column = new QVBoxLayout(this);
  _column->setSpacing(kTributeGap);

  _titleBox = new QFrame(this);
  _titleBox->setObjectName(QStringLiteral("tributeTitleBox"));
  tintBox(_titleBox, QColor::fromRgba(material::kRed));
  auto* titleColumn = new QVBoxLayout(_titleBox);
  titleColumn->setContentsMargins(10, 10, 10, 10);
  titleColumn->setSpacing(4);
  _titleIcon = tributeIcon(_titleBox, "group_remove", QColor::fromRgba(material::kRed300), 24);
  titleColumn->addWidget(_titleIcon, 0, Qt::AlignHCenter);
  _title = tributeLabel(_titleBox, weightedFont(13, QFont::Bold), QColor::fromRgba(material::kRed300));
  _title->setText(QStringLiteral("TRIBUTE SUMMON"));
  titleColumn->addWidget(_title);
  _cardName = tributeLabel(_titleBox, weightedFont(13, QFont::DemiBold), Qt::white);
  _cardName->setObjectName(QStringLiteral("tributeCardName"));
  titleColumn->addWidget(_cardName);
  _column->addWidget(_titleBox);

  // No tint yet: the refresh() at the end of the constructor picks the colour from the count.
  _counterBox = new QFrame(this);
  _counterBox->setObjectName(QStringLiteral("tributeCounterBox"));
  auto* counterColumn = new QVBoxLayout(_counterBox);
  counterColumn->setContentsMargins(10, 8, 10, 8);
  counterColumn->setSpacing(2);
  _counter = tributeLabel(_counterBox, weightedFont(28, QFont::Bold), Qt::white);
  _counter->setObjectName(QStringLiteral("tributeCounter"));
  _counterCaption = tributeLabel(_counterBox, weightedFont(11), QColor(0xFFBDBDBD));
  _counterCaption->setText(QStringLiteral("units selected"));
  counterColumn->addWidget(_counter);
  counterColumn->addWidget(_counterCaption);
  _column->addWidget(_counterBox);

  _hintBox = new QFrame(this);
  _hintBox->setObjectName(QStringLiteral("tributeHintBox"));
  tintBox(_hintBox, QColor::fromRgba(material::kBlue));
  auto* hintColumn = new QVBoxLayout(_hintBox);
  hintColumn->setContentsMargins(10, 8, 10, 8);
  hintColumn->setSpacing(4);
  auto* hintRow = new QHBoxLayout();
  hintRow->setSpacing(6);
  _hintIcon = tributeIcon(_hintBox, "info", QColor::fromRgba(material::kBlue200), 16);
  _hint = tributeLabel(_hintBox, weightedFont(11), QColor(0xFFE0E0E0), Qt::AlignLeft | Qt::AlignVCenter);
  _hint->setText(QStringLiteral("Click units on the board to select them for sacrifice"));
  hintRow->addWidget(_hintIcon, 0, Qt::AlignTop);
  hintRow->addWidget(_hint, 1);
  hintColumn->addLayout(hintRow);
  _castCost = tributeLabel(_hintBox, weightedFont(11, QFont::Normal, true), QColor::fromRgba(material::kBlue200));
  _castCost->setObjectName(QStringLiteral("tributeCastCost"));
  hintColumn->addWidget(_castCost);
  _column->addWidget(_hintBox);

  _selectedBlock = new QWidget(this);
  auto* selectedColumn = new QVBoxLayout(_selectedBlock);
  selectedColumn->setContentsMargins(0, 0, 0, 0);
  selectedColumn->setSpacing(4);
  _selectedTitle =
      tributeLabel(_selectedBlock, weightedFont(12, QFont::Bold), QColor(0xFFE0E0E0), Qt::AlignLeft | Qt::AlignVCenter);
  _selectedTitle->setText(QStringLiteral("Selected for Sacrifice:"));
  selectedColumn->addWidget(_selectedTitle);
  // Holds one line per picked unit; refresh() empties and refills this layout while the title
  // above it stays.
  _selectedLines = new QVBoxLayout();
  _selectedLines->setSpacing(3);
  selectedColumn->addLayout(_selectedLines);
  _column->addWidget(_selectedBlock);

  _column->addStretch(1);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  _cancel = new HostPanelButton(QStringLiteral("Cancel"), "close", QColor::fromRgba(material::kGrey),
                                HostPanelButton::Style::outlined, this);
  _cancel->setObjectName(QStringLiteral("tributeCancelButton"));
  _summon = new HostPanelButton(QStringLiteral("Summon"), "check", QColor::fromRgba(material::kGreen700),
                                HostPanelButton::Style::filled, this);
  _summon->setObjectName(QStringLiteral("tributeSummonButton"));
  buttons->addWidget(_cancel, 1);
  buttons->addWidget(_summon, 1);
  _column->addLayout(buttons);

  // Passing this as the context object drops the connection when the panel is destroyed, so the
  // lambda cannot run on a dead panel.
  connect(_cancel, &TapArea::tapped, this, [this] { _controller.cancelTributeSelection(); });
  connect(_summon, &TapArea::tapped, this, [this] { _controller.confirmTributeSelection(); });

  // Both calls use the column, the labels and the buttons, so they come after everything is built.
  applySize();
  refresh();
}

// Scales the largest inset by width / 200, held between 0.5 and 1. At 150 px the scale is 0.75 and
// the inset 9; from 200 px up it stays 12, and at 100 px or less it stays 6.
int TributeSelectionPanel::insetFor(int width) {
  const double widthScale = std::clamp(width / 200.0, 0.5, 1.0);
  return std::clamp(static_cast<int>(std::lround(kTributeMaxInset * widthScale)), kTributeMinInset, kTributeMaxInset);
}

// A quarter of the width within the limits: 200 px gives 50, 160 px or less gives 40, and 224 px
// or more gives 56.
int TributeSelectionPanel::buttonHeightFor(int width) {
  return std::clamp(static_cast<int>(std::lround(0.25 * width)), kTributeMinButtonHeight, kTributeMaxButtonHeight);
}

// Rewrites the state-dependent widgets from scratch, so repeated calls are harmless. With no state
// or no tribute card the name is empty and Summon is disabled.
void TributeSelectionPanel::refresh() {
  const DebugGameplayState* state = _controller.state.get();
  const bool open = state != nullptr && state->tributeCard != nullptr;
  _cardName->setText(open ? QString::fromStdString(state->tributeCard->name) : QString());
  _counter->setText(counterText());
  tintBox(_counterBox, QColor::fromRgba(isCounterComplete() ? material::kGreen : material::kGrey));
  // An empty string means there is no cost to show; the label is then hidden so it leaves no blank
  // row.
  const QString cost = castCostText();
  _castCost->setText(cost);
  _castCost->setVisible(!cost.isEmpty());

  // takeAt() only detaches an entry from the layout, so the line widget must be deleted by hand;
  // its icon and label go with it as children. On an empty layout it returns null, which ends the
  // loop.
  while (QLayoutItem* item = _selectedLines->takeAt(0)) {
    delete item->widget();
    delete item->layout();
    delete item;
  }
  const std::vector<QString> names = selectedNames();
  _selectedBlock->setVisible(!names.empty());
  for (const QString& name : names) {
    auto* line = new QWidget(_selectedBlock);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(tributeIcon(line, "close", QColor::fromRgba(material::kRed300), 14));
    QLabel* label =
        tributeLabel(line, weightedFont(12, QFont::DemiBold), QColor::fromRgba(material::kRed300), Qt::AlignLeft);
    label->setText(name);
    label->setObjectName(QStringLiteral("tributeSelectedUnit"));
    row->addWidget(label, 1);
    _selectedLines->addWidget(line);
  }
  _summon->setButtonEnabled(open && isCounterComplete());
  // The chosen lines keep their full height however the column is squeezed.
  _selectedBlock->setMinimumHeight(names.empty() ? 0 : _selectedBlock->layout()->sizeHint().height());
  // Applies the new sizes now instead of waiting for the next layout event.
  _column->activate();
}

// Reads the label back, so it reports the last refresh(), while the counter, cost and name getters
// below read the live state.
QString TributeSelectionPanel::cardNameText() const { return _cardName->text(); }

QString TributeSelectionPanel::counterText() const {
  const DebugGameplayState* state = _controller.state.get();
  if (state == nullptr) return QStringLiteral("0 / 0");
  return QStringLiteral("%1 / %2").arg(state->selectedTributeUnits.size()).arg(state->requiredTributeCount);
}

// Needs an open tribute card as well as enough units, so an idle 0 / 0 is not complete. With 2
// required, 1 pick is incomplete while 2 or 3 are complete; a card requiring 0 is complete at
// once. The cast keeps the comparison signed.
bool TributeSelectionPanel::isCounterComplete() const {
  const DebugGameplayState* state = _controller.state.get();
  return state != nullptr && state->tributeCard != nullptr &&
         static_cast<int>(state->selectedTributeUnits.size()) >= state->requiredTributeCount;
}

QString TributeSelectionPanel::castCostText() const {
  const DebugGameplayState* state = _controller.state.get();
  if (state == nullptr || state->tributeCard == nullptr || !state->tributeCard->castCost) return {};
  return QString::fromStdString(state->tributeCard->castCost->displayString());
}

// Keeps the order of the selection and one entry per unit, so its length matches the first number
// in counterText().
std::vector<QString> TributeSelectionPanel::selectedNames() const {
  std::vector<QString> names;
  if (const DebugGameplayState* state = _controller.state.get())
    for (const UnitRef& unit : state->selectedTributeUnits) names.push_back(tributeUnitName(unit));
  return names;
}

void TributeSelectionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applySize();
}

void TributeSelectionPanel::applySize() {
  const int inset = insetFor(width());
  _column->setContentsMargins(inset, inset, inset, inset);
  const int buttonHeight = buttonHeightFor(width());
  // The two buttons share the row equally, so a panel narrower than 220 px gets the smaller text.
  const double buttonText = width() < 220 ? 11 : 13;
  for (HostPanelButton* button : {_cancel, _summon}) {
    button->setFixedHeight(buttonHeight);
    button->setTextSize(buttonText);
  }
  _column->activate();
}

}  // namespace zv
