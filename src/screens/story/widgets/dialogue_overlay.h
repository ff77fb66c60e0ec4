#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/story/stage/dialogue_stage.h"

namespace zv {

class ChoicePanel;
class DialogueBox;
class FrameTicker;
class StoryController;

// The stand-in portrait of a character on stage in the dialogue overlay: a tinted card with the
// character's icon, name and expression. The speaker's card is opaque with a border and a glow in
// the character's colour; the others stand at 70 %, the change fading over 200 ms. The widget is
// the card grown by room for the glow; it lets the pointer through.
class DialoguePortrait final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kFadeMs = 200;
  static constexpr double kQuietOpacity = 0.7;
  static constexpr int kGlowRoom = 40;

  DialoguePortrait(OverlayPortrait portrait, FrameTicker& frames, QWidget* parent);

  void setPortrait(const OverlayPortrait& portrait);
  const OverlayPortrait& portrait() const { return _portrait; }
  QString shownName() const;
  // 1 while speaking, 0.7 otherwise, in between while it changes.
  double shownOpacity() const;
  // The card itself in the overlay's coordinates.
  QRect cardGeometry() const;
  // Places the card's top-left corner at `topLeft` of the overlay.
  void placeCard(QPoint topLeft);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameTicker& _frames;
  OverlayPortrait _portrait;
  AnimationDriver _speaking;
  Subscription _frame;
};

// The beat the story engine waits on, laid over whatever lies beneath: with `dimBackground` a 30 %
// black veil, then the portraits of the characters on stage, and at the bottom the beat's dialogue
// box or, for a choice beat, its choice panel. It shows nothing while the engine does not wait for
// the player (from the next frame on, so that consecutive beats keep their portraits and box). It
// follows the controller's notifications and calls the controller only to advance or choose.
//
// The overlay fills its parent and lets the pointer through everywhere but the panel at the bottom:
// the veil and portraits never take a click, so a board beneath keeps its clicks and hovers. The
// panel is therefore a sibling kept just above the overlay rather than a child. The overlay needs a
// parent; the host keeps the controller alive until it calls `dispose` or deletes the overlay.
class DialogueOverlay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kDimOpacity = 0.3;

  DialogueOverlay(StoryController& controller, FrameTicker& frames, bool dimBackground, QWidget* parent);
  DialogueOverlay(const DialogueOverlay&) = delete;  // its listener and panel point at it
  DialogueOverlay& operator=(const DialogueOverlay&) = delete;
  ~DialogueOverlay() override;

  // Stops following the controller and shows nothing from now on.
  void dispose();
  bool isDisposed() const { return _controller == nullptr; }

  bool dimBackground() const { return _dimBackground; }
  // Whether the overlay draws the speakers' portraits itself: a host with a stage of its own that
  // draws the characters turns them off, so each speaker shows once.
  void setPortraitsShown(bool shown);
  bool portraitsShown() const { return _portraitsShown; }
  DialogueArea area() const { return _area; }
  // The panel at the bottom now: the box or the choice panel, or null.
  QWidget* dialogueArea() const { return _areaWidget; }
  DialogueBox* dialogueBox() const;
  ChoicePanel* choicePanel() const;
  // In drawing order: left, centre, right, each group in stage order.
  std::vector<DialoguePortrait*> portraits() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct BeatIdentity {
    const void* queue = nullptr;
    std::size_t scene = 0;
    std::size_t index = 0;
    bool operator==(const BeatIdentity&) const = default;
  };

  void _rebuild();
  void _clear();
  void _rebuildPortraits(const std::vector<PortraitGroup>& groups);
  void _clearPortraits();
  void _dropArea();
  void _layOutArea();
  void _layOutPortraits();
  void _stackArea();

  StoryController* _controller;
  FrameTicker& _frames;
  bool _dimBackground;
  bool _portraitsShown = true;
  DialogueArea _area = DialogueArea::none;
  BeatIdentity _shownBeat;
  QPointer<QWidget> _areaWidget;
  struct PlacedPortrait {
    PortraitAnchor anchor;
    QPointer<DialoguePortrait> widget;
  };
  std::vector<PlacedPortrait> _portraits;
  bool _stacking = false;
  Subscription _listener;
  Subscription _clearing;
};

}  // namespace zv
