/*
 * Builds sample sheets for the stream cursor, the selection glow, the icon font and the zodiac
 * signs, and hands them out as scenes. A scene's builder runs later with a context: it makes a
 * page of the context's size, reads its scale and passes that to small widgets which paint
 * themselves. Work that needs real geometry or timing waits for onLaidOut, and icon and sign
 * widgets report lacking glyphs through missingGlyphs. Widgets made with plain new belong to the
 * parent their layout gives them, so the returned page owns the tree. Size hints and painting
 * repeat the same sums and must change together.
 */
#include "component_sheets.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "utils/zodiac_utils.h"
#include "widgets/painting/icon_font.h"
#include "widgets/selected_glow.h"
#include "widgets/stream_cursor_overlay.h"

namespace zv::screenshots {

namespace {

const QColor kGold(0xFFC9A86A);
const QColor kPanel(0xFF1A212D);
const QColor kPanelEdge(0xFF2C3645);

// Rounds to whole pixels because setPixelSize takes an int, and holds the result at 1 or more
// because Qt rejects a pixel size of zero or less. A request for 9.75 gives a 10 px font.
// Measuring and drawing both go through here, so the widths in the size hints match the text as
// painted.
QFont sheetFont(double pixelSize, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setBold(bold);
  return font;
}

// Works on its own copy and replaces the alpha instead of multiplying it, so an already
// translucent colour loses its old value. The alpha must lie between 0 and 1.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// Passes the length along because a string_view need not end in a null character; the text is read
// as UTF-8.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A rounded panel that groups one sample with its captions.
class Panel : public QWidget {
 public:
  explicit Panel(double radius) : _radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen straddles the path it follows. Moving the box in by half a pixel puts the edge on
    // whole pixels, where it stays crisp and is not cut off by the widget's bounds.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, kPanel.lighter(112));
    fill.setColorAt(1, kPanel);
    painter.setPen(QPen(kPanelEdge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, _radius, _radius);
  }

 private:
  double _radius;
};

// ---------------------------------------------------------------------------------------------
// Stream cursor

// Ground for the cursor to stand out on: the board's dark tiles or the parchment of the menus.
class Ground : public QWidget {
 public:
  // WA_OpaquePaintEvent tells Qt not to clear the background first, so paintEvent has to cover the
  // whole widget itself; a gap would show leftover pixels. The scale must be above zero, since a
  // tile of zero size would keep the painting loops from ending.
  Ground(bool dark, double scale) : _dark(dark), _scale(scale) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double tile = 34 * _scale;
    // The loops go on while a tile still starts inside the widget, so the last row and column run
    // over the edge and leave no gap. At scale 1 a width of 100 takes tiles starting at 0, 34 and
    // 68, the last ending at 102.
    for (int row = 0; row * tile < height(); ++row) {
      for (int col = 0; col * tile < width(); ++col) {
        const bool alt = (row + col) % 2 == 0;
        QColor color =
            _dark ? (alt ? QColor(0xFF27372A) : QColor(0xFF2E4131)) : (alt ? QColor(0xFFEDE4CC) : QColor(0xFFE4D9BB));
        painter.fillRect(QRectF(col * tile, row * tile, tile, tile), color);
      }
    }
    painter.setPen(QPen(_dark ? QColor(0x40000000) : QColor(0x26604A20), 1));
    for (double x = 0; x < width(); x += tile) painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    for (double y = 0; y < height(); y += tile) painter.drawLine(QPointF(0, y), QPointF(width(), y));
  }

 private:
  bool _dark;
  double _scale;
};

// One stream cursor overlay of its own style, with the pointer resting on it.
class CursorSample : public QWidget, public SceneActor {
 public:
  // The overlay is given a reference to _settings, which works because _settings is declared
  // before _overlay and is therefore already constructed here. Swapping the two declarations would
  // hand over an object that does not exist yet. Each sample has its own settings, so four styles
  // can stand side by side on one sheet.
  CursorSample(FrameTicker& frames, CursorStyle style, bool dark, double scale)
      : _overlay(new StreamCursorOverlay(frames, _settings, this)) {
    _settings.setCursorStyle(style);
    _settings.setStreamCursorEnabled(true);
    _overlay->setContent(new Ground(dark, scale));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_overlay);
    // The drawing layer is looked up by its object name, and findChild gives null when no child
    // bears that name, so this string has to follow the name the overlay uses.
    markAsOverlay(_overlay->findChild<QWidget*>(QStringLiteral("streamCursorLayer")));
  }

  // Left to the QWidget base, the child overlay would be destroyed after this class's members,
  // when _settings is already gone. Deleting it by hand also takes it off the child list, so the
  // base does not delete it a second time.
  ~CursorSample() override { delete _overlay; }  // before the settings it listens to

  // No real mouse moves over a sheet, so a move event without buttons is made up and sent to the
  // overlay. It has to wait for the layout, as the position is a share of the overlay's size: 46 %
  // across and 42 % down. sendEvent delivers before it returns, which is why the event can live on
  // the stack.
  void onLaidOut(SceneContext&) override {
    const QPointF at(_overlay->width() * 0.46, _overlay->height() * 0.42);
    QMouseEvent move(QEvent::MouseMove, at, _overlay->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(_overlay, &move);
  }

 private:
  UISettings _settings;
  StreamCursorOverlay* _overlay;
};

// The cursor magnified four times over a light tile, with the pointer's own point marked in red.
class CursorZoom : public QWidget {
 public:
  // Asks for a square of at least 130 units, rounded up so that a fractional scale never takes a
  // pixel away. The widget may grow beyond it, and the painting works from the current width and
  // height.
  CursorZoom(CursorStyle style, double scale) : _style(style), _scale(scale) {
    setMinimumSize(static_cast<int>(std::ceil(130 * scale)), static_cast<int>(std::ceil(130 * scale)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The magnification follows the sheet's scale but stops shrinking below 0.75: scale 1 gives 4,
    // while scale 0.5 gives 3 instead of 2, so the shape stays readable on small sheets.
    const double zoom = 4.0 * std::max(0.75, _scale);
    QRadialGradient ground(QPointF(width() / 2.0, height() / 2.0), std::max(width(), height()) * 0.7);
    ground.setColorAt(0, QColor(0xFFF1EAD6));
    ground.setColorAt(1, QColor(0xFFDCD0B0));
    painter.fillRect(rect(), ground);
    // The arrow hangs down and right of its point; the other shapes are centred on it.
    const QPointF pointer = _style == CursorStyle::arrow ? QPointF(width() * 0.36, height() * 0.24)
                                                         : QPointF(width() / 2.0, height() / 2.0);
    // With the origin moved to the pointer before scaling, painting the cursor at (0, 0) makes it
    // grow around the very point the ring will mark. Scaling first would multiply the offset as
    // well and push the cursor away from the mark.
    painter.save();
    painter.translate(pointer);
    painter.scale(zoom, zoom);
    StreamCursorPainter::paint(painter, QPointF(0, 0), _style);
    painter.restore();
    const QColor red(0xFFE53935);
    // The mark is drawn after restore, in plain widget pixels, so its ring keeps a radius of 4.5
    // px whatever the zoom and lies on top of the cursor.
    painter.setPen(QPen(red, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(pointer, 4.5, 4.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawEllipse(pointer, 1.5, 1.5);
  }

 private:
  CursorStyle _style;
  double _scale;
};

// The arrow following a 100 px jump, one ghost per frame, fading towards the start.
class FollowTrail : public QWidget {
 public:
  explicit FollowTrail(double scale) : _scale(scale) {}

  // Makes room for the whole stretched path, 900 px at scale 1, plus 40 units of margin and the
  // width of one label. The extra label width matters at the right end, where the last caption is
  // centred on the resting arrow and reaches past it.
  QSize minimumSizeHint() const override {
    const QFontMetricsF metrics(sheetFont(std::max(10.0, 13 * _scale)));
    const double label = metrics.horizontalAdvance(QStringLiteral("frame 0"));
    return QSize(static_cast<int>(std::ceil(100 * kStretch * _scale + label + 40 * _scale)),
                 static_cast<int>(std::ceil(52 * _scale + metrics.height() * 2)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = 20 * _scale;
    const double y = 8 * _scale;
    // The drawn points of a 100 px jump (shown stretched so each frame reads apart).
    std::vector<double> xs{0};
    std::optional<QPointF> last = QPointF(0, 0);
    // Feeds each result back in as the next starting point, the way successive frames would. By
    // the rule in the sheet's caption the arrow stands at 45, then 69.75, then about 83.4; after
    // nine steps about 0.46 px would be left, under the half pixel at which it snaps, so ten steps
    // reach the rest position. With the starting point, xs holds eleven entries.
    for (int i = 0; i < 10; ++i) {
      last = StreamCursorOverlay::followStep(last, QPointF(100, 0));
      xs.push_back(last->x());
    }
    painter.setPen(QPen(withAlpha(kGold, 0.5), 1, Qt::DashLine));
    painter.drawLine(QPointF(left, y + 38 * _scale), QPointF(left + 100 * kStretch * _scale, y + 38 * _scale));
    painter.setFont(sheetFont(std::max(10.0, 13 * _scale)));
    const QFontMetricsF metrics(painter.font());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double x = left + xs[i] * kStretch * _scale;
      painter.save();
      // Opacity rises evenly from 0.25 at the start to 1 at rest; with eleven ghosts the sixth
      // gets 0.625. The division needs at least two entries in xs, which the loop above
      // guarantees.
      painter.setOpacity(0.25 + 0.75 * static_cast<double>(i) / (xs.size() - 1));
      painter.translate(x, y);
      painter.scale(1.4 * _scale, 1.4 * _scale);
      // The sheet describes the arrow's tip as one pixel up and left of the pointer, so painting
      // at (1, 1) brings the tip to the translated origin, level with the dashed line's scale of
      // distances.
      StreamCursorPainter::paint(painter, QPointF(1, 1), CursorStyle::arrow);
      painter.restore();
      // Steps shrink towards the end and the ghosts bunch up, so captions go to the first four and
      // the last; one under each would run together. Frame 0 is the starting point, before any
      // step.
      if (i == 0 || i == 1 || i == 2 || i == 3 || i + 1 == xs.size()) {
        const QString text = i + 1 == xs.size() ? QStringLiteral("rests") : QStringLiteral("frame %1").arg(i);
        painter.setPen(kMuted);
        const double w = metrics.horizontalAdvance(text);
        // The caption is centred under its ghost but held at the left edge: the first ghost stands
        // 20 units in, which can be less than half the caption's width.
        painter.drawText(QPointF(std::max(0.0, x - w / 2), y + 50 * _scale + metrics.ascent()), text);
      }
    }
  }

 private:
  // Horizontal stretch of the 100 px jump, used by both the size hint and the painting. It spreads
  // the positions but not the arrows, which have their own scale of 1.4.
  static constexpr double kStretch = 9.0;
  double _scale;
};

// Fills the page with one column per cursor style and a panel beneath for the follow motion. The
// row of columns is added with a stretch factor and the lower panel without one, so spare height
// goes to the samples.
std::unique_ptr<QWidget> buildStreamCursorSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Stream cursor"),
      QStringLiteral("The pointer drawn into the game's own picture, so capture and streaming show it: "
                     "four styles, on the board's dark ground and on parchment."),
      context.size);
  const double s = page->scale();
  auto* row = new QHBoxLayout;
  row->setSpacing(page->px(22));
  const std::array<std::pair<CursorStyle, QString>, 4> styles{{
      {CursorStyle::arrow, QStringLiteral("Tip one pixel up and left of the pointer")},
      {CursorStyle::crosshair, QStringLiteral("Centred, drawn without a shadow")},
      {CursorStyle::dot, QStringLiteral("Centred, with a soft shadow")},
      {CursorStyle::diamond, QStringLiteral("Centred, with a soft shadow")},
  }};
  for (const auto& [style, note] : styles) {
    auto* panel = new Panel(12 * s);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(page->px(18), page->px(16), page->px(18), page->px(18));
    column->setSpacing(page->px(8));
    QString name = qs(kCursorStyleTable.name(style));
    // Table names are shown with a capital first letter. Indexing the first character needs a name
    // that is not empty.
    name[0] = name[0].toUpper();
    column->addWidget(makeCaption(name, page->textPx(22), kInk, true));
    column->addWidget(makeCaption(note, page->textPx(14), kMuted));
    column->addSpacing(page->px(4));
    // The dark sample, the parchment sample and the zoom share the column's spare height as 2 : 2
    // : 3, so the magnified view gets the largest part.
    column->addWidget(new CursorSample(context.frames, style, true, s), 2);
    column->addWidget(new CursorSample(context.frames, style, false, s), 2);
    column->addSpacing(page->px(4));
    column->addWidget(
        makeCaption(QStringLiteral("Four times the size, the pointer ringed in red"), page->textPx(13), kMuted));
    column->addWidget(new CursorZoom(style, s), 3);
    row->addWidget(panel, 1);
  }
  page->body()->addLayout(row, 1);

  auto* trailPanel = new Panel(12 * s);
  auto* trailLayout = new QVBoxLayout(trailPanel);
  trailLayout->setContentsMargins(page->px(18), page->px(14), page->px(18), page->px(12));
  trailLayout->setSpacing(page->px(6));
  trailLayout->addWidget(makeCaption(QStringLiteral("Following the pointer"), page->textPx(18), kInk, true));
  trailLayout->addWidget(makeCaption(QStringLiteral("Each frame covers 45 % of the distance left and snaps on "
                                                    "within half a pixel; a resting cursor is not repainted."),
                                     page->textPx(14), kMuted));
  trailLayout->addWidget(new FollowTrail(s));
  page->body()->addWidget(trailPanel);
  return page;
}

// ---------------------------------------------------------------------------------------------
// Selection glow

// A card face as the hand shows one: cost disc, art icon on a tinted box, name, type line.
class CardFace : public QWidget {
 public:
  // The icon is kept as a view, not a copy, so its text must outlive the widget; the callers here
  // pass string literals, which do. The object name is set from _name because the parameter has
  // been moved from by then. The face has a fixed size of 170 by 238 units, cut down to whole
  // pixels.
  CardFace(QString name, QString type, QString footer, int cost, std::string_view icon, QColor karma, double scale)
      : _name(std::move(name)),
        _type(std::move(type)),
        _footer(std::move(footer)),
        _cost(cost),
        _icon(icon),
        _karma(karma),
        _scale(scale) {
    setObjectName(_name);
    setFixedSize(static_cast<int>(170 * scale), static_cast<int>(238 * scale));
  }
  // Shared by the painted border and by GlowStage::addGlow, so the glow follows the same corners
  // as the card.
  double radius() const { return 10 * _scale; }

  // Measures the space the texts need: the widest of name, type line and footer, plus 16 units.
  // The footer is measured in the type line's font because it is painted in that one. Layouts go
  // by the fixed size set in the constructor, which takes precedence over this hint.
  QSize minimumSizeHint() const override {
    const QFontMetricsF name(sheetFont(std::max(10.0, 13 * _scale), true));
    const QFontMetricsF type(sheetFont(std::max(9.0, 10 * _scale)));
    const double w =
        std::max({name.horizontalAdvance(_name), type.horizontalAdvance(_type), type.horizontalAdvance(_footer)}) +
        16 * _scale;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(150 * _scale)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = _scale;
    // The inset is half of the 2.5 unit border pen, so the outer edge of the stroke lands on the
    // widget's edge instead of being clipped.
    const QRectF box = QRectF(rect()).adjusted(1.25 * s, 1.25 * s, -1.25 * s, -1.25 * s);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0xFF2A2438));
    fill.setColorAt(1, QColor(0xFF15121D));
    painter.setPen(QPen(_karma, 2.5 * s));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius(), radius());

    const QRectF art(box.left() + 10 * s, box.top() + 30 * s, box.width() - 20 * s, box.height() * 0.5);
    painter.setPen(QPen(withAlpha(_karma, 0.5), 1));
    QRadialGradient glow(art.center(), art.width() * 0.7);
    glow.setColorAt(0, withAlpha(_karma, 0.32));
    glow.setColorAt(1, withAlpha(_karma, 0.08));
    painter.setBrush(glow);
    painter.drawRoundedRect(art, 6 * s, 6 * s);
    IconFont::instance().paint(painter, _icon, art.center(), art.height() * 0.55, withAlpha(_karma, 0.9));

    const QPointF disc(box.left() + 16 * s, box.top() + 16 * s);
    painter.setPen(QPen(QColor(0xFF90CAF9), 1.2 * s));
    painter.setBrush(QColor(0xFF1976D2));
    painter.drawEllipse(disc, 11 * s, 11 * s);
    painter.setPen(Qt::white);
    painter.setFont(sheetFont(std::max(9.0, 12 * s), true));
    painter.drawText(QRectF(disc.x() - 11 * s, disc.y() - 11 * s, 22 * s, 22 * s), Qt::AlignCenter,
                     QString::number(_cost));

    painter.setFont(sheetFont(std::max(10.0, 13 * s), true));
    painter.setPen(kInk);
    const QRectF nameBox(box.left() + 6 * s, art.bottom() + 8 * s, box.width() - 12 * s, 18 * s);
    painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignVCenter, _name);
    // This font stays set for the footer further down as well, so a font change in between would
    // make the footer differ from what minimumSizeHint measured.
    painter.setFont(sheetFont(std::max(9.0, 10 * s)));
    painter.setPen(_karma);
    painter.drawText(nameBox.translated(0, 18 * s), Qt::AlignHCenter | Qt::AlignVCenter, _type);

    const QRectF band(box.left() + 10 * s, box.bottom() - 34 * s, box.width() - 20 * s, 24 * s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x66000000));
    painter.drawRoundedRect(band, 5 * s, 5 * s);
    painter.setPen(QColor(0xB3FFFFFF));
    painter.drawText(band, Qt::AlignCenter, _footer);
  }

 private:
  QString _name;
  QString _type;
  QString _footer;
  int _cost;
  std::string_view _icon;
  QColor _karma;
  double _scale;
};

// The cards of the glow sheet share one stage, so each glow spreads freely over its neighbours'
// space as it does in the hand; only the stage's edges keep their distance.
class GlowStage : public QWidget, public SceneActor {
 public:
  // Past this the strongest glow has faded to nothing.
  static constexpr int kMargin = 48;

  GlowStage() {
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  }
  QGridLayout* grid() const { return _grid; }

  // The glow around `face` begins pulsing `leadMs` before the picture is taken.
  void addGlow(FrameTicker& frames, CardFace* face, QColor color, std::int64_t leadMs) {
    // Call this for all the cards before onLaidOut runs, since timers are started there for the
    // glows listed by then. The glow takes the card's own radius, and its timer stays empty until
    // that point.
    _glows.push_back({new SelectedGlow(face, frames, false, color, face->radius()), leadMs});
  }

  // Starts the pulses at staggered times so that one picture catches them at different phases.
  // With the picture at 3000 ms, leads of 0, 750 and 1500 start after 3000, 2250 and 1500 ms. A
  // lead longer than 3000 is held to a start at once and would show less progress than asked for.
  void onLaidOut(SceneContext& context) override {
    for (auto& glow : _glows) {
      // The callback captures this pointer and not the list entry, so it does not depend on where
      // the vector keeps its entries when the timer fires.
      SelectedGlow* target = glow.glow;
      glow.timer = Timer::oneShot(context.scheduler, std::max<std::int64_t>(0, kGlowPictureMs - glow.leadMs),
                                  [target] { target->setSelected(true); });
    }
  }

  // The moment the leads are counted back from. The scene list passes the same constant for this
  // sheet; if the two differed, the captions would no longer match the phase shown.
  static constexpr std::int64_t kGlowPictureMs = 3000;

 private:
  // Ties a glow to its lead and to the timer that selects it.
  struct Glow {
    SelectedGlow* glow;
    std::int64_t leadMs;
    Timer timer = {};
  };
  QGridLayout* _grid;
  std::vector<Glow> _glows;
};

// A corner of the board with one selected cell, drawn by a painter through the glow's routine.
class BoardCorner : public QWidget {
 public:
  // The size covers five by three cells plus padding on all sides: 400 by 272 at scale 1. The
  // padding leaves the glow and its surroundings some room around the board.
  BoardCorner(double scale, double strength) : _scale(scale), _strength(strength) {
    setFixedSize(static_cast<int>(5 * kCell * scale + 2 * kPad * scale),
                 static_cast<int>(3 * kCell * scale + 2 * kPad * scale));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double cell = kCell * _scale;
    const QPointF origin(kPad * _scale, kPad * _scale);
    // Column 2 of row 1 is the middle cell, so the glow has neighbouring tiles on all four sides
    // to fall on.
    const QRectF selected(origin + QPointF(2 * cell, cell), QSizeF(cell, cell));
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 5; ++col) {
        const QRectF r(origin + QPointF(col * cell, row * cell), QSizeF(cell, cell));
        painter.fillRect(r, (row + col) % 2 == 0 ? QColor(0xFF2B3B2D) : QColor(0xFF314433));
      }
    }
    // Order matters from here on: the glow goes over the finished tiles, the grid lines over the
    // glow, and the unit last so that it covers the glow's centre. The glow is painted directly at
    // a given strength, so this widget needs no timer and no frame ticker.
    SelectedGlow::paintGlow(painter, selected.adjusted(2 * _scale, 2 * _scale, -2 * _scale, -2 * _scale), 6 * _scale,
                            QColor::fromRgba(SelectedGlow::kDefaultColor), _strength);
    painter.setPen(QPen(QColor(0x55000000), 1));
    for (int i = 0; i <= 5; ++i) painter.drawLine(origin + QPointF(i * cell, 0), origin + QPointF(i * cell, 3 * cell));
    for (int i = 0; i <= 3; ++i) painter.drawLine(origin + QPointF(0, i * cell), origin + QPointF(5 * cell, i * cell));
    // The unit is inset 6 units where the glow's box is inset 2, which leaves a band of 4 units
    // between them for the glow to show inside the cell.
    const QRectF unit = selected.adjusted(6 * _scale, 6 * _scale, -6 * _scale, -6 * _scale);
    painter.setPen(QPen(QColor(0xFF80DEEA), 2 * _scale));
    painter.setBrush(QColor(0xFF1E3A5F));
    painter.drawRoundedRect(unit, 6 * _scale, 6 * _scale);
    IconFont::instance().paint(painter, "shield", unit.center(), unit.height() * 0.6, QColor(0xFFE3F2FD));
  }

 private:
  static constexpr double kCell = 64;
  static constexpr double kPad = 40;
  double _scale;
  double _strength;
};

constexpr std::int64_t kGlowPictureMs = GlowStage::kGlowPictureMs;

// Puts the cards and the board corner on one stage of five columns: the upper row shows three
// moments of the pulse and the board, the lower row four glow colours. Spacing between cells is
// wide because the glows spread outside the cards and take no layout space.
std::unique_ptr<QWidget> buildSelectedGlowSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Selection glow"),
      QStringLiteral("The selected card or unit pulses, brighter over 1500 ms and back: a coloured shadow "
                     "beneath a white one, never moving the layout."),
      context.size);
  const double s = page->scale();
  // fromRgba keeps the number's alpha byte as part of the colour.
  const QColor cyan = QColor::fromRgba(SelectedGlow::kDefaultColor);

  auto* stage = new GlowStage;
  auto* grid = stage->grid();
  grid->setHorizontalSpacing(page->px(56));
  grid->setVerticalSpacing(page->px(40));
  // Builds one cell, a card with two captions, and registers its glow. The cell joins the grid
  // first, so the card is already a child of the stage when the glow is attached to it. The lambda
  // captures by reference and must not outlive this function.
  const auto place = [&](CardFace* face, QColor glow, std::int64_t lead, const QString& caption, const QString& detail,
                         int row, int column) {
    auto* cell = new QVBoxLayout;
    cell->setSpacing(page->px(3));
    cell->addWidget(face, 0, Qt::AlignHCenter);
    cell->addSpacing(page->px(10));
    cell->addWidget(makeCaption(caption, page->textPx(16), kInk, true), 0, Qt::AlignHCenter);
    cell->addWidget(makeCaption(detail, page->textPx(13), kMuted), 0, Qt::AlignHCenter);
    // Takes up spare height below the captions, so cards in a row stay aligned at the top even
    // where a neighbour, such as the board corner, is taller.
    cell->addStretch(1);
    grid->addLayout(cell, row, column);
    stage->addGlow(context.frames, face, glow, lead);
  };

  // Each lead is how long the glow has been pulsing when the picture is taken; the caption beside
  // it states the same time in words and has to be kept in step.
  const std::array<std::pair<std::int64_t, QString>, 3> moments{{
      {0, QStringLiteral("Just selected")},
      {750, QStringLiteral("750 ms in")},
      {1500, QStringLiteral("1500 ms in, brightest")},
  }};
  int column = 0;
  for (const auto& [lead, caption] : moments) {
    auto* face = new CardFace(QStringLiteral("Star Oracle"), QStringLiteral("UNIT • Seer"),
                              QStringLiteral("ATK 2 · HP 5"), 3, "auto_awesome", QColor(0xFF7E57C2), s);
    // The printed strength comes from the glow's own function for the same lead, so the number
    // follows the pulse curve if that changes.
    const double strength = SelectedGlow::strengthAt(lead);
    place(face, cyan, lead, caption, QStringLiteral("strength %1").arg(strength, 0, 'f', 2), 0, column++);
  }
  auto* boardCell = new QVBoxLayout;
  boardCell->setSpacing(page->px(3));
  boardCell->addWidget(new BoardCorner(s, 1.0), 0, Qt::AlignHCenter);
  boardCell->addSpacing(page->px(10));
  boardCell->addWidget(makeCaption(QStringLiteral("A board cell"), page->textPx(16), kInk, true), 0, Qt::AlignHCenter);
  boardCell->addWidget(makeCaption(QStringLiteral("drawn by the board's painter"), page->textPx(13), kMuted), 0,
                       Qt::AlignHCenter);
  boardCell->addStretch(1);
  // The board corner is wider than a card, so it spans columns 3 and 4, beside the three moments
  // in columns 0 to 2.
  grid->addLayout(boardCell, 0, 3, 1, 2);

  // One sample of the lower row. The glow colour and the card's own border colour are separate, so
  // a glow can be judged against a card of another shade. The icon is a view and needs text that
  // outlives the card, as the literals below do.
  struct Tint {
    QString name;
    QColor glow;
    QString card;
    QString type;
    QString footer;
    std::string_view icon;
    QColor karma;
  };
  const std::array<Tint, 4> tints{{
      {QStringLiteral("Cyan, the default"), cyan, QStringLiteral("Tide Warden"), QStringLiteral("UNIT • Knight"),
       QStringLiteral("ATK 3 · HP 6"), "shield", QColor(0xFF42A5F5)},
      {QStringLiteral("Gold"), QColor(0xFFFFD54F), QStringLiteral("Sun Chalice"), QStringLiteral("SOCKET"),
       QStringLiteral("+1 Flow a turn"), "all_inclusive", QColor(0xFFFFB300)},
      {QStringLiteral("Ember"), QColor(0xFFFF7043), QStringLiteral("Ember Rite"), QStringLiteral("SPELL"),
       QStringLiteral("3 fire damage"), "local_fire_department", QColor(0xFFE64A19)},
      {QStringLiteral("Verdant"), QColor(0xFF81C784), QStringLiteral("Grove Sigil"), QStringLiteral("TRAP"),
       QStringLiteral("Roots an intruder"), "park", QColor(0xFF43A047)},
  }};
  column = 0;
  for (const auto& tint : tints) {
    auto* face = new CardFace(tint.card, tint.type, tint.footer, 2, tint.icon, tint.karma, s);
    // A lead of 1500 ms shows these glows at their brightest, for a fair comparison of the
    // colours. The strength is fixed text here, unlike in the upper row, so a change to the lead
    // or to the pulse has to be made in this caption too.
    place(face, tint.glow, 1500, tint.name, QStringLiteral("strength 1.00"), 1, column++);
  }
  // Equal stretches on both sides keep the stage in the middle of the page without widening it.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(stage);
  centred->addStretch(1);
  page->body()->addLayout(centred);
  page->body()->addStretch(1);
  return page;
}

// ---------------------------------------------------------------------------------------------
// Icon font

// One icon with its name beneath it.
class IconTile : public QWidget, public GlyphUser {
 public:
  IconTile(const IconName& icon, double scale) : _icon(icon), _scale(scale) {}

  // Width is the name plus 10 units, height the icon, a gap of 6 units and one line of text. The
  // sheet takes the largest of these widths to work out how many columns fit.
  QSize minimumSizeHint() const override {
    const QFontMetricsF metrics(nameFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(qs(_icon.name)) + 10 * _scale)),
                 static_cast<int>(std::ceil(iconSize() + 6 * _scale + metrics.height())));
  }
  // Asks the raw font itself whether it has the icon's code point, which leaves out fonts Qt might
  // substitute while drawing. A raw font that is not valid counts as lacking the glyph. The result
  // is empty when all is well, otherwise it holds the icon's name.
  std::vector<std::string> missingGlyphs() const override {
    const QRawFont raw = QRawFont::fromFont(IconFont::instance().font(iconSize()));
    if (raw.isValid() && raw.supportsCharacter(_icon.codepoint)) return {};
    return {std::string(_icon.name)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(nameFont());
    // Centres icon, gap and name as one block. The sum is the one in minimumSizeHint, so at the
    // minimum height the block starts at the top, give or take the rounding.
    const double top = (height() - (iconSize() + 6 * _scale + metrics.height())) / 2.0;
    IconFont::instance().paint(painter, _icon.name, QPointF(width() / 2.0, top + iconSize() / 2.0), iconSize(), kInk);
    painter.setFont(nameFont());
    painter.setPen(kMuted);
    const QString name = qs(_icon.name);
    painter.drawText(
        QPointF((width() - metrics.horizontalAdvance(name)) / 2.0, top + iconSize() + 6 * _scale + metrics.ascent()),
        name);
  }

 private:
  QFont nameFont() const { return sheetFont(std::max(10.0, 12 * _scale)); }
  double iconSize() const { return std::max(20.0, 34 * _scale); }

  IconName _icon;
  double _scale;
};

// Makes the scene for one part of the icon list, with parts counted from 1. The division rounds up
// so that no name is left over: 5 names in 2 parts give 3 and 2. A part needs at least one name,
// because the page's description reads its first and last entry.
Scene iconFontSheet(int part, int parts) {
  const auto names = IconFont::names();
  const std::size_t per = (names.size() + parts - 1) / parts;
  const std::size_t first = per * (part - 1);
  const std::size_t last = std::min(names.size(), first + per);
  Scene scene;
  scene.name = "icon_font_" + std::to_string(part);
  // The builder runs later, so it captures plain numbers and fetches the list again when called.
  // The indices fit as long as that list has not changed in between.
  scene.build = [first, last, part, parts](SceneContext& context) -> std::unique_ptr<QWidget> {
    const auto all = IconFont::names();
    auto page = std::make_unique<SheetPage>(
        QStringLiteral("Icon font (%1 of %2)").arg(part).arg(parts),
        QStringLiteral("The Material icons the views draw, by name: %1 to %2, %3 of %4 names.")
            .arg(qs(all[first].name), qs(all[last - 1].name))
            .arg(last - first)
            .arg(all.size()),
        context.size);
    const double s = page->scale();
    auto* panel = new Panel(12 * s);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(page->px(20), page->px(16), page->px(20), page->px(16));
    grid->setHorizontalSpacing(page->px(6));
    grid->setVerticalSpacing(page->px(4));
    int widest = 0;
    std::vector<IconTile*> tiles;
    for (std::size_t i = first; i < last; ++i) {
      tiles.push_back(new IconTile(all[i], s));
      widest = std::max(widest, tiles.back()->minimumSizeHint().width());
    }
    // What is left for tiles after 56 units on each side outside the panel and the panel's own
    // side margins of 20. It is worked out from the context because the page has not been laid out
    // yet and has no usable width.
    const int available = context.size.width() - page->px(56) * 2 - page->px(20) * 2;
    // A row of n tiles has n - 1 gaps, so one gap is added to the width before dividing by tile
    // plus gap. With 1000 px, tiles of 120 and gaps of 6, 1006 / 126 gives 7 columns; an eighth
    // would need 1002 px. At least one column remains even when a tile is wider than the space.
    const int columns = std::max(1, (available + page->px(6)) / (widest + page->px(6)));
    // Fills the grid row by row: with 7 columns, tile 9 goes to row 1, column 2.
    for (std::size_t i = 0; i < tiles.size(); ++i)
      grid->addWidget(tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    page->body()->addWidget(panel, 1);
    return page;
  };
  return scene;
}

// ---------------------------------------------------------------------------------------------
// Zodiac signs

QColor elementColor(ZodiacElement element) {
  switch (element) {
    case ZodiacElement::fire:
      return QColor(0xFFFF8A65);
    case ZodiacElement::earth:
      return QColor(0xFFBCAAA4);
    case ZodiacElement::air:
      return QColor(0xFFB3E5FC);
    case ZodiacElement::water:
      return QColor(0xFF4FC3F7);
  }
  // Reached for a value that none of the cases names; such an element is drawn in the muted text
  // colour.
  return kMuted;
}

// The returned views point at string literals, so callers may keep them. A value outside the four
// cases gets the same question mark that ZodiacCard draws for an unknown sign.
std::string_view elementIcon(ZodiacElement element) {
  switch (element) {
    case ZodiacElement::fire:
      return "local_fire_department";
    case ZodiacElement::earth:
      return "terrain";
    case ZodiacElement::air:
      return "air";
    case ZodiacElement::water:
      return "water_drop";
  }
  return "help_outline";
}

// A sign as the card views show it: the symbol on a medallion in the sign's colour, the name, the
// element, the card detail's zodiac chip and the colour's value.
class ZodiacCard : public QWidget, public GlyphUser {
 public:
  // Copies the key into a string of its own, so the caller's text need not outlive the card. A key
  // outside the table is allowed; the card then shows fallback texts.
  ZodiacCard(std::string_view sign, double scale) : _sign(sign), _scale(scale) {}

  // Takes the widest of the medallion and the four text rows, then adds 24 units. The element row
  // counts 20 units more than its text for the icon in front of it, the same offset that
  // paintEvent uses.
  QSize minimumSizeHint() const override {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF small(smallFont());
    const double textWidth =
        std::max({title.horizontalAdvance(name()), small.horizontalAdvance(elementText()) + 20 * _scale, chipWidth(),
                  small.horizontalAdvance(colourText())});
    const double w = std::max(medallion(), textWidth) + 24 * _scale;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(contentHeight() + 16 * _scale)));
  }

  // Checks the first code point of the symbol. Going through UCS-4 keeps a character beyond 16
  // bits in one piece, where the first QChar would be half of a pair. The symbol must not be
  // empty, as front() needs an element.
  std::vector<std::string> missingGlyphs() const override {
    const QFontMetricsF metrics(symbolFont());
    const QString symbol = qs(ZodiacUtils::getSymbol(_sign));
    if (metrics.inFontUcs4(symbol.toUcs4().front())) return {};
    return {symbol.toStdString()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = _scale;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor color = QColor::fromRgba(ZodiacUtils::getColor(_sign));
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0xFF262626));
    fill.setColorAt(1, QColor(0xFF1C1C1C));
    painter.setPen(QPen(withAlpha(color, 0.45), 1.2 * s));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12 * s, 12 * s);

    const QFontMetricsF title(titleFont());
    const QFontMetricsF small(smallFont());
    const double cx = box.center().x();
    // From here y moves down row by row, each block adding its own height and the gap beneath. The
    // steps must add up to contentHeight(), or the content drifts off the card's centre.
    double y = box.center().y() - contentHeight() / 2;

    // Dark sign colours sit on a pale medallion, light ones on a dark one, so every symbol reads.
    const bool darkSign = color.lightnessF() < 0.35;
    const QPointF centre(cx, y + medallion() / 2);
    QRadialGradient disc(centre, medallion() / 2);
    disc.setColorAt(0, darkSign ? QColor(0xFFF3EEDF) : withAlpha(color, 0.28).darker(120));
    disc.setColorAt(1, darkSign ? QColor(0xFFCFC7B0) : QColor(0xFF191919));
    painter.setPen(QPen(color, 2.5 * s));
    painter.setBrush(disc);
    painter.drawEllipse(centre, medallion() / 2, medallion() / 2);
    painter.setFont(symbolFont());
    painter.setPen(color);
    painter.drawText(QRectF(centre.x() - medallion() / 2, centre.y() - medallion() / 2, medallion(), medallion()),
                     Qt::AlignCenter, qs(ZodiacUtils::getSymbol(_sign)));
    y += medallion() + 10 * s;

    painter.setFont(titleFont());
    painter.setPen(kInk);
    painter.drawText(QPointF(cx - title.horizontalAdvance(name()) / 2, y + title.ascent()), name());
    y += title.height() + 3 * s;

    // Empty for a key outside the table, so each use below tests it first and falls back to the
    // muted colour and the question mark.
    const auto data = ZodiacUtils::getData(_sign);
    const QColor elemColor = data ? elementColor(data->element) : kMuted;
    painter.setFont(smallFont());
    const double elemWidth = 20 * s + small.horizontalAdvance(elementText());
    const double elemLeft = cx - elemWidth / 2;
    IconFont::instance().paint(painter, data ? elementIcon(data->element) : "help_outline",
                               QPointF(elemLeft + 7 * s, y + small.height() / 2), small.height() * 0.95, elemColor);
    painter.setPen(elemColor);
    painter.drawText(QPointF(elemLeft + 20 * s, y + small.ascent()), elementText());
    y += small.height() + 7 * s;

    // The card detail's chip: the symbol and the sign in capitals, in its colour on that colour at 15%.
    const QRectF chipBox(cx - chipWidth() / 2, y, chipWidth(), small.height() + 6 * s);
    painter.setPen(Qt::NoPen);
    // Dark signs use a stronger fill than the 15 % above, as a thin layer of a dark colour would
    // hardly show on the near-black card. Their text is lightened for the same reason.
    painter.setBrush(withAlpha(color, darkSign ? 0.45 : 0.15));
    painter.drawRoundedRect(chipBox, chipBox.height() / 2, chipBox.height() / 2);
    painter.setPen(darkSign ? color.lighter(300) : color);
    painter.drawText(chipBox, Qt::AlignCenter, chipText());
    y += chipBox.height() + 7 * s;

    painter.setPen(kMuted);
    painter.drawText(QPointF(cx - small.horizontalAdvance(colourText()) / 2, y + small.ascent()), colourText());
  }

 private:
  // Used for measuring as well as painting, so the fallback text for an unknown sign is counted in
  // the card's width too.
  QString name() const {
    const auto data = ZodiacUtils::getData(_sign);
    return data ? qs(data->name) : QStringLiteral("Unknown sign");
  }
  QString elementText() const {
    const auto data = ZodiacUtils::getData(_sign);
    if (!data) return QStringLiteral("not in the table");
    QString element = qs(kZodiacElementTable.name(data->element));
    element[0] = element[0].toUpper();
    return element;
  }
  // Built from the key rather than the table's name, so a sign outside the table still shows which
  // key was asked for: "ophiuchus" appears as OPHIUCHUS beneath the title "Unknown sign".
  QString chipText() const { return qs(ZodiacUtils::getSymbol(_sign)) + QStringLiteral("  ") + qs(_sign).toUpper(); }
  double chipWidth() const { return QFontMetricsF(smallFont()).horizontalAdvance(chipText()) + 24 * _scale; }
  // Eight hexadecimal digits, padded with zeros, alpha first. Upper case is applied to the digits
  // before they join the prefix, which keeps the x small, as in 0xFF4FC3F7.
  QString colourText() const {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(ZodiacUtils::getColor(_sign), 8, 16, QLatin1Char('0')).toUpper();
  }
  // The sum of what paintEvent steps through: medallion, title, element row, chip with its 6 units
  // of padding, and colour value, with gaps of 10, 3, 7 and 7 units. A row added to the painting
  // has to be added here as well.
  double contentHeight() const {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF small(smallFont());
    return medallion() + 10 * _scale + title.height() + 3 * _scale + small.height() + 7 * _scale + small.height() +
           6 * _scale + 7 * _scale + small.height();
  }
  QFont titleFont() const { return sheetFont(std::max(13.0, 22 * _scale), true); }
  QFont smallFont() const { return sheetFont(std::max(10.0, 14 * _scale)); }
  // Sized from the medallion so that the symbol stays inside the ring: at scale 1, 104 times 0.52
  // gives a 54 px font.
  QFont symbolFont() const { return sheetFont(medallion() * 0.52); }
  double medallion() const { return 104 * _scale; }

  std::string _sign;
  double _scale;
};

// Which signs share each element, in the element's colour.
class ElementLegend : public QWidget {
 public:
  explicit ElementLegend(double scale) : _scale(scale) {}

  // Each element takes two lines of small text and a gap of 12 units. The factor 4 stands for the
  // entries of kElements and has to change with that list; the 30 units are the indent that leaves
  // room for the icon.
  QSize minimumSizeHint() const override {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF small(smallFont());
    double w = title.horizontalAdvance(QStringLiteral("Elements"));
    for (const auto element : kElements) w = std::max(w, 30 * _scale + small.horizontalAdvance(signsOf(element)));
    const double h = title.height() + 12 * _scale + 4 * (2 * small.height() + 12 * _scale);
    return QSize(static_cast<int>(std::ceil(w + 32 * _scale)), static_cast<int>(std::ceil(h + 24 * _scale)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = _scale;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kPanelEdge, 1));
    painter.setBrush(kPanel);
    painter.drawRoundedRect(box, 12 * s, 12 * s);
    const QFontMetricsF title(titleFont());
    const QFontMetricsF small(smallFont());
    const double left = box.left() + 16 * s;
    double y = box.top() + 14 * s;
    painter.setFont(titleFont());
    painter.setPen(kInk);
    painter.drawText(QPointF(left, y + title.ascent()), QStringLiteral("Elements"));
    y += title.height() + 12 * s;
    // Icon and element name share the first line in the element's colour, with its signs beneath
    // in the muted one. The step at the end equals the row height that minimumSizeHint counts.
    for (const auto element : kElements) {
      const QColor color = elementColor(element);
      IconFont::instance().paint(painter, elementIcon(element), QPointF(left + 10 * s, y + small.height() / 2),
                                 small.height() * 1.1, color);
      QString name = qs(kZodiacElementTable.name(element));
      name[0] = name[0].toUpper();
      painter.setFont(smallFont());
      painter.setPen(color);
      painter.drawText(QPointF(left + 30 * s, y + small.ascent()), name);
      painter.setPen(kMuted);
      painter.drawText(QPointF(left + 30 * s, y + small.height() + small.ascent()), signsOf(element));
      y += 2 * small.height() + 12 * s;
    }
  }

 private:
  static constexpr std::array kElements{ZodiacElement::fire, ZodiacElement::earth, ZodiacElement::air,
                                        ZodiacElement::water};
  // Filters the sign table by element and keeps the table's order. Since the list is read from the
  // table each time, a sign moved to another element shows up here without further change; an
  // element without signs gives an empty line.
  static QString signsOf(ZodiacElement element) {
    QStringList names;
    for (const auto& sign : ZodiacUtils::signs())
      if (sign.element == element) names << qs(sign.name);
    return names.join(QStringLiteral(" · "));
  }
  QFont titleFont() const { return sheetFont(std::max(13.0, 20 * _scale), true); }
  QFont smallFont() const { return sheetFont(std::max(10.0, 14 * _scale)); }

  double _scale;
};

// Lays the signs out four to a row and keeps a fifth column for an unknown sign and the legend.
std::unique_ptr<QWidget> buildZodiacSheet(SceneContext& context) {
  auto page = std::make_unique<SheetPage>(
      QStringLiteral("Zodiac signs"),
      QStringLiteral("Each sign's symbol, name, element and colour as the card views show them; "
                     "a sign outside the table shows a grey question mark."),
      context.size);
  const double s = page->scale();
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(page->px(14));
  grid->setVerticalSpacing(page->px(14));
  const auto& signs = ZodiacUtils::signs();
  // Row and column come from the index: sign 7 goes to row 1, column 3. Twelve signs fill three
  // rows, which is what the fifth column below is arranged to match.
  for (std::size_t i = 0; i < signs.size(); ++i)
    grid->addWidget(new ZodiacCard(signs[i].key, s), static_cast<int>(i) / 4, static_cast<int>(i) % 4);
  // A key chosen to show the card's fallback, next to the regular signs for comparison.
  grid->addWidget(new ZodiacCard("ophiuchus", s), 0, 4);
  // Spans rows 1 and 2 of the fifth column, beneath the unknown sign. More rows of signs would
  // leave the space under it empty.
  grid->addWidget(new ElementLegend(s), 1, 4, 2, 1);
  // Equal stretch shares spare width evenly between the five columns, although their minimum
  // widths differ.
  for (int column = 0; column < 5; ++column) grid->setColumnStretch(column, 1);
  page->body()->addLayout(grid, 1);
  return page;
}

}  // namespace

// Returns descriptions only; no page exists until a scene's builder is called with a context. The
// glow scene is given the constant that GlowStage counts its leads back from, so the two cannot
// drift apart. The icon list is split by two calls that must agree on the number of parts, or
// names would be shown twice or left out.
std::vector<Scene> componentScenes() {
  return {
      Scene{"stream_cursor", buildStreamCursorSheet, 500},
      Scene{"selected_glow", buildSelectedGlowSheet, kGlowPictureMs},
      iconFontSheet(1, 2),
      iconFontSheet(2, 2),
      Scene{"zodiac_signs", buildZodiacSheet, 0},
  };
}

}  // namespace zv::screenshots
