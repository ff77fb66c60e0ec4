#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

#include "widgets/tap_area.h"
#include "widgets/window_cover.h"

class QLabel;

namespace zv {

// The colours every dialog of the kit starts from; a screen gives its own where its look asks.
struct DialogLook {
  QColor background{0xFF2D2A36};
  QColor titleInk{0xFFECE6F5};
  QColor messageInk{0xFFC9C3D3};
  // The ink of plain text buttons and the fill of filled ones without a colour of their own.
  QColor accent{0xFF90CAF9};
  // Whether a tap on the dimmed ground beside the panel dismisses the dialog.
  bool dismissible = true;
};

// The panel a dialog of the kit draws its content on: a rounded box in the dialog's background
// that keeps every press to itself, so none reaches the barrier behind it.
class DialogPanel final : public QWidget {
 public:
  static constexpr double kCornerRadius = 16;

  DialogPanel(QColor background, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor _background;
};

// The ground every dialog of the kit stands on: a dimmed barrier over the whole window, the panel
// the dialog lays out on it, and the keyboard. Escape, and a tap on the barrier when the look
// allows it, dismiss the dialog. A dialog answers exactly once, with a choice or with a dismissal;
// one removed unanswered (its window closing) counts as dismissed. Answering hides it at once and
// deletes it later, so the answer may open the next dialog or close the screen.
class ModalDialog : public WindowCover {
  Q_OBJECT

 public:
  static constexpr QRgb kBarrierColor = 0x8A000000;
  // The space the panel keeps from the window's edges.
  static constexpr int kWindowMargin = 24;

  ModalDialog(const ModalDialog&) = delete;  // the window's event filter points at it
  ModalDialog& operator=(const ModalDialog&) = delete;
  ~ModalDialog() override;

  bool isAnswered() const { return _answered; }
  const DialogLook& look() const { return _look; }
  DialogPanel* panel() const { return _panel; }

  // What Escape and a tap beside the panel do; refused while the dialog is busy.
  void dismiss();

 protected:
  // `deliverDismissal` gives the dialog's "no choice" answer; it may run from the destructor, so
  // it must reach only what it captured.
  ModalDialog(QWidget* window, DialogLook look, std::function<void()> deliverDismissal);

  // Shows the dialog over its window with the keyboard; the derived constructor calls it last.
  void present();
  // Hides the dialog, schedules its deletion, then runs `deliver`; nothing after the first answer.
  void answerWith(const std::function<void()>& deliver);
  // While busy (a button's step is running) nothing dismisses the dialog.
  void setBusy(bool busy) { _busy = busy; }
  bool isBusy() const { return _busy; }
  // Centres the panel at `size`, kept inside the window's margins.
  void placePanelCentred(QSize size);
  // The width a panel may take at most in this window.
  int availableWidth() const;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DialogLook _look;
  std::function<void()> _deliverDismissal;
  DialogPanel* _panel;
  bool _answered = false;
  bool _busy = false;
};

// How a dialog button looks.
enum class DialogButtonStyle {
  text,             // flat, in the dialog's accent (or its own colour)
  destructiveText,  // flat, in red: the answer that throws something away
  filled,           // a filled pill in its colour (or the dialog's accent), in white
};

// A button of the kit's dialogs: a label in the style's colours, lighter under the pointer.
class DialogButtonView final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 40;
  static constexpr int kPadding = 14;

  DialogButtonView(QString label, DialogButtonStyle style, QColor color, QWidget* parent);

  const QString& label() const { return _label; }
  DialogButtonStyle style() const { return _style; }
  // The label's ink: the colour for flat buttons, white on filled ones.
  QColor ink() const;
  QColor color() const { return _color; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _label;
  DialogButtonStyle _style;
  QColor _color;
  bool _hovered = false;
};

// A label of a dialog's panel in `font` and `ink`.
QLabel* dialogLabel(const QString& text, const QFont& font, const QColor& ink, QWidget* parent);
// The style sheet of a dialog's text field: dark, rounded, its border in the look's accent while focused.
QString dialogFieldStyle(const DialogLook& look);

}  // namespace zv
