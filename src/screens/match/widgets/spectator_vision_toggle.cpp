/*
 * Lets a spectator pick whose view of the board is shown, through a small titled panel of three
 * buttons painted by hand. The constructor makes the buttons from one table, and a tap writes that
 * table row's mode into the shared MatchGameplayState without touching the button's look. The look
 * follows the state in refresh(), which therefore has to run after a change of the mode or of the
 * spectator flag. The size hint, the visibility and the panel's painting depend on that same flag.
 */
#include "screens/match/widgets/spectator_vision_toggle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The heights add up to 2 × 6 + 16 + 4 + 20 = 52 px. sizeHint() and layOutButtons() both use them,
// so the button row stays inside the hinted height.
constexpr int kVisionPadding = 6;
constexpr int kVisionTitleHeight = 16;
constexpr int kVisionTitleGap = 4;
constexpr int kVisionButtonHeight = 20;
constexpr int kVisionTextSize = 10;

struct VisionChoice {
  const char* label;
  QRgb color;
  SpectatorVisionMode mode;
};
// The position in this table is also the position in _buttons: refresh() pairs the two by index,
// so both arrays must keep the same length and order.
constexpr std::array<VisionChoice, 3> kVisionChoices{{
    {"All", material::kGreen700, SpectatorVisionMode::showAll},
    {"P1", material::kBlue700, SpectatorVisionMode::player1Vision},
    {"P2", material::kRed700, SpectatorVisionMode::player2Vision},
}};

}  // namespace

// --- One button -------------------------------------------------------------------------------------

MiniVisionButton::MiniVisionButton(QString label, QColor selectedColor, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _selectedColor(selectedColor) {
  setObjectName(QStringLiteral("vision") + _label);
  setCursor(Qt::PointingHandCursor);
}

void MiniVisionButton::setSelected(bool selected) {
  // refresh() calls this on all three buttons at each run, so an unchanged button skips its
  // repaint.
  if (_selected == selected) return;
  _selected = selected;
  update();
}

QColor MiniVisionButton::fillColor() const { return _selected ? _selectedColor : QColor::fromRgba(material::kGrey800); }
QColor MiniVisionButton::textColor() const { return _selected ? QColor(Qt::white) : QColor::fromRgba(material::kGrey); }

QSize MiniVisionButton::sizeHint() const {
  // Measured in bold even when unselected, because the selected label is painted bold; the row
  // then keeps its width when the choice moves. A label 20 px wide gives a button of 34 px.
  const QFontMetricsF metrics(viewFont(kVisionTextSize, true));
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(_label))) + 14, kVisionButtonHeight);
}

void MiniVisionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillColor());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  painter.setFont(viewFont(kVisionTextSize, _selected));
  painter.setPen(textColor());
  drawBoxedText(painter, rect(), Qt::AlignCenter, _label);
}

// --- The selector -------------------------------------------------------------------------------

SpectatorVisionToggle::SpectatorVisionToggle(MatchGameplayState& gameplayState, QWidget* parent)
    : QWidget(parent), _gameplayState(gameplayState) {
  setObjectName(QStringLiteral("spectatorVisionToggle"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  for (std::size_t i = 0; i < kVisionChoices.size(); ++i) {
    const VisionChoice& choice = kVisionChoices[i];
    auto* button = new MiniVisionButton(QString::fromLatin1(choice.label), QColor::fromRgba(choice.color), this);
    // A tap sets the mode again even when it is chosen already.
    connect(button, &TapArea::tapped, this, [this, mode = choice.mode] { _gameplayState.setVisionMode(mode); });
    _buttons[i] = button;
  }
  // Sets the first selection and hides the selector at once if the state is not in spectator mode.
  refresh();
}

void SpectatorVisionToggle::refresh() {
  const bool shown = _gameplayState.spectatorMode;
  for (std::size_t i = 0; i < _buttons.size(); ++i)
    _buttons[i]->setSelected(_gameplayState.visionMode == kVisionChoices[i].mode);
  // Hidden, it takes no room in the host's layout, nor the spacing around it. A toggle without a
  // host yet is shown by whoever shows it.
  if (!shown) {
    hide();
  } else if (parentWidget() != nullptr && isHidden()) {
    // Without a parent, show() would open the selector as a window of its own, hence the parent
    // test.
    show();
  }
  // The size hint jumps between 0 × 0 and the full size with the flag, so the host's layout has to
  // ask for it again.
  updateGeometry();
  update();
}

QSize SpectatorVisionToggle::sizeHint() const {
  if (!_gameplayState.spectatorMode) return QSize(0, 0);
  int buttons = 0;
  for (const MiniVisionButton* button : _buttons) buttons += button->sizeHint().width();
  // The floor of 70 keeps a minimum width when the buttons need less: buttons of 60 px in all give
  // 70 + 12 = 82 px.
  const int width = std::max(buttons, 70) + 2 * kVisionPadding;
  return QSize(width, 2 * kVisionPadding + kVisionTitleHeight + kVisionTitleGap + kVisionButtonHeight);
}

void SpectatorVisionToggle::resizeEvent(QResizeEvent*) { layOutButtons(); }

void SpectatorVisionToggle::layOutButtons() {
  // The three share the row without gaps.
  const int top = kVisionPadding + kVisionTitleHeight + kVisionTitleGap;
  // Kept at zero or above because the division below is done in unsigned arithmetic, where a
  // negative width would turn into a huge number.
  const int inner = std::max(0, width() - 2 * kVisionPadding);
  int x = kVisionPadding;
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    // Each right edge is computed from the whole width, so rounding never adds up. With a width of
    // 112, inner is 100 and the edges fall at 39, 72 and 106: buttons of 33, 33 and 34 px that
    // fill the row exactly.
    const int right = kVisionPadding + static_cast<int>((i + 1) * inner / _buttons.size());
    _buttons[i]->setGeometry(x, top, right - x, kVisionButtonHeight);
    x = right;
  }
}

void SpectatorVisionToggle::paintEvent(QPaintEvent*) {
  // The flag may already be off while the widget still waits for refresh() to hide it.
  if (!_gameplayState.spectatorMode) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(material::kPurple700), 1));
  painter.setBrush(withAlpha(QColor::fromRgba(material::kPurple900), 0.3));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

  const QColor ink = QColor::fromRgba(material::kPurple300);
  const QFont font = viewFont(11, true);
  const QString title = QStringLiteral("Vision");
  const double textWidth = QFontMetricsF(font).horizontalAdvance(title);
  const double iconSize = 13;
  // Icon, gap and text are centred as one run: with a text of 35 px in a width of 112, run is 52
  // and x is 30.
  const double run = iconSize + 4 + textWidth;
  const double x = (width() - run) / 2;
  const QRectF titleRow(0, kVisionPadding, width(), kVisionTitleHeight);
  IconFont::instance().paint(painter, "visibility", QPointF(x + iconSize / 2, titleRow.center().y()), iconSize, ink);
  painter.setFont(font);
  painter.setPen(ink);
  drawBoxedText(painter, QRectF(x + iconSize + 4, titleRow.top(), textWidth + 2, titleRow.height()),
                Qt::AlignLeft | Qt::AlignVCenter, title);
}

}  // namespace zv
