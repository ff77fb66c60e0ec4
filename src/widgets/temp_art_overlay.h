#pragma once

#include <QPointer>
#include <QWidget>

namespace zv {

// Marks art as temporary (card art, computer-opponent portraits): the "TEMP" ribbon laid over
// exactly its child's area, never changing the child's size or layout.
class TempArtOverlay final : public QWidget {
  Q_OBJECT

 public:
  // Holds `child`, which fills it; with `show` the ribbon layer lies over the child.
  TempArtOverlay(QWidget* child, bool show, QWidget* parent = nullptr);

  // The child alone when `show` is false, with nothing added; else an overlay around it.
  static QWidget* wrap(QWidget* child, bool show, QWidget* parent = nullptr);

  QWidget* child() const { return _child; }
  // The ribbon layer; null when it is not shown.
  QWidget* ribbon() const { return _ribbon; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followChild();

  QPointer<QWidget> _child;
  QWidget* _ribbon = nullptr;
};

}  // namespace zv
