#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "core/json/json.h"
#include "game/story/story_script.h"
#include "game/story/story_state.h"
#include "widgets/tap_area.h"

namespace zv {

class FrameTicker;

// One option of a choice panel: a numbered badge, the text and a chevron. It turns amber with a
// soft glow and a bold text while the pointer is over it, over 150 ms.
class ChoiceButton final : public TapArea {
  Q_OBJECT

 public:
  static constexpr std::int64_t kHoverMs = 150;

  ChoiceButton(QString text, int index, FrameTicker& frames, QWidget* parent);

  void setText(QString text);
  void setIndex(int index);
  const QString& text() const { return _text; }
  // The choice's place in the full list; the badge reads one more.
  int index() const { return _index; }
  QString badgeText() const { return QString::number(_index + 1); }
  // Under the pointer, or picked out by the arrow keys: both look the same.
  bool isHovered() const { return _pointerOver || _keyHighlighted; }
  void setKeyHighlighted(bool highlighted);
  bool isKeyHighlighted() const { return _keyHighlighted; }
  // 0 at rest, 1 hovered, in between while it changes.
  double hoverValue() const { return _hover.value(); }
  bool isAnimating() const { return _hover.isAnimating(); }

  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setPointerOver(bool over);
  void _animateHover(bool wasHovered);

  QString _text;
  int _index;
  FrameTicker& _frames;
  bool _pointerOver = false;
  bool _keyHighlighted = false;
  AnimationDriver _hover;
  Subscription _frame;
};

// The options of a choice beat as numbered buttons under the beat's text, reporting the place of
// the clicked choice in the full list. Choices whose "flag:"/"!flag:" condition fails are left
// out; the panel only reports, and the caller applies the pick. Rebuilt with new content, it keeps
// its buttons, and with them their hover. Keys choose as well: the number on a badge picks that
// choice, and the arrows move a highlight that Enter or Space picks.
class ChoicePanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOuterMargin = 16;
  static constexpr int kPromptGap = 12;
  static constexpr int kButtonGap = 8;

  ChoicePanel(StoryBeat beat, std::vector<StoryChoice> choices, std::function<void(int)> onChoiceSelected,
              StoryTextSet flags, Json variables, FrameTicker& frames, QWidget* parent = nullptr);

  void setContent(StoryBeat beat, std::vector<StoryChoice> choices, StoryTextSet flags, Json variables);

  bool hasPrompt() const { return !_prompt.isEmpty(); }
  const QString& promptText() const { return _prompt; }
  QRect promptRect() const;
  const std::vector<ChoiceButton*>& buttons() const { return _buttons; }
  // The button the arrow keys stand on; none until an arrow is pressed.
  ChoiceButton* keyHighlighted() const;

  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _choose(const ChoiceButton& button);
  void _moveHighlight(int step);
  void _rebuildButtons();
  void _layOut();
  int _promptHeight(int width) const;

  FrameTicker& _frames;
  StoryBeat _beat;
  std::vector<StoryChoice> _choices;
  std::function<void(int)> _onChoiceSelected;
  StoryTextSet _flags;
  Json _variables;
  QString _prompt;
  std::vector<ChoiceButton*> _buttons;
  std::optional<std::size_t> _highlighted;
};

}  // namespace zv
