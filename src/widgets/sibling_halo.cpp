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
  // A halo already in place is left alone: a board places every halo again at every build, and
  // restacking one repaints it and everything over it.
  const QRect box = target->geometry().adjusted(-reach, -reach, reach, reach);
  if (halo.geometry() != box) halo.setGeometry(box);
  const QObjectList& siblings = parent->children();
  if (siblings.indexOf(&halo) + 1 != siblings.indexOf(target)) halo.stackUnder(target);
  if (halo.isHidden()) halo.show();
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
