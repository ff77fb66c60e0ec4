#pragma once

#include <QString>

namespace zv::world {

// The world's panels scroll on their own ground, with a thin light thumb and no arrows.
inline QString worldScrollStyle() {
  return QStringLiteral(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0 2px 0; }"
      "QScrollBar::handle:vertical { background: rgba(255,255,255,0.28); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

}  // namespace zv::world
