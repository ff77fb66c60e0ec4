#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screens/world/widgets/world_hud.h"
#include "widgets/tap_area.h"
#include "world/world_shop.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The shop's panel over the world: the balance of the zone's currency and one row a ware, each with
// its price and a "Buy" that only money enough enables. It is passive: it shows what it is given
// and calls back.
namespace zv::world {

// One ware: its glyph ("🂠" for a card), its name on at most two lines, the price in light green
// or red, and "Buy".
class WorldShopRow final : public QWidget {
 public:
  static constexpr int kHeight = 64;
  static constexpr int kGlyphPixelSize = 22;
  static constexpr int kNamePixelSize = 15;
  static constexpr int kPricePixelSize = 15;

  WorldShopRow(ShopOffer offer, QString price, bool affordable, std::function<void()> onBuy, QWidget* parent);

  const ShopOffer& offer() const { return _offer; }
  QString glyph() const;
  // The name as drawn: at most two lines, the last cut with an ellipsis.
  QStringList nameLines() const;
  const QString& priceText() const { return _price; }
  QColor priceColor() const;
  QColor borderColor() const;
  TapArea* buyButton() const { return _buy; }

  QSize sizeHint() const override { return {360, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF nameBox() const;
  int priceWidth() const;

  ShopOffer _offer;
  QString _price;
  bool _affordable;
  TapArea* _buy;
};

class WorldShopOverlay final : public QWidget, public HidesWorld {
 public:
  static constexpr int kWidth = 460;
  static constexpr int kMaxHeight = 560;
  static constexpr int kMargin = 24;
  static constexpr int kRowGap = 8;
  // The dim over the world: black at 54 %.
  static constexpr QRgb kDim = 0x8A000000;
  static constexpr QRgb kBoxFill = 0xFF1C2230;
  static constexpr QRgb kMoneyInk = 0xFFB2FF59;
  static constexpr QRgb kShortInk = 0xFFFF5252;

  using OnBuy = std::function<void(const ShopEntry& entry)>;

  struct Content {
    std::vector<ShopOffer> offers;
    double money = 0;
    std::string symbol = "\u2726";
    std::int64_t decimals = 0;

    bool operator==(const Content&) const = default;
  };

  WorldShopOverlay(Content content, OnBuy onBuy, std::function<void()> onClose, QWidget* parent = nullptr);

  // The wares and the balance after a change; the rows are made again only when they differ.
  void setContent(Content content);
  const Content& content() const { return _content; }
  // `symbol` and the amount with the zone's decimals.
  QString money(double amount) const;

  QString moneyText() const;
  const std::vector<WorldShopRow*>& rows() const { return _rows; }
  // "Nothing for sale.", shown without wares.
  QLabel* emptyLabel() const { return _empty; }
  TapArea* closeButton() const { return _close; }
  QRect boxRect() const;
  QRegion worldHidden() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill();
  void placeBox();

  Content _content;
  OnBuy _onBuy;
  std::function<void()> _onClose;
  WorldPanelBox* _box;
  QWidget* _divider = nullptr;
  QLabel* _money = nullptr;
  TapArea* _close = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listLayout = nullptr;
  QLabel* _empty = nullptr;
  std::vector<WorldShopRow*> _rows;
};

}  // namespace zv::world
