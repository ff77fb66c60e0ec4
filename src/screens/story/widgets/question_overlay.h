#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "game/story/story_script.h"

class QLineEdit;

namespace zv {

class AfterFrameQueue;
class FrameTicker;
class HostPanelButton;

// A question beat asked over the whole screen: the prompt, then either one button per listed option
// (kind "choice") or a text field with a "Confirm" button. It hands the answer to `onSubmit` and
// leaves applying it to the caller. The dark cover takes every click; it fills its parent.
class QuestionOverlay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelMaxWidth = 520;
  static constexpr int kPanelMargin = 24;
  static constexpr int kAnswerGap = 20;
  static constexpr int kOptionGap = 10;
  static constexpr double kCoverOpacity = 0.7;
  static constexpr const char* kDefaultHint = "Enter your answer";

  QuestionOverlay(StoryBeat beat, Json variables, std::function<void(const std::string& answer)> onSubmit,
                  FrameTicker& frames, QWidget* parent = nullptr);
  ~QuestionOverlay() override;

  // Whether the beat's kind is "choice".
  bool _isChoice() const;
  // The field's text trimmed, handed on unless it is empty; an empty answer keeps the field as it is.
  void _submitText();

  const QString& promptText() const { return _prompt; }
  const std::vector<HostPanelButton*>& optionButtons() const { return _options; }
  QLineEdit* textField() const { return _field; }
  HostPanelButton* confirmButton() const { return _confirm; }
  QRect panelRect() const { return _panel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _layOut();
  void _focusField();

  StoryBeat _beat;
  std::function<void(const std::string&)> _onSubmit;
  QString _prompt;
  std::vector<HostPanelButton*> _options;
  QLineEdit* _field = nullptr;
  HostPanelButton* _confirm = nullptr;
  QRect _panel;
  std::unique_ptr<AfterFrameQueue> _afterFrame;
};

}  // namespace zv
