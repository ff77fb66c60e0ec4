/*
 * Shows one unit's art and repaints it when its look changes. A look computed from the unit and
 * flags is kept and compared with a fresh one; a difference invalidates the picture and asks for a
 * repaint. The glows live in a separate layer, which needs a parent widget and is built anew when
 * the parent changes.
 */
#include "widgets/unit_art_widget.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "services/qt/qt_text.h"
#include "widgets/box_shadow_layer.h"

namespace zv {

namespace {

// A board cell's size, for a tile shown without a board around it.
constexpr int kCellSize = 48;

}  // namespace

UnitArtWidget::UnitArtWidget(UnitRef unit, UnitArtFlags flags, QWidget* parent)
    : QWidget(parent), _unit(std::move(unit)), _flags(flags) {
  // Kept from the start, so a first followUnit with nothing changed asks for no repaint.
  if (_unit) _shownLook = UnitArtPainter::tileLook(*_unit, _flags);
  setObjectName(QStringLiteral("unitArt"));
  if (_unit && _unit->card) setAccessibleName(toQString(_unit->card->name));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  updateGlows();
}

UnitArtWidget::~UnitArtWidget() { delete _glows; }

QSize UnitArtWidget::sizeHint() const {
  // A 2 by 1 unit asks for 96 by 48; a size of 0 counts as 1 cell.
  const int cells = _unit ? std::max(1, _unit->width) : 1;
  const int rows = _unit ? std::max(1, _unit->height) : 1;
  return {cells * kCellSize, rows * kCellSize};
}

void UnitArtWidget::setFlags(const UnitArtFlags& flags) {
  _flags = flags;
  // Not left to followUnit, which returns early on an equal look and never touches the glows.
  updateGlows();
  followUnit();
}

void UnitArtWidget::followUnit() {
  if (!_unit) return;
  UnitTileLook look = UnitArtPainter::tileLook(*_unit, _flags);
  if (look == _shownLook) return;
  _shownLook = std::move(look);
  _picture.invalidate();
  update();
}

void UnitArtWidget::updateGlows() {
  if (parentWidget() == nullptr || !_unit) return;
  if (_glows == nullptr) _glows = new BoxShadowLayer(this);
  _glows->setShadows(UnitArtPainter::glowsFor(*_unit, _flags), UnitArtPainter::cornerRadiusOf(*_unit));
}

bool UnitArtWidget::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    delete _glows;
    updateGlows();
  }
  return QWidget::event(event);
}

void UnitArtWidget::paintEvent(QPaintEvent* event) {
  if (!_unit) return;
  QPainter painter(this);
  _picture.paint(painter, rect(), event->region(),
                 [this](QPainter& onto) { UnitArtPainter::paint(onto, QRectF(rect()), *_unit, _flags); });
}

}  // namespace zv
