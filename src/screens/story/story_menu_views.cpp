/*
 * Paints and lays out the pieces the story menus are built from: the gradient ground, see-through
 * scroll areas, round icon buttons, the top bar and two kinds of card. The widgets draw themselves
 * from stored fields, and the setters and hover handlers change a field and ask for a repaint. The
 * icon buttons and menu cards take their taps from TapArea, while the episode card tells a tap
 * from a long press itself with a timer. The episode card's height and its painting add up the
 * same text block separately, so a change to one needs the same change in the other.
 */
#include "screens/story/story_menu_views.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/story/session/story_menu_rules.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv::story_menu {

namespace {

constexpr double kMenuCardRadius = 16;
// Padding and gap enter textWidth(), heightForWidth(), resizeEvent() and paintEvent() alike, so
// the text column, the buttons and the card's height move together when they change.
constexpr int kEpisodePadding = 16;
constexpr int kEpisodeGap = 16;
constexpr double kEpisodeTitlePx = 17;
constexpr double kEpisodeTextPx = 13.5;
constexpr double kEpisodeCountPx = 12.5;

// The three episode fonts are made here so that measuring in heightForWidth() and drawing in
// paintEvent() use the same ones.
QFont episodeTitleFont() { return weightedFont(kEpisodeTitlePx, QFont::DemiBold); }
QFont episodeTextFont() { return weightedFont(kEpisodeTextPx); }
QFont episodeCountFont() { return weightedFont(kEpisodeCountPx, QFont::Medium); }

void paintCardBox(QPainter& painter, const QRectF& box, double alpha, bool hovered) {
  painter.setPen(QPen(withAlpha(QColor::fromRgba(kMenuCardBorder), alpha), 1));
  QColor fill = QColor::fromRgba(kMenuCard);
  if (hovered) fill = fill.lighter(118);
  painter.setBrush(withAlpha(fill, alpha));
  // A 1 px pen is centred on its path, so the box is drawn in by half a pixel: for a width of 100
  // the path runs from 0.5 to 99.5 and the stroke covers 0 to 100. Without this the outer half of
  // the border would be clipped.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kMenuCardRadius, kMenuCardRadius);
}

}  // namespace

// Opens its own painter on the widget, so it has to be called from that widget's paintEvent()
// while no other painter is active on it.
void paintMenuGround(QWidget& widget) {
  QPainter painter(&widget);
  QLinearGradient ground(0, 0, 0, widget.height());
  ground.setColorAt(0, QColor::fromRgba(kMenuGroundTop));
  ground.setColorAt(1, QColor::fromRgba(kMenuGroundBottom));
  painter.fillRect(widget.rect(), ground);
}

void makeMenuScrollSeeThrough(QScrollArea& area) {
  area.setFrameShape(QFrame::NoFrame);
  area.viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget() turns auto-fill on for the page, so call this after the page is set;
  // a page set later would cover the ground again.
  if (QWidget* page = area.widget()) page->setAutoFillBackground(false);
  // The id selector keeps the transparent rule to the area and its viewport; a plain QWidget rule
  // would reach the widgets inside the page as well.
  area.setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"
                     "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: #4A4270; border-radius: 3px; min-height: 40px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

// --- MenuIconButton ------------------------------------------------------------------------------

MenuIconButton::MenuIconButton(std::string icon, QColor color, const QString& tooltip, QWidget* parent)
    : TapArea(parent), _icon(std::move(icon)), _color(color) {
  setObjectName(QStringLiteral("menuIconButton"));
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // MenuTopBar and EpisodeCard place their buttons and reserve text room by kSize, so the button
  // must keep exactly this size.
  setFixedSize(kSize, kSize);
}

void MenuIconButton::setIcon(std::string icon) {
  _icon = std::move(icon);
  update();
}

void MenuIconButton::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void MenuIconButton::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void MenuIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Being pressed is enough without hover, and the stronger press tint wins when both hold.
  if (_hovered || isPressed()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(_color, isPressed() ? 0.24 : 0.14));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), 24, _color);
}

// --- MenuTopBar ----------------------------------------------------------------------------------

MenuTopBar::MenuTopBar(const QString& title, QWidget* parent) : QWidget(parent), _title(title) {
  setObjectName(QStringLiteral("storyMenuTopBar"));
  setFixedHeight(kHeight);
  _back = new MenuIconButton("arrow_back", QColor::fromRgba(kMenuInk), QStringLiteral("Back"), this);
  _back->setObjectName(QStringLiteral("storyMenuBack"));
}

MenuIconButton* MenuTopBar::addAction(std::string icon, const QString& tooltip) {
  _action = new MenuIconButton(std::move(icon), QColor::fromRgba(kMenuInk), tooltip, this);
  _action->setObjectName(QStringLiteral("storyMenuAction"));
  // A child added to a parent that is already visible stays hidden until it is shown.
  _action->show();
  // Adding a button does not change the bar's size, so Qt would send no resize event to place it.
  // The handler ignores its argument, which makes null fine here.
  resizeEvent(nullptr);
  return _action;
}

void MenuTopBar::resizeEvent(QResizeEvent*) {
  const int y = (height() - MenuIconButton::kSize) / 2;
  _back->move(8, y);
  if (_action != nullptr) _action->move(width() - 8 - MenuIconButton::kSize, y);
}

void MenuTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Black at 70 of 255, about 27%, so the ground behind the bar shows through.
  painter.fillRect(rect(), QColor(0, 0, 0, 70));
  painter.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(QColor::fromRgba(kMenuCardBorder), 0.8));
  const QFont font = weightedFont(20, QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(kMenuInk));
  // The title starts after the 8 px margin, the back button and a 12 px gap. The right side
  // mirrors that when there is an action and otherwise keeps 16 px; the 8 must match
  // resizeEvent().
  const int left = 8 + MenuIconButton::kSize + 12;
  const int right = _action != nullptr ? 8 + MenuIconButton::kSize + 12 : 16;
  // The width is floored at zero, since a bar narrower than its buttons would give a negative one.
  const QFontMetricsF metrics(font);
  drawBoxedText(painter, QRectF(left, 0, std::max(0, width() - left - right), height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(_title, Qt::ElideRight, std::max(0, width() - left - right)));
}

// --- MenuCard ------------------------------------------------------------------------------------

MenuCard::MenuCard(std::string icon, const QString& title, const QString& subtitle, QColor tint, QWidget* parent)
    : TapArea(parent), _icon(std::move(icon)), _title(title), _subtitle(subtitle), _tint(tint) {
  setObjectName(QStringLiteral("storyMenuCard"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(kHeight);
}

void MenuCard::setSubtitle(const QString& subtitle) {
  _subtitle = subtitle;
  update();
}

void MenuCard::setEnabledCard(bool enabled) {
  // Besides gating taps, this state is read in paintEvent(), where a card that cannot be tapped
  // gets no hover fill.
  setTappable(enabled);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void MenuCard::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void MenuCard::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

void MenuCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Set on the painter before anything is drawn, so the box, circle, texts and icons fade
  // together.
  painter.setOpacity(drawnOpacity());
  const QRectF box(rect());
  paintCardBox(painter, box, 1.0, _hovered && isTappable());
  // The circle has radius 28 and starts 20 px in, so its centre lies at x = 48.
  const QPointF circleCentre(20 + 28, height() / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(_tint, 0.22));
  painter.drawEllipse(circleCentre, 28, 28);
  IconFont::instance().paint(painter, _icon, circleCentre, 28, _tint);
  // The text starts at 20 + 56 + 20 = 96, and 56 px stay free on the right for the chevron, which
  // is centred 32 px from the edge. A card 620 wide thus leaves 620 - 96 - 56 = 468 px for text.
  const double left = 20 + 56 + 20;
  const double textWidth = std::max(0.0, width() - left - 56);
  const QFont titleFont = weightedFont(19, QFont::DemiBold);
  const QFont subtitleFont = weightedFont(14);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  // Title, 4 px gap and subtitle are centred as one block. An empty subtitle still counts with its
  // full line, so the title does not jump when setSubtitle() fills it in.
  const double block = titleMetrics.height() + 4 + subtitleMetrics.height();
  double top = (height() - block) / 2;
  painter.setFont(titleFont);
  painter.setPen(QColor::fromRgba(kMenuInk));
  drawBoxedText(painter, QRectF(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_title, Qt::ElideRight, textWidth));
  top += titleMetrics.height() + 4;
  painter.setFont(subtitleFont);
  painter.setPen(QColor::fromRgba(kMenuMutedInk));
  drawBoxedText(painter, QRectF(left, top, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
  IconFont::instance().paint(painter, "chevron_right", QPointF(width() - 32, height() / 2.0), 26,
                             QColor::fromRgba(kMenuMutedInk));
}

// --- EpisodeCard ---------------------------------------------------------------------------------

EpisodeCard::EpisodeCard(Scheduler& scheduler, std::string episodeId, const QString& title, const QString& description,
                         EpisodeStatus status, std::int64_t playCount, QWidget* parent)
    : QWidget(parent),
      _scheduler(scheduler),
      _episodeId(std::move(episodeId)),
      _title(title),
      _description(description),
      _status(status),
      _playCount(playCount) {
  setObjectName(QStringLiteral("episodeCard"));
  // Makes Qt repaint the card when the pointer enters or leaves, which the hover fill depends on,
  // as paintEvent() asks underMouse() and keeps no flag of its own.
  setAttribute(Qt::WA_Hover);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Tells layouts to ask heightForWidth() for the real width. Without it they would use the height
  // from sizeHint(), worked out for 640 px, and a narrower card could be too short for its wrapped
  // description.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const EpisodeStatusLook look = statusLook(status);
  // A card that is not playable gets neither button, which is why the layout code checks both
  // pointers for null.
  if (look.playable) {
    setCursor(Qt::PointingHandCursor);
    const QColor accent = QColor::fromRgba(kMenuAccent);
    _play = new MenuIconButton(status == EpisodeStatus::inProgress ? "play_circle" : "play_arrow", accent,
                               QStringLiteral("Play"), this);
    _play->setObjectName(QStringLiteral("episodePlay"));
    // The button raises the card's own signal, so pressing it and tapping the card are the same to
    // a listener.
    connect(_play, &TapArea::tapped, this, &EpisodeCard::tapped);
    if (offersSkipToBattle(_episodeId, status)) {
      _more = new MenuIconButton("more_vert", QColor::fromRgba(kMenuMutedInk), QStringLiteral("More options"), this);
      _more->setObjectName(QStringLiteral("episodeMore"));
      // Gives the long press a visible counterpart: both raise the same signal.
      connect(_more, &TapArea::tapped, this, &EpisodeCard::longPressed);
    }
  }
}

QString EpisodeCard::completionText() const {
  // An empty string stands for "no count line", both for other statuses and when completionLine()
  // has nothing to say; the height and the painting leave out the line and its gap on that basis.
  if (_status != EpisodeStatus::completed) return {};
  const std::optional<std::string> line = completionLine(_playCount);
  return line ? QString::fromStdString(*line) : QString();
}

int EpisodeCard::textWidth(int width) const {
  // Room for one button is kept even on a locked card, where paintEvent() draws the lock in that
  // place.
  int right = kEpisodePadding + MenuIconButton::kSize;
  if (_more != nullptr) right += MenuIconButton::kSize + 4;
  // Takes off the left padding, the circle, a gap on each side of the text and the button area.
  // The floor of 40 keeps a very narrow card from eliding to a zero or negative width.
  return std::max(40, width - kEpisodePadding - kCircle - kEpisodeGap - kEpisodeGap - right);
}

// Adds up the block that paintEvent() draws. With a title 22 high, two description lines at 18 and
// a count line of 16, it is 22 + 4 + 36 + 6 + 16 = 84, and unless the circle is taller the card
// becomes 84 + 32 + 4 = 120. The sum is rounded up so that a fraction of a pixel is not cut off.
int EpisodeCard::heightForWidth(int width) const {
  const int inner = textWidth(width);
  double height = QFontMetricsF(episodeTitleFont()).height();
  const QStringList lines = elidedLines(_description, episodeTextFont(), inner, 2);
  if (!lines.isEmpty()) height += 4 + lines.size() * QFontMetricsF(episodeTextFont()).lineSpacing();
  if (!completionText().isEmpty()) height += 6 + QFontMetricsF(episodeCountFont()).height();
  return std::max(kCircle, static_cast<int>(std::ceil(height))) + 2 * kEpisodePadding + 4;
}

QSize EpisodeCard::sizeHint() const { return {640, heightForWidth(640)}; }

void EpisodeCard::resizeEvent(QResizeEvent*) {
  const int y = (height() - MenuIconButton::kSize) / 2;
  int x = width() - kEpisodePadding - MenuIconButton::kSize;
  if (_play != nullptr) _play->move(x, y);
  // The second button sits left of the first with the same 4 px gap that textWidth() reserves.
  x -= MenuIconButton::kSize + 4;
  if (_more != nullptr) _more->move(x, y);
}

void EpisodeCard::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // The press is accepted above even when it is ignored here, so it does not travel on to the
  // parent widget.
  if (event->button() != Qt::LeftButton || !statusLook(_status).playable) return;
  _pressing = true;
  _longPress = Timer::oneShot(_scheduler, kLongPressMs, [this] {
    // Cleared before the signal, so that letting go after a long press does not count as a tap
    // too.
    _pressing = false;
    Q_EMIT longPressed();
  });
}

void EpisodeCard::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Stopped first, so a release before kLongPressMs cannot be followed by a long press.
  _longPress.cancel();
  // A tap needs a left press that is still pending and a release inside the card, so dragging off
  // the card calls it off. Releasing another button while the left one is held also clears
  // _pressing, and the later left release then does nothing.
  const bool tap = _pressing && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressing = false;
  if (tap) Q_EMIT tapped();
}

void EpisodeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const EpisodeStatusLook look = statusLook(_status);
  const bool locked = !look.playable;
  // The half alpha applies to the box alone; a locked card's texts are greyed separately below,
  // and the circle keeps the colour of its status.
  paintCardBox(painter, QRectF(rect()), locked ? 0.5 : 1.0, underMouse() && !locked);

  const QColor circle = QColor::fromRgba(look.color);
  const QPointF centre(kEpisodePadding + kCircle / 2.0, height() / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(circle);
  painter.drawEllipse(centre, kCircle / 2.0, kCircle / 2.0);
  IconFont::instance().paint(painter, look.icon, centre, 26, QColor(Qt::white));

  const int left = kEpisodePadding + kCircle + kEpisodeGap;
  const int inner = textWidth(width());
  const QColor grey = QColor::fromRgba(material::kGrey600);
  const QFontMetricsF titleMetrics(episodeTitleFont());
  const QFontMetricsF textMetrics(episodeTextFont());
  // Wrapped with the same font, width and line limit as in heightForWidth(), so the lines drawn
  // are those the card's height was worked out for.
  const QStringList lines = elidedLines(_description, episodeTextFont(), inner, 2);
  const QString count = completionText();
  double block = titleMetrics.height();
  if (!lines.isEmpty()) block += 4 + lines.size() * textMetrics.lineSpacing();
  if (!count.isEmpty()) block += 6 + QFontMetricsF(episodeCountFont()).height();
  // The block is centred vertically, so a short text lines up with the middle of the circle when
  // the circle sets the height.
  double top = (height() - block) / 2;
  painter.setFont(episodeTitleFont());
  painter.setPen(locked ? grey : QColor::fromRgba(kMenuInk));
  drawBoxedText(painter, QRectF(left, top, inner, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_title, Qt::ElideRight, inner));
  top += titleMetrics.height() + 4;
  painter.setFont(episodeTextFont());
  painter.setPen(locked ? grey : QColor::fromRgba(kMenuMutedInk));
  for (const QString& line : lines) {
    drawBoxedText(painter, QRectF(left, top, inner, textMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
    top += textMetrics.lineSpacing();
  }
  if (!count.isEmpty()) {
    top += 6;
    painter.setFont(episodeCountFont());
    painter.setPen(QColor::fromRgba(material::kGreen300));
    drawBoxedText(painter, QRectF(left, top, inner, QFontMetricsF(episodeCountFont()).height()),
                  Qt::AlignLeft | Qt::AlignVCenter, count);
  }
  // The lock is centred where resizeEvent() would put the play button, which a locked card does
  // not have.
  if (locked)
    IconFont::instance().paint(
        painter, "lock", QPointF(width() - kEpisodePadding - MenuIconButton::kSize / 2.0, height() / 2.0), 24, grey);
}

}  // namespace zv::story_menu
