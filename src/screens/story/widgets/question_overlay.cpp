/*
 * Asks the player one question from a story beat, as a column of option buttons or a text field
 * with a confirm button. The constructor picks the kind and creates the widgets, and the kind
 * stays fixed. _layOut works out the panel's rectangle and places the widgets in it; paintEvent
 * draws the cover, panel and prompt from that same rectangle. Both kinds hand their answer to
 * `_onSubmit`.
 */
#include "screens/story/widgets/question_overlay.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "game/story/story_variables.h"
#include "screens/story/widgets/parent_fill.h"
#include "screens/story/widgets/story_text.h"
#include "services/qt/qt_text.h"
#include "widgets/after_frame_queue.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

constexpr double kQuestionPanelOpacity = 0.9;
constexpr double kQuestionRadius = 12;
constexpr double kQuestionPromptSize = 18;
constexpr double kQuestionPromptLineHeight = 1.4;
constexpr int kQuestionOptionHeight = 46;
constexpr int kQuestionFieldHeight = 50;
constexpr int kQuestionConfirmGap = 12;
constexpr int kQuestionConfirmWidth = 132;
constexpr int kQuestionConfirmHeight = 42;
constexpr double kQuestionButtonTextSize = 16;

// Shared by _layOut and paintEvent, so the prompt is measured with the font and line height it is
// drawn in.
SpacedParagraph questionPrompt(const QString& text) {
  return SpacedParagraph(text, storyFont(kQuestionPromptSize), kQuestionPromptLineHeight, Qt::AlignHCenter);
}

}  // namespace

QuestionOverlay::QuestionOverlay(StoryBeat beat, Json variables, std::function<void(const std::string&)> onSubmit,
                                 FrameTicker& frames, QWidget* parent)
    : QWidget(parent),
      _beat(std::move(beat)),
      _onSubmit(std::move(onSubmit)),
      _afterFrame(std::make_unique<AfterFrameQueue>(frames.scheduler(), *this)) {
  setObjectName(QStringLiteral("questionOverlay"));
  // The variables are put in once, here; later changes to them do not reach the prompt.
  _prompt = toQString(substituteVars(_beat.text.value_or(""), variables));

  const QColor amber = QColor::fromRgba(material::kAmber);
  if (_isChoice()) {
    for (const QuestionOption& option : _beat.questionOptions.value_or(std::vector<QuestionOption>{})) {
      auto* button = new HostPanelButton(toQString(option.label), {}, amber, HostPanelButton::Style::outlined, this);
      button->setObjectName(QStringLiteral("questionOption"));
      button->setTextSize(kQuestionButtonTextSize);
      // Submits the option's value, not its label. The value is copied into the lambda because the
      // options come from a temporary that is gone after the loop.
      connect(button, &TapArea::tapped, this, [this, value = option.value] {
        if (_onSubmit) _onSubmit(value);
      });
      _options.push_back(button);
    }
  } else {
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("questionField"));
    _field->setFont(storyFont(kQuestionPromptSize));
    _field->setPlaceholderText(toQString(_beat.questionHint.value_or(kDefaultHint)));
    _field->setFrame(false);
    QPalette palette = _field->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, QColor(0xFF1E1B24));
    palette.setColor(QPalette::PlaceholderText, QColor(0xFF8C8C8C));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(material::kAmber800));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    _field->setPalette(palette);
    _field->setTextMargins(12, 0, 12, 0);
    // The line under the field is painted by the overlay, so the overlay has to hear of the
    // field's focus changes to repaint it.
    _field->installEventFilter(this);
    connect(_field, &QLineEdit::returnPressed, this, [this] { _submitText(); });
    _confirm = new HostPanelButton(QStringLiteral("Confirm"), "check", QColor::fromRgba(material::kAmber800),
                                   HostPanelButton::Style::filled, this);
    _confirm->setObjectName(QStringLiteral("questionConfirm"));
    _confirm->setTextSize(kQuestionButtonTextSize);
    connect(_confirm, &TapArea::tapped, this, [this] { _submitText(); });
  }

  new ParentFill(*this);
  // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
  // done directly.
  _layOut();
  // The overlay is not visible yet while it is being constructed, and _focusField does nothing
  // until it is.
  if (_field != nullptr) _afterFrame->schedule([this] { _focusField(); });
}

// The scheduled callback points at this overlay, so the queue is disposed before the overlay goes.
QuestionOverlay::~QuestionOverlay() { _afterFrame->dispose(); }

// A beat with no kind compares unequal, so it becomes a text question, as does a kind other than
// "choice".
bool QuestionOverlay::_isChoice() const { return _beat.questionKind == std::optional<std::string>("choice"); }

// Reached from the Return key and the confirm button. The answer is trimmed, so "  Ann " is
// submitted as "Ann", and blank input is ignored.
void QuestionOverlay::_submitText() {
  if (_field == nullptr) return;
  const QString answer = _field->text().trimmed();
  if (answer.isEmpty()) return;
  if (_onSubmit) _onSubmit(answer.toStdString());
}

// Called after a frame and on each show; asking for the focus twice does no harm.
void QuestionOverlay::_focusField() {
  if (_field == nullptr || !isVisible()) return;
  _field->setFocus(Qt::OtherFocusReason);
}

bool QuestionOverlay::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event goes on to the field as usual.
  if (watched == _field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

void QuestionOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layOut();
}

void QuestionOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _focusField();
}

// An accepted press is not passed on to the parent widget, so clicks beside the panel stop here.
void QuestionOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

// Adds up the content's height first, centres the panel with it, then walks down the same items to
// place them. Both passes must use the same heights and gaps. A text question needs 50 + 12 + 42 =
// 104 below the prompt; three options need 3 * 46 = 138 plus two gaps.
void QuestionOverlay::_layOut() {
  // Clamped at 0 so that a very small overlay gives no negative width.
  const int panelWidth = std::max(0, std::min(kPanelMaxWidth, width() - 2 * kPanelMargin));
  const int inner = std::max(0, panelWidth - 2 * kPanelMargin);
  int contentHeight = 0;
  if (!_prompt.isEmpty()) contentHeight += static_cast<int>(questionPrompt(_prompt).heightFor(inner)) + kAnswerGap;
  if (_field != nullptr) {
    contentHeight += kQuestionFieldHeight + kQuestionConfirmGap + kQuestionConfirmHeight;
  } else {
    for (std::size_t i = 0; i < _options.size(); ++i) contentHeight += (i > 0 ? kOptionGap : 0) + kQuestionOptionHeight;
  }
  const int panelHeight = contentHeight + 2 * kPanelMargin;
  _panel = QRect((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);

  int top = _panel.top() + kPanelMargin;
  // Cut to a whole number just as in the sum above, so the answers end exactly at the bottom
  // padding.
  if (!_prompt.isEmpty()) top += static_cast<int>(questionPrompt(_prompt).heightFor(inner)) + kAnswerGap;
  const int left = _panel.left() + kPanelMargin;
  if (_field != nullptr) {
    _field->setGeometry(left, top, inner, kQuestionFieldHeight);
    top += kQuestionFieldHeight + kQuestionConfirmGap;
    // Aligned with the field's right edge.
    _confirm->setGeometry(left + inner - kQuestionConfirmWidth, top, kQuestionConfirmWidth, kQuestionConfirmHeight);
    return;
  }
  for (HostPanelButton* button : _options) {
    button->setGeometry(left, top, inner, kQuestionOptionHeight);
    // The gap added after the last button is not used, which agrees with the sum above.
    top += kQuestionOptionHeight + kOptionGap;
  }
}

void QuestionOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), withAlpha(Qt::black, kCoverOpacity));
  // Half the 2 pixel pen on every side, so the border stays inside `_panel`.
  const QRectF panel = QRectF(_panel).adjusted(1, 1, -1, -1);
  painter.setPen(QPen(QColor::fromRgba(material::kAmber), 2));
  painter.setBrush(withAlpha(Qt::black, kQuestionPanelOpacity));
  painter.drawRoundedRect(panel, kQuestionRadius, kQuestionRadius);
  if (!_prompt.isEmpty()) {
    const QRectF content = QRectF(_panel).adjusted(kPanelMargin, kPanelMargin, -kPanelMargin, -kPanelMargin);
    questionPrompt(_prompt).draw(painter, content, Qt::white);
  }
  if (_field != nullptr) {
    // An amber line under the field, brighter while it has the keyboard.
    const QRectF field(_field->geometry());
    painter.setPen(QPen(withAlpha(QColor::fromRgba(material::kAmber), _field->hasFocus() ? 1.0 : 0.55), 2));
    // Children are painted over their parent, so the line has to lie outside the field: centred 1
    // pixel below it, the 2 pixel pen starts right at the field's lower edge.
    painter.drawLine(field.bottomLeft() + QPointF(0, 1), field.bottomRight() + QPointF(0, 1));
  }
  // Reports the finished paint to the queue that holds the first focus request.
  _afterFrame->framePainted();
}

}  // namespace zv
