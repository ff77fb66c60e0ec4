/*
 * Types a story beat's text out on a timer, sizes and paints the box around it, and turns clicks
 * and keys into either the full text or a call of `onAdvance`. The constructor and setBeat both go
 * through _startTypewriter, whose timer runs _revealNext until the letters are out. Height, mask
 * and hit areas all follow from `_reservedText`, the whole text, so they hold still while
 * `_displayedText` grows. Whatever changes that text or the speaker must therefore renew the
 * geometry and the mask as well. After dispose() the box starts no new reveal and ignores taps.
 */
#include "screens/story/widgets/dialogue_box.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/story/stage/character_metadata.h"
#include "game/story/story_variables.h"
#include "screens/story/widgets/story_text.h"
#include "services/qt/qt_text.h"
#include "widgets/after_frame_queue.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"

namespace zv {

namespace {

constexpr double kBoxPanelOpacity = 0.85;
constexpr double kBoxBorderWidth = 2;
constexpr int kBoxTabPaddingX = 16;
constexpr int kBoxTabPaddingY = 6;
constexpr int kBoxContinueSize = 24;
constexpr int kBoxContinueGap = 4;
constexpr double kBoxContinueInk = 0.85;

// A rounded rectangle whose top-left corner is square when `squareTopLeft`.
QPainterPath panelPath(const QRectF& box, double radius, bool squareTopLeft) {
  QPainterPath path;
  // Two arcs must fit along each side, so a panel only 10 high gets a radius of 5 instead of 12.
  const double r = std::min(radius, std::min(box.width(), box.height()) / 2);
  if (squareTopLeft) {
    path.moveTo(box.topLeft());
  } else {
    path.moveTo(box.left(), box.top() + r);
    // Qt counts arc angles counter-clockwise from three o'clock: starting at 180 and sweeping -90
    // runs clockwise from the left edge to the top edge, as the other corners do.
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
  }
  path.lineTo(box.right() - r, box.top());
  path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
  path.lineTo(box.right(), box.bottom() - r);
  path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
  path.lineTo(box.left() + r, box.bottom());
  path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
  // Draws the left edge back up to the start, which is the corner itself when that corner is
  // square.
  path.closeSubpath();
  return path;
}

// A tab with rounded top corners and a square foot.
QPainterPath tabPath(const QRectF& box, double radius) {
  QPainterPath path;
  // Only the top corners are round, so the radius may use the full height but just half the width.
  const double r = std::min(radius, std::min(box.width() / 2, box.height()));
  path.moveTo(box.left(), box.bottom());
  path.lineTo(box.left(), box.top() + r);
  path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
  path.lineTo(box.right() - r, box.top());
  path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
  path.lineTo(box.right(), box.bottom());
  path.closeSubpath();
  return path;
}

QFont boxTextFont(bool italic) { return storyFont(DialogueBox::kTextSize, false, italic); }
QFont boxNameFont() { return storyFont(DialogueBox::kNameSize, true); }

}  // namespace

DialogueBox::DialogueBox(StoryBeat beat, std::function<void()> onAdvance, FrameTicker& frames, Json variables,
                         bool typewriterEnabled, std::int64_t characterDelayMs, QWidget* parent)
    : QWidget(parent),
      _frames(frames),
      _scheduler(frames.scheduler()),
      _beat(std::move(beat)),
      _onAdvance(std::move(onAdvance)),
      _variables(std::move(variables)),
      _typewriterEnabled(typewriterEnabled),
      _characterDelayMs(characterDelayMs),
      _blinkController(frames.scheduler(), kBlinkMs),
      _afterFrame(std::make_unique<AfterFrameQueue>(frames.scheduler(), *this)) {
  setObjectName(QStringLiteral("dialogueBox"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The height depends on how the text wraps, so a layout has to ask heightForWidth for it.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The blink runs from the start, even during typing; continueOpacity() keeps the mark unseen
  // until the text is out.
  _blinkController.repeatReverse();
  _startTypewriter();
  _requestFocusAfterFrame(false);
}

// A box dropped by the overlay has been through dispose() once already, so its steps run a second
// time here.
DialogueBox::~DialogueBox() { dispose(); }

// The timer, the frame callback and the queued focus requests all hold `this`, so they have to end
// before the widget does.
void DialogueBox::dispose() {
  _disposed = true;
  _typewriterTimer.cancel();
  _blinkController.stop();
  _frame = {};
  _afterFrame->dispose();
}

void DialogueBox::setBeat(StoryBeat beat) {
  if (_disposed) return;
  _beat = std::move(beat);
  // Comes before the geometry and the mask, which are measured from the `_reservedText` set here.
  _startTypewriter();
  updateGeometry();
  // The panel's height may differ, and the tab may come or go with the speaker.
  _updateMask();
  update();
  _requestFocusAfterFrame(true);
}

void DialogueBox::setVariables(Json variables) { _variables = std::move(variables); }

QString DialogueBox::_fullText() const { return toQString(substituteVars(_beat.text.value_or(""), _variables)); }

// Starts the current beat's text from nothing, or shows it whole. The old timer is cancelled
// first, so that no tick of the previous beat adds to the new one.
void DialogueBox::_startTypewriter() {
  _typewriterTimer.cancel();
  _revealedCount = 0;
  _displayedText.clear();
  const QString full = _fullText();
  _reservedText = full;
  if (!full.isEmpty() && _typewriterEnabled && _beat.textEffect == std::optional<std::string>("typewriter")) {
    // Counts in code points, not QChars: a letter followed by an emoji is three QChars but two
    // steps, so no tick shows half a surrogate pair.
    const auto letters = full.toUcs4();
    _fullLetters.assign(letters.begin(), letters.end());
    _isTyping = true;
    _typewriterTimer = Timer::periodic(_scheduler, _characterDelayMs, [this] { _revealNext(); });
    return;
  }
  // A text shown at once leaves revealedCount() at 0, although all of it is displayed.
  _fullLetters.clear();
  _displayedText = full;
  _isTyping = false;
}

// Typing ends one tick after the last letter: "Yes" is complete on the third tick, and isTyping()
// turns false on the fourth. A tap between the two still counts as finishing the text, not as
// advancing.
void DialogueBox::_revealNext() {
  if (_revealedCount < static_cast<int>(_fullLetters.size())) {
    ++_revealedCount;
    _displayedText = QString::fromUcs4(_fullLetters.data(), _revealedCount);
    update();
    return;
  }
  _typewriterTimer.cancel();
  _isTyping = false;
  update();
}

void DialogueBox::_handleTap() {
  if (_disposed) return;
  if (_isTyping) {
    _typewriterTimer.cancel();
    // Substitutes the variables anew, so values set during the reveal show up here. The text may
    // then have another length, which is why the reserved text, geometry and mask are renewed too.
    _displayedText = _fullText();
    _reservedText = _displayedText;
    _isTyping = false;
    updateGeometry();
    _updateMask();
    update();
    return;
  }
  // Comes last because the callback can lead the overlay to give this box another beat or to drop
  // it.
  if (_onAdvance) _onAdvance();
}

// Checks visibility and focus when the request runs, not when it is made, since the box may have
// been hidden or focused in between. `onlyWhenLost` leaves a box that still has focus alone.
void DialogueBox::_requestFocusAfterFrame(bool onlyWhenLost) {
  _afterFrame->schedule([this, onlyWhenLost] {
    if (!isVisible()) return;
    if (onlyWhenLost && hasFocus()) return;
    setFocus(Qt::OtherFocusReason);
  });
}

bool DialogueBox::isNarrator() const { return _beat.type == BeatType::narrator; }

bool DialogueBox::hasNameTab() const { return !isNarrator() && _beat.speaker.has_value(); }

QString DialogueBox::nameTabText() const {
  return hasNameTab() ? toQString(formatSpeakerName(*_beat.speaker)) : QString();
}

QColor DialogueBox::nameTabColor() const { return QColor::fromRgba(speakerColor(_beat.speaker.value_or(""))); }

QColor DialogueBox::borderColor() const {
  if (isNarrator()) return QColor::fromRgba(kNarratorBorder);
  return nameTabColor();
}

double DialogueBox::continueOpacity() const { return _isTyping ? 0.0 : _blinkController.value(); }

QPointF DialogueBox::continueMarkCentre() const {
  const QRectF content = QRectF(panelRect()).adjusted(kInnerPadding, kInnerPadding, -kInnerPadding, -kInnerPadding);
  // The mark sits in the bottom right corner of the padded area: in a box 800 wide the content
  // ends at 764, so the centre is at x = 752.
  return {content.right() - kBoxContinueSize / 2.0, content.bottom() - kBoxContinueSize / 2.0};
}

QRect DialogueBox::continueMarkRect() const {
  // The glyph's square with a margin for its antialiased edge.
  const double reach = kBoxContinueSize / 2.0 + 2;
  const QPointF centre = continueMarkCentre();
  // Rounds outwards to whole pixels, so that the blink's partial repaint covers the glyph's entire
  // edge.
  return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
}

int DialogueBox::_tabHeight() const {
  if (!hasNameTab()) return 0;
  return static_cast<int>(std::ceil(QFontMetricsF(boxNameFont()).height())) + 2 * kBoxTabPaddingY;
}

int DialogueBox::_tabWidth() const {
  if (!hasNameTab()) return 0;
  const int text = static_cast<int>(std::ceil(QFontMetricsF(boxNameFont()).horizontalAdvance(nameTabText())));
  // A tab never gets wider than the panel: in a box 200 wide it stops at 168, which leaves 136 for
  // the name, and paintEvent elides the rest.
  return std::min(std::max(0, width() - 2 * kOuterMargin), text + 2 * kBoxTabPaddingX);
}

// Measures the whole text, not the part typed so far. A text 54 high gives 40 + 54 + 4 + 24 = 122,
// with the last two keeping a row free for the continue mark. The text width stays at least 1 even
// when the margins use up the whole box.
int DialogueBox::_panelHeight(int width) const {
  const double textWidth = std::max(1, width - 2 * kOuterMargin - 2 * kInnerPadding);
  const SpacedParagraph text(_reservedText, boxTextFont(isNarrator()), kLineHeight);
  return 2 * kInnerPadding + static_cast<int>(text.heightFor(textWidth)) + kBoxContinueGap + kBoxContinueSize;
}

int DialogueBox::heightForWidth(int width) const { return 2 * kOuterMargin + _tabHeight() + _panelHeight(width); }

QSize DialogueBox::sizeHint() const {
  const int w = width() > 0 ? width() : 800;
  return {w, heightForWidth(w)};
}

QRect DialogueBox::nameTabRect() const {
  if (!hasNameTab()) return {};
  return {kOuterMargin, kOuterMargin, _tabWidth(), _tabHeight()};
}

QRect DialogueBox::panelRect() const {
  return {kOuterMargin, kOuterMargin + _tabHeight(), std::max(0, width() - 2 * kOuterMargin), _panelHeight(width())};
}

// Qt neither paints nor delivers mouse events outside the mask, which is how the margins let
// clicks through. It does not follow the layout by itself, so each change of size, text or speaker
// must come through here.
void DialogueBox::_updateMask() {
  QRegion region(panelRect());
  if (hasNameTab()) region += nameTabRect();
  setMask(region);
}

void DialogueBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _updateMask();
}

void DialogueBox::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_disposed) return;
  // Once the text is out only the continue mark blinks: only its square repaints.
  _frame = _frames.addFrameCallback([this](std::int64_t) {
    // While typing, _revealNext asks for the repaints itself.
    if (!_isTyping) update(continueMarkRect());
  });
}

void DialogueBox::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _frame = {};
}

void DialogueBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool tab = hasNameTab();

  if (tab) {
    const QRectF tabBox(nameTabRect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(nameTabColor());
    painter.drawPath(tabPath(tabBox, kCornerRadius));
    painter.setFont(boxNameFont());
    painter.setPen(Qt::white);
    // The rectangle and the elision width are both one pixel wider than the padded tab, so
    // rounding does not cut a name that just fits.
    drawBoxedText(painter, tabBox.adjusted(kBoxTabPaddingX, 0, -kBoxTabPaddingX + 1, 0),
                  Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(boxNameFont())
                      .elidedText(nameTabText(), Qt::ElideRight, tabBox.width() - 2 * kBoxTabPaddingX + 1));
  }

  // A pen is centred on its path: moved in by half its width, the 2 pixel border stays inside
  // panelRect() and the mask does not clip it.
  const QRectF panel =
      QRectF(panelRect())
          .adjusted(kBoxBorderWidth / 2, kBoxBorderWidth / 2, -kBoxBorderWidth / 2, -kBoxBorderWidth / 2);
  painter.setPen(QPen(borderColor(), kBoxBorderWidth));
  painter.setBrush(withAlpha(Qt::black, kBoxPanelOpacity));
  painter.drawPath(panelPath(panel, kCornerRadius, tab));

  const QRectF content = QRectF(panelRect()).adjusted(kInnerPadding, kInnerPadding, -kInnerPadding, -kInnerPadding);
  const SpacedParagraph text(_displayedText, boxTextFont(isNarrator()), kLineHeight);
  text.draw(painter, content, Qt::white);

  const double opacity = continueOpacity();
  if (opacity > 0) {
    // The blink scales the mark's own strength: at a blink value of 0.5 the alpha is 0.425.
    IconFont::instance().paint(painter, "keyboard_arrow_down", continueMarkCentre(), kBoxContinueSize,
                               withAlpha(Qt::white, kBoxContinueInk * opacity));
  }
  // Reports the finished paint to the queue that holds the focus requests.
  _afterFrame->framePainted();
}

void DialogueBox::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !(panelRect().contains(at) || nameTabRect().contains(at))) {
    event->ignore();
    return;
  }
  _pressed = true;
  event->accept();
}

void DialogueBox::mouseReleaseEvent(QMouseEvent* event) {
  // Any button's release ends the press, so letting go of the right button first also calls off
  // the left one's tap.
  const bool wasPressed = std::exchange(_pressed, false);
  const QPoint at = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !wasPressed) {
    event->ignore();
    return;
  }
  event->accept();
  // Qt sends the release here even when the pointer has left the box; only one that ends on the
  // tab or the panel counts.
  if (panelRect().contains(at) || nameTabRect().contains(at)) _handleTap();
}

void DialogueBox::keyPressEvent(QKeyEvent* event) {
  const bool advanceKey =
      event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // A held key would otherwise finish the text and then run on through the following beats.
  if (!advanceKey || event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  event->accept();
  _handleTap();
}

}  // namespace zv
