#pragma once

#include <QEvent>

class QWidget;

namespace zv {

// A halo is a layer drawn around a sibling widget (a shadow, a selection glow): it sits just under
// its target, `reach` pixels wider on every side, and follows it as it moves, resizes or hides.

// Puts `halo` around `target`, just beneath it, and shows it, or hides it when it is not wanted
// or the target is not a visible sibling. A halo already so placed is not touched, and what it
// draws is its own to repaint.
void placeHaloAround(QWidget& halo, QWidget* target, int reach, bool wanted);

// Whether an event of the target's moves, resizes, shows, hides, restacks or reparents it.
bool movesHaloTarget(QEvent::Type type);

}  // namespace zv
