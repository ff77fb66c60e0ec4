#include "screens/world/widgets/world_hud.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/settings/settings_views.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/plain_label.h"

namespace zv::world {

namespace {

// The light ink of every control; the pressed look darkens the fill a little.
constexpr QRgb kWorldHudInk = 0xF2FFFFFF;
constexpr QRgb kWorldHintFill = 0x99000000;
constexpr QRgb kWorldHudRim = 0x33FFFFFF;
constexpr int kButtonSidePadding = 12;
constexpr int kButtonIconGap = 6;
constexpr int kHintSidePadding = 12;
constexpr int kHintHeight = 26;

// The status bar's strip and its segments' accents.
constexpr QRgb kStatusFill = 0x8C000000;
constexpr QRgb kStatusBorder = 0x40FFFFFF;
constexpr int kStatusPadX = 14;
constexpr int kStatusPadY = 6;
constexpr int kStatusIconGap = 5;
constexpr QRgb kPlanetAccent = 0xFF4FC3F7;
constexpr QRgb kTimeAccent = 0xFFFFD54F;
constexpr QRgb kDateAccent = 0xFFCE93D8;
constexpr QRgb kMoneyAccent = 0xFFFFB74D;
constexpr QRgb kLevelAccent = 0xFF81C784;
constexpr QRgb kDeckAccent = 0xFFF48FB1;

// The panels' texts and controls.
constexpr int kPanelTitlePixelSize = 19;
constexpr int kPanelCloseSize = 32;
constexpr QRgb kPanelDimInk = 0x99FFFFFF;
constexpr QRgb kPanelBodyInk = 0xDDFFFFFF;
constexpr QRgb kPanelOutline = 0x40FFFFFF;
constexpr QRgb kPanelDivider = 0x26FFFFFF;
constexpr QRgb kSlotFill = 0xFF23252F;
constexpr QRgb kSlotBorder = 0x26FFFFFF;
constexpr QRgb kTonalFill = 0x2EFFFFFF;
constexpr int kPanelButtonGap = 8;
constexpr int kModalShadowSteps = 6;
constexpr double kModalPanelRadius = 16;

QString worldText(const std::string& text) { return QString::fromStdString(text); }

// The item icons are emoji: the colour emoji face first, the body face for anything else.
QFont worldEmojiFont(int pixelSize) {
  QFont font = worldHudFont(pixelSize);
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  return font;
}

// A dark-surface text button sized to its label: the inventory's item actions.
class WorldTonalButton final : public TapArea {
 public:
  static constexpr int kHeight = 30;
  static constexpr int kTextPixelSize = 13;
  static constexpr int kPadX = 12;

  WorldTonalButton(QString text, QWidget* parent) : TapArea(parent), _text(std::move(text)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }
  const QString& text() const { return _text; }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(worldHudFont(kTextPixelSize, QFont::DemiBold));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 2 * kPadX, kHeight};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(kTonalFill);
    if (isPressed()) {
      fill.setAlphaF(0.1);
    } else if (underMouse()) {
      fill.setAlphaF(0.28);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setFont(worldHudFont(kTextPixelSize, QFont::DemiBold));
    painter.setPen(QColor::fromRgba(kWorldHudInk));
    drawBoxedText(painter, rect(), Qt::AlignCenter, _text);
  }

 private:
  QString _text;
};

// A round HUD button: a white icon on translucent black in a light ring.
class WorldRoundButton final : public TapArea {
 public:
  WorldRoundButton(std::string icon, QWidget* parent) : TapArea(parent), _icon(std::move(icon)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor fill = QColor::fromRgba(WorldHudButton::kOffFill);
    if (isPressed()) {
      fill = fill.darker(125);
    } else if (underMouse()) {
      fill.setAlphaF(std::min(1.0, fill.alphaF() + 0.15));
    }
    QPainter painter(this);
    _kept.paint(painter, *this, fill.rgba(), [this, &fill](QPainter& drawing) {
      drawing.setRenderHint(QPainter::Antialiasing);
      const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
      drawing.setPen(QPen(QColor::fromRgba(0x8CFFFFFF), 1.5));
      drawing.setBrush(fill);
      drawing.drawEllipse(box);
      IconFont::instance().paint(drawing, _icon, box.center(), WorldHudButtons::kIconSize, Qt::white);
    });
  }

 private:
  std::string _icon;
  WorldKeptPicture _kept;
};

// A thin line across a panel.
class WorldPanelDivider final : public QWidget {
 public:
  explicit WorldPanelDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() / 2, width(), 1), QColor::fromRgba(kPanelDivider));
  }
};

// One of the inventory's ten squares: the item's emoji and, above one, its count in the corner.
class WorldInventorySlot final : public TapArea {
 public:
  static constexpr int kIconPixelSize = 24;

  explicit WorldInventorySlot(QWidget* parent) : TapArea(parent) {
    setAttribute(Qt::WA_Hover);
    setMinimumSize(40, 40);
  }
  void show(const InvItem* item, bool selected) {
    _icon = item ? worldText(item->icon) : QString();
    _count = item && item->count > 1 ? QString::number(item->count) : QString();
    _filled = item != nullptr;
    _selected = selected && _filled;
    setCursor(_filled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(item ? worldText(item->name) : QString());
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const double border = _selected ? 2.0 : 1.0;
    QColor fill = QColor::fromRgba(kSlotFill);
    if (_filled && underMouse()) fill = fill.lighter(125);
    painter.setPen(QPen(QColor::fromRgba(_selected ? WorldInventoryOverlay::kSelectedBorder : kSlotBorder), border));
    painter.setBrush(fill);
    const QRectF box = square.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.drawRoundedRect(box, 8, 8);
    if (!_filled) return;
    painter.setFont(worldEmojiFont(kIconPixelSize));
    painter.setPen(Qt::white);
    drawBoxedText(painter, box, Qt::AlignCenter, _icon);
    if (_count.isEmpty()) return;
    painter.setFont(worldHudFont(11, QFont::Bold));
    drawBoxedText(painter, box.adjusted(0, 0, -5, -3), Qt::AlignRight | Qt::AlignBottom, _count);
  }

 private:
  QString _icon;
  QString _count;
  bool _filled = false;
  bool _selected = false;
};

}  // namespace

QFont worldHudFont(int pixelSize, int weight) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

WorldHudButton::WorldHudButton(std::string iconName, QString text, QWidget* parent)
    : TapArea(parent), _iconName(std::move(iconName)), _text(std::move(text)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  resize(sizeHint());
}

void WorldHudButton::setText(const QString& text) {
  if (_text == text) return;
  _text = text;
  _kept.forget();
  resize(sizeHint());
  updateGeometry();
  update();
}

void WorldHudButton::setFill(const QColor& fill) {
  if (_fill == fill) return;
  _fill = fill;
  _kept.forget();
  update();
}

QSize WorldHudButton::sizeHint() const {
  if (_text.isEmpty()) return {kHeight, kHeight};
  const QFontMetricsF metrics(worldHudFont(kTextPixelSize, QFont::DemiBold));
  const double width =
      kButtonSidePadding + kIconSize + kButtonIconGap + metrics.horizontalAdvance(_text) + kButtonSidePadding;
  return {static_cast<int>(std::ceil(width)), kHeight};
}

void WorldHudButton::paintEvent(QPaintEvent*) {
  QColor fill = _fill;
  if (isPressed())
    fill = fill.darker(125);
  else if (underMouse())
    fill.setAlphaF(std::min(1.0, fill.alphaF() + 0.12));
  QPainter screen(this);
  _kept.paint(screen, *this, fill.rgba(), [this, &fill](QPainter& painter) { drawButton(painter, fill); });
}

void WorldHudButton::drawButton(QPainter& painter, const QColor& fill) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2.0;
  painter.setPen(QPen(QColor::fromRgba(kWorldHudRim), 1.0));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);

  const QColor ink = QColor::fromRgba(kWorldHudInk);
  if (_text.isEmpty()) {
    IconFont::instance().paint(painter, _iconName, box.center(), kIconSize + 2, ink);
    return;
  }
  const double iconCentreX = kButtonSidePadding + kIconSize / 2.0;
  IconFont::instance().paint(painter, _iconName, {iconCentreX, box.center().y()}, kIconSize, ink);
  painter.setFont(worldHudFont(kTextPixelSize, QFont::DemiBold));
  painter.setPen(ink);
  const QRectF textBox(kButtonSidePadding + kIconSize + kButtonIconGap, 0, width(), height());
  drawBoxedText(painter, textBox, Qt::AlignLeft | Qt::AlignVCenter, _text);
}

WorldHint::WorldHint(QWidget* parent, QColor ink) : QWidget(parent), _ink(ink) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(sizeHint());
}

void WorldHint::setText(const QString& text) {
  if (_text == text) return;
  _text = text;
  _kept.forget();
  resize(sizeHint());
  updateGeometry();
  update();
}

QSize WorldHint::sizeHint() const {
  const QFontMetricsF metrics(worldHudFont(kTextPixelSize));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text) + 2 * kHintSidePadding)), kHintHeight};
}

void WorldHint::paintEvent(QPaintEvent*) {
  QPainter screen(this);
  _kept.paint(screen, *this, 0, [this](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kWorldHintFill));
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(worldHudFont(kTextPixelSize));
    painter.setPen(_ink);
    drawBoxedText(painter, box, Qt::AlignCenter, _text);
  });
}

// --- Status bar ----------------------------------------------------------------------------------

WorldStatusBar::WorldStatusBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

double WorldStatusBar::textWidth(const QString& text) {
  return QFontMetricsF(worldHudFont(kTextPixelSize)).horizontalAdvance(text);
}

void WorldStatusBar::setContent(const WorldStatusContent& content) {
  const QFontMetricsF metrics(worldHudFont(kTextPixelSize));
  std::vector<Segment> segments;
  const auto add = [&](std::string icon, QRgb accent, const std::string& text, int maxWidth) {
    const QString full = worldText(text);
    segments.push_back(Segment{std::move(icon), QColor::fromRgba(accent), full,
                               metrics.elidedText(full, Qt::ElideRight, maxWidth), maxWidth});
  };
  add("public", kPlanetAccent, content.planet, kSegmentMaxWidth);
  add("schedule", kTimeAccent, content.timeOfDay, kSegmentMaxWidth);
  if (content.date) add("calendar_month", kDateAccent, *content.date, kDateMaxWidth);
  if (content.money) add("paid", kMoneyAccent, *content.money, kSegmentMaxWidth);
  add("military_tech", kLevelAccent, "Lv " + std::to_string(content.level), kSegmentMaxWidth);
  if (content.deckName && !content.deckName->empty()) add("style", kDeckAccent, *content.deckName, kDeckMaxWidth);
  // The overlay layer hands the bar its content at each of its refreshes: the same content keeps
  // the bar's picture.
  if (segments == _segments) return;
  _segments = std::move(segments);
  _kept.forget();
  updateGeometry();
  update();
}

double WorldStatusBar::segmentWidth(const Segment& segment) const {
  return kIconSize + kStatusIconGap + std::ceil(textWidth(segment.shown));
}

std::vector<WorldStatusBar::Placed> WorldStatusBar::placeSegments(int width) const {
  const double room = std::max(1, std::min(width, kMaxWidth) - 2 * kStatusPadX);
  const double lineHeight = std::max<double>(kIconSize, QFontMetricsF(worldHudFont(kTextPixelSize)).height());
  // Greedy lines, each then centred in the room.
  std::vector<std::vector<std::size_t>> lines(1);
  double used = 0;
  for (std::size_t i = 0; i < _segments.size(); ++i) {
    const double wide = segmentWidth(_segments[i]);
    if (!lines.back().empty() && used + kSegmentGap + wide > room) {
      lines.emplace_back();
      used = 0;
    }
    used += (lines.back().empty() ? 0 : kSegmentGap) + wide;
    lines.back().push_back(i);
  }
  std::vector<Placed> placed;
  double top = kStatusPadY;
  for (const auto& line : lines) {
    double lineWidth = 0;
    for (const std::size_t i : line) lineWidth += segmentWidth(_segments[i]);
    lineWidth += kSegmentGap * static_cast<double>(line.empty() ? 0 : line.size() - 1);
    double left = kStatusPadX + std::max(0.0, (room - lineWidth) / 2.0);
    for (const std::size_t i : line) {
      const double wide = segmentWidth(_segments[i]);
      placed.push_back(Placed{i, QRectF(left, top, wide, lineHeight)});
      left += wide + kSegmentGap;
    }
    top += lineHeight + kLineGap;
  }
  return placed;
}

QSize WorldStatusBar::sizeFor(int width) const {
  const std::vector<Placed> placed = placeSegments(width);
  double right = 0;
  double bottom = 0;
  for (const Placed& part : placed) {
    right = std::max(right, part.box.right());
    bottom = std::max(bottom, part.box.bottom());
  }
  // The strip hugs one line of segments and spans the room once they wrap.
  const double room = std::min(width, kMaxWidth) - 2 * kStatusPadX;
  double contentWidth = 0;
  for (const Placed& part : placed)
    if (part.box.top() <= kStatusPadY + 0.5) contentWidth += part.box.width() + kSegmentGap;
  contentWidth = std::max(0.0, contentWidth - kSegmentGap);
  const bool wraps = !placed.empty() && placed.back().box.top() > kStatusPadY + 0.5;
  const double inner = wraps ? room : std::min(room, contentWidth);
  return {static_cast<int>(std::ceil(inner)) + 2 * kStatusPadX, static_cast<int>(std::ceil(bottom)) + kStatusPadY};
}

void WorldStatusBar::paintEvent(QPaintEvent*) {
  QPainter screen(this);
  _kept.paint(screen, *this, 0, [this](QPainter& painter) { drawBar(painter); });
}

void WorldStatusBar::drawBar(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF strip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor::fromRgba(kStatusBorder), 1.0));
  painter.setBrush(QColor::fromRgba(kStatusFill));
  painter.drawRoundedRect(strip, 14, 14);
  // The segments were placed for the full room; the strip is centred on them.
  const std::vector<Placed> placed = placeSegments(width());
  painter.setFont(worldHudFont(kTextPixelSize));
  for (const Placed& part : placed) {
    const Segment& segment = _segments[part.segment];
    const QRectF box = part.box;
    IconFont::instance().paint(painter, segment.icon, {box.left() + kIconSize / 2.0, box.center().y()}, kIconSize,
                               segment.accent);
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(box.left() + kIconSize + kStatusIconGap, box.top(), box.width(), box.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, segment.shown);
  }
}

// --- HUD buttons ---------------------------------------------------------------------------------

WorldHudButtons::WorldHudButtons(std::function<void(WorldHudAction)> onAction, QWidget* parent) : QWidget(parent) {
  const struct {
    WorldHudAction action;
    const char* icon;
    const char* label;
  } kinds[] = {{WorldHudAction::inventory, "backpack", "Inventory"},
               {WorldHudAction::cards, "style", "Cards & Decks"},
               {WorldHudAction::menu, "menu", "Menu"}};
  int top = 0;
  for (const auto& kind : kinds) {
    auto* button = new WorldRoundButton(kind.icon, this);
    button->setToolTip(QString::fromUtf8(kind.label));
    button->setGeometry(0, top, kDiameter, kDiameter);
    const WorldHudAction action = kind.action;
    connect(button, &TapArea::tapped, this, [onAction, action] {
      if (onAction) onAction(action);
    });
    _buttons[static_cast<std::size_t>(action)] = button;
    top += kDiameter + kGap;
  }
  resize(sizeHint());
}

// --- Modal ---------------------------------------------------------------------------------------

namespace {

// The panel keeps every press to itself, so none reaches the barrier.
class WorldModalPanel final : public QWidget {
 public:
  explicit WorldModalPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(Modal::kPanelBorder), 1.0));
    painter.setBrush(QColor::fromRgba(Modal::kPanelFill));
    painter.drawRoundedRect(box, kModalPanelRadius, kModalPanelRadius);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

Modal::Modal(std::function<void()> onClose, int maxWidth, QWidget* parent)
    : QWidget(parent), _onClose(std::move(onClose)), _maxWidth(maxWidth), _panel(new WorldModalPanel(this)) {
  _content = new QVBoxLayout(_panel);
  _content->setContentsMargins(kPadding, kPadding - 4, kPadding, kPadding);
  _content->setSpacing(kPanelButtonGap);
}

QRect Modal::panelRect() const { return _panel->geometry(); }

QRegion Modal::worldHidden() const {
  return opaqueInside(QRectF(_panel->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), kModalPanelRadius, 1.0, kPanelFill);
}

void Modal::close() const {
  if (_onClose) _onClose();
}

void Modal::placePanel() {
  const int width = std::max(0, std::min(_maxWidth, this->width()) - 2 * kMargin);
  const int room = std::max(0, std::min(kMaxHeight, height()) - 2 * kMargin);
  int wanted = _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
  wanted = std::max(wanted, _content->minimumSize().height());
  const int height = std::min(room, wanted);
  _panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void Modal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePanel();
}

void Modal::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor::fromRgba(kBarrier));
  // A soft shadow under the panel.
  const QRectF panel = QRectF(_panel->geometry());
  painter.setPen(Qt::NoPen);
  for (int step = kModalShadowSteps; step >= 1; --step) {
    painter.setBrush(QColor(0, 0, 0, 18));
    const double grow = step * 2.0;
    painter.drawRoundedRect(panel.adjusted(-grow, -grow + 4, grow, grow + 4), 16 + grow, 16 + grow);
  }
}

void Modal::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void Modal::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  if (tapped) close();
}

WorldCloseButton::WorldCloseButton(int size, QColor ink, QWidget* parent) : TapArea(parent), _ink(ink) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFixedSize(size, size);
  setToolTip(QStringLiteral("Close"));
}

void WorldCloseButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kTonalFill));
    painter.drawEllipse(QRectF(rect()));
  }
  IconFont::instance().paint(painter, "close", QRectF(rect()).center(), 22, _ink);
}

namespace {

// The whole pixels inside `area`.
QRect wholePixelsIn(const QRectF& area) {
  const int left = static_cast<int>(std::ceil(area.left()));
  const int top = static_cast<int>(std::ceil(area.top()));
  const int right = static_cast<int>(std::floor(area.right()));
  const int bottom = static_cast<int>(std::floor(area.bottom()));
  return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

}  // namespace

QRegion opaqueInside(const QRectF& box, double radius, double border, QRgb fill) {
  if (qAlpha(fill) != 255) return {};
  // Past the border's inner half and the antialiased pixel beside it, and clear of the corners'
  // arcs: a cross of the box's whole width and its whole height.
  const double edge = border / 2 + 1;
  const double corner = std::max(radius, edge) + 1;
  QRegion inside(wholePixelsIn(box.adjusted(edge, corner, -edge, -corner)));
  inside += wholePixelsIn(box.adjusted(corner, edge, -corner, -edge));
  return inside;
}

WorldPanelBox::WorldPanelBox(QRgb fill, QRgb border, QWidget* parent) : QWidget(parent), _fill(fill), _border(border) {}

QRectF WorldPanelBox::outline() const {
  const double half = kBorder / 2;
  return QRectF(rect()).adjusted(half, half, -half, -half);
}

QRegion WorldPanelBox::opaqueInside() const { return world::opaqueInside(outline(), kRadius, kBorder, _fill); }

void WorldPanelBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(_border), kBorder));
  painter.setBrush(QColor::fromRgba(_fill));
  painter.drawRoundedRect(outline(), kRadius, kRadius);
}

void WorldPanelBox::mousePressEvent(QMouseEvent* event) { event->accept(); }

void WorldPanelBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

QWidget* panelHeader(const QString& title, std::function<void()> onClose, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("panelHeader"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 4);
  QLabel* label = plainLabel(title, kPanelTitlePixelSize, Qt::white, true);
  label->setParent(row);
  label->setObjectName(QStringLiteral("panelTitle"));
  layout->addWidget(label, 1);
  auto* close = new WorldCloseButton(kPanelCloseSize, QColor::fromRgba(kWorldHudInk), row);
  close->setObjectName(QStringLiteral("panelClose"));
  QObject::connect(close, &TapArea::tapped, row, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  layout->addWidget(close);
  return row;
}

// --- Panel buttons -------------------------------------------------------------------------------

WorldPanelButton::WorldPanelButton(std::string icon, QString text, QColor ink, QWidget* parent)
    : TapArea(parent), _icon(std::move(icon)), _text(std::move(text)), _ink(ink) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WorldPanelButton::sizeHint() const {
  const QFontMetricsF metrics(worldHudFont(kTextPixelSize));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 14 + 20 + 10 + 14, kHeight};
}

void WorldPanelButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor outline = _ink;
  outline.setAlphaF(_ink == QColor::fromRgba(kWorldHudInk) ? QColor::fromRgba(kPanelOutline).alphaF() : 0.6);
  QColor fill(Qt::transparent);
  if (isPressed()) {
    fill = QColor::fromRgba(kTonalFill);
  } else if (underMouse()) {
    fill = QColor(255, 255, 255, 20);
  }
  painter.setPen(QPen(outline, 1.0));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 10, 10);
  IconFont::instance().paint(painter, _icon, {14 + 10.0, box.center().y()}, 20, _ink);
  painter.setFont(worldHudFont(kTextPixelSize));
  painter.setPen(_ink);
  drawBoxedText(painter, QRectF(14 + 20 + 10, 0, width() - 58, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// --- Menu ----------------------------------------------------------------------------------------

WorldMenuOverlay::WorldMenuOverlay(std::function<void()> onClose, std::function<void(WorldMenuEntry)> onEntry,
                                   QWidget* parent)
    : Modal(onClose, kMaxWidth, parent) {
  content()->addWidget(panelHeader(QStringLiteral("Menu"), onClose, panel()));
  for (const WorldMenuItem& item : worldMenuItems()) {
    const bool quit = item.entry == WorldMenuEntry::quit;
    if (quit) content()->addWidget(new WorldPanelDivider(panel()));
    auto* button = new WorldPanelButton(std::string(item.icon), QString::fromUtf8(item.label.data(), item.label.size()),
                                        QColor::fromRgba(quit ? material::kRedAccent : kWorldHudInk), panel());
    const WorldMenuEntry entry = item.entry;
    connect(button, &TapArea::tapped, this, [onEntry, entry] {
      if (onEntry) onEntry(entry);
    });
    content()->addWidget(button);
    _entries.emplace_back(entry, button);
  }
}

WorldPanelButton* WorldMenuOverlay::entryButton(WorldMenuEntry entry) const {
  for (const auto& [kind, button] : _entries)
    if (kind == entry) return button;
  return nullptr;
}

// --- Inventory -----------------------------------------------------------------------------------

WorldInventoryOverlay::WorldInventoryOverlay(std::vector<InvItem> items, std::function<void()> onClose,
                                             OnAction onAction, QWidget* parent)
    : Modal(onClose, kMaxWidth, parent), _items(std::move(items)), _onAction(std::move(onAction)) {
  content()->addWidget(panelHeader(QStringLiteral("Inventory"), onClose, panel()));
  auto* grid = new QWidget(panel());
  auto* rows = new QVBoxLayout(grid);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(kSlotGap);
  for (int row = 0; row < kSlots / kSlotsPerRow; ++row) {
    auto* line = new QHBoxLayout();
    line->setSpacing(kSlotGap);
    for (int column = 0; column < kSlotsPerRow; ++column) {
      const auto index = static_cast<std::size_t>(row * kSlotsPerRow + column);
      auto* slot = new WorldInventorySlot(grid);
      slot->setObjectName(QStringLiteral("inventorySlot%1").arg(index));
      connect(slot, &TapArea::tapped, this, [this, index] { tapSlot(index); });
      _slots[index] = slot;
      line->addWidget(slot);
    }
    rows->addLayout(line);
  }
  content()->addWidget(grid);

  _detail = new QWidget(panel());
  _detail->setObjectName(QStringLiteral("inventoryDetail"));
  _detail->setMinimumHeight(kDetailMinHeight);
  auto* detail = new QVBoxLayout(_detail);
  detail->setContentsMargins(0, 6, 0, 0);
  _empty = plainLabel(QStringLiteral("Select an item."), 14, QColor::fromRgba(kPanelDimInk));
  _empty->setParent(_detail);
  _empty->setAlignment(Qt::AlignCenter);
  detail->addWidget(_empty);
  _filled = new QWidget(_detail);
  auto* filled = new QVBoxLayout(_filled);
  filled->setContentsMargins(0, 0, 0, 0);
  filled->setSpacing(6);
  auto* title = new QHBoxLayout();
  title->setSpacing(8);
  _icon = new QLabel(_filled);
  _icon->setFont(worldEmojiFont(22));
  title->addWidget(_icon);
  _name = plainLabel(QString(), 16, Qt::white, true);
  _name->setParent(_filled);
  title->addWidget(_name);
  _count = plainLabel(QString(), 14, QColor::fromRgba(kPanelDimInk));
  _count->setParent(_filled);
  title->addWidget(_count);
  title->addStretch(1);
  filled->addLayout(title);
  _description = plainLabel(QString(), 13, QColor::fromRgba(kPanelBodyInk), false, false, true);
  _description->setParent(_filled);
  filled->addWidget(_description);
  _actionRow = new QWidget(_filled);
  auto* actions = new QHBoxLayout(_actionRow);
  actions->setContentsMargins(0, 4, 0, 0);
  actions->setSpacing(8);
  actions->addStretch(1);
  filled->addWidget(_actionRow);
  detail->addWidget(_filled);
  content()->addWidget(_detail);
  refreshDetail();
}

void WorldInventoryOverlay::setItems(std::vector<InvItem> items) {
  _items = std::move(items);
  refreshDetail();
}

void WorldInventoryOverlay::tapSlot(std::size_t index) {
  if (index >= _items.size() || index >= static_cast<std::size_t>(kSlots)) return;
  _selected = index;
  refreshDetail();
}

const InvItem* WorldInventoryOverlay::selectedItem() const {
  if (!_selected || *_selected >= _items.size()) return nullptr;
  return &_items[*_selected];
}

QString WorldInventoryOverlay::detailName() const { return _filled->isVisibleTo(_detail) ? _name->text() : QString(); }
QString WorldInventoryOverlay::detailCount() const {
  return _filled->isVisibleTo(_detail) ? _count->text() : QString();
}
QString WorldInventoryOverlay::detailDescription() const {
  return _filled->isVisibleTo(_detail) ? _description->text() : QString();
}
QString WorldInventoryOverlay::emptyDetailText() const {
  return _empty->isVisibleTo(_detail) ? _empty->text() : QString();
}

void WorldInventoryOverlay::refreshDetail() {
  for (std::size_t i = 0; i < _slots.size(); ++i) {
    const InvItem* item = i < _items.size() ? &_items[i] : nullptr;
    static_cast<WorldInventorySlot*>(_slots[i])->show(item, _selected == i);
  }
  const InvItem* item = selectedItem();
  _empty->setVisible(item == nullptr);
  _filled->setVisible(item != nullptr);
  // The old buttons may be the one whose tap is being handled: they go once it is over.
  for (TapArea* button : _actions) {
    button->hide();
    button->deleteLater();
  }
  _actions.clear();
  _actionLabels.clear();
  auto* actions = static_cast<QHBoxLayout*>(_actionRow->layout());
  while (actions->count() > 1) delete actions->takeAt(0);
  if (item == nullptr) {
    _actionRow->hide();
  } else {
    _icon->setText(worldText(item->icon));
    _name->setText(worldText(item->name));
    _count->setText(item->count > 1 ? QStringLiteral("\u00D7%1").arg(item->count) : QString());
    _count->setVisible(item->count > 1);
    _description->setText(worldText(item->description));
    _description->setVisible(!item->description.empty());
    for (const ItemAction& action : item->actions) {
      auto* tonal = new WorldTonalButton(worldText(action.label), _actionRow);
      const InvItem chosen = *item;
      const ItemAction pressed = action;
      connect(tonal, &TapArea::tapped, this, [this, chosen, pressed] {
        if (_onAction) _onAction(chosen, pressed);
      });
      actions->insertWidget(actions->count() - 1, tonal);
      _actions.push_back(tonal);
      _actionLabels.push_back(tonal->text());
    }
    _actionRow->setVisible(!item->actions.empty());
  }
  content()->invalidate();
  if (isVisible()) {
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
  }
}

// --- Settings ------------------------------------------------------------------------------------

QString WorldSettingsOverlay::percentText(double value) { return QString::number(std::lround(value * 100.0)); }

WorldSettingsOverlay::WorldSettingsOverlay(WorldSettingsPorts ports, QWidget* parent)
    : Modal(ports.onClose, kMaxWidth, parent), _ports(std::move(ports)) {
  _volumes = {_ports.master, _ports.music, _ports.sfx};
  _persist = _ports.persist;
  content()->addWidget(panelHeader(QStringLiteral("Settings"), _ports.onClose, panel()));
  QLabel* audio = plainLabel(QStringLiteral("Audio"), 13, QColor::fromRgba(kPanelDimInk), true);
  audio->setParent(panel());
  content()->addWidget(audio);
  const struct {
    WorldVolume volume;
    const char* label;
  } rows[] = {{WorldVolume::master, "Master"}, {WorldVolume::music, "Music"}, {WorldVolume::sfx, "SFX"}};
  for (const auto& row : rows) {
    const auto index = static_cast<std::size_t>(row.volume);
    auto* line = new QWidget(panel());
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* label = plainLabel(QString::fromUtf8(row.label), 14, QColor::fromRgba(kPanelBodyInk));
    label->setParent(line);
    label->setFixedWidth(kLabelWidth);
    layout->addWidget(label);
    auto* slider = new settings_views::ValueSlider(0.0, 1.0, 0, QColor::fromRgba(material::kAmber), 4, line);
    slider->setObjectName(QStringLiteral("volumeSlider%1").arg(index));
    slider->setValue(_volumes[index]);
    layout->addWidget(slider, 1);
    QLabel* percent = plainLabel(percentText(_volumes[index]), 13, QColor::fromRgba(kPanelBodyInk));
    percent->setParent(line);
    percent->setFixedWidth(kPercentWidth);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(percent);
    const WorldVolume volume = row.volume;
    connect(slider, &settings_views::ValueSlider::moved, this,
            [this, volume](double value) { setVolume(volume, value); });
    _sliders[index] = slider;
    _percents[index] = percent;
    content()->addWidget(line);
  }
  content()->addWidget(new WorldPanelDivider(panel()));

  auto* persistRow = new QWidget(panel());
  auto* persistLayout = new QHBoxLayout(persistRow);
  persistLayout->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  QLabel* persistTitle = plainLabel(QStringLiteral("Persist world"), 15, Qt::white);
  persistTitle->setParent(persistRow);
  texts->addWidget(persistTitle);
  QLabel* persistSubtitle = plainLabel(QStringLiteral("Keep progress between sessions (off = demo resets each reload)"),
                                       12, QColor::fromRgba(kPanelDimInk), false, false, true);
  persistSubtitle->setParent(persistRow);
  texts->addWidget(persistSubtitle);
  persistLayout->addLayout(texts, 1);
  _persistSwitch = new settings_views::ToggleSwitch(QColor::fromRgba(material::kAmber), persistRow);
  _persistSwitch->setObjectName(QStringLiteral("persistSwitch"));
  _persistSwitch->setOn(_persist);
  connect(_persistSwitch, &settings_views::ToggleSwitch::changed, this, [this](bool wanted) {
    _persist = wanted;
    _persistSwitch->setOn(wanted);
    if (_ports.onPersistChanged) _ports.onPersistChanged(wanted);
  });
  persistLayout->addWidget(_persistSwitch, 0, Qt::AlignVCenter);
  content()->addWidget(persistRow);

  _fullscreen =
      new WorldPanelButton("fullscreen", QStringLiteral("Toggle Fullscreen"), QColor::fromRgba(kWorldHudInk), panel());
  connect(_fullscreen, &TapArea::tapped, this, [this] {
    if (_ports.onToggleFullscreen) _ports.onToggleFullscreen();
  });
  content()->addWidget(_fullscreen);
  _reset = new WorldPanelButton("delete", QStringLiteral("Reset world data"), QColor::fromRgba(material::kRedAccent),
                                panel());
  connect(_reset, &TapArea::tapped, this, [this] {
    if (_ports.onReset) _ports.onReset();
  });
  content()->addWidget(_reset);
}

void WorldSettingsOverlay::setVolume(WorldVolume volume, double value) {
  const auto index = static_cast<std::size_t>(volume);
  _volumes[index] = value;
  _percents[index]->setText(percentText(value));
  if (_ports.onVolume) _ports.onVolume(volume, value);
}

// --- Dialogue barrier ----------------------------------------------------------------------------

WorldDialogueBarrier::WorldDialogueBarrier(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {}

void WorldDialogueBarrier::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void WorldDialogueBarrier::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  if (tapped && _onTap) _onTap();
}

}  // namespace zv::world
