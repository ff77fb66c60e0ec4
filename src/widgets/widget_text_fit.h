#pragma once

class QWidget;

namespace zv {

// The texts Qt's own widgets draw, checked as the boxed texts are: every visible label (one line,
// plain text), button, line edit (its text, else its placeholder) and combo box of the shown tree
// under `root` whose text needs more room than the widget's contents give it is reported to the
// live TextOverflowWatch. A word-wrapped or rich-text label lays its text out itself and is left
// alone; a text we shortened with an ellipsis fits by construction.
void reportWidgetTextOverflows(const QWidget& root);

// Marks a widget that shortens its own text with an ellipsis where it runs long and shows it whole
// under the pointer: the check leaves its text alone.
void markElidesItsText(QWidget& widget);

}  // namespace zv
