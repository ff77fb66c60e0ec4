#include "widgets/sibling_halo.h"

#include <QWidget>

namespace zv {

void placeHaloAround(QWidget& halo, QWidget* target, int reach, bool wanted) {
  QWidget* parent = halo.parentWidget();
  const bool show = wanted && target != nullptr && parent != nullptr && target->parentWidget() == parent &&
                    target->isVisibleTo(parent);
  if (!show) {
    halo.hide();
    return;
  }
  halo.setGeometry(target->geometry().adjusted(-reach, -reach, reach, reach));
  halo.stackUnder(target);
  halo.show();
  halo.update();
}

bool movesHaloTarget(QEvent::Type type) {
  switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
      return true;
    default:
      return false;
  }
}

}  // namespace zv
