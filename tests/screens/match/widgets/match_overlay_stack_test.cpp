#include "screens/match/widgets/match_overlay_stack.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/animation_config.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "game/game_state.h"
#include "game/unified/game_mode_config.h"
#include "screens/match/widgets/card_activation_announcement.h"
#include "screens/match/widgets/phase_announcement_overlay.h"
#include "screens/match/widgets/ui_settings_overlay.h"
#include "support/failing_preferences.h"
#include "support/match_builder.h"
#include "support/match_screen_fixture.h"
#include "support/paint_events.h"
#include "support/param_names.h"
#include "support/recording_preferences.h"
#include "support/screen_fixture.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// The body over a stand-in match with the stack installed over a view the test writes.
class MatchOverlayStackTest : public test::MatchScreenFixture {
 protected:
  ~MatchOverlayStackTest() override { AnimationConfig::resetInstance(); }

  UnifiedGameScreenBody& build(MatchScreenBodyOptions options = {}, QSize size = {1280, 800}) {
    UnifiedGameScreenBody& made = buildBody(std::move(options), size);
    MatchOverlayActions actions;
    actions.endStandby = match.recorder.callback("endStandby");
    actions.passResponse = match.recorder.callback("passResponse");
    actions.onPreBattleIntroComplete = match.recorder.callback("introComplete");
    actions.onAnnouncementComplete = match.recorder.callback("announcementComplete");
    actions.endMulliganPhase = match.recorder.callback("endMulliganPhase");
    new MatchOverlayStack(
        made, MatchOverlayStack::Services{frames, AnimationConfig::instance(), settings, nullptr},
        [this] { return view; }, std::move(actions));
    return made;
  }

  // The shift into a Moon phase at turn 4 begins, and its frame is drawn: its overlay.
  ZephynShiftOverlay* beginMoonShift() {
    view.shiftIntoSun = false;
    view.turnNumber = 4;
    match.facts.showingZephynShift = false;
    notifyAndDraw();
    return dynamic_cast<ZephynShiftOverlay*>(body->layerWidget(MatchLayer::shiftOverlay));
  }

  void click(QWidget* widget, QPointF at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QCoreApplication::processEvents();
  }

  MatchOverlayView view;
};

TEST_F(MatchOverlayStackTest, SetupShowsItsBannerAndNoSettingsButton) {
  match.toPhase(GamePhase::setup, 1);
  build();
  notifyAndDraw();
  EXPECT_NE(dynamic_cast<CenteredPhaseBanner*>(body->layerWidget(MatchLayer::setupBanner)), nullptr);
  EXPECT_EQ(body->layerWidget(MatchLayer::layoutSettingsButton), nullptr);
}

TEST_F(MatchOverlayStackTest, AnAnnouncementTakesSlotElevenAndHidesTheSettingsButton) {
  match.toPhase(GamePhase::mainPhase, 1);
  build();
  view.announcingPhase = GamePhase::drawPhase;
  match.facts.announcingPhase = GamePhase::drawPhase;
  notifyAndDraw();
  auto* announcement = dynamic_cast<PhaseAnnouncementOverlay*>(body->layerWidget(MatchLayer::phaseAnnouncement));
  ASSERT_NE(announcement, nullptr);
  EXPECT_EQ(announcement->announcement().phase, GamePhase::drawPhase);
  EXPECT_EQ(body->layerWidget(MatchLayer::layoutSettingsButton), nullptr);
  // A new phase is a new announcement.
  view.announcingPhase = GamePhase::mainPhase;
  view.announcingPlayerName = QStringLiteral("Alice");
  view.turnNumber = 4;
  match.facts.announcingPhase = GamePhase::mainPhase;
  notifyAndDraw();
  auto* main = dynamic_cast<PhaseAnnouncementOverlay*>(body->layerWidget(MatchLayer::phaseAnnouncement));
  ASSERT_NE(main, nullptr);
  EXPECT_NE(main, announcement);
  EXPECT_EQ(main->announcement().playerName, QStringLiteral("Alice"));
  EXPECT_EQ(main->announcement().isSunPhase, false);
}

TEST_F(MatchOverlayStackTest, TheShiftIsNotRestartedByRepaints) {
  match.toPhase(GamePhase::mainPhase, 4);
  build();
  ZephynShiftOverlay* shift = beginMoonShift();
  ASSERT_NE(shift, nullptr);
  EXPECT_EQ(shift->phaseTitle(), QStringLiteral("MOON PHASE"));
  advance(400 - FrameTicker::kFrameIntervalMs);
  match.notify();
  match.notify();
  advance(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(body->layerWidget(MatchLayer::shiftOverlay), shift);
  EXPECT_NEAR(shift->entrance(), 0.5, 0.01);
}

// A stand-in for the board's content: one colour over its whole box, changed by the test.
class PaintedBox final : public QWidget {
 public:
  void setColour(QColor colour) {
    _colour = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), _colour);
  }

 private:
  QColor _colour = QColor(0xFF2E7D32);
};

int areaOf(const QRegion& region) {
  int area = 0;
  for (const QRect& rect : region) area += rect.width() * rect.height();
  return area;
}

// The shift's card and the regions' glows move frame after frame for 1500 ms, over a board whose
// content may change meanwhile. Each frame repaints only what changed: the window must show after
// every frame what a fresh render of the whole screen shows (a part left unpainted, or a scaled card
// drawn in pieces, would show seams or an old picture), and a frame repaints the board beneath
// only under the card and under the glows that lie over its edges, not whole because the glow about
// its region grew (once, as the glows go, their layers leave).
// A window size, printed as 1280x720.
struct WindowSize {
  QSize size;
  friend void PrintTo(const WindowSize& c, std::ostream* out) { *out << c.size.width() << "x" << c.size.height(); }
};

class MatchOverlayShiftFrames : public MatchOverlayStackTest, public testing::WithParamInterface<WindowSize> {};

TEST_P(MatchOverlayShiftFrames, LeaveInTheWindowWhatAFreshRenderShowsAndRepaintTheBoardOnlyWhereItShows) {
  constexpr int kChangeAt = 40;
  match.toPhase(GamePhase::drawPhase, 4);
  build({}, GetParam().size);
  auto* board = new PaintedBox;
  body->setRegionContent(MatchRegion::gameBoard, board);
  notifyAndDraw();
  ZephynShiftOverlay* shift = beginMoonShift();
  ASSERT_NE(shift, nullptr);
  // The first frames show the card and the glow afresh; from then on they only change.
  advance(2 * FrameTicker::kFrameIntervalMs);
  const QRegion underCard =
      QRegion(shift->paintedBounds()).translated(-board->mapTo(shift->parentWidget(), QPoint(0, 0)));
  const int boardArea = board->width() * board->height();
  int stale = 0;
  int wholeRepaints = 0;
  bool changeShown = false;
  for (int frame = 0; frame * FrameTicker::kFrameIntervalMs < 1600; ++frame) {
    if (frame == kChangeAt) board->setColour(QColor(0xFFC62828));  // a unit beneath changes under the card
    test::PaintEvents beneath(*board);
    advance(FrameTicker::kFrameIntervalMs);
    if (frame == kChangeAt)
      changeShown = beneath.region == QRegion(board->rect());
    else if (areaOf(beneath.region - underCard) > boardArea / 4)
      ++wholeRepaints;
    const test::PictureDifference difference = test::differenceOf(test::shownOnScreen(*body), test::drawnAfresh(*body));
    if (difference.pixels == 0 || ++stale > 3) continue;
    ADD_FAILURE() << "frame " << frame << " (glow " << body->borderGlow() << ", card " << shift->entrance()
                  << "): " << difference.pixels << " pixels differ from a fresh render, by up to "
                  << difference.largest;
  }
  EXPECT_TRUE(changeShown) << "the board's change is repainted whole at the next frame";
  EXPECT_LE(wholeRepaints, 1) << "frames that repainted the board outside the card";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MatchOverlayShiftFrames,
                         testing::Values(WindowSize{QSize(1280, 720)}, WindowSize{QSize(1920, 1080)}),
                         test::printedName);

// A played card's announcement dims the whole screen with a backdrop that fades in and out (750 ms
// at this speed), over a board whose content changes meanwhile: as the announcement comes, in the
// fade in, in the hold and in the fade out. After every frame the window must show what a fresh
// render of the screen shows (a frame painted over an old picture of the board would show the board
// as it was), a change of the board shows at the next frame, and no other frame repaints the board
// beneath: the backdrop changes all over the screen, the board under it does not (not even after the
// window was resized, once the frame after has seen the new screen). Once the announcement has gone,
// the board shows undimmed.
class MatchOverlayActivationFrames : public MatchOverlayStackTest, public testing::WithParamInterface<WindowSize> {
 protected:
  void SetUp() override {
    AnimationConfig::instance().setSpeedMultiplier(0.25);
    match.toPhase(GamePhase::mainPhase, 4);
    build({}, GetParam().size);
    board = new PaintedBox;
    body->setRegionContent(MatchRegion::gameBoard, board);
  }

  // A played card is announced: the controller's notification and the frame drawn for it.
  CardActivationAnnouncement* announce(const std::string& key) {
    view.activation =
        CardActivationDisplayInfo{.card = test::unitCard("Recruit").build(), .type = CardActivationType::summon};
    view.activationPlayerName = QStringLiteral("Alice");
    view.activationKey = key;
    match.facts.showActivationOverlay = true;
    match.facts.hasCurrentActivation = true;
    notifyAndDraw();
    return dynamic_cast<CardActivationAnnouncement*>(body->layerWidget(MatchLayer::cardActivation));
  }

  // The controller lets the finished announcement go; what the window shows at the next frame.
  QImage takeAwayAnnouncement() {
    match.facts.showActivationOverlay = false;
    match.facts.hasCurrentActivation = false;
    view.activation.reset();
    notifyAndDraw();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    advance(FrameTicker::kFrameIntervalMs);
    return test::shownOnScreen(*body);
  }

  QColor shownAtBoardCentre(const QImage& shown) const {
    return shown.pixelColor(board->mapTo(body.get(), board->rect().center()));
  }

  // Shows the board's colour for `frame` (-1: the frame the announcement comes at).
  void paintBoard(int frame) {
    if (const auto change = kChanges.find(frame); change != kChanges.end()) board->setColour(change->second);
  }
  // The frame's repaints of the board: one whole one when it changed, none otherwise.
  void checkBeneath(int frame, const test::PaintEvents& beneath) {
    if (frame == kResizedAt) return;  // the board is laid out afresh
    if (frame == -1) {
      EXPECT_EQ(beneath.region, QRegion(board->rect())) << "the announcement's showing";
      return;
    }
    if (kChanges.contains(frame))
      EXPECT_EQ(beneath.region, QRegion(board->rect())) << "frame " << frame << " shows the board's change";
    else
      EXPECT_EQ(beneath.count, 0) << "frame " << frame << " repaints the board beneath";
  }
  void checkShown(int frame, double backdrop) {
    const test::PictureDifference difference = test::differenceOf(test::shownOnScreen(*body), test::drawnAfresh(*body));
    if (difference.pixels != 0)
      ADD_FAILURE() << "frame " << frame << " (backdrop " << backdrop << "): " << difference.pixels
                    << " pixels differ from a fresh render, by up to " << difference.largest;
  }

  const std::map<int, QColor> kChanges{
      {-1, QColor(0xFF6A1B9A)}, {3, QColor(0xFFC62828)}, {20, QColor(0xFF1565C0)}, {41, QColor(0xFFF9A825)}};
  // The window shrinks in the fade out: the announcement covers another screen than its picture.
  static constexpr int kResizedAt = 43;
  PaintedBox* board = nullptr;
};

TEST_P(MatchOverlayActivationFrames, LeaveInTheWindowWhatAFreshRenderShowsAndRepaintTheBoardOnlyWhenItChanges) {
  notifyAndDraw();
  paintBoard(-1);
  CardActivationAnnouncement* announcement = nullptr;
  {
    test::PaintEvents beneath(*board);
    announcement = announce("recruit");
    checkBeneath(-1, beneath);
  }
  ASSERT_NE(announcement, nullptr);
  checkShown(-1, announcement->backdropOpacity());
  for (int frame = 0; !announcement->isCompleted(); ++frame) {
    paintBoard(frame);
    if (frame == kResizedAt) body->resize(GetParam().size - QSize(64, 36));
    test::PaintEvents beneath(*board);
    advance(FrameTicker::kFrameIntervalMs);
    checkBeneath(frame, beneath);
    checkShown(frame, announcement->backdropOpacity());
  }

  const QImage shown = takeAwayAnnouncement();
  ASSERT_EQ(body->layerWidget(MatchLayer::cardActivation), nullptr);
  EXPECT_EQ(test::differenceOf(shown, test::drawnAfresh(*body)).pixels, 0) << "after the announcement";
  EXPECT_EQ(shownAtBoardCentre(shown), kChanges.rbegin()->second);
}

// The next announcement paints over the image the last one left behind: every one of its frames must
// show the board as it is now, not as it was under the last one.
TEST_P(MatchOverlayActivationFrames, LeaveInTheWindowWhatAFreshRenderShowsInTheNextAnnouncementToo) {
  const std::vector<std::pair<std::string, QColor>> announcements{{"recruit", QColor(0xFF6A1B9A)},
                                                                  {"recruit-again", QColor(0xFF2E7D32)}};
  for (const auto& [key, colour] : announcements) {
    board->setColour(colour);
    notifyAndDraw();
    CardActivationAnnouncement* announcement = announce(key);
    ASSERT_NE(announcement, nullptr) << key;
    for (int frame = 0; !announcement->isCompleted(); ++frame) {
      advance(FrameTicker::kFrameIntervalMs);
      checkShown(frame, announcement->backdropOpacity());
    }
    const QImage shown = takeAwayAnnouncement();
    ASSERT_EQ(body->layerWidget(MatchLayer::cardActivation), nullptr) << key;
    EXPECT_EQ(shownAtBoardCentre(shown), colour) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MatchOverlayActivationFrames,
                         testing::Values(WindowSize{QSize(1280, 720)}, WindowSize{QSize(1920, 1080)}),
                         test::printedName);

TEST_F(MatchOverlayStackTest, ThePreBattleIntroStandsAloneAndCompletesOnce) {
  match.facts.showingPreBattleIntro = true;
  build();
  notifyAndDraw();
  auto* intro = dynamic_cast<PreBattleOverlay*>(body->preBattleIntroWidget());
  ASSERT_NE(intro, nullptr);
  for (int i = 1; i < kMatchLayerCount; ++i)
    EXPECT_EQ(body->layerWidget(static_cast<MatchLayer>(i)), nullptr) << "layer " << i + 1;
  // The controller ends the intro first: the overlay goes and reports once.
  match.facts.showingPreBattleIntro = false;
  notifyAndDraw();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(std::count(match.recorder.calls.begin(), match.recorder.calls.end(), "introComplete"), 1);
}

TEST_F(MatchOverlayStackTest, TheResultBannerIsWiredAndHiddenForStoryBattles) {
  match.toPhase(GamePhase::mainPhase, 9);
  build();
  view.winnerName = QStringLiteral("Alice");
  view.resultType = GameResultType::victory;
  view.turnNumber = 9;
  match.facts.winnerName = "Alice";
  notifyAndDraw();
  auto* banner = dynamic_cast<GameResultBanner*>(body->layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->config().turnCount, 9);
  EXPECT_EQ(banner->geometry(), body->contentLayer()->rect());
  // Minimized, the layer covers only the pill.
  view.resultMinimized = true;
  notifyAndDraw();
  banner = dynamic_cast<GameResultBanner*>(body->layerWidget(MatchLayer::resultBanner));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->geometry(), banner->pillRect().toAlignedRect());
  body->setHideResultBanner(true);
  EXPECT_EQ(body->layerWidget(MatchLayer::resultBanner), nullptr);
}

TEST_F(MatchOverlayStackTest, PromptsAnswerTheWindowAndTheStandby) {
  match.toPhase(GamePhase::standbyPhase, 1);
  build();
  view.responseOffers = {{QStringLiteral("Quick Shield"), QStringLiteral("Grant a shield")}};
  match.facts.localResponseOffers = true;
  match.facts.waitingOnLocalStandby = true;
  notifyAndDraw();
  auto* prompt = dynamic_cast<ResponsePrompt*>(body->layerWidget(MatchLayer::responsePrompt));
  ASSERT_NE(prompt, nullptr);
  click(prompt, prompt->button(ResponsePrompt::kPass)->rect.center());
  auto* standby = dynamic_cast<StandbyPrompt*>(body->layerWidget(MatchLayer::standbyPrompt));
  ASSERT_NE(standby, nullptr);
  click(standby, standby->button(StandbyPrompt::kContinue)->rect.center());
  std::vector<std::string> answers = match.recorder.calls;
  std::erase(answers, "afterFrameRunner set");
  EXPECT_EQ(answers, (std::vector<std::string>{"passResponse", "endStandby"}));
}

TEST_F(MatchOverlayStackTest, TheSettingsButtonOpensTheOverlayAndItsCloseEndsIt) {
  match.toPhase(GamePhase::mainPhase, 1);
  build();
  QWidget* button = body->layerWidget(MatchLayer::layoutSettingsButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(8, 8, UISettingsButton::kSize, UISettingsButton::kSize));
  click(button, QPointF(button->rect().center()));
  ASSERT_TRUE(body->showUISettings());
  auto* overlay = dynamic_cast<UISettingsOverlay*>(body->layerWidget(MatchLayer::layoutSettingsOverlay));
  ASSERT_NE(overlay, nullptr);
  overlay->requestClose();
  EXPECT_FALSE(body->showUISettings());
}

// The button stands over the body's corner, where the info panel begins: the panel's content starts
// below it, so the button covers no header icon, at either window size.
TEST_F(MatchOverlayStackTest, TheSettingsButtonCoversNoRegionsContent) {
  match.toPhase(GamePhase::mainPhase, 1);
  for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
    SCOPED_TRACE(size.width());
    build({}, size);
    for (const MatchRegion region : kMatchRegions)
      if (body->regionFrame(region)->content() == nullptr) body->setRegionContent(region, new QWidget);
    QWidget* button = body->layerWidget(MatchLayer::layoutSettingsButton);
    ASSERT_NE(button, nullptr);
    const QRect place(button->mapTo(body.get(), QPoint(0, 0)), button->size());
    EXPECT_EQ(place, UISettingsButton::kPlace);
    for (const MatchRegion region : kMatchRegions) {
      const QWidget* content = body->regionFrame(region)->content();
      if (content == nullptr) continue;
      const QRect shown(content->mapTo(body.get(), QPoint(0, 0)), content->size());
      EXPECT_FALSE(shown.intersects(place)) << "region " << static_cast<int>(region);
    }
    const QWidget* info = body->regionFrame(MatchRegion::infoPanel);
    EXPECT_LT(info->mapTo(body.get(), QPoint(0, 0)).y(), place.bottom()) << "the panel's frame stays where it was";
  }
}

TEST(MatchOverlayIntroSides, NamesAndPersonsFollowTheMode) {
  PlayerState sun(Player::player1, "Alice", nullptr, nullptr, {});
  PlayerState moon(Player::player2, "Bob", nullptr, nullptr, {});
  PreBattleOverlayConfig intro;
  GameModeConfig local;
  local.player1IsHuman = true;
  MatchOverlayStack::fillIntroSides(intro, local, sun, moon);
  EXPECT_EQ(intro.player1Name, QStringLiteral("You"));
  EXPECT_EQ(intro.player2Name, QStringLiteral("Moon Player"));
  EXPECT_TRUE(intro.player1IsPerson);
  EXPECT_FALSE(intro.player2IsPerson);

  GameModeConfig lan;
  lan.player1IsHuman = true;
  lan.player2IsHuman = true;
  lan.networkMode = NetworkMode::lanHost;
  lan.localPlayer = Player::player1;
  MatchOverlayStack::fillIntroSides(intro, lan, sun, moon);
  EXPECT_EQ(intro.player1Name, QStringLiteral("Alice"));
  EXPECT_EQ(intro.player2Name, QStringLiteral("Bob"));
  EXPECT_TRUE(intro.player2IsPerson);

  GameModeConfig computers;
  MatchOverlayStack::fillIntroSides(intro, computers, sun, moon);
  EXPECT_EQ(intro.player1Name, QStringLiteral("Sun Player"));
  EXPECT_FALSE(intro.player1IsPerson);
  EXPECT_FALSE(intro.player2IsPerson);
}

// --- The layout settings overlay ------------------------------------------------------------------------

class UISettingsOverlayTest : public test::ScreenFixture {
 protected:
  UISettingsOverlayTest() {
    Preferences::setInstance(preferences);
    settings.setScheduler(&scheduler);
    settings.reset();
    window.resize(1280, 720);
    window.show();
  }
  ~UISettingsOverlayTest() override {
    delete overlay.data();
    scheduler.runUntilIdle();
    Preferences::setInstance(nullptr);
  }
  UISettingsOverlay& open(SnackBar* notices = nullptr) {
    overlay = new UISettingsOverlay(
        settings, scheduler, notices, [this] { ++closes; }, &window);
    overlay->resize(window.size());
    overlay->show();
    return *overlay;
  }
  void closeOverlay() {
    delete overlay.data();
    scheduler.runUntilIdle();
  }
  // How many times the layout was written: the writes of its first key.
  int layoutSaves() const { return preferences->writes("ui_info_panel_percent"); }
  static std::vector<QString> labels(const UISettingsOverlay& shown) {
    std::vector<QString> result;
    for (const UISettingsOverlay::SliderView& slider : shown.sliders()) result.push_back(slider.label);
    return result;
  }

  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  QWidget window;
  QPointer<UISettingsOverlay> overlay;
  int closes = 0;
};

TEST_F(UISettingsOverlayTest, OpeningAndClosingWithoutAChangeSavesNothing) {
  open();
  closeOverlay();
  EXPECT_EQ(layoutSaves(), 0);
}

TEST_F(UISettingsOverlayTest, TheAspectLockHidesTheBoardShapeSliders) {
  UISettingsOverlay& shown = open();
  ASSERT_TRUE(shown.isAspectLocked());
  const std::vector<QString> locked = labels(shown);
  EXPECT_EQ(std::count(locked.begin(), locked.end(), QStringLiteral("Board Width")), 0);
  EXPECT_EQ(std::count(locked.begin(), locked.end(), QStringLiteral("Board Height")), 0);
  EXPECT_DOUBLE_EQ(shown.sliders()[1].value, settings.boardPercent());
  shown.setAspectLock(false);
  const std::vector<QString> unlocked = labels(shown);
  EXPECT_EQ(unlocked.size(), 8u);
  EXPECT_EQ(unlocked[6], QStringLiteral("Board Width"));
  EXPECT_DOUBLE_EQ(shown.sliders()[1].value, settings.boardWidthPercent());
  EXPECT_TRUE(shown._hasChanges());
}

TEST_F(UISettingsOverlayTest, PresetsAreChosenOnceAndCustomNever) {
  UISettingsOverlay& shown = open();
  EXPECT_EQ(shown.presetChips().size(), 6u);
  EXPECT_EQ(shown.sliders()[3].valueText, QStringLiteral("200px"));
  shown.choosePreset(UIPreset::custom);
  EXPECT_EQ(settings.preset(), UIPreset::balanced);
  EXPECT_FALSE(shown._hasChanges());
  shown.choosePreset(UIPreset::competitive);
  EXPECT_EQ(shown.selectedPreset(), UIPreset::competitive);
  shown.setSlider(QStringLiteral("Info Panel"), 20);
  EXPECT_EQ(shown.selectedPreset(), UIPreset::custom);
}

TEST_F(UISettingsOverlayTest, ResetThenCloseSavesOnceAndSaveThenCloseSavesOnce) {
  open().reset();
  closeOverlay();
  EXPECT_EQ(layoutSaves(), 1);

  UISettingsOverlay& again = open();
  again.setSlider(QStringLiteral("Hand Area"), 20);
  auto save = again.save();
  runToCompletion(scheduler, std::move(save));
  EXPECT_FALSE(again._hasChanges());
  closeOverlay();
  EXPECT_EQ(layoutSaves(), 2);
}

// "Settings saved" follows only a write that happened; a store that refuses it shows the failure
// and keeps the change, so closing the panel tries again.
TEST_F(UISettingsOverlayTest, SaveReportsWhatTheStoreDid) {
  struct Case {
    bool storeWorks;
    QString notice;
    bool stillChanged;
  };
  for (const Case& each : {Case{true, QStringLiteral("Settings saved"), false},
                           Case{false, QStringLiteral("Failed to save settings"), true}}) {
    SCOPED_TRACE(each.notice.toStdString());
    if (!each.storeWorks) Preferences::setInstance(std::make_shared<test::FailingPreferences>());
    SnackBar notices(&window, scheduler);
    UISettingsOverlay& shown = open(&notices);
    shown.setSlider(QStringLiteral("Hand Area"), each.storeWorks ? 22 : 26);
    runToCompletion(scheduler, shown.save());
    EXPECT_EQ(notices.text(), each.notice);
    EXPECT_EQ(shown._hasChanges(), each.stillChanged);
    closeOverlay();
    Preferences::setInstance(preferences);
  }
}

TEST_F(UISettingsOverlayTest, ATapOnTheVeilCloses) {
  UISettingsOverlay& shown = open();
  QTest::mouseClick(&shown, Qt::LeftButton, Qt::NoModifier, QPoint(100, 300));
  QCoreApplication::processEvents();
  EXPECT_EQ(closes, 1);
  QTest::mouseClick(&shown, Qt::LeftButton, Qt::NoModifier, shown.panelRect().center());
  QCoreApplication::processEvents();
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace zv
