/*
 * Shows a modal text prompt described by a TextPromptSpec, with an optional field label and an
 * optional length limit with a live counter. The constructor builds the children from the spec,
 * presents the dialog and focuses the field; ask() wraps the same path in a future. Edits refresh
 * the counter through counterText(), and confirming goes through submit(). relayout() must agree
 * with the constructor on which optional parts are shown, since it reserves their height itself.
 */
#include "widgets/dialogs/text_prompt_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <utility>

#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kPromptTitlePx = 20;
constexpr int kPromptFieldPx = 15;
constexpr int kPromptLabelPx = 12;
constexpr int kPromptLabelGap = 6;
constexpr int kPromptCounterPx = 12;
constexpr int kPromptFieldHeight = 44;
constexpr int kPromptTitleGap = 18;
constexpr int kPromptCounterGap = 4;
constexpr int kPromptButtonsGap = 16;
constexpr int kPromptButtonSpacing = 8;

}  // namespace

TextPromptDialog* TextPromptDialog::open(QWidget* context, TextPromptSpec spec, Answer answer, DialogLook look) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new TextPromptDialog(window, std::move(spec), std::move(answer), look);
}

Future<std::optional<QString>> TextPromptDialog::ask(QWidget* context, TextPromptSpec spec, DialogLook look) {
  // Copies of the callback live in several closures; the shared_ptr lets them all complete the
  // same future.
  auto answered = std::make_shared<Completer<std::optional<QString>>>();
  open(
      context, std::move(spec), [answered](std::optional<QString> text) { answered->complete(std::move(text)); }, look);
  return answered->future();
}

// A negative limit becomes 0 and so means no limit. The closure for ModalDialog copies `answer`
// before the member initializer moves it, because the base comes first.
TextPromptDialog::TextPromptDialog(QWidget* window, TextPromptSpec spec, Answer answer, DialogLook look)
    : ModalDialog(window, look, [answer] { answer(std::nullopt); }),
      _answer(std::move(answer)),
      _maxLength(std::max(0, spec.maxLength)) {
  setObjectName(QStringLiteral("textPromptDialog"));
  _title = dialogLabel(spec.title, weightedFont(kPromptTitlePx, QFont::DemiBold), look.titleInk, panel());
  _fieldLabel = dialogLabel(spec.fieldLabel, viewFont(kPromptLabelPx, true), look.accent, panel());
  _fieldLabel->setVisible(!spec.fieldLabel.isEmpty());
  _field = new QLineEdit(panel());
  _field->setObjectName(QStringLiteral("textPromptField"));
  // With the limit set first, a longer initial text is cut on entry: limit 5 turns "Tournament"
  // into "Tourn". selectAll() has to follow setText(), which clears the selection.
  if (_maxLength > 0) _field->setMaxLength(_maxLength);
  _field->setText(spec.initialText);
  _field->setPlaceholderText(spec.hint);
  _field->setFont(viewFont(kPromptFieldPx));
  _field->setStyleSheet(dialogFieldStyle(look));
  _field->selectAll();
  connect(_field, &QLineEdit::returnPressed, this, &TextPromptDialog::submit);
  _counter = dialogLabel(QString(), viewFont(kPromptCounterPx), look.messageInk, panel());
  _counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _counter->setVisible(_maxLength > 0);
  const auto count = [this] { _counter->setText(counterText()); };
  connect(_field, &QLineEdit::textChanged, this, count);
  // The signal is connected after the initial text was set, so the first count has to be filled in
  // by hand.
  count();
  _cancel = new DialogButtonView(spec.cancelLabel, DialogButtonStyle::text, look.accent, panel());
  _confirm = new DialogButtonView(spec.confirmLabel, DialogButtonStyle::filled, look.accent, panel());
  connect(_cancel, &TapArea::tapped, this, [this] { answerWith([answer = _answer] { answer(std::nullopt); }); });
  connect(_confirm, &TapArea::tapped, this, &TextPromptDialog::submit);
  present();
  _field->setFocus(Qt::PopupFocusReason);
}

QString TextPromptDialog::counterText() const {
  if (_maxLength <= 0) return {};
  // Counts the raw text, not the trimmed one: " Ann" with a limit of 20 shows "4/20", though
  // submit() would answer the three letters. size() counts UTF-16 units, so an emoji may take two
  // or more.
  return QStringLiteral("%1/%2").arg(_field->text().size()).arg(_maxLength);
}

QString TextPromptDialog::titleText() const { return _title->text(); }
QString TextPromptDialog::fieldLabelText() const { return _fieldLabel->text(); }

void TextPromptDialog::submit() {
  const QString text = _field->text().trimmed();
  // The optional holds a value even for blank input: "   " answers an empty string, which callers
  // must tell apart from the nullopt of a cancel.
  answerWith([answer = _answer, text] { answer(text); });
}

void TextPromptDialog::relayout() {
  const int panelWidth = std::min(kWidth, availableWidth());
  const int inner = std::max(0, panelWidth - 2 * kPadding);
  const int titleHeight = _title->sizeHint().height();
  // Includes the gap below the label, so a missing label takes no space at all. The text is tested
  // rather than isVisible(), which is also false while a parent is hidden.
  const int labelHeight = _fieldLabel->text().isEmpty() ? 0 : _fieldLabel->sizeHint().height() + kPromptLabelGap;
  const int counterHeight = _maxLength > 0 ? _counter->sizeHint().height() : 0;
  // Only the counter's own height drops out without a limit; its gap stays. Field and buttons are
  // then 4 + 0 + 16 = 20 px apart, or 34 with a 14 px counter.
  const int panelHeight = kPadding + titleHeight + kPromptTitleGap + labelHeight + kPromptFieldHeight +
                          kPromptCounterGap + counterHeight + kPromptButtonsGap + DialogButtonView::kHeight +
                          kPadding / 2;
  placePanelCentred({panelWidth, panelHeight});
  int y = kPadding;
  _title->setGeometry(kPadding, y, inner, titleHeight);
  y += titleHeight + kPromptTitleGap;
  // Takes the gap off again: a 15 px label has labelHeight 21, gets 15 here and moves y by 21.
  // Without a label 0 - 6 is clamped to 0.
  _fieldLabel->setGeometry(kPadding, y, inner, std::max(0, labelHeight - kPromptLabelGap));
  y += labelHeight;
  _field->setGeometry(kPadding, y, inner, kPromptFieldHeight);
  y += kPromptFieldHeight + kPromptCounterGap;
  _counter->setGeometry(kPadding, y, inner, counterHeight);
  y += counterHeight + kPromptButtonsGap;
  int x = panel()->width() - kPadding;
  for (DialogButtonView* button : {_confirm, _cancel}) {
    const QSize size = button->sizeHint();
    x -= size.width();
    button->setGeometry(x, y, size.width(), size.height());
    x -= kPromptButtonSpacing;
  }
  update();
}

}  // namespace zv
