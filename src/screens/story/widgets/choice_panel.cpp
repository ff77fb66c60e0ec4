/*
 * Shows a prompt with a column of choice buttons and reports the picked one by its index in the
 * full choice list. setContent stores the content, lets _rebuildButtons reuse, add or remove
 * buttons for the offered choices, then lays them out. Taps and number keys pick directly, while
 * the arrows move a highlight that Enter or Space confirms. Pointer and key highlight feed the
 * same hover animation in ChoiceButton, and the panel reads its value to paint the glow beneath
 * the buttons.
 */
#include "screens/story/widgets/choice_panel.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/story/stage/choice_filter.h"
#include "game/story/story_variables.h"
#include "screens/story/widgets/story_text.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

constexpr double kChoiceRadius = 12;
constexpr int kChoicePaddingX = 16;
constexpr int kChoicePaddingY = 12;
constexpr int kChoiceBadgeSize = 28;
constexpr int kChoiceChevronSize = 24;
constexpr int kChoiceGap = 12;
constexpr double kChoiceTextSize = 16;
constexpr double kChoiceLineHeight = 1.35;
// An ARGB value: the alpha 0xD9 is 217 of 255, so the resting button is about 85 % opaque.
constexpr QRgb kChoiceRestFill = 0xD91C1A22;
constexpr QRgb kChoiceHoverFill = material::kAmber800;
constexpr double kChoiceGlowBlur = 18;
constexpr double kChoiceGlowSpread = 1;
constexpr double kChoiceGlowAlpha = 0.45;
constexpr int kPromptPadding = 16;
constexpr double kPromptTextSize = 18;
constexpr double kPromptLineHeight = 1.5;

// Blends the alpha along with the colours, so a translucent fill can pass smoothly into an opaque
// one. t of 0 gives from and 1 gives to.
QColor mixed(const QColor& from, const QColor& to, double t) {
  const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(
      static_cast<float>(lerp(from.redF(), to.redF())), static_cast<float>(lerp(from.greenF(), to.greenF())),
      static_cast<float>(lerp(from.blueF(), to.blueF())), static_cast<float>(lerp(from.alphaF(), to.alphaF())));
}

SpacedParagraph choiceParagraph(const QString& text, bool bold) {
  return SpacedParagraph(text, storyFont(kChoiceTextSize, bold), kChoiceLineHeight);
}

// What is left between badge and chevron: a 400 pixel button leaves 400 - 32 - 28 - 24 - 24 = 292.
// The floor of 1 keeps the paragraph width positive in a very narrow button. Measuring and
// painting both use it, so they wrap alike.
double choiceTextWidth(int buttonWidth) {
  return std::max(1, buttonWidth - 2 * kChoicePaddingX - kChoiceBadgeSize - kChoiceChevronSize - 2 * kChoiceGap);
}

SpacedParagraph promptParagraph(const QString& text) {
  return SpacedParagraph(text, storyFont(kPromptTextSize), kPromptLineHeight, Qt::AlignHCenter);
}

}  // namespace

// --- ChoiceButton ------------------------------------------------------------------------------

ChoiceButton::ChoiceButton(QString text, int index, FrameTicker& frames, QWidget* parent)
    : TapArea(parent), _text(std::move(text)), _index(index), _frames(frames), _hover(frames.scheduler(), kHoverMs) {
  setObjectName(QStringLiteral("choiceButton"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(_text);
}

void ChoiceButton::setText(QString text) {
  if (text == _text) return;
  _text = std::move(text);
  setAccessibleName(_text);
  // The wrapped height depends on the text, so a surrounding layout has to ask for it again.
  updateGeometry();
  update();
}

void ChoiceButton::setIndex(int index) {
  if (index == _index) return;
  _index = index;
  update();
}

void ChoiceButton::setPointerOver(bool over) {
  if (over == _pointerOver) return;
  // Read before the flag changes, so that _animateHover can tell whether the combined state really
  // moved. A highlight change that leaves isHovered as it was starts no animation.
  const bool was = isHovered();
  _pointerOver = over;
  _animateHover(was);
}

void ChoiceButton::setKeyHighlighted(bool highlighted) {
  if (highlighted == _keyHighlighted) return;
  const bool was = isHovered();
  _keyHighlighted = highlighted;
  _animateHover(was);
}

void ChoiceButton::_animateHover(bool wasHovered) {
  if (isHovered() == wasHovered) return;
  if (isHovered())
    _hover.forward();
  else
    _hover.reverse();
  // The glow lies on the panel beneath, so the panel repaints with the button until it settles.
  _frame = _frames.addFrameCallback([this](std::int64_t) {
    update();
    if (parentWidget() != nullptr) parentWidget()->update();
    // Releasing the subscription once the animation rests stops the repaints; the last frame has
    // already been requested above.
    if (!_hover.isAnimating()) _frame = {};
  });
  update();
}

void ChoiceButton::enterEvent(QEnterEvent* event) {
  TapArea::enterEvent(event);
  setPointerOver(true);
}

void ChoiceButton::leaveEvent(QEvent* event) {
  TapArea::leaveEvent(event);
  setPointerOver(false);
}

int ChoiceButton::heightForWidth(int width) const {
  // Measured in bold even at rest, because the text turns bold on hover and may then wrap onto
  // more lines. The button thus keeps its height. A text 21 high gives 24 + max(28, 21) = 52, one
  // 43 high gives 67.
  const int text = static_cast<int>(choiceParagraph(_text, true).heightFor(choiceTextWidth(width)));
  return 2 * kChoicePaddingY + std::max(kChoiceBadgeSize, text);
}

void ChoiceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double t = hoverValue();
  const QColor amber = QColor::fromRgba(material::kAmber);
  // Leaves a pixel on each side so the 1.5 pixel border is not cut off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(QPen(mixed(amber, QColor::fromRgba(material::kAmber200), t), 1.5));
  painter.setBrush(mixed(QColor::fromRgba(kChoiceRestFill), QColor::fromRgba(kChoiceHoverFill), t));
  painter.drawRoundedRect(box, kChoiceRadius, kChoiceRadius);

  const double middle = box.center().y();
  // The box starts at 1, so taking 1 off puts the badge exactly at the padding, x 16. In a 400
  // pixel button the text then runs from 56 to 348 and the chevron from 360 to 384.
  const QRectF badge(box.left() + kChoicePaddingX - 1, middle - kChoiceBadgeSize / 2.0, kChoiceBadgeSize,
                     kChoiceBadgeSize);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mixed(amber, Qt::white, t));
  painter.drawEllipse(badge);
  painter.setFont(storyFont(14, true));
  painter.setPen(mixed(Qt::black, QColor::fromRgba(material::kOrange900), t));
  drawBoxedText(painter, badge, Qt::AlignCenter, badgeText());

  const double textLeft = badge.right() + kChoiceGap;
  const double textWidth = choiceTextWidth(width());
  // The weight switches at once with the hover state, while the colours follow t gradually.
  const SpacedParagraph text = choiceParagraph(_text, isHovered());
  const double textHeight = text.heightFor(textWidth);
  text.draw(painter, QRectF(textLeft, middle - textHeight / 2, textWidth, textHeight), Qt::white);

  IconFont::instance().paint(painter, "chevron_right",
                             QPointF(box.right() - kChoicePaddingX - kChoiceChevronSize / 2.0 + 1, middle),
                             kChoiceChevronSize, withAlpha(Qt::white, 0.7 + 0.3 * t));
}

// --- ChoicePanel -------------------------------------------------------------------------------

ChoicePanel::ChoicePanel(StoryBeat beat, std::vector<StoryChoice> choices, std::function<void(int)> onChoiceSelected,
                         StoryTextSet flags, Json variables, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _frames(frames), _onChoiceSelected(std::move(onChoiceSelected)) {
  setObjectName(QStringLiteral("choicePanel"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Layouts ask for heightForWidth when the size policy has this flag; without it, wrapped texts
  // would not be given their height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setFocusPolicy(Qt::StrongFocus);
  setContent(std::move(beat), std::move(choices), std::move(flags), std::move(variables));
}

ChoiceButton* ChoicePanel::keyHighlighted() const {
  // The bounds check covers a highlight index that no longer has a button.
  return _highlighted && *_highlighted < _buttons.size() ? _buttons[*_highlighted] : nullptr;
}

void ChoicePanel::_choose(const ChoiceButton& button) {
  if (_onChoiceSelected) _onChoiceSelected(button.index());
}

void ChoicePanel::_moveHighlight(int step) {
  if (_buttons.empty()) return;
  const auto count = static_cast<int>(_buttons.size());
  // The first arrow lands on the first (down) or last (up) choice; later ones wrap around.
  int next = step > 0 ? 0 : count - 1;
  // The remainder of a negative number is negative in C++, hence the added count: with 3 buttons,
  // going up from 0 gives (-1 + 3) % 3 = 2.
  if (_highlighted) next = ((static_cast<int>(*_highlighted) + step) % count + count) % count;
  // The old button is found through _highlighted, so it has to be cleared before the index
  // changes.
  if (ChoiceButton* old = keyHighlighted()) old->setKeyHighlighted(false);
  _highlighted = static_cast<std::size_t>(next);
  _buttons[*_highlighted]->setKeyHighlighted(true);
}

void ChoicePanel::keyPressEvent(QKeyEvent* event) {
  // A held key does not count again, so it can neither pick repeatedly nor carry over into the
  // next set of choices. Ignored events pass on to the parent widget.
  if (event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  const int key = event->key();
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    // The number on a badge is the choice's place in the full list, not among those offered.
    const int badge = key - Qt::Key_0;
    for (ChoiceButton* button : _buttons) {
      // If the second of three choices is not offered, key 3 still picks the third and key 2 goes
      // unused. A tenth choice has no number key but can be reached with the arrows.
      if (button->index() + 1 != badge) continue;
      event->accept();
      // If the callback calls setContent, buttons may be deleted, so the loop must not continue
      // after it.
      _choose(*button);
      return;
    }
    event->ignore();
    return;
  }
  if (key == Qt::Key_Down || key == Qt::Key_Up) {
    event->accept();
    _moveHighlight(key == Qt::Key_Down ? 1 : -1);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    // Without a highlight the confirming keys fall through and are ignored, leaving them to the
    // parent.
    if (ChoiceButton* button = keyHighlighted()) {
      event->accept();
      _choose(*button);
      return;
    }
  }
  event->ignore();
}

void ChoicePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Takes the keyboard focus on showing, so the keys work without a click first.
  setFocus(Qt::OtherFocusReason);
}

void ChoicePanel::setContent(StoryBeat beat, std::vector<StoryChoice> choices, StoryTextSet flags, Json variables) {
  _beat = std::move(beat);
  _choices = std::move(choices);
  _flags = std::move(flags);
  _variables = std::move(variables);
  // Missing or empty beat text leaves the prompt empty. The variables must already be stored, as
  // the substitution here and in _rebuildButtons reads the member.
  _prompt = _beat.text && !_beat.text->empty() ? toQString(substituteVars(*_beat.text, _variables)) : QString();
  _rebuildButtons();
  updateGeometry();
  // Laid out directly, because new content in an unchanged panel size brings no resize event.
  _layOut();
  update();
}

void ChoicePanel::_rebuildButtons() {
  const std::vector<std::size_t> offered = offeredChoiceIndices(_choices, _flags);
  // New content starts without a key highlight.
  if (ChoiceButton* old = keyHighlighted()) old->setKeyHighlighted(false);
  _highlighted.reset();
  // Buttons are kept by their place among the offered ones, as a rebuilt column keeps its rows.
  while (_buttons.size() > offered.size()) {
    delete _buttons.back();
    _buttons.pop_back();
  }
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const std::size_t index = offered[i];
    // Indices from offeredChoiceIndices point into the full list, so the text is looked up there
    // and the same index goes to the button.
    const QString text = toQString(substituteVars(_choices[index].text, _variables));
    if (i < _buttons.size()) {
      _buttons[i]->setText(text);
      _buttons[i]->setIndex(static_cast<int>(index));
      continue;
    }
    auto* button = new ChoiceButton(text, static_cast<int>(index), _frames, this);
    connect(button, &TapArea::tapped, this, [this, button] {
      // Reads the index at the time of the tap: a reused button may have been given another choice
      // since the connection was made.
      if (_onChoiceSelected) _onChoiceSelected(button->index());
    });
    button->show();
    _buttons.push_back(button);
  }
}

// Counts the padding above and below the wrapped text. heightForWidth, promptRect and _layOut all
// take the height from here, so the box and the buttons below it stay in step.
int ChoicePanel::_promptHeight(int width) const {
  if (!hasPrompt()) return 0;
  const double textWidth = std::max(1, width - 2 * kOuterMargin - 2 * kPromptPadding);
  return 2 * kPromptPadding + static_cast<int>(promptParagraph(_prompt).heightFor(textWidth));
}

QRect ChoicePanel::promptRect() const {
  if (!hasPrompt()) return {};
  return {kOuterMargin, kOuterMargin, std::max(0, width() - 2 * kOuterMargin), _promptHeight(width())};
}

// Adds up the same margins, gaps and heights that _layOut uses; a change to one needs the same
// change in the other. Gaps count between buttons only: three buttons 52 high take 156 plus two
// gaps, besides the margins.
int ChoicePanel::heightForWidth(int width) const {
  int height = 2 * kOuterMargin;
  if (hasPrompt()) height += _promptHeight(width) + kPromptGap;
  const int buttonWidth = std::max(0, width - 2 * kOuterMargin);
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    if (i > 0) height += kButtonGap;
    height += _buttons[i]->heightForWidth(buttonWidth);
  }
  return height;
}

QSize ChoicePanel::sizeHint() const {
  // Before the panel has a width, 800 stands in so that wrapped heights can be computed.
  const int w = width() > 0 ? width() : 800;
  return {w, heightForWidth(w)};
}

void ChoicePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layOut();
}

void ChoicePanel::_layOut() {
  int top = kOuterMargin;
  if (hasPrompt()) top += _promptHeight(width()) + kPromptGap;
  const int buttonWidth = std::max(0, width() - 2 * kOuterMargin);
  for (ChoiceButton* button : _buttons) {
    const int h = button->heightForWidth(buttonWidth);
    button->setGeometry(kOuterMargin, top, buttonWidth, h);
    top += h + kButtonGap;
  }
}

void ChoicePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hasPrompt()) {
    const QRectF box = QRectF(promptRect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor::fromRgba(material::kAmber), 2));
    painter.setBrush(withAlpha(Qt::black, 0.85));
    painter.drawRoundedRect(box, kChoiceRadius, kChoiceRadius);
    promptParagraph(_prompt).draw(
        painter, QRectF(promptRect()).adjusted(kPromptPadding, kPromptPadding, -kPromptPadding, -kPromptPadding),
        Qt::white);
  }
  for (const ChoiceButton* button : _buttons) {
    // The glow reaches past the button's own rectangle, where the button cannot paint. The panel
    // paints before its children, so the glow ends up under the buttons. Its alpha grows with t:
    // at 0.5 it is 0.45 * 0.5 = 0.225.
    const double t = button->hoverValue();
    if (t <= 0) continue;
    paintBoxShadow(painter, QRectF(button->geometry()), kChoiceRadius,
                   BoxShadow{.color = withAlpha(QColor::fromRgba(material::kAmber), kChoiceGlowAlpha * t),
                             .spreadRadius = kChoiceGlowSpread,
                             .blurRadius = kChoiceGlowBlur});
  }
}

}  // namespace zv
