#pragma once

#include <QWidget>

class QMouseEvent;

namespace zv {

// A painted part that answers a left press and a release inside it as a tap. While it takes no
// taps a press either stays with it, so nothing under it reacts (a disabled button on a panel), or
// goes on to the part below (a row that only shows something).
class TapArea : public QWidget {
  Q_OBJECT

 public:
  enum class WhenUntappable { swallow, passOn };

  explicit TapArea(QWidget* parent = nullptr, WhenUntappable whenUntappable = WhenUntappable::swallow)
      : QWidget(parent), _whenUntappable(whenUntappable) {}

  void setTappable(bool tappable);
  bool isTappable() const { return _tappable; }
  // Held down now by a press that began on it.
  bool isPressed() const { return _pressed; }

 Q_SIGNALS:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool passesOn() const { return !_tappable && _whenUntappable == WhenUntappable::passOn; }

  WhenUntappable _whenUntappable;
  bool _tappable = true;
  bool _pressed = false;
};

}  // namespace zv
