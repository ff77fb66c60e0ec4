/*
 * Builds and runs the modal card detail view: a dimmed barrier over the whole window with a
 * bordered panel in its middle that scrolls through the card's sections. show() constructs the
 * dialog, the constructor has buildContent() assemble the sections once from the card, and
 * layOut() then sizes the panel to them, and again when the window is resized. The sections are
 * made from the small painted widgets and builder functions at the top. Escape, a click on the
 * barrier and the buttons all end in close(), whose closeEvent() emits closed() a single time;
 * closeThen() runs a button's callback after that.
 */
#include "widgets/card_detail_dialog.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "models/card_cost.h"
#include "models/effect_display_names.h"
#include "services/qt/qt_text.h"
#include "utils/zodiac_utils.h"
#include "widgets/card_art_view.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/key_text.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"
#include "widgets/temp_art_overlay.h"

namespace zv {

namespace {

constexpr QRgb kPanelFill = 0xFF212121;
constexpr int kPanelRadius = 16;
constexpr int kSide = 16;  // the sections' side margin
constexpr int kSectionGap = 12;
constexpr int kWindowMargin = 24;  // the least room left between the panel and the window's edges

// fromRgba() keeps the top byte as alpha, where QColor's own QRgb constructor drops it; the 0xFF
// at the front of the constants makes them opaque.
QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// QColor::name() leaves alpha out by default, so a translucent colour for a style sheet is spelled
// out here: red, green and blue as whole numbers up to 255, alpha as a fraction of 1.
QString cssColor(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

// Returns a label without a parent, as the other builders below return theirs; the layout it is
// added to hands it to the widget that layout belongs to, which then deletes it.
QLabel* makeIcon(std::string_view name, int size, const QColor& color) {
  auto* label = new QLabel;
  label->setPixmap(IconFont::instance().pixmap(name, size, color));
  label->setFixedSize(size, size);
  return label;
}

// A rounded box of one colour, painted under its children.
class Plate : public QWidget {
 public:
  Plate(QColor fill, double radius, QColor border = Qt::transparent, double borderWidth = 0)
      : _fill(fill), _border(border), _radius(radius), _borderWidth(borderWidth) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is drawn half to each side of its path, so the box moves in by half the border's width
    // to keep the whole line inside the widget; with a width of 1 that is 0.5 on each side.
    const double inset = _borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(_borderWidth > 0 ? QPen(_border, _borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(_fill);
    painter.drawRoundedRect(box, _radius, _radius);
  }

 private:
  QColor _fill;
  QColor _border;
  double _radius;
  double _borderWidth;
};

// A small rounded tag: an optional icon or leading symbol, then a text, in one colour on that
// colour at a given strength.
class Chip : public QWidget {
 public:
  // The icon name is kept as a view, so it must outlive the chip; the callers here pass string
  // literals. Text and icon take the chip's colour unless textColor is given, which a chip with a
  // solid fill needs to stay readable: at a fillAlpha of 1 they would vanish into the fill.
  Chip(std::string_view icon, QString lead, QString text, QColor color, double fillAlpha, double borderAlpha = 0,
       int textSize = 11, bool pill = true, std::optional<QColor> textColor = std::nullopt)
      : _icon(icon),
        _lead(std::move(lead)),
        _text(std::move(text)),
        _color(color),
        _textColor(textColor.value_or(color)),
        _fillAlpha(fillAlpha),
        _borderAlpha(borderAlpha),
        _font(viewFont(textSize, true)),
        _leadFont(viewFont(textSize + 3, false)),
        _pill(pill) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_lead.isEmpty() ? _text : _lead + QLatin1Char(' ') + _text);
  }

  QString text() const { return _text; }

  // Adds up the same parts in the same order as paintEvent() lays them out, so the two must change
  // together. Text 40.3 wide without icon or lead gives 40.3 + 18 = 58.3, and rounding up to 59
  // keeps its last letter from being cut.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(_font);
    double width = metrics.horizontalAdvance(_text) + 2 * kPadX;
    if (!_icon.empty()) width += iconSize() + kGap;
    if (!_lead.isEmpty()) width += QFontMetricsF(_leadFont).horizontalAdvance(_lead) + kGap;
    const double height = std::max(metrics.height(), QFontMetricsF(_leadFont).height() * (_lead.isEmpty() ? 0 : 1)) + 8;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Half a pixel in on each side puts the one pixel border on whole pixels. A chip 22 high has a
    // box of 21 and so a pill radius of 10.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = _pill ? box.height() / 2 : 4;
    painter.setPen(_borderAlpha > 0 ? QPen(withAlpha(_color, _borderAlpha), 1) : QPen(Qt::NoPen));
    painter.setBrush(withAlpha(_color, _fillAlpha));
    painter.drawRoundedRect(box, radius, radius);
    // x is the left edge of the next part: icon and lead each move it on by their own width plus
    // kGap, and what remains up to the right padding goes to the text.
    double x = kPadX;
    const double cy = height() / 2.0;
    if (!_icon.empty()) {
      IconFont::instance().paint(painter, _icon, QPointF(x + iconSize() / 2, cy), iconSize(), _textColor);
      x += iconSize() + kGap;
    }
    if (!_lead.isEmpty()) {
      const QFontMetricsF lead(_leadFont);
      painter.setFont(_leadFont);
      painter.setPen(_textColor);
      drawBoxedText(painter, QRectF(x, 0, width() - kPadX - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _lead);
      x += lead.horizontalAdvance(_lead) + kGap;
    }
    const QFontMetricsF metrics(_font);
    painter.setFont(_font);
    painter.setPen(_textColor);
    drawBoxedText(painter, QRectF(x, 0, width() - kPadX - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
  }

 private:
  static constexpr double kPadX = 9;
  static constexpr double kGap = 5;
  double iconSize() const { return QFontMetricsF(_font).height() + 1; }

  std::string_view _icon;
  QString _lead;
  QString _text;
  QColor _color;
  QColor _textColor;
  double _fillAlpha;
  double _borderAlpha;
  QFont _font;
  QFont _leadFont;
  bool _pill;
};

// A badge of the badge row: its text on its colour at 20%, bordered at 50%.
QWidget* buildBadge(const QString& text, const QColor& color) {
  return new Chip("", {}, text, color, 0.2, 0.5, 11, false);
}

QWidget* buildStructureChip(const QColor& color, std::string_view icon, const QString& text) {
  return new Chip(icon, {}, text, color, 0.2);
}

// One of the four stat columns: the value over its label.
QWidget* buildStatColumn(const QString& label, const QString& value, const QColor& color) {
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("stat") + label);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  auto* valueLabel = plainLabel(value, 19, color, true);
  valueLabel->setObjectName(QStringLiteral("value"));
  valueLabel->setAlignment(Qt::AlignHCenter);
  auto* caption = plainLabel(label, 10, withAlpha(color, 0.7), true);
  caption->setAlignment(Qt::AlignHCenter);
  layout->addWidget(valueLabel);
  layout->addWidget(caption);
  return column;
}

// The entries above 0, in the map's order: a label tag, then "Key: value" texts that wrap.
template <typename Value>
QWidget* buildManifestRow(const QString& label, const TextKeyedMap<Value>& values, const QColor& color) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("manifest") + label);
  auto* layout = new FlowLayout(row, 8, 4);
  bool any = false;
  for (const auto& [key, value] : values) {
    // The cast drops any fraction, and the test is on what is left: 2.7 is shown as 2, and 0.5
    // becomes 0 and is skipped.
    const auto whole = static_cast<std::int64_t>(value);
    if (whole <= 0) continue;
    // The tag waits for the first entry that passes, so it never stands there without one.
    if (!any) layout->addWidget(new Chip("", {}, label, color, 0.3, 0, 10, false));
    any = true;
    layout->addWidget(plainLabel(QStringLiteral("%1: %2").arg(CardDetailDialog::_capitalize(key)).arg(whole), 12,
                                 withAlpha(color, 0.9)));
  }
  return row;
}

// Null gives an empty string, on which buildEffects() leaves the condition out. A string is taken
// as it is, since dump() would put it in quotes; any other JSON is shown as its serialized text.
QString conditionText(const Json& condition) {
  if (condition.is_null()) return {};
  if (condition.is_string()) return toQString(condition.get<std::string>());
  return toQString(condition.dump());
}

QString suitName(std::string_view suit) { return toQString(suit).toUpper(); }

// A suit outside the four gets a question mark, so its chip still has a leading symbol beside the
// name.
std::string suitSymbolOf(std::string_view suit) {
  if (suit == "diamonds") return "\u2666";
  if (suit == "clubs") return "\u2663";
  if (suit == "spades") return "\u2660";
  if (suit == "hearts") return "\u2665";
  return "?";
}

// The panel: dark grey, rounded, bordered in the karma's colour. Its glow is drawn by the
// barrier around it.
class PanelFrame : public QWidget {
 public:
  explicit PanelFrame(QColor karma) : _karma(karma) {
    setObjectName(QStringLiteral("panel"));
    // The corners outside the rounded box stay unpainted, so the dialog's barrier and glow show
    // through them.
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = CardDetailDialog::kBorderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(_karma, CardDetailDialog::kBorderWidth));
    painter.setBrush(rgba(kPanelFill));
    painter.drawRoundedRect(box, kPanelRadius, kPanelRadius);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }  // a click on the panel stays on it

 private:
  QColor _karma;
};

// The header's tint reaches the panel's rounded top corners.
class HeaderTint : public QWidget {
 public:
  explicit HeaderTint(QColor karma) : _karma(karma) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The header lies inside the panel's border, so its corner is the panel's radius less that
    // border: the two curves then share a centre.
    const double r = kPanelRadius - CardDetailDialog::kBorderWidth;
    QPainterPath path;
    // The rectangle is stretched down by the radius, so its lower round corners fall below the
    // widget, where the clip cuts them off; just the top two stay round, and the tint ends in a
    // straight edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    painter.setClipRect(rect());
    painter.fillPath(path, withAlpha(_karma, 0.2));
  }

 private:
  QColor _karma;
};

class CostDisc : public QWidget {
 public:
  explicit CostDisc(std::int64_t cost) : _cost(cost) {
    setObjectName(QStringLiteral("costDisc"));
    setFixedSize(40, 40);
    setAccessibleName(QString::number(cost));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba(0xFF1976D2));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setFont(viewFont(18, true));
    painter.setPen(Qt::white);
    drawBoxedText(painter, rect(), Qt::AlignCenter, QString::number(_cost));
  }

 private:
  std::int64_t _cost;
};

// A full-width band with a rule along its bottom.
class Band : public QWidget {
 public:
  Band(QColor fill, QColor rule) : _fill(fill), _rule(rule) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), _fill);
    // Drawn after the fill, which it covers in the last two pixels. With the banner's margins of 9
    // above and 11 below, its texts stay centred in what is left over the rule.
    painter.fillRect(QRect(0, height() - 2, width(), 2), _rule);
  }

 private:
  QColor _fill;
  QColor _rule;
};

// The art box: a square tinted and bordered in the karma's colour.
class ArtBox : public QWidget {
 public:
  explicit ArtBox(QColor karma) : _karma(karma) {
    setObjectName(QStringLiteral("artBox"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {200, 200}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(_karma, 0.5), 1));
    painter.setBrush(withAlpha(_karma, 0.15));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  QColor _karma;
};

// Keeps the art square inside the box, one pixel in from its border.
class SquareLayout final : public QVBoxLayout {
 public:
  using QVBoxLayout::QVBoxLayout;
  // Qt asks a widget's layout for the height for a width before the widget itself, so ArtBox's own
  // override does not count once a layout is set. This one gives the same answer, and the box
  // stays square whatever the picture's proportions.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
};

QPushButton* makeButton(const QString& objectName, std::string_view icon, const QString& text, const QColor& fill) {
  auto* button = new QPushButton(text);
  button->setObjectName(objectName);
  button->setFont(viewFont(14, true));
  button->setIcon(QIcon(IconFont::instance().pixmap(icon, 20, Qt::white, 2.0)));
  button->setIconSize(QSize(20, 20));
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(44);
  // name() gives the fill without alpha for the normal and hover states, hover being 12% lighter;
  // the disabled state keeps 45% of the fill and lets the panel show through, which is how an
  // unaffordable Play looks.
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                                       "padding: 8px 12px; }"
                                       "QPushButton:hover { background: %2; }"
                                       "QPushButton:disabled { background: %3; color: rgba(255,255,255,0.55); }")
                            .arg(fill.name(), fill.lighter(112).name(), cssColor(withAlpha(fill, 0.45))));
  return button;
}

}  // namespace

// --- Pure helpers ---------------------------------------------------------------------------------

QColor CardDetailDialog::karmaColor(std::string_view karma) {
  if (karma == "white") return rgba(0xFFFFC107);
  if (karma == "black") return rgba(0xFF673AB7);
  // Any other karma is shown in grey, the same grey that _getRarityColor() uses for a rarity it
  // does not know.
  return rgba(0xFF9E9E9E);
}

QColor CardDetailDialog::_getRarityColor(std::string_view rarity) {
  if (rarity == "common") return rgba(0xFFBDBDBD);
  if (rarity == "uncommon") return rgba(0xFF66BB6A);
  if (rarity == "rare") return rgba(0xFF42A5F5);
  if (rarity == "epic") return rgba(0xFFAB47BC);
  if (rarity == "legendary") return rgba(0xFFFFA726);
  return rgba(0xFF9E9E9E);
}

// Below 1000 the number is shown whole; from there on in thousands with one decimal, less a
// trailing ".0": 999 stays 999, 1500 gives 1.5k, and 2000 gives 2.0 and so 2k. A missing speed
// arrives as 0 from buildStats().
QString CardDetailDialog::_formatSpeed(std::int64_t speed) {
  if (speed < 1000) return QString::number(speed);
  std::string text = fmt::format("{:.1f}", static_cast<double>(speed) / 1000.0);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return toQString(text) + QStringLiteral("k");
}

// Only the first letter changes, and an empty text passes through, since out[0] needs a character
// to be there.
QString CardDetailDialog::_capitalize(std::string_view text) {
  QString out = toQString(text);
  if (!out.isEmpty()) out[0] = out[0].toUpper();
  return out;
}

// The returned views point at string literals, so they can be kept. For a socket, a configuration
// that is not one-shot gives the first icon; a one-shot one and a missing configuration both give
// the second.
std::string_view CardDetailDialog::_getCardIcon(const CardModel& card) {
  if (card.isUnit()) return "person";
  if (card.type == "spell") return "auto_fix_high";
  if (card.isSocket()) return card.socketConfig && !card.socketConfig->oneShot ? "all_inclusive" : "bolt";
  return "help_outline";
}

// --- Opening and closing --------------------------------------------------------------------------

CardDetailDialog* CardDetailDialog::show(QWidget* context, Scheduler& scheduler, CardRef card,
                                         CardDetailActions actions) {
  // The dialog covers the whole window of the widget it is given, not just that widget. Without
  // one it becomes a window of its own.
  QWidget* window = context != nullptr ? context->window() : nullptr;
  auto* dialog = new CardDetailDialog(window, scheduler, std::move(card), std::move(actions));
  // The static show() hides QWidget's, hence the qualified call. raise() puts the dialog over the
  // window's other children, and the focus brings it the key presses, without which Escape would
  // not close it. The returned pointer holds until the dialog closes, as it deletes itself then.
  dialog->QWidget::show();
  dialog->raise();
  dialog->setFocus(Qt::PopupFocusReason);
  return dialog;
}

CardDetailDialog::CardDetailDialog(QWidget* window, Scheduler& scheduler, CardRef card, CardDetailActions actions)
    : QWidget(window), _card(std::move(card)), _actions(std::move(actions)), _karma(karmaColor(_card->karma)) {
  setObjectName(QStringLiteral("cardDetailDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  if (window != nullptr) {
    window->installEventFilter(this);
  } else {
    // With no window to cover, the dialog takes the size of the tallest panel plus its margins, so
    // layOut() finds room for kMaxPanelHeight.
    resize(kPanelWidth + 2 * kWindowMargin, kMaxPanelHeight + 2 * kWindowMargin);
  }

  _panel = new PanelFrame(_karma);
  _panel->setParent(this);
  auto* panelLayout = new QVBoxLayout(_panel);
  // Margins as wide as the border keep the scrolling content off the line PanelFrame paints;
  // layOut() counts the same widths.
  panelLayout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  _scroll = new QScrollArea;
  _scroll->setObjectName(QStringLiteral("scroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(true);
  // The panel's own grey shows through the scrolling parts.
  QPalette clear = _scroll->palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  _scroll->setPalette(clear);
  _scroll->setAutoFillBackground(false);
  _scroll->viewport()->setPalette(clear);
  _scroll->viewport()->setAutoFillBackground(false);
  _scroll->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 14px 2px 14px 0; }"
                     "QScrollBar::handle:vertical { background: rgba(255,255,255,0.28); border-radius: 3px; "
                     "min-height: 32px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
  // The sections are built once, from the card as it is now; setWidget() then gives the scroll
  // area ownership of them. layOut() comes last because it reads both _content and _panel.
  _content = buildContent(scheduler);
  _scroll->setWidget(_content);
  panelLayout->addWidget(_scroll);
  layOut();
}

// Places the dialog over the window and the panel in its middle, as high as the content wants but
// no higher than kMaxPanelHeight or the room in the window; past that the content scrolls. A
// window 600 high leaves 600 - 48 = 552; one of 150 would leave 102, so the floor of 120 holds.
void CardDetailDialog::layOut() {
  if (QWidget* window = parentWidget()) setGeometry(window->rect());
  // The content's width is the panel's less its borders. The height has to be asked for that very
  // width, since wrapped texts and the square art make it depend on it; the borders are added back
  // afterwards.
  const int inner = kPanelWidth - 2 * kBorderWidth;
  const int wanted = _content->heightForWidth(inner) + 2 * kBorderWidth;
  const int room = std::max(120, height() - 2 * kWindowMargin);
  const int panelHeight = std::min({wanted, kMaxPanelHeight, room});
  _panel->setGeometry((width() - kPanelWidth) / 2, (height() - panelHeight) / 2, kPanelWidth, panelHeight);
  // The glow is painted by the dialog around the panel's place, so it has to be redrawn when the
  // panel moves.
  update();
}

// The reference may point into _actions, which goes with the dialog, so the call runs from a copy
// and no member is touched after close(). An empty function, such as the close button's nullptr,
// just closes.
void CardDetailDialog::closeThen(const std::function<void()>& action) {
  // The callback runs with this dialog already gone, so it may open another or change the match.
  const std::function<void()> callback = action;
  close();
  if (callback) callback();
}

// The dialog is a plain child widget, which Qt does not resize along with its parent, so it
// follows the window's resizes here. Returning the base's result lets the window handle the event
// as well.
bool CardDetailDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) layOut();
  return QWidget::eventFilter(watched, event);
}

void CardDetailDialog::closeEvent(QCloseEvent* event) {
  // A dialog can get more than one close event; the flag keeps closed() to a single emission. The
  // filter comes off first, so a window resized between the close and the deletion no longer lays
  // this dialog out.
  if (!_closing) {
    _closing = true;
    if (QWidget* window = parentWidget()) window->removeEventFilter(this);
    Q_EMIT closed();
  }
  QWidget::closeEvent(event);
}

// Escape closes without running a callback, like the close button. Other keys go to the base
// class, which passes them on to the parent.
void CardDetailDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CardDetailDialog::mousePressEvent(QMouseEvent* event) {
  // Only the barrier reaches here: the panel keeps its own clicks.
  if (!_panel->geometry().contains(event->position().toPoint())) close();
  // Accepting stops the click here; ignored, it would go on to the window under the barrier.
  event->accept();
}

// Runs before the children paint, so the panel covers the inside of its glow and just the part
// past its edges shows.
void CardDetailDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0, 0, 0, 138));  // the usual modal barrier, black at 54%
  paintBoxShadow(painter, QRectF(_panel->geometry()), kPanelRadius, {withAlpha(_karma, 0.3), 2, 20});
}

// --- Sections -------------------------------------------------------------------------------------

QWidget* CardDetailDialog::buildContent(Scheduler& scheduler) {
  const CardModel& card = *_card;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("content"));
  content->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, kSide);
  layout->setSpacing(kSectionGap);
  // Sections wrapped by this keep the side margin; the header and the banner are added bare and
  // reach the panel's borders from side to side.
  const auto padded = [](QWidget* section) {
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(kSide, 0, kSide, 0);
    holder->addWidget(section);
    return holder;
  };

  layout->addWidget(buildHeader());
  // At most one banner is shown, and being equipped wins over being a possessed item.
  if (_actions.alreadyEquipped) {
    layout->addWidget(buildBanner(true));
  } else if (card.isItem() && card.itemConfig && card.itemConfig->possessed) {
    layout->addWidget(buildBanner(false));
  }
  layout->addLayout(padded(buildArtBox(scheduler)));
  // buildStats() and buildStructureChips() read card.stats without a test of their own, so these
  // conditions have to stay in front of them.
  if (card.stats) layout->addLayout(padded(buildStats()));
  if (card.stats && card.stats->isStructure) layout->addLayout(padded(buildStructureChips()));
  layout->addLayout(padded(buildBadgeRow()));
  if (card.flavorText && !card.flavorText->empty()) {
    auto* flavor = plainLabel(QStringLiteral("\"%1\"").arg(toQString(*card.flavorText)), 13, withAlpha(Qt::white, 0.38),
                              false, true, true);
    flavor->setObjectName(QStringLiteral("flavorText"));
    layout->addLayout(padded(flavor));
  }
  // The card's own description is shown only when it has no effects; otherwise each effect's box
  // brings a description.
  if (!card.description.empty() && card.effects.empty()) {
    auto* description = plainLabel(toQString(card.description), 13, withAlpha(Qt::white, 0.7), false, false, true);
    description->setObjectName(QStringLiteral("description"));
    layout->addLayout(padded(description));
  }
  if (!card.effects.empty()) layout->addLayout(padded(buildEffects()));
  if (_actions.showPlay || _actions.showDiscard) layout->addLayout(padded(buildButtons()));
  return content;
}

QWidget* CardDetailDialog::buildHeader() {
  const CardModel& card = *_card;
  auto* header = new HeaderTint(_karma);
  header->setObjectName(QStringLiteral("header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kSide, 14, 10, 12);
  row->setSpacing(12);
  row->addWidget(new CostDisc(printedCost(card)), 0, Qt::AlignVCenter);

  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* name = plainLabel(toQString(card.name), 17, Qt::white, true, false, true);
  name->setObjectName(QStringLiteral("nameLabel"));
  titles->addWidget(name);
  auto* typeLine = new QHBoxLayout;
  typeLine->setSpacing(0);
  auto* type = plainLabel(keyText(card.type).toUpper(), 12, _karma, true);
  type->setObjectName(QStringLiteral("typeLabel"));
  typeLine->addWidget(type);
  if (card.subtype) {
    auto* subtype = plainLabel(QStringLiteral(" \u2022 ") + toQString(*card.subtype), 12, withAlpha(Qt::white, 0.6));
    subtype->setObjectName(QStringLiteral("subtypeLabel"));
    typeLine->addWidget(subtype);
  }
  typeLine->addStretch(1);
  titles->addLayout(typeLine);
  row->addLayout(titles, 1);

  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("closeButton"));
  close->setIcon(QIcon(IconFont::instance().pixmap("close", 22, withAlpha(Qt::white, 0.75), 2.0)));
  close->setIconSize(QSize(22, 22));
  close->setFixedSize(34, 34);
  close->setCursor(Qt::PointingHandCursor);
  close->setToolTip(QStringLiteral("Close"));
  close->setStyleSheet(
      QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 17px; }"
                     "QToolButton:hover { background: rgba(255,255,255,0.12); }"));
  connect(close, &QToolButton::clicked, this, [this] { closeThen(nullptr); });
  row->addWidget(close, 0, Qt::AlignTop);
  return header;
}

QWidget* CardDetailDialog::buildBanner(bool equipped) {
  auto* band = equipped ? new Band(rgba(0xFFE65100), rgba(0xFFFB8C00))
                        : new Band(withAlpha(rgba(0xFF4A148C), 0.5), rgba(0xFF8E24AA));
  band->setObjectName(equipped ? QStringLiteral("alreadyEquippedBanner") : QStringLiteral("possessedBanner"));
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(kSide, 9, kSide, 11);
  row->setSpacing(10);
  if (equipped) {
    row->addWidget(makeIcon("link", 22, Qt::white), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plainLabel(QStringLiteral("ALREADY EQUIPPED"), 13, Qt::white, true));
    texts->addWidget(plainLabel(QStringLiteral("This possessed item is bound to a unit on the field"), 11,
                                withAlpha(Qt::white, 0.85), false, false, true));
    row->addLayout(texts, 1);
  } else {
    row->addWidget(makeIcon("auto_awesome", 18, rgba(0xFFE1BEE7)), 0, Qt::AlignVCenter);
    row->addWidget(plainLabel(QStringLiteral("POSSESSED ITEM"), 12, Qt::white, true));
    row->addWidget(plainLabel(QStringLiteral("\u2022 Returns to hand when unequipped"), 11, withAlpha(Qt::white, 0.8)),
                   1);
  }
  return band;
}

QWidget* CardDetailDialog::buildArtBox(Scheduler& scheduler) {
  const CardModel& card = *_card;
  auto* box = new ArtBox(_karma);
  auto* layout = new SquareLayout(box);
  layout->setContentsMargins(1, 1, 1, 1);
  // The overlay needs card.art for its isTemp flag, so a card without art takes its own path: the
  // view gets nullopt and paints the icon for the card's type.
  if (!card.art) {
    auto* icon = new CardArtView(std::nullopt, _karma, _getCardIcon(card), scheduler);
    layout->addWidget(icon);
    return box;
  }
  auto* art = new CardArtView(card.art, _karma, _getCardIcon(card), scheduler);
  layout->addWidget(TempArtOverlay::wrap(art, card.art->isTemp));
  return box;
}

QWidget* CardDetailDialog::buildStats() {
  const CardStats& stats = *_card->stats;
  auto* block = new Plate(withAlpha(Qt::black, 0.38), 10);
  block->setObjectName(QStringLiteral("statsBlock"));
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);

  // The four columns have the same stretch and share the spare width alike. Speed, movement and
  // range are optional in the stats and count as 0 when absent, so no column drops out.
  auto* columns = new QHBoxLayout;
  columns->setSpacing(4);
  columns->addWidget(buildStatColumn(QStringLiteral("HP"), QString::number(stats.hp), rgba(0xFFF44336)), 1);
  columns->addWidget(buildStatColumn(QStringLiteral("SPD"), _formatSpeed(stats.speed.value_or(0)), rgba(0xFFFFEB3B)),
                     1);
  columns->addWidget(buildStatColumn(QStringLiteral("MOV"), QString::number(stats.move.value_or(0)), rgba(0xFF9C27B0)),
                     1);
  columns->addWidget(
      buildStatColumn(QStringLiteral("RNG"), QString::number(stats.attackRange.value_or(0)), rgba(0xFFFF9800)), 1);
  layout->addLayout(columns);

  // Sets the object name and centres the widget: the stretch on both sides leaves it at its own
  // width.
  const auto centred = [layout](QWidget* widget, const QString& objectName) {
    widget->setObjectName(objectName);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    layout->addLayout(row);
  };
  const auto iconLine = [](std::string_view icon, const QString& text, const QColor& color) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(makeIcon(icon, 16, color));
    row->addWidget(plainLabel(text, 12, color, true));
    return line;
  };
  if (stats.movementTerrain && !stats.movementTerrain->empty())
    centred(iconLine("water", QStringLiteral("Water Movement Only"), rgba(0xFF4DD0E1)),
            QStringLiteral("waterMovement"));
  if (stats.placementTerrain && !stats.placementTerrain->empty())
    centred(iconLine("anchor", QStringLiteral("Must be placed on water (requires builder)"), rgba(0xFF64B5F6)),
            QStringLiteral("waterPlacement"));
  if (stats.suit) {
    const QColor color = CardTilePainter::suitColor(*stats.suit);
    centred(new Chip("", toQString(suitSymbolOf(*stats.suit)), suitName(*stats.suit), color, 0.2),
            QStringLiteral("suitChip"));
  }
  // Both are needed: a sign on a unit that is no hero is not shown.
  if (stats.isHeroUnit && stats.zodiacSign) {
    const QColor color = QColor::fromRgba(ZodiacUtils::getColor(*stats.zodiacSign));
    centred(new Chip("", toQString(ZodiacUtils::getSymbol(*stats.zodiacSign)), toQString(*stats.zodiacSign).toUpper(),
                     color, 0.15),
            QStringLiteral("zodiacChip"));
  }
  const auto manifestAtk = stats.manifestAtk();
  if (!manifestAtk.empty()) layout->addWidget(buildManifestRow(QStringLiteral("ATK"), manifestAtk, rgba(0xFFFF9800)));
  const auto manifestDef = stats.manifestDef();
  if (!manifestDef.empty()) layout->addWidget(buildManifestRow(QStringLiteral("DEF"), manifestDef, rgba(0xFF2196F3)));
  const auto effectiveness = stats.effectiveness();
  if (!effectiveness.empty())
    layout->addWidget(buildManifestRow(QStringLiteral("EFF"), effectiveness, rgba(0xFF00BCD4)));
  if (!stats.basicAttackManifests.empty()) {
    QStringList names;
    for (const auto& manifest : stats.basicAttackManifests) names << toQString(manifest);
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("attackType"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(plainLabel(QStringLiteral("Attack Type: "), 12, withAlpha(Qt::white, 0.7)));
    auto* list = plainLabel(names.join(QStringLiteral(", ")), 12, rgba(0xFFFFB74D), true, false, true);
    list->setObjectName(QStringLiteral("attackTypeList"));
    row->addWidget(list, 1);
    layout->addWidget(line);
  }
  return block;
}

QWidget* CardDetailDialog::buildStructureChips() {
  const CardModel& card = *_card;
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("structureChips"));
  auto* layout = new FlowLayout(chips, 6, 6);
  // This chip is there for every structure: it shows the subtype, or STRUCTURE when the card has
  // none.
  layout->addWidget(
      buildStructureChip(rgba(0xFF795548), "account_balance",
                         card.subtype ? toQString(*card.subtype).toUpper() : QStringLiteral("STRUCTURE")));
  if (card.material) {
    const std::string& material = *card.material;
    // These defaults serve a material not listed below; metal changes the icon alone and keeps the
    // grey.
    std::string_view icon = "category";
    QRgb color = 0xFF9E9E9E;
    if (material == "wood") {
      icon = "park";
      color = 0xFF795548;
    } else if (material == "stone") {
      icon = "terrain";
      color = 0xFF607D8B;
    } else if (material == "arcane") {
      icon = "auto_fix_high";
      color = 0xFF9C27B0;
    } else if (material == "metal") {
      icon = "hardware";
    }
    layout->addWidget(buildStructureChip(rgba(color), icon, toQString(material).toUpper()));
  }
  if (card.stats->highVision > 0)
    layout->addWidget(buildStructureChip(rgba(0xFF009688), "cell_tower", QStringLiteral("TOWER")));
  return chips;
}

QWidget* CardDetailDialog::buildBadgeRow() {
  const CardModel& card = *_card;
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("badgeRow"));
  auto* layout = new FlowLayout(row, 8, 6);
  layout->setAlignment(Qt::AlignHCenter);
  layout->addWidget(buildBadge(toQString(card.karma).toUpper(), _karma));
  layout->addWidget(buildBadge(toQString(card.rarity).toUpper(), _getRarityColor(card.rarity)));
  layout->addWidget(buildBadge(toQString(card.cardNumber), rgba(0xFF9E9E9E)));
  return row;
}

QWidget* CardDetailDialog::buildEffects() {
  auto* effects = new QWidget;
  effects->setObjectName(QStringLiteral("effects"));
  auto* layout = new QVBoxLayout(effects);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(plainLabel(QStringLiteral("Effects:"), 14, Qt::white, true));
  int index = 0;
  for (const CardEffect& effect : _card->effects) {
    auto* box = new Plate(withAlpha(Qt::white, 0.05), 8, withAlpha(Qt::white, 0.08), 1);
    // Numbers run from 0 in the card's order, giving effect0, effect1 and so on, whereas the
    // labels inside repeat the same names in each box.
    box->setObjectName(QStringLiteral("effect%1").arg(index++));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 9, 10, 10);
    column->setSpacing(6);
    // Made without a widget, since it goes inside the column: addLayout() below hands it and the
    // labels it has collected to the box.
    auto* tags = new FlowLayout(nullptr, 8, 4);
    auto* trigger = new Chip("", {}, toQString(triggerDisplayName(effect.trigger)).toUpper(), rgba(0xFFEF6C00), 1.0, 0,
                             10, false, QColor(Qt::white));
    trigger->setObjectName(QStringLiteral("trigger"));
    tags->addWidget(trigger);
    const QString condition = conditionText(effect.condition);
    if (!condition.isEmpty()) {
      auto* label = plainLabel(QStringLiteral("IF: ") + condition, 11, rgba(0xFFFFF176), true);
      label->setObjectName(QStringLiteral("condition"));
      tags->addWidget(label);
    }
    column->addLayout(tags);
    auto* description = plainLabel(toQString(effect.description), 12, withAlpha(Qt::white, 0.7), false, false, true);
    description->setObjectName(QStringLiteral("effectDescription"));
    column->addWidget(description);
    layout->addWidget(box);
  }
  return effects;
}

// Called when at least one of the two buttons is wanted. Each click handler reads its callback
// from _actions at the click and goes through closeThen(), so the dialog closes before the
// callback runs.
QWidget* CardDetailDialog::buildButtons() {
  auto* buttons = new QWidget;
  buttons->setObjectName(QStringLiteral("buttons"));
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(10);
  if (_actions.showDiscard) {
    auto* discard =
        makeButton(QStringLiteral("discardButton"), "delete_outline", QStringLiteral("Discard"), rgba(0xFFC62828));
    // Without a callback Discard only closes the dialog.
    connect(discard, &QPushButton::clicked, this, [this] { closeThen(_actions.onDiscard); });
    row->addWidget(discard, 1);
  }
  if (_actions.showPlay) {
    auto* play =
        makeButton(QStringLiteral("playButton"), "play_arrow",
                   _actions.canAfford ? QStringLiteral("Play") : QStringLiteral("Can't Afford"), rgba(0xFF388E3C));
    // A disabled button sends no clicks, so onPlay cannot run from here for a card that cannot be
    // afforded, while the changed text tells why.
    play->setEnabled(_actions.canAfford);
    connect(play, &QPushButton::clicked, this, [this] { closeThen(_actions.onPlay); });
    row->addWidget(play, 1);
  }
  return buttons;
}

}  // namespace zv
