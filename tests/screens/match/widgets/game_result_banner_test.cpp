/*
 * Checks the banner that announces a match's end, in its full and minimised forms: its texts and
 * colours, its buttons and the battle log it copies. build() replaces the current banner with one
 * made from a config and wires its callbacks to the fixture's actions and clipboard vectors, where
 * the tests read what a click did. Clicks on buttons land on rectangles the banner reports itself.
 * Time is under the tests' control: the scheduler ends notices and the manual clock supplies the
 * log's timestamp.
 */
#include "screens/match/widgets/game_result_banner.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "support/screen_fixture.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

class GameResultBannerTest : public test::ScreenFixture {
 protected:
  GameResultBannerTest() {
    screen.resize(1280, 720);
    screen.show();
    Clock::setInstance(clock);
  }
  // The banner was given a pointer to notices and a lambda that writes to clipboard, so it goes
  // before those members do. Clearing the global clock keeps later tests from reading this
  // fixture's one.
  ~GameResultBannerTest() override {
    delete banner.data();
    Clock::setInstance(nullptr);
  }

  // Takes the config by value: the two callbacks set here go into the copy, so a test can change
  // its own config and build again. Recorded actions are not cleared between builds. The QPointer
  // turns null when its banner is deleted, so no banner is deleted twice.
  GameResultBanner& build(GameResultBannerConfig config) {
    delete banner.data();
    config.onToggleMinimize = [this] { actions.push_back("toggle"); };
    config.onCancelCountdown = [this] { actions.push_back("cancel"); };
    banner = new GameResultBanner(std::move(config), &notices, &screen,
                                  [this](const QString& text) { clipboard.push_back(text); });
    banner->show();
    return *banner;
  }

  // nullopt means no log was supplied, while an empty vector is a log without lines; the copy
  // button is hidden for the first and shown for the second.
  GameResultBannerConfig spectatorConfig(std::optional<std::vector<QString>> lines) {
    GameResultBannerConfig config;
    config.resultType = GameResultType::victory;
    config.winnerName = QStringLiteral("Iron Warden");
    config.reason = QStringLiteral("King defeated");
    config.turnCount = 14;
    config.isSpectator = true;
    config.battleLogLines = std::move(lines);
    return config;
  }

  void click(QPointF at) {
    QTest::mouseClick(banner.data(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QApplication::processEvents();
  }

  QWidget screen;
  SnackBar notices{&screen, scheduler};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  QPointer<GameResultBanner> banner;
  std::vector<std::string> actions;
  std::vector<QString> clipboard;
};

TEST_F(GameResultBannerTest, TheTitleNamesTheWinnerUnchangedOrTheResult) {
  struct Case {
    GameResultType type;
    std::optional<QString> winner;
    const char* title;
    const char* pill;
    QRgb base;
  };
  // The winner's name reaches the title on victory: the defeat case passes Orin and still expects
  // plain DEFEAT. The pill leaves the name out in both.
  for (const Case& c :
       {Case{GameResultType::victory, std::nullopt, "VICTORY!", "VICTORY", 0xFF4CAF50},
        Case{GameResultType::victory, QStringLiteral("Archmage Vessa"), "Archmage Vessa WINS!", "VICTORY", 0xFF4CAF50},
        Case{GameResultType::defeat, QStringLiteral("Orin"), "DEFEAT", "DEFEAT", 0xFFF44336},
        Case{GameResultType::draw, std::nullopt, "DRAW", "DRAW", 0xFFFF9800}}) {
    SCOPED_TRACE(c.title);
    GameResultBannerConfig config;
    config.resultType = c.type;
    config.winnerName = c.winner;
    build(config);
    EXPECT_EQ(banner->_getTitle(), c.title);
    EXPECT_EQ(banner->pillLabel(), c.pill);
    EXPECT_EQ(GameResultBanner::colorsFor(c.type).base.rgba(), c.base);
    EXPECT_TRUE(IconFont::codepoint(GameResultBanner::iconFor(c.type)).has_value());
  }
}

TEST_F(GameResultBannerTest, TheCountdownShowsInThePillAndFillsItsBarByTenths) {
  struct Case {
    std::optional<int> seconds;
    bool active;
    double fill;
    const char* pill;
  };
  // The fill is the seconds over ten, capped at 1.0: 15 gives 1.0, 7 gives 0.7 and 3 gives 0.3.
  // Zero seconds behaves like no countdown, with no suffix in the pill and no cancel button.
  for (const Case& c : {Case{15, true, 1.0, "VICTORY \u00B7 15s"}, Case{7, true, 0.7, "VICTORY \u00B7 7s"},
                        Case{3, true, 0.3, "VICTORY \u00B7 3s"}, Case{0, false, 0.0, "VICTORY"},
                        Case{std::nullopt, false, 0.0, "VICTORY"}}) {
    SCOPED_TRACE(c.seconds.value_or(-1));
    GameResultBannerConfig config;
    config.countdownSeconds = c.seconds;
    build(config);
    EXPECT_EQ(banner->isCountdownActive(), c.active);
    EXPECT_NEAR(banner->countdownFill(), c.fill, 1e-9);
    EXPECT_EQ(banner->pillLabel(), QString::fromUtf8(c.pill));
    EXPECT_EQ(banner->hasButton(GameResultButton::cancelCountdown), c.active);
  }
  // The loop ended on a banner without a countdown, so one with a cancel button is built for the
  // click.
  GameResultBannerConfig config;
  config.countdownSeconds = 7;
  build(config);
  EXPECT_EQ(banner->countdownText(), "New game in 7s...");
  click(banner->buttonRect(GameResultButton::cancelCountdown).center());
  EXPECT_EQ(actions, std::vector<std::string>{"cancel"});
}

TEST_F(GameResultBannerTest, TheTurnCountReadsInTheSingularForOneTurn) {
  GameResultBannerConfig config;
  for (const auto& [turns, text] : {std::pair{1, "Completed in 1 turn"}, std::pair{0, "Completed in 0 turns"},
                                    std::pair{14, "Completed in 14 turns"}}) {
    config.turnCount = turns;
    build(config);
    EXPECT_EQ(banner->turnsText(), text);
  }
}

TEST_F(GameResultBannerTest, TheRatingChangeReadsSignedInGreenOrRed) {
  GameResultBannerConfig config;
  // No change counts as a gain: zero gets a plus sign, green and the rising icon. Below, -8 brings
  // its own minus sign and turns to red and the falling icon.
  config.eloChangeInfo = EloChangeInfo{.newElo = 1200, .change = 0};
  build(config);
  EXPECT_EQ(banner->eloText(), "ELO: 1200");
  EXPECT_EQ(banner->eloChangeText(), "(+0)");
  EXPECT_EQ(banner->eloChangeColor().rgba(), material::kGreen300);
  EXPECT_EQ(banner->eloTrendIcon(), "trending_up");

  config.eloChangeInfo = EloChangeInfo{.newElo = 1192, .change = -8};
  build(config);
  EXPECT_EQ(banner->eloChangeText(), "(-8)");
  EXPECT_EQ(banner->eloChangeColor().rgba(), material::kRed300);
  EXPECT_EQ(banner->eloTrendIcon(), "trending_down");
}

TEST_F(GameResultBannerTest, ButtonsShowOnlyForTheActionsGivenAndCopyOnlyForASpectator) {
  GameResultBannerConfig config;
  // build() has set a cancel callback too, yet no cancel button appears, because that one depends
  // on a running countdown.
  build(config);
  EXPECT_EQ(banner->buttons(), std::vector<GameResultButton>{GameResultButton::minimize});

  config.onNewGame = [this] { actions.push_back("new"); };
  config.onBack = [this] { actions.push_back("back"); };
  config.battleLogLines = std::vector<QString>{QStringLiteral("a line")};
  build(config);
  EXPECT_TRUE(banner->hasButton(GameResultButton::restart));
  EXPECT_TRUE(banner->hasButton(GameResultButton::back));
  EXPECT_FALSE(banner->hasButton(GameResultButton::copyLogs));  // a player, not a spectator
  click(banner->buttonRect(GameResultButton::restart).center());
  click(banner->buttonRect(GameResultButton::back).center());
  click(banner->buttonRect(GameResultButton::minimize).center());
  EXPECT_EQ(actions, (std::vector<std::string>{"new", "back", "toggle"}));

  build(spectatorConfig(std::vector<QString>{}));
  EXPECT_TRUE(banner->hasButton(GameResultButton::copyLogs));
  build(spectatorConfig(std::nullopt));
  EXPECT_FALSE(banner->hasButton(GameResultButton::copyLogs));
}

TEST_F(GameResultBannerTest, TheFullBannerTakesEveryPressAndThePillOnlyItsOwn) {
  build(GameResultBannerConfig{});
  EXPECT_EQ(banner->geometry(), screen.rect());
  click(QPointF(5, 5));
  EXPECT_TRUE(actions.empty());

  GameResultBannerConfig minimized;
  minimized.isMinimized = true;
  minimized.countdownSeconds = 7;
  build(minimized);
  EXPECT_EQ(banner->geometry().top(), 8);
  // QRect::right() is left + width - 1, so the 1 is added back to get the real edge, 1280 - 208 =
  // 1072.
  EXPECT_EQ(banner->geometry().right() + 1, 1280 - 208);
  // A null child means the point belongs to the bare screen, so presses away from the pill are not
  // caught by it.
  EXPECT_EQ(screen.childAt(5, 600), nullptr);
  click(QPointF(banner->width() / 2.0, banner->height() / 2.0));
  EXPECT_EQ(actions, std::vector<std::string>{"toggle"});
}

TEST_F(GameResultBannerTest, AnEmptyLogSaysSoForFourSecondsAndCopiesNothing) {
  build(spectatorConfig(std::vector<QString>{}));
  click(banner->buttonRect(GameResultButton::copyLogs).center());
  EXPECT_TRUE(clipboard.empty());
  EXPECT_TRUE(notices.isShowing());
  EXPECT_EQ(notices.text(), "No battle logs to copy.");
  // One millisecond either side of the limit: still shown at 3999, gone at 4000.
  scheduler.advanceBy(3999);
  EXPECT_TRUE(notices.isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(notices.isShowing());
}

TEST_F(GameResultBannerTest, TheCopiedLogHasItsHeaderItsLinesAndItsEnd) {
  build(spectatorConfig(std::vector<QString>{QStringLiteral("[T1] Knight moves"), QStringLiteral("[T2] Spell"),
                                             QStringLiteral("[T3] King falls")}));
  // The extra 123000 microseconds become the .123 at the end of the stamp. Date and hour depend on
  // the machine's time zone, so the expected text takes them from localIsoTimestamp and the
  // fraction alone is checked literally.
  clock->setEpochMicros(1767225600LL * 1000000LL + 123000);
  const QString stamp = QString::fromStdString(localIsoTimestamp(clock->epochMicros()));
  banner->_copyBattleLogs();
  ASSERT_EQ(clipboard.size(), 1u);
  // The closing count covers the log lines, 3 here, and leaves out the header and the blank lines.
  // The text ends in a newline after the end marker, and the exact comparison depends on it.
  const QString expected = QString::fromUtf8("=== ZEPHYN VANTOR \u2014 AI vs AI Battle Log ===\n") +
                           "Winner: Iron Warden\n"
                           "Reason: King defeated\n"
                           "Total Turns: 14\n"
                           "Generated: " +
                           stamp + "\n" + QString(50, QLatin1Char('=')) + "\n" +
                           "\n"
                           "[T1] Knight moves\n"
                           "[T2] Spell\n"
                           "[T3] King falls\n"
                           "\n"
                           "=== END OF LOG (3 lines) ===\n";
  EXPECT_EQ(clipboard.front(), expected);
  EXPECT_TRUE(stamp.endsWith(QStringLiteral(".123")));
  EXPECT_EQ(notices.text(), "Copied 3 log lines to clipboard!");
  EXPECT_EQ(notices.background().rgba(), material::kTeal700);
  scheduler.advanceBy(2000);
  EXPECT_FALSE(notices.isShowing());
}

TEST_F(GameResultBannerTest, WithoutWinnerOrReasonTheirLinesAreLeftOut) {
  GameResultBannerConfig config = spectatorConfig(std::vector<QString>{QStringLiteral("x")});
  config.winnerName.reset();
  config.reason.reset();
  build(config);
  // The stamp is an argument, so a fixed one works without touching the clock. Matching two lines
  // as one string also proves that nothing stands between them.
  const QString text = banner->battleLogText(QStringLiteral("2026-01-01T00:00:00.000"));
  EXPECT_FALSE(text.contains(QStringLiteral("Winner:")));
  EXPECT_FALSE(text.contains(QStringLiteral("Reason:")));
  EXPECT_TRUE(text.contains(QStringLiteral("Total Turns: 14\nGenerated: 2026-01-01T00:00:00.000\n")));
}

}  // namespace
}  // namespace zv
