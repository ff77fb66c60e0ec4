/*
 * Drives the shop overlay with a fixed set of three wares and varying balances, and checks how the
 * balance decides the price ink and whether a buy button can be tapped. Other tests cover the
 * glyph and rim of each kind of ware, the wrapping of long names, the empty shop and closing.
 * Purchases and closing are observed through the callbacks handed to the constructor.
 */
#include "screens/world/widgets/world_shop_overlay.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "support/shown_widget.h"

namespace zv::world {
namespace {

// The prices 12, 3 and 13 let a balance fall on, above or below them. The second offer names a
// card but carries no card object, which is what makes it the unknown one; row indexes in the
// tests follow this order.
WorldShopOverlay::Content shopWares(double money) {
  CardModel insight;
  insight.id = "spell_insight";
  insight.name = "Sudden Insight";
  return WorldShopOverlay::Content{
      .offers = {ShopOffer{
                     .entry = {"card", "spell_insight", 12}, .name = "Sudden Insight", .card = makeCardRef(insight)},
                 ShopOffer{.entry = {"card", "card_nobody_has", 3}, .name = "card_nobody_has"},
                 ShopOffer{.entry = {"item", "health_potion", 13}, .name = "Health Potion", .icon = "\U0001F9EA"}},
      .money = money,
      .symbol = "\u25C8",
      .decimals = 2,
  };
}

TEST(WorldShopOverlay, PricesAtOrBelowTheBalanceAreGreenAndBuyableTheOthersRedAndFaint) {
  QWidget world;
  world.resize(1280, 720);
  std::vector<std::string> bought;
  // A balance of 12 equals the first price and falls one short of the third, so it tests that the
  // comparison includes equality.
  WorldShopOverlay shop(
      shopWares(12), [&bought](const ShopEntry& entry) { bought.push_back(entry.id); }, {}, &world);
  shop.resize(world.size());
  ASSERT_TRUE(test::showExposed(world));
  EXPECT_EQ(shop.moneyText(), QStringLiteral("\u25C812.00"));
  ASSERT_EQ(shop.rows().size(), 3u);
  const WorldShopRow& exact = *shop.rows()[0];
  const WorldShopRow& dear = *shop.rows()[2];
  EXPECT_EQ(exact.priceText(), QStringLiteral("\u25C812.00"));
  EXPECT_EQ(exact.priceColor(), QColor::fromRgba(WorldShopOverlay::kMoneyInk));
  EXPECT_TRUE(exact.buyButton()->isTappable());
  EXPECT_EQ(dear.priceColor(), QColor::fromRgba(WorldShopOverlay::kShortInk));
  EXPECT_FALSE(dear.buyButton()->isTappable());
  Q_EMIT exact.buyButton()->tapped();
  EXPECT_EQ(bought, (std::vector<std::string>{"spell_insight"}));
  EXPECT_EQ(shop.boxRect().width(), WorldShopOverlay::kWidth);
  // QRect::center() works on whole pixels: a box of even width centred in 1280 has left plus right
  // equal to 1279, which halves to 639.
  EXPECT_EQ(shop.boxRect().center().x(), 639);
}

TEST(WorldShopOverlay, ACardShowsTheCardBackAndAPurpleRimAnUnknownCardTheQuestionMark) {
  QWidget world;
  world.resize(1280, 720);
  WorldShopOverlay shop(shopWares(0), {}, {}, &world);
  ASSERT_EQ(shop.rows().size(), 3u);
  EXPECT_EQ(shop.rows()[0]->glyph(), QStringLiteral("\U0001F0A0"));
  EXPECT_NE(shop.rows()[0]->borderColor(), shop.rows()[1]->borderColor());
  EXPECT_EQ(shop.rows()[1]->glyph(), QStringLiteral("\u2754"));
  EXPECT_EQ(shop.rows()[1]->borderColor(), shop.rows()[2]->borderColor());
  EXPECT_EQ(shop.rows()[2]->glyph(), QStringLiteral("\U0001F9EA"));
}

TEST(WorldShopOverlay, ALongNameTakesTwoLinesAndIsCutAfterThem) {
  QWidget world;
  world.resize(1280, 720);
  WorldShopOverlay::Content content = shopWares(0);
  // Only the name changes, so the row keeps its ordinary price and icon while the text is far too
  // long for two lines.
  content.offers[2].name = "A Very Long Name Of A Potion That Goes On And On Past Any Row The Shop Could Hold";
  WorldShopOverlay shop(content, {}, {}, &world);
  shop.resize(world.size());
  ASSERT_TRUE(test::showExposed(world));
  const QStringList lines = shop.rows()[2]->nameLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026")));
}

TEST(WorldShopOverlay, WithoutWaresItReadsNothingForSale) {
  QWidget world;
  world.resize(1280, 720);
  WorldShopOverlay shop(WorldShopOverlay::Content{}, {}, {}, &world);
  EXPECT_TRUE(shop.rows().empty());
  EXPECT_EQ(shop.emptyLabel()->text(), QStringLiteral("Nothing for sale."));
  // The world is not shown here, so isVisible() would be false whatever the shop did; isHidden()
  // tells whether the label itself was hidden.
  EXPECT_FALSE(shop.emptyLabel()->isHidden());
  // Default content brings its own symbol and no decimals, so the balance reads as a bare 0.
  EXPECT_EQ(shop.moneyText(), QStringLiteral("\u27260"));
}

TEST(WorldShopOverlay, OnlyTheCrossClosesItNotATapOnTheDim) {
  int closed = 0;
  // Without a parent the shop is its own window, so it is sized and exposed directly.
  WorldShopOverlay shop(shopWares(5), {}, [&closed] { ++closed; });
  shop.resize(800, 600);
  ASSERT_TRUE(test::showExposed(shop));
  QTest::mouseClick(&shop, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(closed, 0);
  Q_EMIT shop.closeButton()->tapped();
  EXPECT_EQ(closed, 1);
}

TEST(WorldShopOverlay, ANewBalanceRepaintsThePricesAndTheirButtons) {
  QWidget world;
  world.resize(1280, 720);
  WorldShopOverlay shop(shopWares(20), {}, {}, &world);
  EXPECT_TRUE(shop.rows()[2]->buyButton()->isTappable());
  // At 20 every ware is within reach. At 8 the potion at 13 no longer is, while the card at 3
  // stays buyable, so the buttons are judged row by row.
  shop.setContent(shopWares(8));
  EXPECT_EQ(shop.moneyText(), QStringLiteral("\u25C88.00"));
  EXPECT_FALSE(shop.rows()[2]->buyButton()->isTappable());
  EXPECT_TRUE(shop.rows()[1]->buyButton()->isTappable());
}

}  // namespace
}  // namespace zv::world
