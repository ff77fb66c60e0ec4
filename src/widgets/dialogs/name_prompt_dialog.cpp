/*
 * Builds a modal prompt around one text field and hands the result to a callback or, through
 * ask(), to a future. open() and ask() both end in the one constructor, which creates the
 * children, presents the dialog and focuses the field. After that OK and Enter go through
 * submit(), while Cancel sends an empty optional; both pass a closure to answerWith(), and a
 * dismissal uses the closure given to ModalDialog. These closures hold their own copies of the
 * callback and text, so running one does not touch the dialog.
 */
#include "widgets/dialogs/name_prompt_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <utility>

#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kPromptTitlePx = 20;
constexpr int kPromptLabelPx = 12;
constexpr int kPromptFieldPx = 15;
constexpr int kPromptFieldHeight = 44;
constexpr int kPromptTitleGap = 18;
constexpr int kPromptLabelGap = 6;
constexpr int kPromptButtonsGap = 22;
constexpr int kPromptButtonSpacing = 8;

// The ink goes into WindowText, the palette role a QLabel draws its text with. `parent` owns the
// label.
QLabel* promptLabel(const QString& text, const QFont& font, const QColor& ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

}  // namespace

NamePromptDialog* NamePromptDialog::open(QWidget* context, const QString& title, const QString& initialText,
                                         Answer answer, const QString& fieldLabel, DialogLook look) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new NamePromptDialog(window, title, initialText, fieldLabel, std::move(answer), look);
}

Future<std::optional<QString>> NamePromptDialog::ask(QWidget* context, const QString& title, const QString& initialText,
                                                     const QString& fieldLabel, DialogLook look) {
  // The callback is copied into several closures, so they share one Completer through the
  // shared_ptr, which also keeps it alive after ask() has returned.
  auto answered = std::make_shared<Completer<std::optional<QString>>>();
  open(
      context, title, initialText, [answered](std::optional<QString> name) { answered->complete(std::move(name)); },
      fieldLabel, look);
  return answered->future();
}

// The base is built before the members, so its closure copies `answer` before _answer moves it
// away. The body must use _answer, as the parameter is empty by then.
NamePromptDialog::NamePromptDialog(QWidget* window, const QString& title, const QString& initialText,
                                   const QString& fieldLabel, Answer answer, DialogLook look)
    : ModalDialog(window, look, [answer] { answer(std::nullopt); }), _answer(std::move(answer)) {
  setObjectName(QStringLiteral("namePromptDialog"));
  _title = promptLabel(title, weightedFont(kPromptTitlePx, QFont::DemiBold), look.titleInk, panel());
  _fieldLabel = promptLabel(fieldLabel, viewFont(kPromptLabelPx, true), look.accent, panel());
  _field = new QLineEdit(initialText, panel());
  _field->setObjectName(QStringLiteral("namePromptField"));
  _field->setFont(viewFont(kPromptFieldPx));
  // Border and side padding add up to 13 px in both states (1 + 12, focused 2 + 11), so the text
  // does not shift when the focus comes or goes.
  _field->setStyleSheet(
      QStringLiteral("QLineEdit { background: #24212C; color: %1; border: 1px solid #5A5566; border-radius: 8px;"
                     " padding: 0 12px; selection-background-color: %2; }"
                     "QLineEdit:focus { border: 2px solid %2; padding: 0 11px; }")
          .arg(look.titleInk.name(), look.accent.name()));
  _field->selectAll();
  connect(_field, &QLineEdit::returnPressed, this, &NamePromptDialog::submit);
  _cancel = new DialogButtonView(QStringLiteral("Cancel"), DialogButtonStyle::text, look.accent, panel());
  _ok = new DialogButtonView(QStringLiteral("OK"), DialogButtonStyle::filled, look.accent, panel());
  connect(_cancel, &TapArea::tapped, this, [this] { answerWith([answer = _answer] { answer(std::nullopt); }); });
  connect(_ok, &TapArea::tapped, this, &NamePromptDialog::submit);
  // relayout() dereferences the labels, the field and both buttons without null checks, so they
  // all exist before the dialog is presented.
  present();
  _field->setFocus(Qt::PopupFocusReason);
}

QString NamePromptDialog::titleText() const { return _title->text(); }
QString NamePromptDialog::fieldLabelText() const { return _fieldLabel->text(); }

void NamePromptDialog::submit() {
  const QString name = _field->text().trimmed();
  // Blank input gives the same answer as Cancel. The explicit optional gives both branches of the
  // conditional a common type.
  answerWith([answer = _answer, name] { answer(name.isEmpty() ? std::nullopt : std::optional<QString>(name)); });
}

void NamePromptDialog::relayout() {
  const int panelWidth = std::min(kWidth, availableWidth());
  const int inner = std::max(0, panelWidth - 2 * kPadding);
  const int titleHeight = _title->sizeHint().height();
  const int labelHeight = _fieldLabel->sizeHint().height();
  const int panelHeight = kPadding + titleHeight + kPromptTitleGap + labelHeight + kPromptLabelGap +
                          kPromptFieldHeight + kPromptButtonsGap + DialogButtonView::kHeight + kPadding / 2;
  placePanelCentred({panelWidth, panelHeight});
  int y = kPadding;
  _title->setGeometry(kPadding, y, inner, titleHeight);
  y += titleHeight + kPromptTitleGap;
  _fieldLabel->setGeometry(kPadding, y, inner, labelHeight);
  y += labelHeight + kPromptLabelGap;
  _field->setGeometry(kPadding, y, inner, kPromptFieldHeight);
  y += kPromptFieldHeight + kPromptButtonsGap;
  // Buttons are placed from right to left, OK first. On a 420 px panel the right edge is 396; an
  // 80 px OK starts at 316 and Cancel ends at 308.
  int x = panel()->width() - kPadding;
  for (DialogButtonView* button : {_ok, _cancel}) {
    const QSize size = button->sizeHint();
    x -= size.width();
    button->setGeometry(x, y, size.width(), size.height());
    x -= kPromptButtonSpacing;
  }
  update();
}

}  // namespace zv
