#include "screens/world/widgets/world_card_inventory.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/world/widgets/world_hud.h"
#include "support/screen_fixture.h"

namespace zv::world {
namespace {

CardRef inventoryCard(std::string id, std::string name) {
  auto card = std::make_shared<CardModel>();
  card->id = std::move(id);
  card->name = std::move(name);
  return card;
}

// The collection over a world of 1280 × 720, writing down what it asks of the world.
class WorldCardInventoryTest : public test::ScreenFixture {
 protected:
  WorldCardInventoryTest() {
    world.resize(1280, 720);
    world.show();
  }

  std::unique_ptr<WorldCardInventoryOverlay> open(std::vector<CollectedCard> cards) {
    auto panel = std::make_unique<WorldCardInventoryOverlay>(
        std::move(cards), scheduler, [this] { ++closed; }, [this] { ++deckBuilder; },
        [this](const CardRef& card) { inspected.push_back(card->id); }, &world);
    panel->show();
    return panel;
  }

  QWidget world;
  int closed = 0;
  int deckBuilder = 0;
  std::vector<std::string> inspected;
};

TEST_F(WorldCardInventoryTest, TheHeaderCountsCopiesAndABadgeShowsOnlyAboveOne) {
  const CardRef wolf = inventoryCard("c_wolf", "Wolf");
  const struct {
    const char* what;
    std::vector<CollectedCard> cards;
    QString total;
    QString empty;
    QString badge;
  } cases[] = {
      {"none", {}, QStringLiteral("0 cards"), QStringLiteral("No cards collected yet."), QString()},
      {"one copy", {{wolf, 1}}, QStringLiteral("1 card"), QString(), QString()},
      {"two copies", {{wolf, 2}}, QStringLiteral("2 cards"), QString(), QStringLiteral("\u00D72")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto panel = open(c.cards);
    EXPECT_EQ(panel->shownTotal(), c.total);
    EXPECT_EQ(panel->emptyText(), c.empty);
    ASSERT_EQ(panel->tiles().size(), c.cards.size());
    if (c.cards.empty()) continue;
    const CollectedCountBadge* badge = panel->badge(0);
    EXPECT_EQ(badge == nullptr ? QString() : badge->text(), c.badge);
    // A tile counts no deck: no "<count>/<limit>" badge of its own.
    EXPECT_EQ(panel->tiles()[0]->badgeText(), QString());
    EXPECT_EQ(panel->tiles()[0]->copyLimit(), WorldCardInventoryOverlay::kTileCopyLimit);
  }
}

TEST_F(WorldCardInventoryTest, TheBoxStaysWithinItsLimitsAndTilesWithinTheirWidth) {
  std::vector<CollectedCard> many;
  for (int i = 0; i < 30; ++i) many.push_back({inventoryCard("c_" + std::to_string(i), "Card"), 1});
  auto panel = open(many);
  const QRect box = panel->boxRect();
  EXPECT_EQ(box.width(), WorldCardInventoryOverlay::kMaxWidth);
  EXPECT_EQ(box.height(), WorldCardInventoryOverlay::kMaxHeight);
  EXPECT_EQ(box.center().x(), world.rect().center().x());
  for (const CardTile* tile : panel->tiles()) {
    EXPECT_LE(tile->width(), CollectedCardGrid::kMaxTileWidth);
    EXPECT_NEAR(static_cast<double>(tile->width()) / tile->height(), CollectedCardGrid::kTileAspect, 0.02);
  }
  // A small window keeps the box 24 from each edge.
  world.resize(640, 360);
  panel->resize(world.size());
  EXPECT_EQ(panel->boxRect(), QRect(24, 24, 640 - 48, 360 - 48));
  // One card makes a short box.
  auto single = open({{inventoryCard("c_one", "One"), 1}});
  EXPECT_LT(single->boxRect().height(), 360 - 48);
}

TEST_F(WorldCardInventoryTest, EveryGestureOnATileInspectsTheDimClosesAndDeckBuilderAsks) {
  auto panel = open({{inventoryCard("c_wolf", "Wolf"), 1}, {inventoryCard("c_ant", "Ant"), 3}});
  ASSERT_EQ(panel->tiles().size(), 2U);
  CardTile* ant = panel->tiles()[1];
  Q_EMIT ant->tapped();
  Q_EMIT ant->secondaryTapped();
  Q_EMIT ant->longPressed();
  EXPECT_EQ(inspected, (std::vector<std::string>{"c_ant", "c_ant", "c_ant"}));
  EXPECT_EQ(closed, 0);

  // A tap inside the box keeps it open; one on the dim closes it.
  const QPoint inBox = panel->boxRect().topLeft() + QPoint(4, 60);
  QWidget* box = panel->childAt(inBox);
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->mapFrom(panel.get(), inBox));
  EXPECT_EQ(closed, 0);
  QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(closed, 1);
  Q_EMIT panel->closeButton()->tapped();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(panel->deckBuilderButton()->text(), QStringLiteral("Deck Builder"));
  Q_EMIT panel->deckBuilderButton()->tapped();
  EXPECT_EQ(deckBuilder, 1);

  // The same rows keep the tiles; new rows make them afresh.
  panel->setCards(panel->cards());
  EXPECT_EQ(panel->tiles()[1], ant);
  panel->setCards({{inventoryCard("c_ant", "Ant"), 2}});
  EXPECT_EQ(panel->shownTotal(), QStringLiteral("2 cards"));
  ASSERT_EQ(panel->tiles().size(), 1U);
  EXPECT_EQ(panel->badge(0)->text(), QStringLiteral("\u00D72"));
  // The badge stands in the tile's corner, under its cost.
  const QRect badge = panel->badge(0)->geometry();
  EXPECT_TRUE(panel->tiles()[0]->rect().contains(badge));
  EXPECT_EQ(badge.left(), CollectedCardGrid::kBadgeInset);
  EXPECT_GT(badge.top(), 0);
}

// Under the pointer a tile's strip says what a click on it does, and a click does just that: it
// opens the card, adding it to no deck.
TEST_F(WorldCardInventoryTest, WhatATileSaysUnderThePointerIsWhatItsClickDoes) {
  auto panel = open({{inventoryCard("c_wolf", "Wolf"), 1}});
  ASSERT_EQ(panel->tiles().size(), 1U);
  CardTile* wolf = panel->tiles()[0];
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(wolf, &enter);
  ASSERT_TRUE(wolf->isHovered());
  EXPECT_EQ(wolf->hoverText(), QStringLiteral("Click to view"));
  QTest::mouseClick(wolf, Qt::LeftButton, Qt::NoModifier, wolf->rect().center());
  EXPECT_EQ(inspected, std::vector<std::string>{"c_wolf"});
  EXPECT_EQ(wolf->count(), 0);
}

}  // namespace
}  // namespace zv::world
