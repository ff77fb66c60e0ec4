/*
 * Keeps the screen in step with the story controller: each notification runs _rebuild, which reads
 * the current beat and updates, replaces or clears the portraits and the one box or panel below
 * them. The overlay lets the mouse through, and in Qt that holds for its children too, so the box
 * or panel is made a sibling whenever there is a parent. Its place, visibility, stacking and
 * deletion are therefore handled by hand here. Portraits are children, kept from beat to beat
 * where possible, so that a change of speaker can fade.
 */
#include "screens/story/widgets/dialogue_overlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/story/stage/character_metadata.h"
#include "game/story/story_controller.h"
#include "screens/story/widgets/choice_panel.h"
#include "screens/story/widgets/dialogue_box.h"
#include "screens/story/widgets/parent_fill.h"
#include "screens/story/widgets/story_text.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"

namespace zv {

namespace {

constexpr double kPortraitRadius = 12;
constexpr double kPortraitFill = 0.3;
constexpr double kPortraitBorder = 3;
constexpr double kPortraitIconSize = 80;
constexpr double kPortraitNameSize = 16;
constexpr double kPortraitExpressionSize = 12;
constexpr double kPortraitExpressionInk = 0.7;
constexpr double kPortraitGlowBlur = 20;
constexpr double kPortraitGlowSpread = 5;
constexpr double kPortraitGlowAlpha = 0.5;
constexpr double kPortraitTextInset = 10;

}  // namespace

// --- DialoguePortrait ----------------------------------------------------------------------------

DialoguePortrait::DialoguePortrait(OverlayPortrait portrait, FrameTicker& frames, QWidget* parent)
    : QWidget(parent), _frames(frames), _portrait(std::move(portrait)), _speaking(frames.scheduler(), kFadeMs) {
  setObjectName(QStringLiteral("dialoguePortrait"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // The widget is larger than the card by kGlowRoom on every side, since the glow would be clipped
  // at the widget's edge.
  resize(static_cast<int>(kPortraitWidth) + 2 * kGlowRoom, static_cast<int>(kPortraitHeight) + 2 * kGlowRoom);
  // A new portrait starts at its final opacity; only a later change of speaker fades.
  _speaking.reset(_portrait.isSpeaking ? 1.0 : 0.0);
}

void DialoguePortrait::setPortrait(const OverlayPortrait& portrait) {
  // Compared before the old portrait is overwritten, so that an unchanged speaker starts no fade.
  const bool turned = portrait.isSpeaking != _portrait.isSpeaking;
  _portrait = portrait;
  if (turned) {
    if (_portrait.isSpeaking)
      _speaking.forward();
    else
      _speaking.reverse();
    // Repaints each frame only as long as the fade lasts. The update comes before the check, so
    // the end value is painted too. A turn in mid-fade replaces the running subscription.
    _frame = _frames.addFrameCallback([this](std::int64_t) {
      update();
      if (!_speaking.isAnimating()) _frame = {};
    });
  }
  update();
}

QString DialoguePortrait::shownName() const { return toQString(titleCaseWords(_portrait.name)); }

// Maps the fade's 0 to 1 onto kQuietOpacity to 1: halfway through, the opacity is midway between
// the two.
double DialoguePortrait::shownOpacity() const { return kQuietOpacity + (1.0 - kQuietOpacity) * _speaking.value(); }

// The card without its glow room, in the parent's coordinates; placeCard is the inverse.
QRect DialoguePortrait::cardGeometry() const {
  return {x() + kGlowRoom, y() + kGlowRoom, static_cast<int>(kPortraitWidth), static_cast<int>(kPortraitHeight)};
}

void DialoguePortrait::placeCard(QPoint topLeft) { move(topLeft - QPoint(kGlowRoom, kGlowRoom)); }

void DialoguePortrait::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(shownOpacity());
  const PortraitLook look = portraitLookFor(_portrait.name);
  const QColor color = QColor::fromRgba(look.color);
  const QRectF card(kGlowRoom, kGlowRoom, kPortraitWidth, kPortraitHeight);

  // The glow and the border switch at once with the speaker, while the opacity set above fades.
  if (_portrait.isSpeaking)
    paintBoxShadow(painter, card, kPortraitRadius,
                   BoxShadow{.color = withAlpha(color, kPortraitGlowAlpha),
                             .spreadRadius = kPortraitGlowSpread,
                             .blurRadius = kPortraitGlowBlur});
  painter.setBrush(withAlpha(color, kPortraitFill));
  if (_portrait.isSpeaking)
    painter.setPen(QPen(color, kPortraitBorder));
  else
    painter.setPen(Qt::NoPen);
  // Half the pen's width, so that the 3 pixel border stays inside the card; without a border the
  // fill takes the whole card.
  const double inset = _portrait.isSpeaking ? kPortraitBorder / 2 : 0;
  painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), kPortraitRadius, kPortraitRadius);

  const QFont nameFont = storyFont(kPortraitNameSize, true);
  const QFont expressionFont = storyFont(kPortraitExpressionSize, false, true);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF expressionMetrics(expressionFont);
  const double gap = 8;
  // Icon, name and expression are centred as one column: with a name 20 high and an expression 15
  // high it measures 80 + 8 + 20 + 4 + 15 = 127 and starts 63.5 above the card's centre.
  const double column = kPortraitIconSize + gap + nameMetrics.height() + 4 + expressionMetrics.height();
  double top = card.center().y() - column / 2;
  IconFont::instance().paint(painter, look.icon, QPointF(card.center().x(), top + kPortraitIconSize / 2),
                             kPortraitIconSize, color);
  top += kPortraitIconSize + gap;
  const QRectF textRow(card.left() + kPortraitTextInset, top, card.width() - 2 * kPortraitTextInset,
                       nameMetrics.height());
  painter.setFont(nameFont);
  drawHaloText(painter, textRow, Qt::AlignCenter, nameMetrics.elidedText(shownName(), Qt::ElideRight, textRow.width()),
               color);
  top += nameMetrics.height() + 4;
  const QRectF expressionRow(textRow.left(), top, textRow.width(), expressionMetrics.height());
  painter.setFont(expressionFont);
  drawHaloText(painter, expressionRow, Qt::AlignCenter,
               expressionMetrics.elidedText(toQString(_portrait.expression), Qt::ElideRight, textRow.width()),
               withAlpha(color, kPortraitExpressionInk));
}

// --- DialogueOverlay -----------------------------------------------------------------------------

DialogueOverlay::DialogueOverlay(StoryController& controller, FrameTicker& frames, bool dimBackground, QWidget* parent)
    : QWidget(parent), _controller(&controller), _frames(frames), _dimBackground(dimBackground) {
  setObjectName(QStringLiteral("dialogueOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  new ParentFill(*this);
  _listener = controller.addListener([this] { _rebuild(); });
  // Shows a beat that is already current, without waiting for the controller's next notification.
  _rebuild();
  // Without a parent, show() would open the overlay as a window of its own.
  if (parent != nullptr) show();
}

// The box or panel usually belongs to the overlay's parent, so Qt would not delete it along with
// the overlay.
DialogueOverlay::~DialogueOverlay() {
  _listener = {};
  _clearing = {};
  delete _areaWidget.data();
}

void DialogueOverlay::dispose() {
  _listener = {};
  // With no controller, _rebuild clears at once instead of waiting for the next frame.
  _controller = nullptr;
  _rebuild();
}

void DialogueOverlay::setPortraitsShown(bool shown) {
  if (shown == _portraitsShown) return;
  _portraitsShown = shown;
  // _rebuild returns before it reaches the portraits when no box or panel is due, so they are
  // removed here first.
  if (!shown) _clearPortraits();
  _rebuild();
}

DialogueBox* DialogueOverlay::dialogueBox() const { return qobject_cast<DialogueBox*>(_areaWidget.data()); }

ChoicePanel* DialogueOverlay::choicePanel() const { return qobject_cast<ChoicePanel*>(_areaWidget.data()); }

std::vector<DialoguePortrait*> DialogueOverlay::portraits() const {
  std::vector<DialoguePortrait*> shown;
  for (const PlacedPortrait& placed : _portraits)
    if (placed.widget != nullptr) shown.push_back(placed.widget);
  return shown;
}

// Brings the widgets in line with the controller's state. It may run many times for one beat, so
// it reuses what fits and restarts nothing that is still current.
void DialogueOverlay::_rebuild() {
  const StoryBeat* beat = _controller != nullptr ? _controller->currentBeat() : nullptr;
  const DialogueArea area =
      _controller != nullptr ? dialogueAreaFor(_controller->isWaitingForInput(), beat) : DialogueArea::none;
  if (area == DialogueArea::none) {
    // Between two beats the engine stops waiting for a moment: what shows stays until the next
    // frame, so that the next beat finds its portraits and its box still there.
    if (_controller == nullptr) {
      _clear();
    } else if (_area != DialogueArea::none && !_clearing.isActive()) {
      // Further notifications before that frame find the subscription active and add no second
      // one.
      _clearing = _frames.addFrameCallback([this](std::int64_t) { _clear(); });
    }
    return;
  }
  // The next beat came in time: a clear still pending would wipe it on the next frame.
  _clearing = {};

  const std::optional<StoryPlaybackState>& playback = _controller->playbackState();
  _rebuildPortraits(playback && _portraitsShown ? overlayPortraitGroups(playback->visibleCharacters, beat->speaker)
                                                : std::vector<PortraitGroup>{});
  // Queue, scene and beat index together tell one beat from another, even when two beats have the
  // same text.
  const BeatIdentity identity{playback ? playback->beatQueue.get() : nullptr, playback ? playback->sceneIndex : 0,
                              playback ? playback->beatIndex : 0};
  const StoryState& story = _controller->storyState();
  QWidget* parent = parentWidget() != nullptr ? parentWidget() : this;

  if (area == DialogueArea::choicePanel) {
    if (ChoicePanel* panel = choicePanel(); panel != nullptr && _area == area) {
      panel->setContent(*beat, *beat->choices, story.flags(), story.variables());
    } else {
      _dropArea();
      // The callback holds the controller itself rather than reading `_controller`, which
      // dispose() sets to null.
      StoryController* controller = _controller;
      _areaWidget = new ChoicePanel(
          *beat, *beat->choices, [controller](int index) { controller->selectChoice(index); }, story.flags(),
          story.variables(), _frames, parent);
    }
  } else {
    DialogueBox* box = dialogueBox();
    if (box != nullptr && _area == area) {
      // Set before the beat, because setBeat puts the variables into its text at once.
      box->setVariables(story.variables());
      // A repeated notification for the same beat must not start the typing again.
      if (!(identity == _shownBeat)) box->setBeat(*beat);
    } else {
      _dropArea();
      StoryController* controller = _controller;
      _areaWidget = new DialogueBox(
          *beat, [controller] { controller->advanceDialogue(); }, _frames, story.variables(), true,
          DialogueBox::kCharacterDelayMs, parent);
    }
  }
  _area = area;
  _shownBeat = identity;
  // Follows the content, since the height is worked out from the new text or choices.
  _layOutArea();
  _stackArea();
  // Asks isHidden(), not isVisible(): an overlay whose parent is not on screen yet counts as
  // shown, and its box then appears together with the parent. An overlay not shown so far leaves
  // this to showEvent.
  _areaWidget->setVisible(!isHidden());
  update();
}

void DialogueOverlay::_clear() {
  _clearing = {};
  _area = DialogueArea::none;
  _clearPortraits();
  _dropArea();
  update();
}

// Carries over a portrait whose anchor and name both match, so that its fade goes on. A character
// who moves to another anchor gets a new widget.
void DialogueOverlay::_rebuildPortraits(const std::vector<PortraitGroup>& groups) {
  std::vector<PlacedPortrait> next;
  for (const PortraitGroup& group : groups) {
    for (const OverlayPortrait& portrait : group.portraits) {
      const auto kept = std::find_if(_portraits.begin(), _portraits.end(), [&](const PlacedPortrait& placed) {
        return placed.widget != nullptr && placed.anchor == group.anchor &&
               placed.widget->portrait().name == portrait.name;
      });
      if (kept != _portraits.end()) {
        kept->widget->setPortrait(portrait);
        next.push_back(*kept);
        // Marks the widget as taken: a second entry of the same name cannot claim it, and the
        // deletion below passes over it.
        kept->widget = nullptr;
        continue;
      }
      auto* widget = new DialoguePortrait(portrait, _frames, this);
      // Qt keeps a child added to a visible parent hidden until it is shown.
      widget->show();
      next.push_back(PlacedPortrait{group.anchor, widget});
    }
  }
  // What still has a widget here was not matched, so it has left the scene.
  for (PlacedPortrait& gone : _portraits) delete gone.widget.data();
  _portraits = std::move(next);
  // Later portraits of a group, and later groups, lie on top.
  for (PlacedPortrait& placed : _portraits) placed.widget->raise();
  _layOutPortraits();
}

void DialogueOverlay::_clearPortraits() {
  for (PlacedPortrait& placed : _portraits) delete placed.widget.data();
  _portraits.clear();
}

void DialogueOverlay::_dropArea() {
  if (_areaWidget == nullptr) return;
  // The panel may be the one whose click or key is being handled right now: it goes once that
  // event is over.
  QWidget* gone = _areaWidget;
  // Forgotten before it is hidden, so that dialogueBox() and choicePanel() no longer return it
  // while it waits for deletion.
  _areaWidget = nullptr;
  // Until it is deleted, the box would otherwise go on typing and could still take the focus.
  if (auto* box = qobject_cast<DialogueBox*>(gone)) box->dispose();
  gone->hide();
  gone->deleteLater();
}

void DialogueOverlay::_layOutArea() {
  if (_areaWidget == nullptr) return;
  // A sibling is placed in the parent's coordinates, a child in the overlay's own.
  const QRect area = parentWidget() != nullptr ? geometry() : rect();
  const int h = std::min(area.height(), _areaWidget->heightForWidth(area.width()));
  // QRect::bottom() is one less than top plus height, hence the + 1: in an area 600 high from 0, a
  // box 150 high lands at 599 + 1 - 150 = 450. One taller than the area is cut to the area's
  // height.
  _areaWidget->setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
}

// The positions are those of the cards; placeCard allows for the glow room around them.
void DialogueOverlay::_layOutPortraits() {
  for (const PlacedPortrait& placed : _portraits) {
    const double left = portraitLeft(placed.anchor, width());
    placed.widget->placeCard(QPoint(static_cast<int>(std::lround(left)), static_cast<int>(portraitTop(height()))));
  }
}

void DialogueOverlay::_stackArea() {
  // Each restacking sends a ZOrderChange, which event() brings back here; `_stacking` stops that
  // loop.
  if (_areaWidget == nullptr || parentWidget() == nullptr || _stacking) return;
  // Just above the overlay among their siblings, whatever was raised before.
  _stacking = true;
  // The first call brings the panel directly beneath the overlay, the second puts the overlay
  // directly beneath the panel. The two end up next to each other, with no sibling in between.
  _areaWidget->stackUnder(this);
  stackUnder(_areaWidget);
  _stacking = false;
}

void DialogueOverlay::paintEvent(QPaintEvent*) {
  // The dimming comes and goes with the box or panel, so _rebuild and _clear both ask for a
  // repaint. The portraits, being children, are painted over it.
  if (!_dimBackground || _area == DialogueArea::none) return;
  QPainter painter(this);
  painter.fillRect(rect(), withAlpha(Qt::black, kDimOpacity));
}

void DialogueOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layOutPortraits();
  _layOutArea();
}

void DialogueOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A sibling does not appear with the overlay by itself.
  if (_areaWidget != nullptr) _areaWidget->show();
}

void DialogueOverlay::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Only a sibling needs this; a child disappears along with the overlay.
  if (_areaWidget != nullptr && parentWidget() != nullptr) _areaWidget->hide();
}

bool DialogueOverlay::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Raised above its siblings, the overlay takes its panel along.
  if (event->type() == QEvent::ZOrderChange) _stackArea();
  return handled;
}

}  // namespace zv
