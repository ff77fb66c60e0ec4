#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace zv::test {

// The window system's own pointer, for suites that run in a real window: a move warps the pointer
// and waits until the window system has handed the move to the application, so the widgets under
// it get their enter, leave, hover and move events as a person's pointer gives them; a click is
// delivered to the window under the pointer, which finds the widget there as for a real click.
class RealPointer final : public QObject {
 public:
  // `settle` lets the screens answer an event: one frame of their clock and the pending events.
  explicit RealPointer(std::function<void()> settle);
  ~RealPointer() override;

  // Handles what the window system and the timers deliver until `reached` holds, blocking between
  // deliveries, for at most `timeoutMs` of real time; false when it never held. The only wait of
  // the real-window suites: they never sleep.
  static bool waitFor(const std::function<bool()>& reached, int timeoutMs);

  // Moves the pointer to the global point; false when the window system never delivered it.
  bool moveTo(QPoint global);
  // Moves in `steps` even steps from where the pointer is to the point, letting the screens answer
  // after each.
  bool glideTo(QPoint global, int steps);
  // To a point of the widget (its centre unless given).
  bool moveOnto(const QWidget& widget);
  bool moveOnto(const QWidget& widget, QPoint local);
  bool glideOnto(const QWidget& widget, int steps);

  // A press and release where the pointer is, then the screens' answer.
  void click(Qt::MouseButton button = Qt::LeftButton);
  void doubleClick();
  // A key pressed and released in the window under the pointer.
  void key(Qt::Key key);

  QPoint position() const { return _at; }
  // The widget the application finds under the pointer, the one a click reaches.
  QWidget* widgetUnder() const;
  // The widget under the pointer is `widget` or lies inside it.
  bool isOver(const QWidget& widget) const;
  // Names the widget under the pointer and its parents, for a failure message.
  std::string describeUnder() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> _settle;
  QPoint _at;
  QPoint _lastDelivered{-1, -1};
};

}  // namespace zv::test
