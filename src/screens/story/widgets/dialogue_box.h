#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/json/json.h"
#include "game/story/story_script.h"

namespace zv {

class AfterFrameQueue;
class FrameTicker;

// One beat's text at the bottom of a story scene: revealed a letter at a time for the typewriter
// effect, with the speaker's name on a coloured tab above the panel. A click on the tab or the
// panel, or a Space or Enter key-down while it has focus, first shows a text still being typed in
// full and otherwise advances through `onAdvance`. Only the tab and the panel take the pointer; the
// box's margins let it through to what lies beneath. The box never changes the script itself.
class DialogueBox final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kCharacterDelayMs = 30;
  static constexpr std::int64_t kBlinkMs = 500;
  static constexpr QRgb kNarratorBorder = 0xFF757575;
  static constexpr int kOuterMargin = 16;
  static constexpr int kInnerPadding = 20;
  static constexpr double kCornerRadius = 12;
  static constexpr double kTextSize = 18;
  static constexpr double kLineHeight = 1.5;
  static constexpr double kNameSize = 16;

  // `typewriterEnabled` false shows every text at once; `characterDelayMs` paces the reveal.
  DialogueBox(StoryBeat beat, std::function<void()> onAdvance, FrameTicker& frames, Json variables = Json::object(),
              bool typewriterEnabled = true, std::int64_t characterDelayMs = kCharacterDelayMs,
              QWidget* parent = nullptr);
  DialogueBox(const DialogueBox&) = delete;  // its reveal timer and frame callback point at it
  DialogueBox& operator=(const DialogueBox&) = delete;
  ~DialogueBox() override;

  // A different beat: the reveal starts again, and focus is asked for again after the next frame.
  void setBeat(StoryBeat beat);
  // New values for the references of texts shown from now on; a reveal under way goes on as it was.
  void setVariables(Json variables);
  // Stops the reveal, the blink and the focus requests; the box is about to go.
  void dispose();

  // The player's click or key: the whole text while typing, else `onAdvance`.
  void _handleTap();

  const StoryBeat& beat() const { return _beat; }
  const QString& displayedText() const { return _displayedText; }
  bool isTyping() const { return _isTyping; }
  int revealedCount() const { return _revealedCount; }
  bool isNarrator() const;
  // A narrator's lines are set in italics.
  bool isTextItalic() const { return isNarrator(); }
  bool hasNameTab() const;
  QString nameTabText() const;
  QColor nameTabColor() const;
  QColor borderColor() const;
  // The continue mark's opacity now: 0 while typing, else the blink's value.
  double continueOpacity() const;
  QRect nameTabRect() const;
  QRect panelRect() const;
  // Where the blinking continue mark is drawn.
  QPointF continueMarkCentre() const;
  QRect continueMarkRect() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _startTypewriter();
  void _revealNext();
  QString _fullText() const;
  void _requestFocusAfterFrame(bool onlyWhenLost);
  int _tabHeight() const;
  int _tabWidth() const;
  int _panelHeight(int width) const;
  void _updateMask();

  FrameTicker& _frames;
  Scheduler& _scheduler;
  StoryBeat _beat;
  std::function<void()> _onAdvance;
  Json _variables;
  bool _typewriterEnabled;
  std::int64_t _characterDelayMs;

  QString _displayedText;
  // The whole text the panel is sized for, so that the panel keeps its height while it types.
  QString _reservedText;
  std::vector<char32_t> _fullLetters;
  bool _isTyping = false;
  int _revealedCount = 0;
  Timer _typewriterTimer;
  AnimationDriver _blinkController;
  Subscription _frame;
  std::unique_ptr<AfterFrameQueue> _afterFrame;
  bool _pressed = false;
  bool _disposed = false;
};

}  // namespace zv
