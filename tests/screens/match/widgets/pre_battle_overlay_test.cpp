#include "screens/match/widgets/pre_battle_overlay.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "game/core/models/player_state.h"
#include "game/unified/game_mode_config.h"
#include "screens/match/widgets/match_overlay_stack.h"
#include "services/avatar_service.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "widgets/avatar_renderer.h"
#include "widgets/local_avatar.h"

namespace zv {
namespace {

class PreBattleOverlayTest : public test::ScreenFixture {
 protected:
  PreBattleOverlayTest()
      : player1(Player::player1, "Alice", test::unitCard("Sun King").hero(), test::castleCard("Dawn Keep"), deckOf(56)),
        player2(Player::player2, "Mordecai", test::unitCard("Moon Queen").hero(), nullptr, deckOf(60)) {
    player1.hand = deckOf(4);
    window.resize(1920, 1080);
    window.show();
  }
  ~PreBattleOverlayTest() override { delete overlay.data(); }

  static std::vector<CardRef> deckOf(int count) {
    std::vector<CardRef> cards;
    for (int i = 0; i < count; ++i) cards.push_back(test::unitCard("Deck Card"));
    return cards;
  }

  static PreBattleOverlayConfig youAgainstTheComputer() {
    PreBattleOverlayConfig config;
    config.player1Name = QStringLiteral("You");
    config.player2Name = QStringLiteral("Moon Player");
    config.player1IsPerson = true;
    return config;
  }

  PreBattleOverlay& show(QSize size = {1920, 1080}, PreBattleOverlayConfig config = youAgainstTheComputer()) {
    config.player1State = &player1;
    config.player2State = &player2;
    overlay = new PreBattleOverlay(
        frames, config, [this] { ++completions; }, &window);
    overlay->resize(size);
    overlay->show();
    return *overlay;
  }

  PlayerState player1;
  PlayerState player2;
  QWidget window;
  QPointer<PreBattleOverlay> overlay;
  int completions = 0;
};

TEST(PreBattleOverlayScale, FollowsTheSmallerSideAndNeverGoesBelowZeroPointFour) {
  struct Case {
    QSizeF area;
    double s;
  };
  const std::vector<Case> cases = {
      {{1920, 1080}, 1.0}, {{3840, 2160}, 1.0}, {{1280, 720}, 2.0 / 3.0},
      {{960, 540}, 0.5},   {{600, 2000}, 0.4},  {{300, 100}, 0.4},
  };
  for (const Case& c : cases) EXPECT_NEAR(PreBattleOverlay::scaleFor(c.area), c.s, 1e-9) << c.area.width();
}

TEST_F(PreBattleOverlayTest, SizesFollowTheScale) {
  PreBattleOverlay& intro = show({960, 540});
  EXPECT_DOUBLE_EQ(intro.scale(), 0.5);
  EXPECT_DOUBLE_EQ(intro.dividerWidth(), 160);
  EXPECT_DOUBLE_EQ(intro.portraitSide(), 120);
  intro.resize(600, 900);
  EXPECT_DOUBLE_EQ(intro.portraitSide(), 96);
}

TEST(PreBattleOverlayTimeline, ContentIsFullyVisibleFrom1407To4968Ms) {
  const auto at = [](double ms) { return PreBattleOverlay::valuesAt(ms / PreBattleOverlay::kDurationMs); };
  EXPECT_DOUBLE_EQ(at(0).contentOpacity, 0);
  EXPECT_LT(at(1400).contentOpacity, 1);
  EXPECT_NEAR(at(1408).contentOpacity, 1, 1e-9);
  EXPECT_NEAR(at(4967).contentOpacity, 1, 1e-9);
  EXPECT_LT(at(4975).contentOpacity, 1);
  EXPECT_NEAR(at(6375).contentOpacity, 0, 1e-9);
  // The panels are in place at 390 ms and start to leave at 4720 ms; the disc peaks at 270 ms.
  EXPECT_NEAR(at(0).leftSlide, -100, 1e-9);
  EXPECT_NEAR(at(0).rightSlide, 100, 1e-9);
  EXPECT_NEAR(at(392).leftSlide, 0, 1e-9);
  EXPECT_LT(at(380).leftSlide, 0);
  EXPECT_NEAR(at(4715).rightSlide, 0, 1e-9);
  EXPECT_GT(at(4730).rightSlide, 0);
  EXPECT_NEAR(at(6375).leftSlide, -100, 1e-9);
  EXPECT_NEAR(at(270).vsScale, 1.2, 0.01);
  EXPECT_NEAR(at(392).vsScale, 1.0, 1e-9);
  EXPECT_NEAR(at(2000).vsScale, 1.0, 1e-9);
  EXPECT_NEAR(at(6375).vsScale, 0, 1e-9);
}

TEST_F(PreBattleOverlayTest, RunsItsFixedLengthAndCompletesOnce) {
  PreBattleOverlay& intro = show();
  const std::int64_t start = scheduler.now();
  scheduler.advanceTo(start + 6374);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(intro.isCompleted());
  scheduler.advanceTo(start + 6375);
  EXPECT_EQ(completions, 1);
  delete overlay.data();
  EXPECT_EQ(completions, 1);
}

TEST_F(PreBattleOverlayTest, RemovedWhileFullyVisibleItCompletesOnceOnRemoval) {
  // At a speed factor of 2 the controller ends the intro after 3400 ms.
  PreBattleOverlay& intro = show();
  scheduler.advanceBy(3400);
  EXPECT_NEAR(intro.values().contentOpacity, 1, 1e-9);
  EXPECT_EQ(completions, 0);
  delete overlay.data();
  EXPECT_EQ(completions, 1);
  scheduler.advanceBy(5000);
  EXPECT_EQ(completions, 1);
}

TEST_F(PreBattleOverlayTest, DeckChipCountsDeckAndHandAndSidesChooseTheirPortrait) {
  EXPECT_EQ(PreBattleOverlay::deckText(player1), QStringLiteral("Deck: 60 cards"));
  EXPECT_EQ(PreBattleOverlay::deckText(player2), QStringLiteral("Deck: 60 cards"));
  PreBattleOverlay& intro = show();
  // A person's side, and a computer side without a personality, show the silhouette.
  EXPECT_TRUE(intro.showsSilhouette(0));
  EXPECT_TRUE(intro.showsSilhouette(1));
  EXPECT_TRUE(intro.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PreBattleOverlayTest, PaintsWithoutACastleOrARelicAndWithAVeryLongName) {
  player1.relicCard = test::unitCard("Sunstone");
  PreBattleOverlayConfig config;
  config.player1State = &player1;
  config.player2State = &player2;
  config.player1Name = QStringLiteral("A very long display name that does not fit on one line of the panel");
  config.player2Name = QStringLiteral("Moon Player");
  overlay = new PreBattleOverlay(
      frames, config, [this] { ++completions; }, &window);
  overlay->resize(1280, 720);
  overlay->show();
  scheduler.advanceBy(2000);
  const QImage image = test::renderWidget(*overlay);
  // The VS disc sits in the middle in red.
  const QColor middle = image.pixelColor(640, 360);
  EXPECT_GT(middle.red(), 150);
  EXPECT_LT(middle.green(), 90);
}

// A plain widget in one colour that nothing else in the intro is drawn in.
QWidget* markerAvatar() {
  auto* avatar = new QWidget;
  avatar->setAutoFillBackground(true);
  QPalette palette = avatar->palette();
  palette.setColor(QPalette::Window, QColor(255, 0, 255));
  avatar->setPalette(palette);
  return avatar;
}

// How many pixels of the marker's colour each half of the picture holds.
std::array<int, 2> markerPixels(const QImage& image) {
  std::array<int, 2> count{};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 0, 255)) ++count[x < image.width() / 2 ? 0 : 1];
  return count;
}

// Only the side that the person at this screen plays wears their avatar, in the silhouette's frame;
// a remote person and a player without a saved avatar keep the silhouette.
TEST_F(PreBattleOverlayTest, TheLocalPlayersSavedAvatarTakesTheSilhouettesPlace) {
  struct Case {
    const char* name;
    bool person1, person2, local1, local2;
    bool hasAvatar;
    std::array<bool, 2> avatarShown;
  };
  const std::vector<Case> cases = {
      {"the Sun side against the computer", true, false, true, false, true, {true, false}},
      {"the Moon side of a networked match", true, true, false, true, true, {false, true}},
      {"no saved avatar", true, false, true, false, false, {false, false}},
      {"a remote person only", true, true, false, false, true, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int built = 0;
    PreBattleOverlayConfig config = youAgainstTheComputer();
    config.player1IsPerson = c.person1;
    config.player2IsPerson = c.person2;
    config.player1IsLocal = c.local1;
    config.player2IsLocal = c.local2;
    config.buildLocalAvatar = [&built, &c]() -> QWidget* {
      ++built;
      return c.hasAvatar ? markerAvatar() : nullptr;
    };
    PreBattleOverlay& intro = show({1280, 720}, config);
    EXPECT_EQ(built, c.local1 || c.local2 ? 1 : 0);
    scheduler.advanceBy(3000);
    const std::array<int, 2> marker = markerPixels(test::renderWidget(intro));
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(side);
      EXPECT_EQ(intro.localAvatar(side) != nullptr, c.avatarShown[side]);
      EXPECT_EQ(intro.showsSilhouette(side), !c.avatarShown[side]);
      // The avatar fills most of the portrait's frame (160 px at this size).
      if (c.avatarShown[side])
        EXPECT_GT(marker[side], 140 * 140);
      else
        EXPECT_EQ(marker[side], 0);
    }
    delete overlay.data();
  }
}

// The side the person at this screen plays: a human side of a local match, this machine's side of a
// networked one (the peer is a person too, but the avatar saved here is not theirs), none between
// two computers.
TEST(PreBattleOverlayLocalSide, FollowsTheModesHumansAndTheNetworksLocalPlayer) {
  PlayerState sun(Player::player1, "Alice", nullptr, nullptr, {});
  PlayerState moon(Player::player2, "Bob", nullptr, nullptr, {});
  struct Case {
    const char* name;
    bool human1, human2;
    NetworkMode network;
    Player local;
    bool local1, local2;
  };
  const std::vector<Case> cases = {
      {"against the computer on the Sun side", true, false, NetworkMode::none, Player::player1, true, false},
      {"against the computer on the Moon side", false, true, NetworkMode::none, Player::player1, false, true},
      {"hosting a LAN match", true, true, NetworkMode::lanHost, Player::player1, true, false},
      {"joining a LAN match", true, true, NetworkMode::lanClient, Player::player2, false, true},
      {"two computers", false, false, NetworkMode::none, Player::player1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeConfig config;
    config.player1IsHuman = c.human1;
    config.player2IsHuman = c.human2;
    config.networkMode = c.network;
    config.localPlayer = c.local;
    PreBattleOverlayConfig intro;
    MatchOverlayStack::fillIntroSides(intro, config, sun, moon);
    EXPECT_EQ(intro.player1IsLocal, c.local1);
    EXPECT_EQ(intro.player2IsLocal, c.local2);
  }
}

// The avatar the builder saved is the one the intro draws, in place of the silhouette.
TEST_F(PreBattleOverlayTest, TheIntroDrawsTheLoadoutTheAvatarBuilderSaved) {
  Preferences::setInstance(std::make_shared<MemoryPreferences>());
  AvatarService::setInstance(nullptr);
  const AvatarLoadout dressed = AvatarLoadout{}.withEquipped(AvatarSlot::hat, "hat_lost");
  runToCompletion(scheduler, AvatarService::instance().saveLoadout(dressed));
  PreBattleOverlayConfig config = youAgainstTheComputer();
  config.player1IsLocal = true;
  config.buildLocalAvatar = localAvatarBuilder(frames);
  PreBattleOverlay& intro = show({1280, 720}, config);
  auto* avatar = qobject_cast<AvatarRenderer*>(intro.localAvatar(0));
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->loadout(), dressed);
  EXPECT_EQ(avatar->displayMode(), AvatarDisplayMode::portrait);
  scheduler.advanceBy(3000);
  EXPECT_FALSE(avatar->isLoading());
  EXPECT_FALSE(intro.showsSilhouette(0));
  const QImage worn = test::renderWidget(intro);
  delete overlay.data();

  config.buildLocalAvatar = [] { return nullptr; };
  PreBattleOverlay& bare = show({1280, 720}, config);
  scheduler.advanceBy(3000);
  EXPECT_NE(worn, test::renderWidget(bare));
  delete overlay.data();
  AvatarService::setInstance(nullptr);
  Preferences::setInstance(nullptr);
}

// The panels, drawn a part a frame while they are all but invisible, come out the very pictures an
// intro drawing them whole at once shows, at both ends of the scale.
TEST_F(PreBattleOverlayTest, PanelsDrawnAPartAFrameMatchThePanelsDrawnWhole) {
  player1.relicCard = test::unitCard("Sunstone");
  for (const QSize size : {QSize(1920, 1080), QSize(640, 360)}) {
    SCOPED_TRACE(size.width());
    // The card art and the glows are made once, by an intro that has drawn its panels whole.
    show(size);
    scheduler.advanceBy(1500);
    test::renderWidget(*overlay);
    delete overlay.data();
    QPointer<PreBattleOverlay> spread = &show(size);
    PreBattleOverlay& atOnce = show(size);
    while (spread->values().contentOpacity < 0.2) {
      test::renderWidget(*spread);
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    }
    EXPECT_EQ(test::renderWidget(*spread), test::renderWidget(atOnce));
    delete spread.data();
    delete overlay.data();
  }
}

}  // namespace
}  // namespace zv
