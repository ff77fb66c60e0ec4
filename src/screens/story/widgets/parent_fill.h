#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace zv {

// Keeps a layer over the whole of its parent: the story scene's layers and overlays are stacked
// full-size in the screen that holds them.
class ParentFill final : public QObject {
 public:
  // Owned by `layer`; does nothing for a layer without a parent.
  explicit ParentFill(QWidget& layer) : QObject(&layer), _layer(layer) {
    if (QWidget* parent = layer.parentWidget()) {
      layer.setGeometry(parent->rect());
      parent->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _layer.parentWidget() && event->type() == QEvent::Resize)
      _layer.setGeometry(_layer.parentWidget()->rect());
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& _layer;
};

}  // namespace zv
