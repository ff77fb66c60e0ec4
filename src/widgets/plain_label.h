#pragma once

#include <QColor>
#include <QString>

class QLabel;

namespace zv {

// A label in the view typeface and one colour that shows its text as written: a card's or a
// player's text is never read as markup.
QLabel* plainLabel(const QString& text, int pixelSize, const QColor& color, bool bold = false, bool italic = false,
                   bool wrap = false);

// Writes a label's text in `ink` from now on.
void setLabelInk(QLabel* label, const QColor& ink);

}  // namespace zv
