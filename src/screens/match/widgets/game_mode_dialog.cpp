/*
 * Shows a modal panel over the window in which the player picks a deck, an opponent and a side,
 * and hands the choice back through a future. The state object holds the choices; the widgets hold
 * none of their own. A tap calls into the state, the state reports a change through onChanged, and
 * rebuild throws the panel away and makes a new one from the current values. The future is
 * completed once, either by finish or by the destructor. The rows, chips and buttons paint
 * themselves, and each one's size hint has to agree with the distances its paint code uses.
 */
#include "screens/match/widgets/game_mode_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "config/ui_settings.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/soft_circle.h"

namespace zv {

namespace {

using game_mode_dialog::ActionButton;
using game_mode_dialog::DialogPart;
using game_mode_dialog::RadioRow;
using game_mode_dialog::SideChip;

// These start one above Qt::UserRole because addItem stores its own user data under Qt::UserRole
// itself.
constexpr int kRoleTrailing = Qt::UserRole + 1;
constexpr int kRoleTrailingColor = Qt::UserRole + 2;
constexpr int kRoleId = Qt::UserRole + 3;

// Pixel sizes are whole numbers in Qt, so the scaled size is rounded first and then held at
// kSmallestTextPx or more, however small the scale gets.
QFont textFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(std::max(kSmallestTextPx, static_cast<int>(std::lround(pixelSize))));
  f.setWeight(weight);
  f.setItalic(italic);
  return f;
}

// Scales a distance and rounds it to whole pixels, but never below 1, so spacings do not vanish in
// a small window: 20 at scale 0.75 gives 15, and 1 at scale 0.3 gives 1 instead of 0.
int px(double value, double scale) { return std::max(1, static_cast<int>(std::lround(value * scale))); }

QString qt(const std::string& text) { return QString::fromStdString(text); }

// An absent text stays absent instead of becoming an empty string, because RadioRow reserves a
// second line whenever a subtitle is present.
std::optional<QString> qtOptional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return qt(*text);
}

// The dialog's title line and its section headers: an icon and a title in the accent colour.
class HeadingView final : public QWidget {
 public:
  HeadingView(QString text, std::string_view icon, QColor accent, double size, bool divider, QWidget* parent = nullptr)
      : QWidget(parent), _text(std::move(text)), _icon(icon), _accent(accent), _size(size), _divider(divider) {
    setObjectName(QStringLiteral("heading"));
  }
  // The icon gets a column of 1.4 times the text size, followed by a gap of 8; paintEvent starts
  // the text at that same offset, so the two must change together. A divider adds 12 pixels of
  // height for the line under the text, against 2 without one.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(textFont(_size, QFont::Bold));
    const double width = _size * 1.4 + 8 + metrics.horizontalAdvance(_text);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + (_divider ? 12 : 2)))};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont f = textFont(_size, QFont::Bold);
    const QFontMetricsF metrics(f);
    const double line = metrics.height();
    // The centre at 0.7 times the size is the middle of the 1.4 wide icon column. At size 20 the
    // column is 28 wide, the icon is centred at 14 and the text starts at 36.
    IconFont::instance().paint(painter, _icon, {_size * 0.7, line / 2 + 1}, _size * 1.3, _accent);
    painter.setFont(f);
    painter.setPen(_accent);
    drawBoxedText(painter, QRectF(_size * 1.4 + 8, 0, width(), line), Qt::AlignLeft | Qt::AlignVCenter, _text);
    if (_divider) {
      painter.setPen(QPen(withAlpha(_accent, 0.45), 1));
      painter.drawLine(QPointF(0, height() - 1.5), QPointF(width(), height() - 1.5));
    }
  }

 private:
  QString _text;
  std::string _icon;
  QColor _accent;
  double _size;
  bool _divider;
};

// A thin accent line.
class DividerLine final : public QWidget {
 public:
  DividerLine(QColor accent, QWidget* parent = nullptr) : QWidget(parent), _accent(accent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(_accent, 0.45));
  }

 private:
  QColor _accent;
};

// The small spinner of a list still loading.
class SpinnerView final : public QWidget {
 public:
  SpinnerView(QColor accent, int size, QWidget* parent = nullptr) : QWidget(parent), _accent(accent) {
    setObjectName(QStringLiteral("loadingSpinner"));
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 2 so that the 2 pixel pen, which straddles the outline, stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(withAlpha(_accent, 0.25), 2));
    painter.drawEllipse(box);
    painter.setPen(QPen(_accent, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and anticlockwise. This
    // one starts at twelve o'clock and runs 110 degrees clockwise, ending 20 degrees past three
    // o'clock.
    painter.drawArc(box, 90 * 16, -110 * 16);
  }

 private:
  QColor _accent;
};

// The opponent preview: the name and stars, the tags, and the short biography to the right.
class PreviewView final : public QWidget {
 public:
  PreviewView(OpponentPreview preview, QColor primary, QColor accent, double scale, QWidget* parent = nullptr)
      : QWidget(parent), _preview(std::move(preview)), _primary(primary), _accent(accent), _scale(scale) {
    setObjectName(QStringLiteral("opponentPreview"));
  }
  // Adds up what paintEvent stacks on the left. At scale 1 the extra height is 6 + 22 = 28 pixels:
  // the padding of 10 above and below, the gap of 4 between name and tags, and the 4 by which a
  // tag chip is taller than its text. The biography adds nothing, as it has to fit into this
  // height.
  QSize sizeHint() const override {
    const double line = QFontMetricsF(textFont(13 * _scale, QFont::Bold)).height();
    const double tag = QFontMetricsF(textFont(10 * _scale)).height() + 6;
    return {px(300, _scale), static_cast<int>(std::ceil(line + tag + 22 * _scale))};
  }
  // The width may shrink to nothing, so a long name or biography cannot force the panel wider; the
  // text is cut to fit when it is painted.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(withAlpha(_primary, 0.16));
    painter.setPen(QPen(withAlpha(_accent, 0.35), 1));
    painter.drawRoundedRect(box, 8 * _scale, 8 * _scale);
    const double pad = 10 * _scale;
    // With a biography the left column gets half of the inner width, otherwise all of it. At width
    // 300 and scale 1 that is 140 or 280.
    const double leftWidth = _preview.shortBio.empty() ? width() - 2 * pad : (width() - 2 * pad) * 0.5;
    const QFont nameFont = textFont(13 * _scale, QFont::Bold);
    const QFontMetricsF nameMetrics(nameFont);
    const QString name = qt(_preview.name);
    const QString stars = QStringLiteral("  ") + qt(_preview.stars);
    const QFont starFont = textFont(12 * _scale);
    const double starWidth = QFontMetricsF(starFont).horizontalAdvance(stars);
    // The stars are measured first and their width is set aside, so a long name is shortened and
    // the stars stay whole. The floor of 10 keeps the width positive in a very narrow widget.
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, std::max(10.0, leftWidth - starWidth));
    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(pad, pad, std::max(10.0, leftWidth - starWidth), nameMetrics.height()),
                  Qt::AlignLeft | Qt::AlignTop, shownName);
    painter.setFont(starFont);
    painter.setPen(QColor::fromRgba(material::kAmber));
    // The stars stand on the name's baseline.
    const QFontMetricsF starMetrics(starFont);
    // Measured from the shortened name, so the stars follow directly after the ellipsis.
    const double starsLeft = pad + nameMetrics.horizontalAdvance(shownName);
    // Both texts are aligned to the top of their boxes, which puts a baseline one ascent below the
    // top. Moving the star box down by the difference of the two ascents brings the baselines
    // together.
    drawBoxedText(painter,
                  QRectF(starsLeft, pad + nameMetrics.ascent() - starMetrics.ascent(), pad + leftWidth - starsLeft,
                         starMetrics.height()),
                  Qt::AlignLeft | Qt::AlignTop, stars);

    const QFont tagFont = textFont(10 * _scale, QFont::DemiBold);
    const QFontMetricsF tagMetrics(tagFont);
    double x = pad;
    const double top = pad + nameMetrics.height() + 4 * _scale;
    painter.setFont(tagFont);
    for (const std::string& tag : _preview.tags) {
      const QString text = qt(tag);
      // The 12 extra pixels leave 6 on each side of the text. Half the chip's height as corner
      // radius, below, gives it fully round ends.
      const double w = tagMetrics.horizontalAdvance(text) + 12;
      const QRectF chip(x, top, w, tagMetrics.height() + 4);
      painter.setBrush(withAlpha(_accent, 0.18));
      painter.setPen(QPen(withAlpha(_accent, 0.6), 1));
      painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
      painter.setPen(_accent);
      drawBoxedText(painter, chip, Qt::AlignCenter, text);
      x += w + 6;
    }
    if (_preview.shortBio.empty()) return;
    // The biography in italics, at most two lines, the rest cut with an ellipsis.
    const QFont bioFont = textFont(11 * _scale, QFont::Normal, true);
    const QFontMetricsF bioMetrics(bioFont);
    const double bioLeft = pad + leftWidth + 8 * _scale;
    const double bioWidth = width() - bioLeft - pad;
    // The layout is used only to find where the lines break. Each line is then cut out of the same
    // string by its start and length and painted as separate text.
    QTextLayout layout(qt(_preview.shortBio), bioFont);
    layout.beginLayout();
    std::vector<QString> lines;
    const QString all = qt(_preview.shortBio);
    for (int i = 0; i < 2; ++i) {
      QTextLine line = layout.createLine();
      // An invalid line means the text has run out, so a short biography yields a single entry.
      if (!line.isValid()) break;
      line.setLineWidth(bioWidth);
      QString text = all.mid(line.textStart(), line.textLength()).trimmed();
      // When text is left over after the second line, the whole remainder from that line's start
      // is elided. Eliding only the line's own part would add no ellipsis, because that part
      // already fits the width.
      if (i == 1 && line.textStart() + line.textLength() < all.size())
        text = bioMetrics.elidedText(all.mid(line.textStart()), Qt::ElideRight, bioWidth);
      lines.push_back(text);
    }
    layout.endLayout();
    painter.setFont(bioFont);
    painter.setPen(QColor(255, 255, 255, 170));
    // One or two lines are centred as a block on the full height of the widget, independent of the
    // name and tags on the left.
    const double blockTop = (height() - lines.size() * bioMetrics.height()) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i)
      drawBoxedText(painter, QRectF(bioLeft, blockTop + i * bioMetrics.height(), bioWidth, bioMetrics.height()),
                    Qt::AlignLeft | Qt::AlignTop, lines[i]);
  }

 private:
  OpponentPreview _preview;
  QColor _primary;
  QColor _accent;
  double _scale;
};

// A list entry: its text, and a trailing text in its own colour (a deck's card count, an
// opponent's stars).
class EntryDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws a row of the open list from the right edge inwards: the icon, then the trailing text,
  // then the entry's own text in whatever width remains. With the right edge at 200, an icon of 14
  // moves the limit to 180 and a trailing text 20 wide moves it on to 152. The base class paint is
  // not called, so anything a row should show has to be drawn here.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selected and hovered rows get the same faint highlight, so moving by keyboard and pointing
    // with the mouse look alike.
    if ((option.state & QStyle::State_Selected) != 0 || (option.state & QStyle::State_MouseOver) != 0)
      painter->fillRect(option.rect, QColor(255, 255, 255, 28));
    QRectF box = QRectF(option.rect).adjusted(8, 0, -8, 0);
    const QString trailing = index.data(kRoleTrailing).toString();
    const QColor trailingColor = index.data(kRoleTrailingColor).value<QColor>();
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QFontMetricsF metrics(option.font);
    double right = box.right();
    if (!icon.isNull()) {
      const int size = static_cast<int>(metrics.height());
      icon.paint(painter,
                 QRect(static_cast<int>(right - size), static_cast<int>(box.center().y() - size / 2.0), size, size));
      right -= size + 6;
    }
    if (!trailing.isEmpty()) {
      const double w = metrics.horizontalAdvance(trailing);
      painter->setFont(option.font);
      painter->setPen(trailingColor);
      // The box is exactly as wide as the measured text, which keeps the counts or stars of all
      // rows flush at the right.
      drawBoxedText(*painter, QRectF(right - w, box.top(), w, box.height()), Qt::AlignVCenter | Qt::AlignRight,
                    trailing);
      right -= w + 8;
    }
    painter->setFont(option.font);
    painter->setPen(Qt::white);
    drawBoxedText(*painter, QRectF(box.left(), box.top(), right - box.left(), box.height()),
                  Qt::AlignVCenter | Qt::AlignLeft,
                  metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, right - box.left()));
    painter->restore();
  }
  // The width comes from the base class, but the height is the font's plus 10, so rows with and
  // without an icon are equally tall.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(static_cast<int>(QFontMetricsF(option.font).height() + 10));
    return size;
  }
};

// Returns a list without a parent; the caller hands it to RadioRow::setTrailing, which makes it a
// child of the row.
QComboBox* makeList(QColor accent, double scale, const QString& hint) {
  auto* list = new QComboBox;
  list->setObjectName(QStringLiteral("choiceList"));
  list->setFont(textFont(12 * scale));
  list->setPlaceholderText(hint);
  // The delegate is made a child of the list, so it is deleted together with it.
  list->setItemDelegate(new EntryDelegate(list));
  list->setMinimumWidth(px(140, scale));
  // The size hint now follows a fixed length of 10 characters instead of the longest entry, so a
  // long deck or opponent name does not stretch the row.
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(10);
  // Both places marked %1 take the same border colour. It is written as #AARRGGBB, because the
  // plain form would lose the 0.6 opacity.
  list->setStyleSheet(QStringLiteral("QComboBox { background: rgba(0,0,0,0.35); color: white; border: 1px solid %1; "
                                     "border-radius: 6px; padding: 3px 8px; }"
                                     "QComboBox::drop-down { border: none; width: 18px; }"
                                     "QComboBox QAbstractItemView { background: #1b1426; color: white; border: 1px "
                                     "solid %1; selection-background-color: rgba(255,255,255,0.12); }")
                          .arg(withAlpha(accent, 0.6).name(QColor::HexArgb)));
  return list;
}

}  // namespace

// --- Parts ----------------------------------------------------------------------------------------

namespace game_mode_dialog {

RadioRow::RadioRow(QString title, std::optional<QString> subtitle, QColor primary, QColor accent, double scale,
                   QWidget* parent)
    : DialogPart(parent),
      _title(std::move(title)),
      _subtitle(std::move(subtitle)),
      _primary(primary),
      _accent(accent),
      _scale(scale) {
  setObjectName(QStringLiteral("radioRow"));
  setCursor(Qt::PointingHandCursor);
}

// A repaint is enough, as the chosen look changes colours and the dot but no sizes.
void RadioRow::setChosen(bool chosen) {
  _chosen = chosen;
  update();
}

// Switches tapping off through setTappable instead of QWidget::setEnabled, which would also
// disable the trailing control, being a child of the row.
void RadioRow::setRowEnabled(bool enabled) {
  _enabled = enabled;
  setTappable(enabled);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

// The row becomes the control's parent and so its owner. Call this before the row is laid out and
// shown, as buildBody does: the control is positioned only in resizeEvent, and a child added to a
// row already visible would need a show of its own.
void RadioRow::setTrailing(QWidget* control) {
  _trailing = control;
  control->setParent(this);
  updateGeometry();
}

// The height follows the taller of the text block and the trailing control, plus 14 at scale 1.
// Title and subtitle of 16 and 13 with a control of 26 give 29 + 14 = 43.
QSize RadioRow::sizeHint() const {
  double height = QFontMetricsF(textFont(13 * _scale, QFont::DemiBold)).height();
  if (_subtitle) height += QFontMetricsF(textFont(11 * _scale)).height();
  if (_trailing != nullptr) height = std::max(height, static_cast<double>(_trailing->sizeHint().height()));
  return {px(300, _scale), static_cast<int>(std::ceil(height + 14 * _scale))};
}

void RadioRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_trailing == nullptr) return;
  const QFontMetricsF metrics(textFont(13 * _scale, QFont::DemiBold));
  // The first three terms (margin, radio ring, gap) are the text offset used in paintEvent; then
  // come the title's width and one more gap. At scale 1 a title 100 wide puts the control at 152,
  // and in a row 400 wide it reaches to 392, so it is 240 wide.
  const int left = static_cast<int>(
      std::ceil(12 * _scale + 18 * _scale + 10 * _scale + metrics.horizontalAdvance(_title) + 12 * _scale));
  const int right = width() - px(8, _scale);
  const int h = _trailing->sizeHint().height();
  // In a row too narrow for both, the width stops at 0 instead of turning negative.
  _trailing->setGeometry(left, (height() - h) / 2, std::max(0, right - left), h);
}

void RadioRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity applies to everything this painter draws, so box, ring and texts of a disabled row
  // dim together. The trailing control paints itself and is not dimmed by it.
  painter.setOpacity(_enabled ? 1.0 : 0.5);
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setBrush(_chosen ? withAlpha(_primary, 0.18) : QColor(255, 255, 255, 8));
  painter.setPen(QPen(_chosen ? _accent : QColor(255, 255, 255, 40), _chosen ? 1.5 : 1));
  painter.drawRoundedRect(box, 8 * _scale, 8 * _scale);

  const double radio = 18 * _scale;
  // At scale 1 the ring is centred 21 from the left, a margin of 12 plus half of 18. Its radius is
  // 8, and the dot of a chosen row has 4.5.
  const QPointF centre(12 * _scale + radio / 2, height() / 2.0);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(_chosen ? _accent : QColor::fromRgba(material::kGrey), 2));
  painter.drawEllipse(centre, radio / 2 - 1, radio / 2 - 1);
  if (_chosen) {
    painter.setBrush(_accent);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, radio / 4, radio / 4);
  }
  const double left = 12 * _scale + radio + 10 * _scale;
  const QFont titleFont = textFont(13 * _scale, QFont::DemiBold);
  const QFont subFont = textFont(11 * _scale);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subMetrics(subFont);
  // Title and subtitle are centred as one block, so a row without a subtitle has its title in the
  // middle.
  const double block = titleMetrics.height() + (_subtitle ? subMetrics.height() : 0);
  double top = (height() - block) / 2;
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(left, top, width() - left - 8, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                _title);
  if (_subtitle) {
    top += titleMetrics.height();
    painter.setFont(subFont);
    painter.setPen(QColor::fromRgba(material::kGrey));
    drawBoxedText(painter, QRectF(left, top, width() - left - 8, subMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                  subMetrics.elidedText(*_subtitle, Qt::ElideRight, width() - left - 8));
  }
}

SideChip::SideChip(PlayerSide side, QString label, std::string_view icon, QColor color, QColor primary, QColor accent,
                   double scale, bool iconBeside, QWidget* parent)
    : DialogPart(parent),
      _side(side),
      _label(std::move(label)),
      _icon(icon),
      _color(color),
      _primary(primary),
      _accent(accent),
      _scale(scale),
      _iconBeside(iconBeside) {
  // The object name is shared by all the side chips; which side a chip stands for is kept in
  // _side.
  setObjectName(QStringLiteral("sideChip"));
  setCursor(Qt::PointingHandCursor);
}

void SideChip::setChosen(bool chosen) {
  _chosen = chosen;
  update();
}

// Beside each other, the taller of icon and label sets the height; stacked, both count, with a gap
// between. With a label 13 high at scale 1 that is 20 + 12 = 32 against 20 + 4 + 13 + 14 = 51,
// which is what the side by side form saves in a low window.
QSize SideChip::sizeHint() const {
  const double text = QFontMetricsF(textFont(11 * _scale, QFont::DemiBold)).height();
  const double icon = 20 * _scale;
  const double height = _iconBeside ? std::max(text, icon) + 12 * _scale : icon + 4 * _scale + text + 14 * _scale;
  return {px(90, _scale), static_cast<int>(std::ceil(height))};
}

void SideChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setBrush(_chosen ? withAlpha(_primary, 0.22) : QColor(0, 0, 0, 90));
  painter.setPen(QPen(_chosen ? _accent : withAlpha(QColor::fromRgba(material::kGrey), 0.6), _chosen ? 1.5 : 1));
  painter.drawRoundedRect(box, 8 * _scale, 8 * _scale);
  // The side's own colour appears only on the chosen chip; the others show a grey icon.
  const QColor iconColor = _chosen ? _color : QColor::fromRgba(material::kGrey);
  const QFont labelFont = textFont(11 * _scale, QFont::DemiBold);
  const QFontMetricsF metrics(labelFont);
  const double icon = 20 * _scale;
  painter.setFont(labelFont);
  painter.setPen(_chosen ? QColor(Qt::white) : QColor(255, 255, 255, 170));
  if (_iconBeside) {
    // Icon, gap and label are centred as one group. In a chip 100 wide with a label of 40 the
    // group is 64 wide and starts at 18, which puts the icon's centre at 28 and the label at 42.
    const double w = icon + 4 + metrics.horizontalAdvance(_label);
    const double x = (width() - w) / 2;
    IconFont::instance().paint(painter, _icon, {x + icon / 2, height() / 2.0}, icon, iconColor);
    drawBoxedText(painter, QRectF(x + icon + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    return;
  }
  // The same sum as in sizeHint without the outer 14, so at its hinted height a stacked chip keeps
  // 7 free above and below at scale 1.
  const double block = icon + 4 * _scale + metrics.height();
  const double top = (height() - block) / 2;
  IconFont::instance().paint(painter, _icon, {width() / 2.0, top + icon / 2}, icon, iconColor);
  drawBoxedText(painter, QRectF(0, top + icon + 4 * _scale, width(), metrics.height()), Qt::AlignCenter,
                metrics.elidedText(_label, Qt::ElideRight, width() - 6));
}

// An invalid fill colour makes a plain text button with no box behind it, and an empty icon name
// makes one without an icon. Both cases are told apart in sizeHint and paintEvent, not here.
ActionButton::ActionButton(QString label, std::string_view icon, QColor fill, double scale, QWidget* parent)
    : DialogPart(parent), _label(std::move(label)), _icon(icon), _fill(fill), _scale(scale) {
  setObjectName(QStringLiteral("actionButton"));
  setCursor(Qt::PointingHandCursor);
}

// Keeps tapping, cursor and look in step; setting _enabled alone would grey the button while it
// still reacted to a tap.
void ActionButton::setButtonEnabled(bool enabled) {
  _enabled = enabled;
  setTappable(enabled);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

QSize ActionButton::sizeHint() const {
  const QFontMetricsF metrics(textFont(12 * _scale, QFont::Bold));
  // Without an icon the gap of 6 goes as well, so the label alone is centred, just as in
  // paintEvent.
  const double icon = _icon.empty() ? 0 : 18 * _scale + 6;
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_label) + icon + 28 * _scale)),
          static_cast<int>(std::ceil(metrics.height() + 16 * _scale))};
}

void ActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QFont labelFont = textFont(12 * _scale, QFont::Bold);
  const QFontMetricsF metrics(labelFont);
  // This grey is what a button without a fill keeps, whether enabled or not; only a filled button
  // changes its look when disabled.
  QColor textColor = QColor::fromRgba(material::kGrey);
  if (_fill.isValid()) {
    const QColor fill = _enabled ? _fill : QColor(0x61, 0x61, 0x61);
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 6 * _scale, 6 * _scale);
    textColor = _enabled ? QColor(Qt::white) : QColor(255, 255, 255, 110);
  }
  const double icon = _icon.empty() ? 0 : 18 * _scale;
  const double w = icon + (icon > 0 ? 6 : 0) + metrics.horizontalAdvance(_label);
  // Centres icon, gap and label together. At scale 1 a label of 80 with an icon makes 18 + 6 + 80
  // = 104, so in a button 140 wide the group starts at 18.
  const double x = (width() - w) / 2;
  if (icon > 0) IconFont::instance().paint(painter, _icon, {x + icon / 2, height() / 2.0}, icon, textColor);
  painter.setFont(labelFont);
  painter.setPen(textColor);
  drawBoxedText(painter, QRectF(x + icon + (icon > 0 ? 6 : 0), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                _label);
}

}  // namespace game_mode_dialog

// --- The dialog -----------------------------------------------------------------------------------

Future<std::optional<GameModeSelection>> GameModeDialog::show(QWidget* context, bool isDemo,
                                                              GameModeDialogSources sources, UISettings* settings) {
  // The dialog covers the whole top-level window, not just the widget passed in. Without a context
  // it has no parent and becomes a window of its own.
  QWidget* window = context != nullptr ? context->window() : nullptr;
  // Nobody has to delete the dialog: finish schedules its deletion, and a parent window that is
  // destroyed first takes it along.
  auto* dialog = new GameModeDialog(window, isDemo, std::move(sources), settings);
  // The qualified call is needed because the static show of this class hides the one inherited
  // from QWidget.
  dialog->QWidget::show();
  dialog->raise();
  dialog->setFocus(Qt::PopupFocusReason);
  return dialog->result();
}

GameModeDialog::GameModeDialog(QWidget* window, bool isDemo, GameModeDialogSources sources, UISettings* settings)
    : QWidget(window),
      _isDemo(isDemo),
      _primary(QColor::fromRgba(isDemo ? material::kDeepPurple : material::kOrange)),
      _accent(QColor::fromRgba(isDemo ? material::kDeepPurple300 : material::kOrange300)),
      _state(std::move(sources)) {
  setObjectName(QStringLiteral("gameModeDialog"));
  setFocusPolicy(Qt::StrongFocus);
  if (window != nullptr) {
    // Qt does not resize a child along with its parent by itself; the filter watches the window's
    // resize events so that the dialog can keep covering it.
    window->installEventFilter(this);
    setGeometry(window->rect());
  } else {
    resize(1280, 720);
  }
  // Uses the settings passed in, or the shared instance when there are none. The callback rebuilds
  // the panel, as the layout has to be worked out afresh.
  _fullscreen = std::make_unique<FullscreenAware>(this, settings != nullptr ? *settings : UISettings::instance(),
                                                  [this] { rebuild(); });
  // The hook is set and a first panel built before the load is spawned, so a change reported by
  // the load finds both in place. Until the data arrives, the panel shows what the state holds at
  // the start.
  _state.onChanged = [this] { rebuild(); };
  rebuild();
  _tasks.spawn(_state.loadData(), "game mode dialog load");
}

GameModeDialog::~GameModeDialog() {
  // The state is closed and its hook cleared before the tasks are cancelled, so nothing that
  // happens while they wind down can call rebuild on a dialog being destroyed.
  _state.close();
  _state.onChanged = nullptr;
  _tasks.cancelAll();
  // A window closed under the dialog counts as "Cancel".
  if (!_finished) _result.complete(std::nullopt);
}

QString GameModeDialog::titleText() const {
  return _isDemo ? QStringLiteral("DEMO MODE") : QStringLiteral("DEBUG GAME SETUP");
}

void GameModeDialog::startGame() {
  // The button is enabled or disabled only when the panel is built, so the condition is asked
  // again at the moment of the tap.
  if (!_state.canStart()) return;
  finish(_state.selection());
}

void GameModeDialog::cancel() { finish(std::nullopt); }

// The common end of "START GAME" and "Cancel", where an empty selection means cancelled. The flag
// is set first, so a second call returns at once and the destructor does not complete the result
// again.
void GameModeDialog::finish(std::optional<GameModeSelection> selection) {
  if (_finished) return;
  _finished = true;
  _state.close();
  _state.onChanged = nullptr;
  hide();
  // Deletion waits for the event loop, because this runs inside a signal from a button that the
  // dialog owns, and _result is still used on the next line.
  deleteLater();
  // Completed last, so whoever is waiting finds the dialog already hidden and its state closed.
  _result.complete(std::move(selection));
}

// Makes the whole panel again from the state, for any change: a tap, loaded data, a new window
// size. The widget pointers kept as members are replaced on the way, so none of them may be held
// across a call. Once the dialog is finished a late change is ignored.
void GameModeDialog::rebuild() {
  if (_finished) return;
  // Measured on the parent window if there is one, else on the dialog itself, which the
  // constructor set to 1280 by 720.
  const QSize area = parentWidget() != nullptr ? parentWidget()->size() : size();
  _layout = GameModeDialogLayout::forWindow(area.width(), area.height());
  const double s = _layout.scale;
  // The old panel may hold the control whose click asked for this rebuild: it goes after the click.
  if (_panel != nullptr) {
    // Hidden at once, since the deferred deletion leaves the old panel alive for a while and it
    // would otherwise still be visible along with the new one.
    _panel->hide();
    _panel->deleteLater();
  }
  // These pointers belong to the old panel, which is about to be deleted; buildBody fills the list
  // again.
  _chips.clear();
  _panel = new QWidget(this);
  _panel->setObjectName(QStringLiteral("gameModePanel"));
  _panelLayout = new QVBoxLayout(_panel);
  const int pad = px(20, s);
  _panelLayout->setContentsMargins(pad, px(16, s), pad, px(14, s));
  _panelLayout->setSpacing(px(10, s));
  _panelLayout->addWidget(
      new HeadingView(titleText(), _isDemo ? "sports_esports" : "bug_report", _accent, 17 * s, true));

  // The body comes back without a parent; either the scroll area or the panel's layout takes it
  // over below. Heading and footer stay outside it, so they remain in view while the body scrolls.
  QWidget* body = buildBody();
  if (_layout.scrolls) {
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("dialogScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    // The panel's background is painted by the dialog underneath. With opaque window and base
    // colours the scroll area would cover that gradient with a flat box.
    QPalette clear = _scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    _scroll->setPalette(clear);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; }"
                       "QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 3px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    body->setAutoFillBackground(false);
    _scroll->setWidget(body);
    // The stretch gives spare or missing height to the scroll area, while heading, divider and
    // buttons keep theirs.
    _panelLayout->addWidget(_scroll, 1);
  } else {
    // placePanel reads this pointer to tell the two forms apart, so it must not keep pointing at
    // the scroll area of an earlier panel.
    _scroll = nullptr;
    _panelLayout->addWidget(body, 1);
  }

  _panelLayout->addWidget(new DividerLine(_accent));
  auto* footer = new QHBoxLayout;
  footer->setSpacing(px(10, s));
  footer->addStretch(1);
  // The invalid colour makes this a text button without a fill, which leaves the filled start
  // button as the prominent one.
  _cancel = new game_mode_dialog::ActionButton(QStringLiteral("Cancel"), "", QColor(), s);
  _start = new game_mode_dialog::ActionButton(QStringLiteral("START GAME"), "play_arrow", _primary, s);
  _start->setButtonEnabled(_state.canStart());
  connect(_cancel, &DialogPart::tapped, this, &GameModeDialog::cancel);
  connect(_start, &DialogPart::tapped, this, &GameModeDialog::startGame);
  footer->addWidget(_cancel);
  footer->addWidget(_start);
  _panelLayout->addLayout(footer);
  // Needs the complete layout, as the height is worked out from the size hints of everything added
  // above.
  placePanel();
  // A child created while its parent is already visible stays hidden until it is shown explicitly.
  _panel->show();
  // The panel's frame and shadow are painted by the dialog, so a panel of another size needs the
  // dialog repainted too.
  update();
}

// Builds the three sections from the state's current values. The handlers connected here only pass
// the choice to the state and touch no widget; the new look comes with the rebuild that follows a
// change. The returned widget has no parent yet.
QWidget* GameModeDialog::buildBody() {
  const double s = _layout.scale;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("dialogBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, px(4, s), 0);
  column->setSpacing(px(_layout.compact ? 5 : 8, s));
  const double headerSize = 12 * s;

  // Your deck.
  column->addWidget(new HeadingView(QStringLiteral("YOUR DECK"), "style", _accent, headerSize, false));
  _randomDeckRow = new RadioRow(QStringLiteral("Random Deck"),
                                qtOptional(GameModeDialogState::randomDeckSubtitle(_layout)), _primary, _accent, s);
  _randomDeckRow->setChosen(_state.randomDeck());
  connect(_randomDeckRow, &DialogPart::tapped, this, [this] { _state.chooseRandomDeck(); });
  column->addWidget(_randomDeckRow);
  _customDeckRow =
      new RadioRow(QStringLiteral("Custom Deck"), qtOptional(_state.customDeckSubtitle(_layout)), _primary, _accent, s);
  _customDeckRow->setChosen(!_state.randomDeck());
  _customDeckRow->setRowEnabled(_state.customDeckEnabled());
  connect(_customDeckRow, &DialogPart::tapped, this, [this] { _state.chooseCustomDeck(); });
  // Cleared before the tests below, because the list exists only while the custom deck is chosen
  // and its entries are loaded; the old pointer belongs to the previous panel.
  _deckList = nullptr;
  if (!_state.randomDeck()) {
    if (_state.decksLoading()) {
      _customDeckRow->setTrailing(new SpinnerView(_accent, px(18, s)));
    } else {
      _deckList = makeList(_accent, s, QStringLiteral("Select deck..."));
      for (const DeckListEntry& entry : _state.deckEntries()) {
        const QColor color = QColor::fromRgba(entry.playable ? material::kGreen400 : material::kOrange);
        // A deck that is not playable stays in the list and can be picked; it is only marked, with
        // a warning icon and an orange card count instead of a green one.
        _deckList->addItem(IconFont::instance().pixmap(entry.playable ? "check_circle" : "warning", 16, color),
                           qt(entry.name), QVariant::fromValue<qlonglong>(entry.deckId));
        // addItem appends, so the entry just added is the last row, and the further roles are set
        // on that one.
        const int row = _deckList->count() - 1;
        _deckList->setItemData(row, QString::number(entry.totalCards), kRoleTrailing);
        _deckList->setItemData(row, color, kRoleTrailingColor);
        _deckList->setItemData(row, QVariant::fromValue<qlonglong>(entry.deckId), kRoleId);
        // An empty choice equals no id, so no row is selected then. Setting the index in code does
        // not emit activated, which fires only for the user's own pick, so filling the list does
        // not choose a deck.
        if (_state.chosenDeckId() == entry.deckId) _deckList->setCurrentIndex(row);
      }
      // Index -1 means no entry, which is what brings up the placeholder text.
      if (!_state.chosenDeckId()) _deckList->setCurrentIndex(-1);
      connect(_deckList, &QComboBox::activated, this, [this](int row) {
        // The id is copied out of the list before the task starts, so the task does not depend on
        // a list that a rebuild replaces.
        const auto id = _deckList->itemData(row, kRoleId).toLongLong();
        // Choosing a deck is a task, so it goes into _tasks, which the destructor cancels along
        // with the load.
        _tasks.spawn(_state.chooseDeck(id), "game mode dialog deck");
      });
      // Passes the list to the row, which owns it from here on and places it to the right of the
      // title.
      _customDeckRow->setTrailing(_deckList);
    }
  }
  column->addWidget(_customDeckRow);

  // The computer opponent.
  column->addSpacing(px(4, s));
  column->addWidget(new HeadingView(QStringLiteral("AI OPPONENT"), "smart_toy", _accent, headerSize, false));
  _randomOpponentRow =
      new RadioRow(QStringLiteral("Random Opponent"), qtOptional(GameModeDialogState::randomOpponentSubtitle(_layout)),
                   _primary, _accent, s);
  _randomOpponentRow->setChosen(_state.randomOpponent());
  connect(_randomOpponentRow, &DialogPart::tapped, this, [this] { _state.chooseRandomOpponent(); });
  column->addWidget(_randomOpponentRow);
  // This row has no subtitle, so its height comes from the title or from the list beside it.
  _chooseOpponentRow = new RadioRow(QStringLiteral("Choose Opponent"), std::nullopt, _primary, _accent, s);
  _chooseOpponentRow->setChosen(!_state.randomOpponent());
  connect(_chooseOpponentRow, &DialogPart::tapped, this, [this] { _state.chooseOpponentRow(); });
  _opponentList = nullptr;
  // As with the decks: no control while the random row is chosen, a spinner while the
  // personalities load, then the list.
  if (!_state.randomOpponent()) {
    if (_state.personalitiesLoading()) {
      _chooseOpponentRow->setTrailing(new SpinnerView(_accent, px(18, s)));
    } else {
      _opponentList = makeList(_accent, s, QStringLiteral("Select opponent..."));
      for (const OpponentListEntry& entry : _state.opponentEntries()) {
        _opponentList->addItem(qt(entry.label), qt(entry.id));
        const int row = _opponentList->count() - 1;
        _opponentList->setItemData(row, qt(entry.stars), kRoleTrailing);
        _opponentList->setItemData(row, QColor::fromRgba(material::kAmber), kRoleTrailingColor);
        // The id travels as a QString and is turned back into a std::string in the handler below,
        // unlike the numeric deck id.
        _opponentList->setItemData(row, qt(entry.id), kRoleId);
        if (_state.chosenPersonalityId() == entry.id) _opponentList->setCurrentIndex(row);
      }
      if (!_state.chosenPersonalityId()) _opponentList->setCurrentIndex(-1);
      connect(_opponentList, &QComboBox::activated, this, [this](int row) {
        // Called directly rather than spawned, unlike the choice of a deck.
        _state.choosePersonality(_opponentList->itemData(row, kRoleId).toString().toStdString());
      });
      _chooseOpponentRow->setTrailing(_opponentList);
    }
  }
  column->addWidget(_chooseOpponentRow);
  _preview = nullptr;
  // The state decides from the layout and the choice whether there is a preview; without one the
  // pointer stays null and no space is taken.
  if (const auto preview = _state.preview(_layout)) {
    _preview = new PreviewView(*preview, _primary, _accent, s);
    column->addWidget(_preview);
  }

  // The side.
  column->addSpacing(px(4, s));
  column->addWidget(new HeadingView(QStringLiteral("YOUR SIDE"), "flag", _accent, headerSize, false));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(px(8, s));
  struct ChipSpec {
    PlayerSide side;
    const char* label;
    std::string_view icon;
    QColor color;
  };
  const ChipSpec specs[] = {
      {PlayerSide::random, "Random", "casino", _accent},
      {PlayerSide::sun, "Sun (1st)", "wb_sunny", QColor::fromRgba(material::kAmber)},
      {PlayerSide::moon, "Moon (2nd)", "nightlight_round", QColor::fromRgba(material::kLightBlue300)}};
  for (const ChipSpec& spec : specs) {
    // In a very compact window the icon moves beside the label, which makes the chips lower.
    auto* chip = new SideChip(spec.side, QString::fromUtf8(spec.label), spec.icon, spec.color, _primary, _accent, s,
                              _layout.veryCompact);
    chip->setChosen(_state.side() == spec.side);
    // The side is captured by value, because spec refers to a local array that is gone once this
    // function returns.
    connect(chip, &DialogPart::tapped, this, [this, side = spec.side] { _state.chooseSide(side); });
    // Equal stretch factors share out the width evenly, whatever the labels' lengths.
    chips->addWidget(chip, 1);
    _chips.push_back(chip);
  }
  column->addLayout(chips);
  // Takes up any spare height, so the sections stay together at the top.
  column->addStretch(1);
  return body;
}

// Gives the panel its size and centres it in the dialog. The width comes from the layout; the
// height is what the content wants, up to the layout's maximum.
void GameModeDialog::placePanel() {
  if (_panel == nullptr) return;
  const int width = static_cast<int>(std::lround(_layout.width));
  // Makes the layout take in the widgets just added, so the size hint read next is up to date.
  _panelLayout->activate();
  int wanted = _panelLayout->sizeHint().height();
  if (_scroll != nullptr && _scroll->widget() != nullptr) {
    // A scroll area's own hint does not stand for its full content, so it is swapped for the
    // body's. With a panel hint of 400, a scroll hint of 200 and a body of 520, the panel wants
    // 722; a maximum of 650 then cuts it to 650 and the rest scrolls.
    wanted = wanted - _scroll->sizeHint().height() + _scroll->widget()->sizeHint().height() + 2;
  }
  const int height = std::min(wanted, static_cast<int>(std::floor(_layout.maxHeight)));
  _panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void GameModeDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Black at 150 of 255 dims the window behind the dialog while leaving it recognisable.
  painter.fillRect(rect(), QColor(0, 0, 0, 150));
  if (_panel == nullptr) return;
  const QRectF box = QRectF(_panel->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
  const double radius = 16 * _layout.scale;
  // A soft shadow in the primary colour, then the panel's diagonal gradient and its border.
  for (int i = 6; i >= 1; --i) {
    painter.setPen(Qt::NoPen);
    // The layers are drawn from the outside in and overlap, so the shadow grows denser towards the
    // panel. The outermost, at i = 6, reaches 18 pixels out with an opacity of 0.035; the
    // innermost reaches 3 with 0.21. All are moved down by 4.
    painter.setBrush(withAlpha(_primary, 0.035 * (7 - i)));
    painter.drawRoundedRect(box.adjusted(-i * 3, -i * 3 + 4, i * 3, i * 3 + 4), radius + i * 3, radius + i * 3);
  }
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0, QColor::fromRgba(_isDemo ? material::kDeepPurple900 : material::kOrange900).darker(140));
  fill.setColorAt(1, Qt::black);
  painter.setBrush(fill);
  painter.setPen(QPen(withAlpha(_accent, 0.8), 1.5));
  // Painted on the dialog itself, so the panel and its children, drawn after their parent, appear
  // on top.
  painter.drawRoundedRect(box, radius, radius);
}

// Accepting the press keeps it from being passed on to the window underneath.
void GameModeDialog::mousePressEvent(QMouseEvent* event) { event->accept(); }

// A click beside the panel is swallowed: only "Cancel" and "START GAME" close the dialog.
void GameModeDialog::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// Follows the parent window as it is resized. The event is not consumed, so the window still
// handles its own resize.
bool GameModeDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // Comes before the rebuild, because placePanel centres the panel in the dialog's own width and
    // height.
    setGeometry(parentWidget()->rect());
    rebuild();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zv
