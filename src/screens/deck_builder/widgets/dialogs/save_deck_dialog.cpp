/*
 * Builds the modal prompt that asks for a deck's name and lays out its panel by hand. Both entry
 * points end in the same constructor: open() passes a callback, while ask() wraps one around a
 * Completer and returns its future. Save and Enter go through submit(), Cancel answers nothing
 * directly, and each of them hands its callback to answerWith().
 */
#include "screens/deck_builder/widgets/dialogs/save_deck_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <utility>

#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kSaveTitlePx = 20;
constexpr int kSaveFieldLabelPx = 12;
constexpr int kSaveFieldPx = 15;
constexpr int kSaveNotePx = 12;
constexpr int kSaveFieldHeight = 44;
constexpr int kSaveTitleGap = 18;
constexpr int kSaveLabelGap = 6;
constexpr int kSaveNoteGap = 8;
constexpr int kSaveButtonsGap = 20;
constexpr int kSaveButtonSpacing = 8;

}  // namespace

SaveDeckDialog* SaveDeckDialog::open(QWidget* context, const QString& initialName, Answer answer, DialogLook look) {
  // A null context is allowed here and passes a null window on to the dialog.
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new SaveDeckDialog(window, initialName, std::move(answer), look);
}

Future<std::optional<QString>> SaveDeckDialog::ask(QWidget* context, const QString& initialName, DialogLook look) {
  // std::function needs a copyable callable, so the completer is shared between copies. The copy
  // inside the callback keeps it alive after ask() has returned.
  auto answered = std::make_shared<Completer<std::optional<QString>>>();
  open(
      context, initialName, [answered](std::optional<QString> name) { answered->complete(std::move(name)); }, look);
  return answered->future();
}

SaveDeckDialog::SaveDeckDialog(QWidget* window, const QString& initialName, Answer answer, DialogLook look)
    : ModalDialog(window, look, [answer] { answer(std::nullopt); }), _answer(std::move(answer)) {
  // The base class is initialised before _answer, so its dismissal callback copies answer before
  // the parameter is moved away.
  setObjectName(QStringLiteral("saveDeckDialog"));
  _title =
      dialogLabel(QStringLiteral("Save Deck"), weightedFont(kSaveTitlePx, QFont::DemiBold), look.titleInk, panel());
  _fieldLabel = dialogLabel(QStringLiteral("Deck Name"), viewFont(kSaveFieldLabelPx, true), look.accent, panel());
  _field = new QLineEdit(initialName, panel());
  _field->setObjectName(QStringLiteral("deckNameField"));
  _field->setPlaceholderText(QStringLiteral("Enter a name for your deck"));
  _field->setFont(viewFont(kSaveFieldPx));
  _field->setStyleSheet(dialogFieldStyle(look));
  // With the whole name selected, the first typed character replaces it.
  _field->selectAll();
  connect(_field, &QLineEdit::returnPressed, this, &SaveDeckDialog::submit);
  _note = dialogLabel(QStringLiteral("If a deck with this name exists, it will be overwritten."), viewFont(kSaveNotePx),
                      QColor(0xFF9E9E9E), panel());
  _note->setWordWrap(true);
  _cancel = new DialogButtonView(QStringLiteral("Cancel"), DialogButtonStyle::text, look.accent, panel());
  _save = new DialogButtonView(QStringLiteral("Save"), DialogButtonStyle::filled, look.accent, panel());
  connect(_cancel, &TapArea::tapped, this, [this] { answerWith([answer = _answer] { answer(std::nullopt); }); });
  connect(_save, &TapArea::tapped, this, &SaveDeckDialog::submit);
  // relayout() uses all six widgets without null checks, so they are created before the dialog is
  // presented.
  present();
  _field->setFocus(Qt::PopupFocusReason);
}

void SaveDeckDialog::submit() {
  const QString name = _field->text().trimmed();
  // A name of nothing but spaces also ends here: focus returns to the field and no answer is
  // given.
  if (name.isEmpty()) {
    _field->setFocus(Qt::OtherFocusReason);
    return;
  }
  answerWith([answer = _answer, name] { answer(name); });
}

void SaveDeckDialog::relayout() {
  const int panelWidth = std::min(kWidth, availableWidth());
  const int inner = std::max(0, panelWidth - 2 * kPadding);
  const int titleHeight = _title->sizeHint().height();
  const int labelHeight = _fieldLabel->sizeHint().height();
  // The note wraps, so its height depends on the inner width: 420 - 2 * 24 = 372 at full size.
  const int noteHeight = _note->heightForWidth(inner);
  // This sum must match the steps of y below. The fixed parts add up to 24 + 18 + 6 + 44 + 8 + 20
  // + 12 = 132, plus three text heights and the button height.
  const int panelHeight = kPadding + titleHeight + kSaveTitleGap + labelHeight + kSaveLabelGap + kSaveFieldHeight +
                          kSaveNoteGap + noteHeight + kSaveButtonsGap + DialogButtonView::kHeight + kPadding / 2;
  placePanelCentred({panelWidth, panelHeight});
  int y = kPadding;
  _title->setGeometry(kPadding, y, inner, titleHeight);
  y += titleHeight + kSaveTitleGap;
  _fieldLabel->setGeometry(kPadding, y, inner, labelHeight);
  y += labelHeight + kSaveLabelGap;
  _field->setGeometry(kPadding, y, inner, kSaveFieldHeight);
  y += kSaveFieldHeight + kSaveNoteGap;
  _note->setGeometry(kPadding, y, inner, noteHeight);
  y += noteHeight + kSaveButtonsGap;
  // "Save" is a filled pill and keeps the whole padding; the flat "Cancel" beside it.
  int x = panel()->width() - kPadding;
  // Buttons are placed from right to left, so Save comes first. In a 420 wide panel x starts at
  // 396; an 80 wide Save sits at 316 and Cancel ends at 308.
  for (DialogButtonView* button : {_save, _cancel}) {
    const QSize size = button->sizeHint();
    x -= size.width();
    button->setGeometry(x, y, size.width(), size.height());
    x -= kSaveButtonSpacing;
  }
  update();
}

}  // namespace zv
