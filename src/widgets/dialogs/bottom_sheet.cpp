/*
 * Builds a panel that sits against the bottom edge of its window, in one of two forms: a heading
 * over a list of tappable entries, or a caller's widget inside a scroll area. Each form has its
 * own open() and constructor, and a non-null _scroll is what tells them apart later, in relayout()
 * and paintEvent(). Both constructors create the children first and call present() last. Child
 * geometry is computed by hand from the sheet's current size. A tapped entry reports its index
 * through choose(), while the callback handed to ModalDialog answers with nullopt.
 */
#include "widgets/dialogs/bottom_sheet.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kSheetTitlePx = 18;
constexpr double kSheetTextPx = 13.5;
constexpr double kSheetEntryTitlePx = 15;
constexpr double kSheetEntrySubtitlePx = 12.5;
constexpr double kSheetIconPx = 24;
constexpr int kSheetTitleGap = 8;
constexpr int kSheetHeadingGap = 12;
constexpr int kSheetHandleGap = 10;
constexpr int kSheetHandleWidth = 36;
constexpr int kSheetHandleHeight = 4;
// Above and below the caller's widgets.
constexpr int kBodyPadding = 8;

QFont sheetTitleFont() { return weightedFont(kSheetTitlePx, QFont::DemiBold); }
QFont sheetTextFont() { return weightedFont(kSheetTextPx); }

// The grab handle, the title and the text, wrapped to the sheet's width.
class BottomSheetHeading final : public QWidget {
 public:
  BottomSheetHeading(QString title, QString text, const DialogLook& look, QWidget* parent)
      : QWidget(parent), _title(std::move(title)), _text(std::move(text)), _look(look) {
    setObjectName(QStringLiteral("bottomSheetHeading"));
  }

  // Adds up the same pieces that paintEvent() stacks, with the same fonts and wrap flag, so the
  // two must change together. The 1e6 height leaves the text unbounded downwards, so only the
  // width makes it wrap. With a title 22 high and a text 34 high the sum is 4 + 10 + 22 + 8 + 34 =
  // 78; with both empty it is 14.
  int heightFor(int width) const {
    const QRectF area(0, 0, width, 1e6);
    double height = kSheetHandleHeight + kSheetHandleGap;
    if (!_title.isEmpty())
      height += QFontMetricsF(sheetTitleFont()).boundingRect(area, Qt::TextWordWrap, _title).height();
    if (!_text.isEmpty())
      height += kSheetTitleGap + QFontMetricsF(sheetTextFont()).boundingRect(area, Qt::TextWordWrap, _text).height();
    // Rounded up, because cutting a fractional text height down could clip the last line.
    return static_cast<int>(std::ceil(height));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(_look.messageInk, 0.4));
    painter.drawRoundedRect(QRectF((width() - kSheetHandleWidth) / 2.0, 0, kSheetHandleWidth, kSheetHandleHeight), 2,
                            2);
    double top = kSheetHandleHeight + kSheetHandleGap;
    const QRectF area(0, 0, width(), 1e6);
    if (!_title.isEmpty()) {
      painter.setFont(sheetTitleFont());
      painter.setPen(_look.titleInk);
      const QRectF box = QFontMetricsF(sheetTitleFont()).boundingRect(area, Qt::TextWordWrap, _title);
      drawBoxedText(painter, QRectF(0, top, width(), box.height()), Qt::TextWordWrap | Qt::AlignLeft, _title);
      top += box.height() + kSheetTitleGap;
    }
    if (!_text.isEmpty()) {
      painter.setFont(sheetTextFont());
      painter.setPen(_look.messageInk);
      drawBoxedText(painter, QRectF(0, top, width(), height() - top), Qt::TextWordWrap | Qt::AlignLeft, _text);
    }
  }

 private:
  QString _title;
  QString _text;
  DialogLook _look;
};

}  // namespace

// --- SheetEntryView ------------------------------------------------------------------------------

SheetEntryView::SheetEntryView(SheetEntry entry, QColor titleInk, QColor subtitleInk, QColor accent, QWidget* parent)
    : TapArea(parent), _entry(std::move(entry)), _titleInk(titleInk), _subtitleInk(subtitleInk), _accent(accent) {
  setObjectName(QStringLiteral("sheetEntry"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void SheetEntryView::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void SheetEntryView::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void SheetEntryView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (isPressed() || _hovered) {
    painter.setPen(Qt::NoPen);
    // Pressed wins over hovered, so a press deepens the tint from 0.1 to 0.18 even while the
    // pointer is over the row.
    painter.setBrush(withAlpha(_accent, isPressed() ? 0.18 : 0.1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
  // The icon starts 12 from the left and is 24 wide, so its centre is at 24. The text then starts
  // at 24 + 12 + 16 = 52 and keeps 12 free on the right: a row 300 wide leaves 236 for text. The
  // clamp below keeps a very narrow row from giving a negative width.
  const double iconCentre = 12 + kSheetIconPx / 2;
  IconFont::instance().paint(painter, _entry.icon, QPointF(iconCentre, height() / 2.0), kSheetIconPx,
                             _entry.iconColor.value_or(_accent));
  const double left = iconCentre + kSheetIconPx / 2 + 16;
  const double textWidth = std::max(0.0, width() - left - 12);
  const QFont titleFont = weightedFont(kSheetEntryTitlePx, QFont::DemiBold);
  const QFont subtitleFont = weightedFont(kSheetEntrySubtitlePx);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  const bool hasSubtitle = !_entry.subtitle.isEmpty();
  // Title and subtitle are centred as one block, 2 apart; without a subtitle the title alone is
  // centred.
  const double block = titleMetrics.height() + (hasSubtitle ? 2 + subtitleMetrics.height() : 0);
  double top = (height() - block) / 2;
  painter.setFont(titleFont);
  painter.setPen(_titleInk);
  drawBoxedText(painter, QRectF(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_entry.title, Qt::ElideRight, textWidth));
  if (hasSubtitle) {
    top += titleMetrics.height() + 2;
    painter.setFont(subtitleFont);
    painter.setPen(_subtitleInk);
    drawBoxedText(painter, QRectF(left, top, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  subtitleMetrics.elidedText(_entry.subtitle, Qt::ElideRight, textWidth));
  }
}

// --- BottomSheet ---------------------------------------------------------------------------------

BottomSheet* BottomSheet::open(QWidget* context, QString title, QString text, std::vector<SheetEntry> entries,
                               Answer answer, DialogLook look) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new BottomSheet(window, std::move(title), std::move(text), std::move(entries), std::move(answer), look);
}

// The lambda copies answer while the base is being initialised, before the member initialiser
// moves it into _answer. Capturing it by move would leave _answer empty for choose().
BottomSheet::BottomSheet(QWidget* window, QString title, QString text, std::vector<SheetEntry> entries, Answer answer,
                         DialogLook look)
    : ModalDialog(window, look, [answer] { answer(std::nullopt); }),
      _title(std::move(title)),
      _text(std::move(text)),
      _answer(std::move(answer)) {
  setObjectName(QStringLiteral("bottomSheet"));
  _bottomFill = new QWidget(panel());
  _bottomFill->setObjectName(QStringLiteral("bottomSheetEdge"));
  _bottomFill->setAutoFillBackground(true);
  QPalette fill = _bottomFill->palette();
  fill.setColor(QPalette::Window, look.background);
  _bottomFill->setPalette(fill);
  // Uses the members, since the title and text parameters have already been moved from.
  _heading = new BottomSheetHeading(_title, _text, look, panel());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* view = new SheetEntryView(std::move(entries[i]), look.titleInk, look.messageInk, look.accent, panel());
    // The index is captured by value and is the entry's position in the caller's list, which is
    // the value the answer receives.
    connect(view, &TapArea::tapped, this, [this, i] { choose(i); });
    _entries.push_back(view);
  }
  present();
}

void BottomSheet::choose(std::size_t index) {
  // A second tap after an answer is ignored, so one sheet can't report two choices.
  if (isAnswered() || index >= _entries.size()) return;
  // The closure owns copies of the callback and the index, so running it doesn't read the sheet's
  // members.
  answerWith([answer = _answer, index] { answer(index); });
}

BottomSheet* BottomSheet::open(QWidget* context, QWidget* body, std::function<void()> dismissed, DialogLook look) {
  QWidget* window = context != nullptr ? context->window() : nullptr;
  return new BottomSheet(window, body, std::move(dismissed), look);
}

BottomSheet::BottomSheet(QWidget* window, QWidget* body, std::function<void()> dismissed, DialogLook look)
    : ModalDialog(window, look, std::move(dismissed)), _body(body) {
  setObjectName(QStringLiteral("bottomSheet"));
  _scroll = new QScrollArea(panel());
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  _scroll->viewport()->setAutoFillBackground(false);
  // relayoutBody() dereferences _body without a check, so a null body is replaced by an empty
  // widget.
  if (_body == nullptr) _body = new QWidget();
  // The scroll area takes ownership of the body here. setWidget() also turns the body's
  // autoFillBackground on, so it has to be cleared after this call, not before.
  _scroll->setWidget(_body);
  // The panel shows through the body.
  _body->setAutoFillBackground(false);
  present();
}

void BottomSheet::relayoutBody() {
  const int sheetWidth = std::min(kMaxWidth, width());
  int bodyHeight = _body->sizeHint().height();
  // Wrapping content needs its height at the real sheet width; sizeHint() is only the fallback
  // when neither the widget nor its layout ties height to width.
  if (_body->hasHeightForWidth()) {
    bodyHeight = _body->heightForWidth(sheetWidth);
  } else if (QLayout* layout = _body->layout(); layout != nullptr && layout->hasHeightForWidth()) {
    bodyHeight = layout->totalHeightForWidth(sheetWidth);
  }
  const int room = static_cast<int>(std::floor(height() * kMaxHeightShare));
  // A body 300 high asks for a sheet of 316, and the scroll area below gets 300 back, so nothing
  // scrolls. When room is smaller, the sheet stops there and the body scrolls within what is left.
  const int sheetHeight = std::min(room, bodyHeight + 2 * kBodyPadding);
  panel()->setGeometry((width() - sheetWidth) / 2, height() - sheetHeight, sheetWidth, sheetHeight);
  _scroll->setGeometry(0, kBodyPadding, sheetWidth, std::max(0, sheetHeight - 2 * kBodyPadding));
  // The square corners are painted by the sheet itself at the panel's position, so moving the
  // panel calls for a repaint.
  update();
}

void BottomSheet::paintEvent(QPaintEvent* event) {
  ModalDialog::paintEvent(event);
  // The list form squares its corners with _bottomFill instead.
  if (_scroll == nullptr) return;
  // The caller's widgets may reach the panel's foot, so its square lower corners are painted
  // behind the panel rather than by a widget of their own.
  QPainter painter(this);
  const QRect box = panel()->geometry();
  const int corner = static_cast<int>(DialogPanel::kCornerRadius);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: with a bottom of 599 and
  // a radius of, say, 20, the fill covers rows 580 to 599.
  painter.fillRect(QRect(box.left(), box.bottom() - corner + 1, box.width(), corner), look().background);
}

void BottomSheet::relayout() {
  if (_scroll != nullptr) {
    relayoutBody();
    return;
  }
  const int sheetWidth = std::min(kMaxWidth, width());
  const int inner = std::max(0, sheetWidth - 2 * kPadding);
  // The cast holds because _scroll is null only in the list form, whose constructor makes _heading
  // a BottomSheetHeading.
  const int headingHeight = static_cast<BottomSheetHeading*>(_heading)->heightFor(inner);
  const int listHeight = static_cast<int>(_entries.size()) * SheetEntryView::kHeight;
  const int sheetHeight = std::min(height(), 12 + headingHeight + kSheetHeadingGap + listHeight + kPadding);
  panel()->setGeometry((width() - sheetWidth) / 2, height() - sheetHeight, sheetWidth, sheetHeight);
  // Square lower corners: the sheet rises from the window's edge.
  const int radius = static_cast<int>(DialogPanel::kCornerRadius);
  // Coordinates are relative to the panel, the fill's parent. Lowering it afterwards keeps it
  // behind the heading and the entries.
  _bottomFill->setGeometry(0, std::max(0, sheetHeight - radius), sheetWidth, radius);
  _bottomFill->lower();
  _heading->setGeometry(kPadding, 12, inner, headingHeight);
  int y = 12 + headingHeight + kSheetHeadingGap;
  for (SheetEntryView* view : _entries) {
    // Rows reach 8 past the heading on both sides, giving the highlight some margin; with the
    // row's own inset of 12, the icon starts 4 to the right of the heading's edge.
    view->setGeometry(kPadding - 8, y, inner + 16, SheetEntryView::kHeight);
    y += SheetEntryView::kHeight;
  }
  update();
}

}  // namespace zv
