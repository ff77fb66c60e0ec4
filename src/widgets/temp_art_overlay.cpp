/*
 * Stacks a painted ribbon over a child widget and keeps the two aligned. The layout sizes the
 * child; an event filter on the child then hands each move, resize, show or hide to one step that
 * copies the geometry and visibility to the ribbon.
 */
#include "widgets/temp_art_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/painting/temp_ribbon_painter.h"

namespace zv {

namespace {

// The ribbon itself: drawn over the child's area, letting the pointer through to it.
class TempRibbon final : public QWidget {
 public:
  explicit TempRibbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tempRibbon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TempRibbonPainter::paint(painter, QRectF(rect()));
  }
};

}  // namespace

TempArtOverlay::TempArtOverlay(QWidget* child, bool show, QWidget* parent) : QWidget(parent), _child(child) {
  setObjectName(QStringLiteral("tempArtOverlay"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child != nullptr) {
    layout->addWidget(child);
    child->installEventFilter(this);
  }
  if (show) {
    _ribbon = new TempRibbon(this);
    followChild();
  }
}

QWidget* TempArtOverlay::wrap(QWidget* child, bool show, QWidget* parent) {
  if (!show) {
    // setParent hides a widget, so a child moved here stays hidden until something shows it again.
    if (child != nullptr && parent != nullptr) child->setParent(parent);
    return child;
  }
  return new TempArtOverlay(child, true, parent);
}

void TempArtOverlay::followChild() {
  // The filter is installed with or without a ribbon, so calls with none are expected.
  if (_ribbon == nullptr) return;
  if (_child == nullptr) {
    _ribbon->hide();
    return;
  }
  _ribbon->setGeometry(_child->geometry());
  // Asks as if the overlay were shown, so the ribbon gets the right state before the overlay
  // itself appears.
  _ribbon->setVisible(_child->isVisibleTo(this));
  _ribbon->raise();
}

bool TempArtOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _child) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        followChild();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zv
