#include "widgets/widget_text_fit.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include <optional>

#include "widgets/painting/boxed_text.h"

namespace zv {

namespace {

// The room Qt keeps between a button's or a combo box's icon and its text.
constexpr int kIconGapPx = 4;
constexpr const char* kElidesItsTextProperty = "zvElidesItsText";
// The margins a line edit keeps inside its contents rectangle around its text.
constexpr int kLineEditMarginX = 2;
constexpr int kLineEditMarginY = 1;

// A text a widget shows, the rectangle it has for it, the room the text needs there, and how the
// widget places it in that rectangle.
struct ShownText {
  QString text;
  QRectF box;
  QSizeF needed;
  Qt::Alignment alignment = Qt::AlignCenter;

  QRectF drawn() const { return QStyle::alignedRect(Qt::LeftToRight, alignment, needed.toSize(), box.toRect()); }
};

// The width `text` takes on one line, `&` mnemonics read as Qt shows them.
double lineWidth(const QFontMetricsF& metrics, const QString& text) {
  return metrics.boundingRect(QRectF(), Qt::TextShowMnemonic, text).width();
}

std::optional<ShownText> labelText(const QLabel& label) {
  const QString text = label.text();
  if (text.isEmpty() || label.wordWrap()) return std::nullopt;
  if (label.textFormat() == Qt::RichText || label.textFormat() == Qt::MarkdownText ||
      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
    return std::nullopt;
  const int margin = label.margin();
  const QRectF box = QRectF(label.contentsRect()).adjusted(margin, margin, -margin, -margin);
  const QFontMetricsF metrics(label.font());
  const QRectF needed = metrics.boundingRect(box, static_cast<int>(label.alignment()), text);
  return ShownText{text, box, needed.size(), label.alignment()};
}

QSizeF withIcon(QSizeF textSize, const QIcon& icon, QSize iconSize) {
  if (icon.isNull()) return textSize;
  return {textSize.width() + iconSize.width() + kIconGapPx, std::max<double>(textSize.height(), iconSize.height())};
}

std::optional<ShownText> buttonText(const QAbstractButton& button) {
  const QString text = button.text();
  if (text.isEmpty()) return std::nullopt;
  const QFontMetricsF metrics(button.font());
  const QSizeF textSize(lineWidth(metrics, text), metrics.height());
  QStyle* style = button.style();
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = text;
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
    const QRect box = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    return ShownText{text, box, withIcon(textSize, option.icon, option.iconSize)};
  }
  if (qobject_cast<const QCheckBox*>(&button) != nullptr)
    return ShownText{text, style->subElementRect(QStyle::SE_CheckBoxContents, &option, &button), textSize,
                     Qt::AlignLeft | Qt::AlignVCenter};
  if (qobject_cast<const QRadioButton*>(&button) != nullptr)
    return ShownText{text, style->subElementRect(QStyle::SE_RadioButtonContents, &option, &button), textSize,
                     Qt::AlignLeft | Qt::AlignVCenter};
  if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    Qt::ToolButtonStyle shape = tool->toolButtonStyle();
    if (shape == Qt::ToolButtonFollowStyle)
      shape = static_cast<Qt::ToolButtonStyle>(style->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
    // Without an icon, a tool button shows its text whatever its style.
    if (shape == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return std::nullopt;
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
    const QRectF box = QRectF(tool->rect()).adjusted(frame, frame, -frame, -frame);
    QSizeF needed = textSize;
    if (!tool->icon().isNull() && shape == Qt::ToolButtonTextBesideIcon)
      needed = withIcon(textSize, tool->icon(), tool->iconSize());
    if (!tool->icon().isNull() && shape == Qt::ToolButtonTextUnderIcon)
      needed = {std::max<double>(textSize.width(), tool->iconSize().width()),
                textSize.height() + tool->iconSize().height()};
    return ShownText{text, box, needed};
  }
  // A button of our own draws its text itself, through the boxed texts.
  return std::nullopt;
}

std::optional<ShownText> lineEditText(const QLineEdit& edit) {
  const QString text = edit.text().isEmpty() ? edit.placeholderText() : edit.displayText();
  if (text.isEmpty()) return std::nullopt;
  // Qt ends a placeholder that runs long with an ellipsis; with its whole text under the pointer
  // it is cut on purpose.
  if (edit.text().isEmpty() && edit.toolTip() == text) return std::nullopt;
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  const QMargins margins = edit.textMargins();
  const QRectF box = QRectF(edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit))
                         .adjusted(margins.left() + kLineEditMarginX, margins.top() + kLineEditMarginY,
                                   -margins.right() - kLineEditMarginX, -margins.bottom() - kLineEditMarginY);
  const QFontMetricsF metrics(edit.font());
  return ShownText{text, box, {metrics.horizontalAdvance(text), metrics.height()}, edit.alignment()};
}

std::optional<ShownText> comboBoxText(const QComboBox& combo) {
  const QString text = combo.currentText();
  if (text.isEmpty()) return std::nullopt;
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.frame = combo.hasFrame();
  option.currentText = text;
  option.currentIcon = combo.itemIcon(combo.currentIndex());
  option.iconSize = combo.iconSize();
  const QRect box = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
  const QFontMetricsF metrics(combo.font());
  return ShownText{text, box,
                   withIcon({metrics.horizontalAdvance(text), metrics.height()}, option.currentIcon, option.iconSize),
                   Qt::AlignLeft | Qt::AlignVCenter};
}

std::optional<ShownText> shownText(const QWidget& widget) {
  if (widget.property(kElidesItsTextProperty).toBool()) return std::nullopt;
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return labelText(*label);
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return buttonText(*button);
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) return lineEditText(*edit);
  if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) return comboBoxText(*combo);
  return std::nullopt;
}

bool isScrolledContent(const QWidget& widget) {
  const QWidget* viewport = widget.parentWidget();
  if (viewport == nullptr) return false;
  const auto* area = qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
  return area != nullptr && area->viewport() == viewport;
}

// The part of `widget`, in its own coordinates, that its parents up to `root` leave on screen. The
// content of a scroll area ends the climb: a text scrolled out of sight is not cut.
QRectF visiblePart(const QWidget& root, const QWidget& widget) {
  QRectF visible = widget.rect();
  const QWidget* child = &widget;
  QPoint offset;
  while (child != &root && !isScrolledContent(*child)) {
    const QWidget* parent = child->parentWidget();
    if (parent == nullptr) break;
    offset += child->pos();
    visible = visible.intersected(QRectF(parent->rect()).translated(-offset));
    child = parent;
  }
  return visible;
}

void check(const QWidget& root, const QWidget& widget) {
  if (const std::optional<ShownText> shown = shownText(widget)) {
    const bool tooBig = shown->needed.width() > shown->box.width() + kTextFitSlackPx ||
                        shown->needed.height() > shown->box.height() + kTextFitSlackPx;
    // A widget its parents cut: the part of its text box they hide is text the player never sees.
    const QRectF visible =
        visiblePart(root, widget).adjusted(-kTextFitSlackPx, -kTextFitSlackPx, kTextFitSlackPx, kTextFitSlackPx);
    const bool pastView = !tooBig && !visible.contains(shown->drawn().intersected(widget.rect()));
    if (tooBig || pastView)
      TextOverflowWatch::report(TextOverflow{shown->text, shown->box, shown->needed, viewName(&widget), pastView});
    TextOverflowWatch::reportTooSmall(shown->text, shown->box, shown->needed, &widget,
                                      fontPixelSize(widget.font(), &widget));
  }
  for (const QObject* child : widget.children()) {
    if (!child->isWidgetType()) continue;
    const auto* childWidget = static_cast<const QWidget*>(child);
    if (childWidget->isVisibleTo(&root) && !childWidget->isWindow()) check(root, *childWidget);
  }
}

}  // namespace

void reportWidgetTextOverflows(const QWidget& root) {
  if (root.isVisible()) check(root, root);
}

void markElidesItsText(QWidget& widget) { widget.setProperty(kElidesItsTextProperty, true); }

}  // namespace zv
