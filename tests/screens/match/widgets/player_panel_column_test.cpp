/*
 * Tests how both players' panels share the height of one column, and how the column tells the
 * viewer's opponent from the viewer. The split is checked as a plain function of the size; the
 * other tests build a column on a gameplay state whose callback refreshes it. The relic flag,
 * avatars and scrap piles reach the column through callbacks that read or write the fixture's
 * fields. A test therefore sets such a field before building, or changes it and calls refresh.
 */
#include "screens/match/widgets/player_panel_column.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/animated_relic_indicator.h"
#include "screens/match/widgets/flow_display.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/story/widgets/pulsing_glow_box.h"
#include "support/match_screen_fixture.h"
#include "widgets/painting/material_colors.h"
#include "widgets/player_portrait_frame.h"

namespace zv {
namespace {

using test::unitCard;

TEST(PlayerPanelLayout, TheHeightDecidesWhichPiecesStand) {
  struct Case {
    int height;
    bool zones;
    bool flow;
    int spacer;
  };
  // Each pair straddles a limit: zones appear at 200, Flow at 250, and the spacer grows from 1 to
  // 4 at 400.
  for (const Case c : {Case{199, false, false, 0}, Case{200, true, false, 1}, Case{249, true, false, 1},
                       Case{250, true, true, 1}, Case{399, true, true, 1}, Case{400, true, true, 4}}) {
    SCOPED_TRACE(c.height);
    const PlayerPanelLayout layout = PlayerPanelLayout::of(QSize(220, c.height));
    EXPECT_EQ(layout.showsZones, c.zones);
    EXPECT_EQ(layout.showsFlow, c.flow);
    EXPECT_EQ(layout.spacerHeight, c.spacer);
    // A piece that has no room keeps its slot in the array, but as an empty rectangle.
    EXPECT_EQ(layout.zones[0].isEmpty(), !c.zones);
    EXPECT_EQ(layout.flow[1].isEmpty(), !c.flow);
    // The pieces fill the column from top to bottom without a gap: player 2 above player 1.
    EXPECT_EQ(layout.card[1].top(), 0);
    // QRect::bottom() is the last row inside the rectangle, so a full column ends at height − 1,
    // and touching pieces differ by 1 in the checks further down.
    EXPECT_EQ(layout.card[0].bottom(), c.height - 1);
    EXPECT_LT(layout.card[1].bottom(), layout.card[0].top());
  }
  // Without zones, Flow or spacer the cards halve the height, and the odd pixel of 199 goes to
  // player 1's card.
  const PlayerPanelLayout low = PlayerPanelLayout::of(QSize(220, 199));
  EXPECT_EQ(low.card[1].height(), 99);
  EXPECT_EQ(low.card[0].height(), 100);
  // 250: 3 + 1 + 2 shares per side, each share (250 - 1) / 12.
  const PlayerPanelLayout tall = PlayerPanelLayout::of(QSize(220, 250));
  // A share is 249 / 12 = 20.75, so a card gets 62.25, Flow 20.75 and zones 41.5. Pieces have
  // whole pixels, hence the tolerance of 1.
  EXPECT_NEAR(tall.card[1].height(), 3 * 249.0 / 12, 1);
  EXPECT_NEAR(tall.flow[1].height(), 249.0 / 12, 1);
  EXPECT_NEAR(tall.zones[0].height(), 2 * 249.0 / 12, 1);
  EXPECT_EQ(tall.spacer.height(), 1);
  EXPECT_EQ(tall.zones[1].bottom() + 1, tall.spacer.top());
  EXPECT_EQ(tall.spacer.bottom() + 1, tall.zones[0].top());
}

TEST(PlayerPanelLayout, TheOpponentIsTheOtherSideOfTheViewer) {
  EXPECT_TRUE(isViewersOpponent(Player::player2, Player::player1));
  EXPECT_FALSE(isViewersOpponent(Player::player1, Player::player1));
  EXPECT_TRUE(isViewersOpponent(Player::player1, Player::player2));
  // No viewer means that both sides are watched, and then neither is an opponent.
  EXPECT_FALSE(isViewersOpponent(Player::player1, std::nullopt));
  EXPECT_FALSE(isViewersOpponent(Player::player2, std::nullopt));
}

class PlayerPanelTest : public test::MatchScreenFixture {
 protected:
  PlayerPanelTest() { match.toPhase(GamePhase::mainPhase, 1); }
  // The column is built on a reference to the gameplay state, so it must go first.
  ~PlayerPanelTest() override {
    column.reset();
    gameplay.reset();
  }

  PlayerState& alice() { return match.state().player1; }
  PlayerState& bob() { return match.state().player2; }

  // Drops the old column before the gameplay state it refers to is replaced. The human argument is
  // the side the viewer plays.
  PlayerPanelColumn& build(QSize size = {240, 600}, Player human = Player::player1) {
    column.reset();
    gameplay = std::make_unique<MatchGameplayState>(
        match.gameManager(),
        [this] {
          // The gameplay state exists before the column does, and outlives it in the test that
          // swaps columns, so the callback checks for one.
          if (column) column->refresh();
        },
        false, human);
    PlayerPanelSources sources;
    // Captures the fixture and not the value, so a later change of the field is seen at the next
    // call.
    sources.relicActivationActive = [this] { return relicActive; };
    sources.personality = [this](Player side) { return side == Player::player2 ? botPersonality : nullptr; };
    sources.buildLocalAvatar = [this]() -> QWidget* {
      // Counts the builds, which lets a test tell that no avatar was made for a side that must not
      // have one.
      ++avatarsBuilt;
      auto* avatar = new QWidget;
      avatar->setObjectName(QStringLiteral("localAvatar"));
      return avatar;
    };
    sources.highlightPlayerFlow = [this] { return highlightFlow; };
    sources.pulseEvents = &pulses;
    sources.openScrapPile = [this](const PlayerState& player) { openedPiles.push_back(player.name); };
    column = std::make_unique<PlayerPanelColumn>(*gameplay, frames, std::move(sources));
    column->resize(size);
    column->show();
    QApplication::processEvents();
    return *column;
  }

  Broadcast<PlayerPulseEvent> pulses{scheduler};
  std::unique_ptr<MatchGameplayState> gameplay;
  std::unique_ptr<PlayerPanelColumn> column;
  AIPersonalityRef botPersonality;
  bool relicActive = false;
  bool highlightFlow = false;
  int avatarsBuilt = 0;
  std::vector<std::string> openedPiles;
};

TEST_F(PlayerPanelTest, ALanClientSeesPlayerOneAsTheOpponent) {
  highlightFlow = true;
  build({240, 600}, Player::player2);
  EXPECT_TRUE(column->isOpponent(Player::player1));
  EXPECT_FALSE(column->isOpponent(Player::player2));
  EXPECT_TRUE(column->infoCard(Player::player1)->inputs().isOpponent);
  // Only the viewer's side wears the local avatar; the count of 1 below shows that none was built
  // for the opponent and then hidden.
  EXPECT_EQ(column->infoCard(Player::player1)->avatar(), nullptr);
  EXPECT_NE(column->infoCard(Player::player2)->avatar(), nullptr);
  EXPECT_EQ(avatarsBuilt, 1);
  // Only the viewer's own Flow display glows.
  EXPECT_FALSE(column->flowBox(Player::player1)->isActive());
  EXPECT_TRUE(column->flowBox(Player::player2)->isActive());
  // Label and turn mark follow the match and not the viewer: player 2 stays P2 on their own
  // screen, and the opponent's card carries the current turn.
  EXPECT_EQ(column->infoCard(Player::player2)->inputs().label, "P2");
  EXPECT_TRUE(column->infoCard(Player::player1)->inputs().isCurrentTurn);
}

TEST_F(PlayerPanelTest, ASpectatorWatchingBothSidesHasNoOpponent) {
  highlightFlow = true;
  build();
  // The test calls no refresh after this or after the change of vision, so the column has to
  // follow through the callback given in build.
  gameplay->enableSpectatorMode();
  EXPECT_FALSE(column->isOpponent(Player::player1));
  EXPECT_FALSE(column->isOpponent(Player::player2));
  EXPECT_NE(column->infoCard(Player::player1)->avatar(), nullptr);
  EXPECT_NE(column->infoCard(Player::player2)->avatar(), nullptr);
  EXPECT_TRUE(column->flowBox(Player::player2)->isActive());

  // Seeing through player 1's eyes makes player 2 an opponent again, which takes away the avatar
  // and the glow that side had just been given.
  gameplay->setVisionMode(SpectatorVisionMode::player1Vision);
  EXPECT_TRUE(column->isOpponent(Player::player2));
  EXPECT_EQ(column->infoCard(Player::player2)->avatar(), nullptr);
  EXPECT_FALSE(column->flowBox(Player::player2)->isActive());
}

TEST_F(PlayerPanelTest, WithoutAnActiveAvatarNoCardShowsOne) {
  build();
  // Keeps the gameplay state from build but swaps the column for one whose sources have no
  // callbacks, so the column must cope with empty ones.
  column.reset();
  PlayerPanelSources sources;
  sources.pulseEvents = &pulses;
  column = std::make_unique<PlayerPanelColumn>(*gameplay, frames, std::move(sources));
  column->resize(240, 600);
  EXPECT_EQ(column->infoCard(Player::player1)->avatar(), nullptr);
  EXPECT_EQ(column->infoCard(Player::player2)->avatar(), nullptr);
}

TEST_F(PlayerPanelTest, AComputerSideWithoutAPersonalityShowsTheDefaultOne) {
  const auto configured = std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality());
  // Comparing shared pointers compares addresses: the configured object itself must come back, not
  // an equal copy.
  EXPECT_EQ(playerPanelPersonality(nullptr, configured), configured);
  EXPECT_EQ(playerPanelPersonality(nullptr, nullptr), nullptr);
  AIController bare(Player::player2, match.gameManager(), AIConfig::matchDefaults());
  // A controller with nothing configured still yields a personality, whereas no controller and no
  // configuration gave null above.
  const AIPersonalityRef shown = playerPanelPersonality(&bare, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(*shown, AIPersonality::defaultPersonality());
  // The same one at the next rebuild, so the side's portrait is kept.
  EXPECT_EQ(playerPanelPersonality(&bare, nullptr), shown);
}

TEST_F(PlayerPanelTest, TheScrapBadgeOpensThatSidesPile) {
  build();
  PlayerInfoCard& card = *column->infoCard(Player::player2);
  const QRectF badge = card.scrapBadgeRect();
  // An empty rectangle would send the click to a meaningless point, so the test stops here.
  ASSERT_FALSE(badge.isEmpty());
  QTest::mouseClick(&card, Qt::LeftButton, {}, badge.center().toPoint());
  EXPECT_EQ(openedPiles, std::vector<std::string>{"Bob"});
  // The card's corner lies outside the badge; a click there must leave the list at one entry.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(openedPiles.size(), 1u);
}

TEST_F(PlayerPanelTest, TheRelicFlagReachesBothIndicators) {
  alice().relicCard = unitCard("Old Crown").card([](CardModel& card) {
    card.type = "relic";
    card.description = "Gain 1 Flow.";
  });
  build();
  AnimatedRelicIndicator* indicator = column->infoCard(Player::player1)->relicIndicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(column->infoCard(Player::player2)->relicIndicator(), nullptr);
  EXPECT_FALSE(indicator->isActivating());
  relicActive = true;
  // The flag is read again only on refresh. The indicator pointer from before is used afterwards,
  // so refresh must update that widget in place and not replace it.
  column->refresh();
  EXPECT_TRUE(indicator->isActivating());
  EXPECT_TRUE(indicator->isFlashing());
}

}  // namespace
}  // namespace zv
