/*
 * Shows a shop as a dimmed panel with a centred box holding the balance and either a list of
 * offers or a notice that there are none. Content arrives through the constructor or setContent,
 * and fill turns it into fresh rows, after which placeBox sizes the box to their number. A tap on
 * a row's button travels back through the row's callback to the panel's buy handler with the
 * offer's entry. The panel does not change the balance itself: new figures show once the owner
 * passes new content.
 */
#include "screens/world/widgets/world_shop_overlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/world/widgets/world_hud.h"
#include "screens/world/widgets/world_scroll_style.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv::world {
namespace {

constexpr int kShopPadding = 16;
constexpr int kShopHeaderHeight = 36;
constexpr int kShopDividerHeight = 13;
constexpr int kShopTitlePixelSize = 19;
constexpr int kShopMoneyPixelSize = 16;
constexpr int kShopRowPadX = 12;
constexpr int kShopRowGap = 10;
constexpr int kShopBuyWidth = 64;
constexpr int kShopBuyHeight = 32;
constexpr QRgb kShopBorder = 0x80FFC107;
constexpr QRgb kShopRowFill = 0x40000000;
constexpr QRgb kShopCardBorder = 0x66E040FB;
constexpr QRgb kShopPlainBorder = 0x1FFFFFFF;
constexpr QRgb kShopDimInk = 0x99FFFFFF;
constexpr QRgb kShopDivider = 0x26FFFFFF;
constexpr QRgb kShopBuyInk = 0xFF1C2230;
const QString kShopCardGlyph = QStringLiteral("\U0001F0A0");

// The HUD font at this size with its families replaced: the colour emoji face is tried first, and
// DejaVu Sans serves characters it lacks.
QFont shopGlyphFont(int pixelSize) {
  QFont font = worldHudFont(pixelSize);
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  return font;
}

// The buy button of a row, painted entirely from the tap area's state: faint when it cannot be
// tapped, darker while pressed.
class WorldShopBuy final : public TapArea {
 public:
  explicit WorldShopBuy(QWidget* parent) : TapArea(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kShopBuyWidth, kShopBuyHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A button money cannot press is faint.
    painter.setOpacity(isTappable() ? 1.0 : 0.35);
    QColor fill = QColor::fromRgba(material::kAmber);
    if (isPressed()) fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setPen(QColor::fromRgba(kShopBuyInk));
    painter.setFont(worldHudFont(14, QFont::Bold));
    drawBoxedText(painter, rect(), Qt::AlignCenter, QStringLiteral("Buy"));
  }
};

QLabel* shopIconLabel(std::string_view icon, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The pixmap is rendered for the parent's pixel ratio at the moment the label is made, and is
  // not rendered again afterwards.
  label->setPixmap(IconFont::instance().pixmap(icon, size, color, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

}  // namespace

// --- A row ---------------------------------------------------------------------------------------

WorldShopRow::WorldShopRow(ShopOffer offer, QString price, bool affordable, std::function<void()> onBuy,
                           QWidget* parent)
    : QWidget(parent), _offer(std::move(offer)), _price(std::move(price)), _affordable(affordable) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _buy = new WorldShopBuy(this);
  _buy->setObjectName(QStringLiteral("shopBuy"));
  // Affordability is fixed for the row's lifetime. A changed balance reaches the button because
  // the panel builds new rows.
  _buy->setTappable(affordable);
  connect(_buy, &TapArea::tapped, this, [onBuy = std::move(onBuy)] {
    if (onBuy) onBuy();
  });
}

// A card offer shows the card glyph even if it also has an icon, and an offer with neither falls
// back to the unknown goods icon.
QString WorldShopRow::glyph() const {
  if (_offer.card) return kShopCardGlyph;
  return QString::fromStdString(_offer.icon.value_or(std::string(kUnknownGoodsIcon)));
}

QColor WorldShopRow::priceColor() const {
  return QColor::fromRgba(_affordable ? WorldShopOverlay::kMoneyInk : WorldShopOverlay::kShortInk);
}

QColor WorldShopRow::borderColor() const { return QColor::fromRgba(_offer.card ? kShopCardBorder : kShopPlainBorder); }

// Rounded up so that the box the price is painted in is not narrower than its text. The name box
// subtracts the same width, which keeps the two from overlapping.
int WorldShopRow::priceWidth() const {
  const QFontMetricsF metrics(worldHudFont(kPricePixelSize, QFont::Bold));
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(_price)));
}

// The space between the glyph and the price. In a row 400 wide with a price 45 wide, left is 12 +
// 30 + 10 = 52 and right is 400 - 12 - 64 - 10 - 45 - 10 = 259, leaving 207 for the name. A row
// too narrow for its parts gives width zero, not a negative one.
QRectF WorldShopRow::nameBox() const {
  const double left = kShopRowPadX + 30 + kShopRowGap;
  const double right = width() - kShopRowPadX - kShopBuyWidth - kShopRowGap - priceWidth() - kShopRowGap;
  return {left, 0.0, std::max(0.0, right - left), static_cast<double>(height())};
}

QStringList WorldShopRow::nameLines() const {
  return elidedLines(QString::fromStdString(_offer.name), worldHudFont(kNamePixelSize), nameBox().width(), 2);
}

void WorldShopRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The row has no layout, so the button is put back at the right edge and centred vertically
  // whenever the size changes.
  _buy->move(width() - kShopRowPadX - kShopBuyWidth, (height() - kShopBuyHeight) / 2);
}

void WorldShopRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(borderColor(), 1.0));
  painter.setBrush(QColor::fromRgba(kShopRowFill));
  // The half-pixel inset centres the one-pixel border on whole pixels, so it stays sharp and
  // inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

  painter.setPen(Qt::white);
  painter.setFont(shopGlyphFont(kGlyphPixelSize));
  drawBoxedText(painter, QRectF(kShopRowPadX, 0, 30, height()), Qt::AlignCenter, glyph());

  const QFont nameFont = worldHudFont(kNamePixelSize);
  painter.setFont(nameFont);
  const QStringList lines = nameLines();
  const QFontMetricsF metrics(nameFont);
  const QRectF box = nameBox();
  double y = (height() - metrics.height() * static_cast<double>(lines.size())) / 2.0;
  for (const QString& line : lines) {
    drawBoxedText(painter, QRectF(box.left(), y, box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  line);
    y += metrics.height();
  }

  painter.setPen(priceColor());
  painter.setFont(worldHudFont(kPricePixelSize, QFont::Bold));
  // The same right edge that nameBox works from; the two sums must change together.
  const double priceRight = width() - kShopRowPadX - kShopBuyWidth - kShopRowGap;
  drawBoxedText(painter, QRectF(priceRight - priceWidth(), 0, priceWidth(), height()),
                Qt::AlignRight | Qt::AlignVCenter, _price);
}

// --- The panel -----------------------------------------------------------------------------------

WorldShopOverlay::WorldShopOverlay(Content content, OnBuy onBuy, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      _content(std::move(content)),
      _onBuy(std::move(onBuy)),
      _onClose(std::move(onClose)),
      _box(new WorldPanelBox(WorldShopOverlay::kBoxFill, kShopBorder, this)) {
  setObjectName(QStringLiteral("worldShop"));
  auto* column = new QVBoxLayout(_box);
  // placeBox adds up these same paddings by hand, so a change here has to be made there too.
  column->setContentsMargins(kShopPadding, kShopPadding - 4, kShopPadding, kShopPadding);
  column->setSpacing(0);

  auto* header = new QWidget(_box);
  header->setFixedHeight(kShopHeaderHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  headerRow->addWidget(shopIconLabel("store", QColor::fromRgba(material::kAmber), 22, header));
  QLabel* title = plainLabel(QStringLiteral("Shop"), kShopTitlePixelSize, Qt::white, true);
  title->setParent(header);
  // The stretch gives the title all spare width, which pushes the balance and the cross to the
  // right.
  headerRow->addWidget(title, 1);
  headerRow->addWidget(shopIconLabel("paid", QColor::fromRgba(kMoneyInk), 18, header));
  _money = plainLabel(QString(), kShopMoneyPixelSize, QColor::fromRgba(kMoneyInk), true);
  _money->setParent(header);
  _money->setObjectName(QStringLiteral("shopMoney"));
  headerRow->addWidget(_money);
  _close = new WorldCloseButton(kShopHeaderHeight, Qt::white, header);
  _close->setObjectName(QStringLiteral("shopClose"));
  connect(_close, &TapArea::tapped, this, [this] {
    if (_onClose) _onClose();
  });
  headerRow->addWidget(_close);
  column->addWidget(header);

  auto* divider = new QWidget(_box);
  divider->setFixedHeight(kShopDividerHeight);
  divider->setAutoFillBackground(false);
  // The line is drawn in eventFilter when the divider gets its paint event, so a plain widget is
  // enough.
  divider->installEventFilter(this);
  column->addWidget(divider);
  _divider = divider;

  _empty = plainLabel(QStringLiteral("Nothing for sale."), 14, QColor::fromRgba(kShopDimInk));
  _empty->setParent(_box);
  _empty->setAlignment(Qt::AlignCenter);
  // placeBox reads this minimum back as the body height when there are no rows.
  _empty->setMinimumHeight(56);
  column->addWidget(_empty);

  _scroll = new QScrollArea(_box);
  _scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the viewport's width, so the rows stretch with the box.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(worldScrollStyle());
  _list = new QWidget();
  _listLayout = new QVBoxLayout(_list);
  _listLayout->setContentsMargins(0, 0, 0, 0);
  _listLayout->setSpacing(kRowGap);
  // The list is made without a parent because the scroll area takes ownership here. Its layout is
  // already set, as setWidget requires.
  _scroll->setWidget(_list);
  column->addWidget(_scroll, 1);
  // Comes last because fill uses the balance label, the notice, the scroll area and the list
  // layout made above.
  fill();
}

QString WorldShopOverlay::money(double amount) const {
  return QString::fromStdString(shopMoney(_content.symbol, _content.decimals, amount));
}

QString WorldShopOverlay::moneyText() const { return _money->text(); }

void WorldShopOverlay::setContent(Content content) {
  // Equal content leaves the rows alone, so a button being pressed is not replaced under the
  // finger.
  if (content == _content) return;
  _content = std::move(content);
  fill();
}

void WorldShopOverlay::fill() {
  _money->setText(money(_content.money));
  // New content may come in answer to a tap on one of these rows, so deletion waits for the event
  // loop instead of destroying the sender inside its own signal. Hiding takes the old rows out of
  // the layout at once.
  for (WorldShopRow* row : _rows) {
    row->hide();
    row->deleteLater();
  }
  _rows.clear();
  for (const ShopOffer& offer : _content.offers) {
    // A balance equal to the price is enough: 50 buys an offer at 50.
    const bool affordable = _content.money >= static_cast<double>(offer.entry.price);
    // The callback holds its own copy of the entry, so it does not depend on the offer, which goes
    // when the content is replaced.
    const ShopEntry entry = offer.entry;
    auto* row = new WorldShopRow(
        offer, money(static_cast<double>(offer.entry.price)), affordable,
        [this, entry] {
          if (_onBuy) _onBuy(entry);
        },
        _list);
    _listLayout->addWidget(row);
    _rows.push_back(row);
  }
  // Exactly one of the notice and the list is visible at a time.
  _empty->setVisible(_rows.empty());
  _scroll->setVisible(!_rows.empty());
  placeBox();
}

QRect WorldShopOverlay::boxRect() const { return _box->geometry(); }

// The box reports its region in its own coordinates; the shift turns it into the panel's.
QRegion WorldShopOverlay::worldHidden() const { return _box->opaqueInside().translated(_box->pos()); }

void WorldShopOverlay::placeBox() {
  // The floor of zero keeps a panel smaller than its two margins from producing a negative size.
  const int width = std::max(0, std::min(kWidth, this->width() - 2 * kMargin));
  const int room = std::max(0, std::min(kMaxHeight, height() - 2 * kMargin));
  const auto rows = static_cast<int>(_rows.size());
  // Three rows have two gaps between them. The empty case is split off because its gap count would
  // be minus one.
  const int body = rows == 0 ? _empty->minimumHeight() : rows * WorldShopRow::kHeight + (rows - 1) * kRowGap;
  const int wanted = (kShopPadding - 4) + kShopHeaderHeight + kShopDividerHeight + body + kShopPadding;
  // The parts around the body come to 12 + 36 + 13 + 16 = 77, so an empty shop wants 77 + 56 =
  // 133. When the rows want more than the room, the box stops at the room and the list scrolls.
  const int boxHeight = std::min(room, wanted);
  _box->setGeometry((this->width() - width) / 2, (height() - boxHeight) / 2, width, boxHeight);
}

void WorldShopOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBox();
}

bool WorldShopOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _divider && event->type() == QEvent::Paint) {
    QPainter painter(_divider);
    // In a divider 13 high the line lies at 6, with six clear pixels above and below.
    painter.fillRect(QRect(0, _divider->height() / 2, _divider->width(), 1), QColor::fromRgba(kShopDivider));
    // Returning true ends the paint event here, so the divider's own handler does not run.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void WorldShopOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kDim));
}

// The dim holds the world still but does not close the shop: only its cross does.
void WorldShopOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
// Accepting the release as well keeps both halves of a tap from passing on to the parent widget.
void WorldShopOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace zv::world
