/*
 * Drives the match screen's body through a fixture that stands in for the match, the settings, the
 * frame clock and the scheduler. A test sets phase, turn and facts on the match, builds the body,
 * then notifies or advances the clock and reads back geometry, colours, layers or rendered pixels.
 * Facts set before the build count from the first picture; facts changed later need a
 * notification, and what the parts rebuild or paint needs a frame as well, so the order of those
 * calls matters. Rules that are plain functions, such as the panel width, the glow curve and the
 * set of present layers, are checked without a body.
 */
#include "screens/match/widgets/unified_game_screen_body.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "config/ui_settings.h"
#include "support/match_screen_fixture.h"
#include "support/paint_events.h"
#include "support/param_names.h"
#include "widgets/painting/backdrop_picture.h"
#include "widgets/painting/blur.h"

namespace zv {
namespace {

using test::MatchScreenFixture;
using test::TapProbe;

// --- Regions ------------------------------------------------------------------------------------

using MatchScreenRegions = MatchScreenFixture;

// On a 1280 x 800 body the game area is 1078 wide, and its two outer margins of 2 leave a row of
// 1074 to share. The flex values 175 : 500 : 175 then give about 221, 632 and 221 px. Each share
// may be off by one pixel through rounding, but the sum is compared exactly, so rounding may
// neither lose a pixel nor add one.
TEST_F(MatchScreenRegions, DefaultSettingsShareTheScreenByTheFlexValues) {
  buildBody();
  const MatchRegionLayout& layout = body->regionLayout();
  EXPECT_EQ(body->effectiveActionPanelWidth(), 200);
  EXPECT_EQ(frameRect(MatchRegion::actionPanel), QRect(1080, 0, 200, 800));
  EXPECT_EQ(layout.gameArea.width(), 1280 - 200 - 2);

  // The info and player slots hold their frame and the 2 px gap beside it.
  const double info = frameRect(MatchRegion::infoPanel).width() + 2;
  const double board = frameRect(MatchRegion::gameBoard).width();
  const double player = frameRect(MatchRegion::playerPanel).width() + 2;
  const double row = layout.gameArea.width() - 4;
  EXPECT_NEAR(info / row, 175.0 / 850, 1.0 / row);
  EXPECT_NEAR(board / row, 500.0 / 850, 1.0 / row);
  EXPECT_NEAR(player / row, 175.0 / 850, 1.0 / row);
  EXPECT_EQ(info + board + player, row);

  // The separator takes 2 of the 800 px, and the remaining 798 are split 84 to 16: about 670 for
  // the game area and 128 for the hand. The tolerance is one pixel of those 798.
  const double game = layout.gameArea.height();
  const double hand = frameRect(MatchRegion::handArea).height();
  EXPECT_EQ(game + 2 + hand, 800);
  EXPECT_NEAR(game / (game + hand), 0.84, 1.0 / 798);
  // The game area's black margin of 2 around the three panels, and the separators.
  EXPECT_EQ(frameRect(MatchRegion::infoPanel).topLeft(), QPoint(2, 2));
  // QRect's bottom() and right() name the last pixel inside the rectangle, so 1 is added to reach
  // the edge and 2 more to cross the gap.
  EXPECT_EQ(frameRect(MatchRegion::handArea).top(), layout.gameArea.bottom() + 1 + 2);
  EXPECT_EQ(frameRect(MatchRegion::gameBoard).left(), frameRect(MatchRegion::infoPanel).right() + 1 + 2);
  EXPECT_EQ(frameRect(MatchRegion::playerPanel).left(), frameRect(MatchRegion::gameBoard).right() + 1 + 2);
  // The game area ends before x = 1078 and the panel starts at 1080, so 1079 is the second column
  // of the separator.
  EXPECT_EQ(QColor(pixelAt({1079, 400})), QColor(Qt::black)) << "the separator before the action panel";
}

// GoogleTest finds the friend PrintTo by argument-dependent lookup and uses it to show the case in
// its messages, in place of a dump of the raw bytes.
struct PanelWidthCase {
  double screenWidth;
  double storedWidth;
  int expected;
  friend void PrintTo(const PanelWidthCase& c, std::ostream* out) {
    *out << "screen " << c.screenWidth << " stored " << c.storedWidth;
  }
};

class ActionPanelWidth : public ::testing::TestWithParam<PanelWidthCase> {};

// A quarter of the screen is clamped between 80 and the stored width. At 600 the quarter is 150
// and stands; at 1280 it is 320 and a setting of 200 caps it; at 240 it is 60 and is raised to 80.
TEST_P(ActionPanelWidth, IsAQuarterOfTheScreenWithinEightyAndTheSetting) {
  EXPECT_EQ(effectiveActionPanelWidth(GetParam().screenWidth, GetParam().storedWidth), GetParam().expected);
}

// A stored width below 80 would invert the clamp; the lower bound wins.
INSTANTIATE_TEST_SUITE_P(Widths, ActionPanelWidth,
                         ::testing::Values(PanelWidthCase{1280, 200, 200}, PanelWidthCase{600, 200, 150},
                                           PanelWidthCase{240, 200, 80}, PanelWidthCase{800, 300, 200},
                                           PanelWidthCase{1920, 300, 300}, PanelWidthCase{1280, 60, 80},
                                           PanelWidthCase{200, 0, 80}),
                         zv::test::printedName);

// Follows one panel through a resize and a preset. On 800 px a quarter is 200, which is below the
// stored 300; on 1280 px a quarter is 320, so the stored 300 takes over, and later the preset's
// 140.
TEST_F(MatchScreenRegions, TheActionPanelIsTheHostsAndFollowsTheSettings) {
  settings.setActionPanelWidth(300);
  buildBody({}, {800, 600});
  EXPECT_EQ(frameRect(MatchRegion::actionPanel).width(), 200);
  ASSERT_EQ(actionPanelSizes.size(), 1u);
  EXPECT_EQ(body->actionPanel()->objectName(), QStringLiteral("hostActionPanel"));
  // The host's panel must be a direct child of the region's frame, because its size is worked out
  // from that frame's inside.
  EXPECT_EQ(body->actionPanel()->parentWidget(), body->regionFrame(MatchRegion::actionPanel));

  body->resize(1280, 720);
  EXPECT_EQ(frameRect(MatchRegion::actionPanel).width(), 300);
  // No notification or resize follows the preset: the body has to listen to the settings itself
  // and lay the regions out again at once.
  settings.applyPreset(UIPreset::competitive);
  EXPECT_EQ(frameRect(MatchRegion::actionPanel).width(), 140);
  EXPECT_EQ(body->actionPanel()->size(), QSize(140 - 8, 720 - 8)) << "inside the 4 px border";
  EXPECT_EQ(actionPanelSizes.size(), 1u) << "the panel keeps its identity";

  auto* endTurn = body->findChild<QPushButton*>(QStringLiteral("endTurnButton"));
  ASSERT_NE(endTurn, nullptr);
  // Taps are given in body coordinates, so the button's centre is mapped first. Building the body
  // has already recorded a call, which is why only the last entry of the recorder is compared.
  tapAt(endTurn->mapTo(body.get(), endTurn->rect().center()));
  EXPECT_EQ(match.recorder.calls.back(), "endTurn");
}

// Contents are placed 4 px inside the frame on each side. A notification and a new preset may move
// the frame, but they must keep the same content widget, or whatever state it holds would be lost.
TEST_F(MatchScreenRegions, RegionContentsSitInsideTheirFramesAndKeepTheirIdentity) {
  buildBody();
  auto* probe = new TapProbe(QStringLiteral("boardProbe"), match.recorder);
  body->setRegionContent(MatchRegion::gameBoard, probe);
  const QRect frame = frameRect(MatchRegion::gameBoard);
  EXPECT_EQ(QRect(probe->mapTo(body.get(), QPoint(0, 0)), probe->size()), frame.adjusted(4, 4, -4, -4));
  match.notify();
  settings.applyPreset(UIPreset::boardFocus);
  EXPECT_EQ(body->regionFrame(MatchRegion::gameBoard)->content(), probe);
  // The frame is read again here because the preset may have given the board another size; the
  // rectangle taken earlier would no longer be a valid reference.
  EXPECT_EQ(QRect(probe->mapTo(body.get(), QPoint(0, 0)), probe->size()),
            frameRect(MatchRegion::gameBoard).adjusted(4, 4, -4, -4));
}

// --- Sun and Moon ---------------------------------------------------------------------------------

struct FrameColourCase {
  int turn;
  // Both colours are written as 0xAARRGGBB and compared with alpha included, so a translucent
  // frame colour would fail.
  QRgb frame;
  QRgb glow;
  friend void PrintTo(const FrameColourCase& c, std::ostream* out) { *out << "turn " << c.turn; }
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class MatchScreenFrameColour : public MatchScreenFixture, public ::testing::WithParamInterface<FrameColourCase> {};

TEST_P(MatchScreenFrameColour, FollowsTheSunAndMoonOfTheTurn) {
  // The turn is set before the body is built, so the colours must be right from the start, without
  // any notification.
  match.toPhase(GamePhase::mainPhase, GetParam().turn);
  buildBody();
  EXPECT_EQ(body->frameColor().rgba(), GetParam().frame);
  EXPECT_EQ(body->glowColor().rgba(), GetParam().glow);
  for (MatchRegion region : kMatchRegions) {
    const QRect frame = frameRect(region);
    // One pixel in from the corner lies within the 4 px border and shows the frame colour; the
    // centre lies inside the border and shows the background.
    EXPECT_EQ(pixelAt(frame.topLeft() + QPoint(1, 1)).rgba(), GetParam().frame) << matchRegionKey(region);
    EXPECT_EQ(pixelAt(frame.center()).rgba(), MatchRegionFrame::kBackground) << matchRegionKey(region);
  }
}

// The turns stand on both sides of each change: 3 still has the Sun's amber, 4 and 6 have the
// Moon's blue, and 7 is amber again.
INSTANTIATE_TEST_SUITE_P(Turns, MatchScreenFrameColour,
                         ::testing::Values(FrameColourCase{1, 0xFFFFB300, 0xFFFFC107},
                                           FrameColourCase{3, 0xFFFFB300, 0xFFFFC107},
                                           FrameColourCase{4, 0xFF42A5F5, 0xFF2196F3},
                                           FrameColourCase{6, 0xFF42A5F5, 0xFF2196F3},
                                           FrameColourCase{7, 0xFFFFB300, 0xFFFFC107}),
                         zv::test::printedName);

using MatchScreenBorderGlow = MatchScreenFixture;

// The glow starts from zero at a notification that finds the shift fact set, peaks after 750 ms
// and is gone after 1500. The body computes its value from the clock, while the region frames hold
// the value of the last animation frame, so the two are checked separately.
TEST_F(MatchScreenBorderGlow, RisesAndFallsOverFifteenHundredMillisecondsAfterEachShiftNotification) {
  match.toPhase(GamePhase::drawPhase, 4);
  buildBody();
  EXPECT_EQ(body->borderGlow(), 0);
  match.notify();
  EXPECT_EQ(body->borderGlow(), 0) << "no shift, no glow";

  // The fact is optional, and having a value is what counts: false still means that a shift is
  // going on. Only reset() ends it.
  match.facts.showingZephynShift = false;
  match.notify();
  EXPECT_EQ(body->borderGlow(), 0);
  advance(750);
  EXPECT_NEAR(body->borderGlow(), 1.0, 1e-9) << "the top of the glow, half way";
  // The frames took the glow at the last frame, a few milliseconds before the top.
  const MatchRegionFrame* board = body->regionFrame(MatchRegion::gameBoard);
  // The shadows are compared with the strength the frame itself holds, not with 1.0. Alpha, blur
  // and spread are each a peak value times v, so at v = 0.5 the first shadow would have alpha
  // 0.35, blur 10 and spread 4.
  const double v = board->borderGlow();
  EXPECT_NEAR(v, 1.0, 0.05);
  const auto& shadows = board->borderGlowShadows();
  ASSERT_EQ(shadows.size(), 2u);
  // rgb() reports the colour as opaque, which leaves the hue to compare here; the alpha that
  // varies with the strength is checked on its own. It has a wider tolerance than the radii
  // because QColor stores its channels as integers.
  EXPECT_EQ(shadows[0].color.rgb(), QColor::fromRgba(0xFF2196F3).rgb()) << "the Moon's glow";
  EXPECT_NEAR(shadows[0].color.alphaF(), 0.7 * v, 0.005);
  EXPECT_NEAR(shadows[0].blurRadius, 20 * v, 1e-6);
  EXPECT_NEAR(shadows[0].spreadRadius, 8 * v, 1e-6);
  EXPECT_NEAR(shadows[1].color.alphaF(), 0.4 * v, 0.005);
  EXPECT_NEAR(shadows[1].blurRadius, 40 * v, 1e-6);
  EXPECT_NEAR(shadows[1].spreadRadius, 12 * v, 1e-6);

  // This brings the first run to 1150 ms. Had the next notification not restarted it, the glow
  // would end 350 ms later; the check at 1488 ms finds it still alive, and 12 ms more complete the
  // new 1500.
  advance(400);
  match.notify();  // still during the shift: the glow begins again
  EXPECT_EQ(body->borderGlow(), 0);
  advance(1488);
  EXPECT_GT(body->borderGlow(), 0);
  advance(12);
  EXPECT_EQ(body->borderGlow(), 0) << "1500 ms after the last notification";
  // The frames learn of the end only when an animation frame passes, so some time must go by
  // before their shadow lists are empty.
  advance(32);
  EXPECT_TRUE(body->regionFrame(MatchRegion::infoPanel)->borderGlowShadows().empty());

  match.facts.showingZephynShift.reset();
  match.notify();
  EXPECT_EQ(body->borderGlow(), 0);
}

// The shift's first notification has the glow's sprites at every strength made ahead, at each
// region's size: the frames of the glow then find every sprite they draw and make none.
TEST_F(MatchScreenBorderGlow, TheShiftHasEveryStrengthOfTheGlowMadeAheadForEachRegion) {
  match.toPhase(GamePhase::drawPhase, 4);
  buildBody();
  // The sprite cache is not owned by the body. Emptying it after the build leaves only the sprites
  // made by the notification below to be counted.
  clearShadowSpriteCache();
  match.facts.showingZephynShift = false;
  match.notify();
  const int made = shadowSpriteCacheSize();
  // Guards the comparison that follows: a count this high shows that a whole range of strengths
  // was prepared, not just the one needed at the start of the glow.
  EXPECT_GT(made, 40);
  // Much smaller than the regions, which does no harm: the test reads the number of cached sprites
  // and never the pixels.
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // The strengths are unevenly spaced and reach close to both ends. Each must map onto a sprite
  // that was already made, since a miss would add one and raise the count.
  for (const double v : {0.004, 0.013, 0.2, 0.37, 0.5, 0.61, 0.81, 0.9977, 1.0}) {
    for (const MatchRegion region : kMatchRegions) {
      const MatchRegionFrame* frame = body->regionFrame(region);
      SCOPED_TRACE(testing::Message() << "v " << v << " region " << frame->objectName().toStdString());
      // The colour is the Moon's glow, matching the turn 4 the body was built with. The rectangle
      // has the region's size but a fractional position, so a sprite has to be found whatever the
      // place it is drawn at.
      for (const BoxShadow& shadow : regionBorderGlow(QColor::fromRgba(0xFF2196F3), v))
        paintBoxShadow(painter, QRectF(3.5, 7.25, frame->width(), frame->height()), 0, shadow);
      EXPECT_EQ(shadowSpriteCacheSize(), made);
    }
  }
}

// Progress 0 and 1 give no glow and 0.5 gives the full one. A straight rise would reach exactly
// 0.2 at 0.1, so staying below that shows the slow start; equal values at 0.25 and 0.75 show that
// the fall mirrors the rise.
TEST(MatchScreenGlowCurve, IsEasedUpAndDownInTwoHalves) {
  EXPECT_EQ(borderGlowAt(0), 0);
  EXPECT_NEAR(borderGlowAt(0.5), 1.0, 1e-9);
  EXPECT_NEAR(borderGlowAt(1), 0.0, 1e-9);
  EXPECT_LT(borderGlowAt(0.1), 0.2) << "eased in";
  EXPECT_NEAR(borderGlowAt(0.25), borderGlowAt(0.75), 1e-9);
}

// --- Tutorial highlight ---------------------------------------------------------------------------

struct HighlightCase {
  std::optional<std::string> target;
  // Empty both when there is no target and when the target names something that is not a region.
  // The next field tells these apart: without a target nothing is veiled, with an unmatched one
  // all regions are.
  std::optional<MatchRegion> glowing;
  bool othersVeiled;
  friend void PrintTo(const HighlightCase& c, std::ostream* out) { *out << (c.target ? *c.target : "no target"); }
};

class MatchScreenTutorial : public MatchScreenFixture, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(MatchScreenTutorial, GlowsTheTargetAndVeilsTheRestWithoutTakingTheirTaps) {
  match.toPhase(GamePhase::mainPhase, 2);
  MatchScreenBodyOptions options;
  options.tutorialHighlightTarget = GetParam().target;
  buildBody(options);
  auto* probe = new TapProbe(QStringLiteral("boardProbe"), match.recorder);
  body->setRegionContent(MatchRegion::gameBoard, probe);

  for (MatchRegion region : kMatchRegions) {
    const MatchRegionFrame* frame = body->regionFrame(region);
    // An empty optional compares unequal to every region, so the cases without a glowing region
    // need no branch of their own.
    const bool glowing = GetParam().glowing == region;
    const bool veiled = !glowing && GetParam().othersVeiled;
    EXPECT_EQ(frame->highlight(), glowing  ? RegionHighlight::glowing
                                  : veiled ? RegionHighlight::veiled
                                           : RegionHighlight::none)
        << matchRegionKey(region);
    EXPECT_EQ(frame->veil()->isVisible(), veiled) << matchRegionKey(region);
    // The pulsing shadows belong to the glowing region alone; a veiled or plain region must have
    // an empty list.
    EXPECT_EQ(frame->tutorialGlowShadows().empty(), !glowing) << matchRegionKey(region);
    // A veiled region is drawn at 45 % of its colour.
    const QColor inside = pixelAt(frameRect(region).topLeft() + QPoint(1, 1));
    const QColor border = body->frameColor();
    // For a border whose red is 255, the veiled pixel should read about 115. The tolerance of 2
    // absorbs the rounding of the blend.
    EXPECT_NEAR(inside.red(), veiled ? border.red() * 0.45 : border.red(), 2) << matchRegionKey(region);
  }

  // The veil only darkens: a tap on the board reaches it.
  tapAt(frameRect(MatchRegion::gameBoard).center());
  EXPECT_EQ(match.recorder.calls.back(), "tap boardProbe");
}

INSTANTIATE_TEST_SUITE_P(Targets, MatchScreenTutorial,
                         ::testing::Values(HighlightCase{std::nullopt, std::nullopt, false},
                                           HighlightCase{"actionPanel", MatchRegion::actionPanel, true},
                                           HighlightCase{"gameBoard", MatchRegion::gameBoard, true},
                                           HighlightCase{"handArea", MatchRegion::handArea, true},
                                           HighlightCase{"flowDisplay", std::nullopt, true}),
                         zv::test::printedName);

// The pulse takes 1200 ms to rise from 0 to 1 and as long to fall back. The first shadow's alpha
// follows it from 0.35 to 0.80, and is already at 0.35 when the body has just been built.
TEST_F(MatchScreenFixture, TheTutorialGlowPulsesAndEndsWithTheTarget) {
  MatchScreenBodyOptions options;
  options.tutorialHighlightTarget = "infoPanel";
  buildBody(options);
  const MatchRegionFrame* info = body->regionFrame(MatchRegion::infoPanel);
  EXPECT_NEAR(info->tutorialGlowShadows()[0].color.alphaF(), 0.35, 0.01);
  advance(1200);
  EXPECT_NEAR(body->tutorialPulse(), 1.0, 1e-9);
  EXPECT_NEAR(info->tutorialGlowShadows()[0].color.alphaF(), 0.80, 0.01);
  EXPECT_NEAR(info->tutorialGlowShadows()[0].blurRadius, 32, 1e-6);
  EXPECT_NEAR(info->tutorialGlowShadows()[1].spreadRadius, 4, 1e-6);
  advance(1200);
  EXPECT_NEAR(body->tutorialPulse(), 0.0, 1e-9) << "and back";

  // Changing the target takes effect within the call: the region that glowed is veiled and the new
  // one glows, with neither a notification nor a frame in between.
  body->setTutorialHighlightTarget("handArea");
  EXPECT_EQ(info->highlight(), RegionHighlight::veiled);
  EXPECT_EQ(body->regionFrame(MatchRegion::handArea)->highlight(), RegionHighlight::glowing);
  body->setTutorialHighlightTarget(std::nullopt);
  for (MatchRegion region : kMatchRegions)
    EXPECT_EQ(body->regionFrame(region)->highlight(), RegionHighlight::none) << matchRegionKey(region);
  // Leaves time for the last requested frames to pass. After that the ticker has to stand still,
  // since an animation without a target would keep waking the application.
  advance(64);
  EXPECT_FALSE(frames.isRunning()) << "nothing left to animate";
}

// --- The intro and the fade ------------------------------------------------------------------------

using MatchScreenFade = MatchScreenFixture;

// The fade belongs to the end of the intro, not to the building of the body. Two seconds under the
// intro must not use it up; it starts at the notification that finds the fact cleared, and runs
// for 1040 ms.
TEST_F(MatchScreenFade, ABodyBuiltDuringTheIntroFadesInOnceItEnds) {
  match.facts.showingPreBattleIntro = true;
  buildBody();
  EXPECT_TRUE(body->findChild<QWidget*>(QStringLiteral("preBattleIntroLayer"))->isVisible());
  EXPECT_FALSE(body->contentLayer()->isVisible()) << "nothing of the match under the intro";
  EXPECT_FALSE(body->isLayerPresent(MatchLayer::regions));
  EXPECT_EQ(pixelAt({640, 400}), QColor(Qt::black));
  advance(2000);
  EXPECT_FALSE(body->hasContentFade());

  match.toPhase(GamePhase::setup);
  match.facts.showingPreBattleIntro = false;
  notifyAndDraw();
  EXPECT_TRUE(body->contentLayer()->isVisible());
  ASSERT_TRUE(body->hasContentFade());
  EXPECT_EQ(body->contentOpacity(), 0);
  // The fade is drawn by a veil over the content. At opacity 0 it hides the content completely, so
  // the border pixel below reads black although the regions are already shown.
  EXPECT_TRUE(body->contentFadeVeil()->isVisible());
  const QRect board = frameRect(MatchRegion::gameBoard);
  EXPECT_EQ(pixelAt(board.topLeft() + QPoint(1, 1)), QColor(Qt::black)) << "the fade starts from black";
  // Half of the 1040 ms. A linear fade would stand at exactly 0.5 here, so a higher value shows
  // the easing.
  advance(520);
  EXPECT_GT(body->contentOpacity(), 0.5) << "eased out: most of it early";
  EXPECT_LT(body->contentOpacity(), 1);
  advance(520);
  EXPECT_EQ(body->contentOpacity(), 1);
  // The opacity follows the clock and is already 1, but the veil is taken away by the next frame,
  // hence one more short step.
  advance(16);
  EXPECT_FALSE(body->contentFadeVeil()->isVisible()) << "drawn as without a fade";
  EXPECT_EQ(pixelAt(board.topLeft() + QPoint(1, 1)), body->frameColor());
}

// A tile that keeps its last picture with the pixels beneath it, as the board's units do, and
// counts the times it is drawn.
class KeptTile final : public QWidget {
 public:
  explicit KeptTile(QWidget* parent) : QWidget(parent) {}
  // Counts runs of the drawing callback, not paint events: a paint served from the kept picture
  // leaves it unchanged.
  int drawn = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // The callback is run only when the kept picture cannot be used. The ellipse leaves the tile's
    // corners uncovered, so the picture also contains what lies beneath and goes stale if that
    // changes.
    _picture.paint(painter, rect(), event->region(), [this](QPainter& onto) {
      ++drawn;
      onto.setRenderHint(QPainter::Antialiasing);
      onto.setPen(Qt::NoPen);
      onto.setBrush(QColor(0xFF4CAF50));
      onto.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    });
  }

 private:
  // Must live as long as the tile; a picture local to the paint event would be drawn anew each
  // time.
  BackdropPicture _picture;
};

// The regions drawn while the intro hides them leave their tiles' kept pictures good for the
// window: the match's first frames and its fade copy them, and show what a fresh paint draws.
TEST_F(MatchScreenFade, TilesDrawnUnderTheIntroAreCopiedWhenTheMatchShows) {
  match.facts.showingPreBattleIntro = true;
  buildBody();
  auto* board = new QWidget;
  auto* tile = new KeptTile(board);
  tile->setGeometry(40, 40, 64, 64);
  body->setRegionContent(MatchRegion::gameBoard, board);
  // The content layer is hidden all this while, so the one drawing counted here comes from the
  // body painting the regions ahead of time, not from a normal paint on screen.
  advance(500);
  EXPECT_EQ(tile->drawn, 1) << "drawn once, while warmed under the intro";

  match.toPhase(GamePhase::setup);
  match.facts.showingPreBattleIntro = false;
  notifyAndDraw();
  // Longer than the 1040 ms fade, so the veil is gone and the tile has been shown at many
  // opacities by the time the count is read.
  advance(1100);
  EXPECT_FALSE(body->contentFadeVeil()->isVisible());
  EXPECT_EQ(tile->drawn, 1) << "copied at every frame since";
  // The count alone could hide a stale picture. Comparing with a fresh painting shows that the
  // copied tile kept nothing of the intro or the fade in its backdrop.
  EXPECT_EQ(test::shownOnScreen(*body), test::drawnAfresh(*body));
}

// The fade needs an intro that the body itself has seen end. Neither a plain notification nor
// another change of the match, here a shift, may start one.
TEST_F(MatchScreenFade, ABodyBuiltAfterTheIntroNeverFades) {
  match.toPhase(GamePhase::mainPhase, 1);
  buildBody();
  match.notify();
  match.facts.showingZephynShift = true;
  match.notify();
  EXPECT_FALSE(body->hasContentFade());
  EXPECT_EQ(body->contentOpacity(), 1);
  EXPECT_FALSE(body->contentFadeVeil()->isVisible());
}

TEST_F(MatchScreenFade, EachLaterIntroEndFadesInAfresh) {
  match.facts.showingPreBattleIntro = true;
  buildBody();
  match.facts.showingPreBattleIntro = false;
  notifyAndDraw();
  // Lets the first fade finish, so that the opacity of 0 found after the second intro can only
  // come from a new fade and not from a remainder of the old one.
  advance(1200);
  match.facts.showingPreBattleIntro = true;
  notifyAndDraw();
  EXPECT_FALSE(body->contentLayer()->isVisible());
  match.facts.showingPreBattleIntro = false;
  notifyAndDraw();
  EXPECT_EQ(body->contentOpacity(), 0);
  advance(1040);
  EXPECT_EQ(body->contentOpacity(), 1);
}

// --- Layers ----------------------------------------------------------------------------------------

struct LayerCase {
  std::string name;
  // Changes a default set of facts and flags in the main phase, so each case states only what
  // differs from that.
  std::function<void(MatchScreenFacts&, MatchLayerFlags&)> set;
  // The complete expected set: a layer that is not listed must be absent, so a condition that lets
  // too much through fails as well.
  std::vector<MatchLayer> present;
  friend void PrintTo(const LayerCase& c, std::ostream* out) { *out << c.name; }
};

class MatchScreenLayers : public ::testing::TestWithParam<LayerCase> {};

// Works on the plain function that derives the set from facts and flags, so no widgets are
// involved and a rule can be tested by itself.
TEST_P(MatchScreenLayers, StandExactlyWhileTheirConditionHolds) {
  MatchScreenFacts facts;
  MatchLayerFlags flags{.phase = GamePhase::mainPhase};
  GetParam().set(facts, flags);
  const MatchLayerSet present = presentMatchLayers(facts, flags);
  for (int i = 0; i < kMatchLayerCount; ++i) {
    // Relies on the enumerators running from 0 without gaps. The message adds 1 because the layers
    // are numbered from 1, the shift being 10 and the announcement 11.
    const auto layer = static_cast<MatchLayer>(i);
    const bool expected =
        std::find(GetParam().present.begin(), GetParam().present.end(), layer) != GetParam().present.end();
    EXPECT_EQ(present[i], expected) << "layer " << i + 1;
  }
}

using L = MatchLayer;
using F = MatchScreenFacts;
using G = MatchLayerFlags;

// The cases come mostly in pairs, one where a condition holds and one where a single fact or flag
// breaks it. The settings button shows a rule of its own: it is absent in setup and mulligan,
// during the intro, a shift or an announcement, and while its overlay is open. Results and prompts
// leave it in place.
INSTANTIATE_TEST_SUITE_P(
    Conditions, MatchScreenLayers,
    ::testing::Values(
        LayerCase{"mainPhase", [](F&, G&) {}, {L::regions, L::layoutSettingsButton}},
        LayerCase{"intro", [](F& f, G&) { f.showingPreBattleIntro = true; }, {}},
        LayerCase{"setup", [](F&, G& g) { g.phase = GamePhase::setup; }, {L::regions, L::setupBanner}},
        LayerCase{"setupHidden",
                  [](F&, G& g) {
                    g.phase = GamePhase::setup;
                    g.hideSetupBanner = true;
                  },
                  {L::regions}},
        LayerCase{"mulligan", [](F&, G& g) { g.phase = GamePhase::mulligan; }, {L::regions, L::mulliganBanner}},
        LayerCase{"battleWithoutUnit", [](F&, G& g) { g.phase = GamePhase::battlePhase; },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"battleUnit",
                  [](F& f, G& g) {
                    // The banner needs both the phase and a current unit; the case before has the
                    // phase alone and expects no banner.
                    g.phase = GamePhase::battlePhase;
                    f.hasCurrentBattleUnit = true;
                  },
                  {L::regions, L::battlePhaseBanner, L::layoutSettingsButton}},
        LayerCase{"remoteActing", [](F& f, G&) { f.hasRemoteActingBanner = true; },
                  {L::regions, L::remoteActingBanner, L::layoutSettingsButton}},
        LayerCase{"placement",
                  [](F& f, G&) {
                    f.hasPendingPlacementCard = true;
                    f.pendingPlacement = true;
                    f.hasSelectedCard = true;
                    // An anchor rectangle is set here too, yet no selection popup is expected:
                    // that one needs a selected unit or socket.
                    f.hasSelectedElementRect = true;
                  },
                  {L::regions, L::unitPlacementBanner, L::layoutSettingsButton}},
        LayerCase{"spellAimed", [](F& f, G&) { f.hasSpellTargetCard = true; },
                  {L::regions, L::spellTargetingStrip, L::layoutSettingsButton}},
        LayerCase{"abilityAimed", [](F& f, G&) { f.hasBattleAbilityUnit = true; },
                  {L::regions, L::battleAbilityStrip, L::layoutSettingsButton}},
        LayerCase{"abilityCosted",
                  [](F& f, G&) {
                    f.hasBattleAbilityUnit = true;
                    // While the cost is being chosen the strip gives way, although the unit whose
                    // ability is used is still set.
                    f.selectingBattleAbilityCost = true;
                  },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"responseOffers", [](F& f, G&) { f.localResponseOffers = true; },
                  {L::regions, L::responsePrompt, L::layoutSettingsButton}},
        LayerCase{"standbyWait", [](F& f, G& g) {
                    g.phase = GamePhase::standbyPhase;
                    f.waitingOnLocalStandby = true;
                  },
                  {L::regions, L::standbyPrompt, L::layoutSettingsButton}},
        LayerCase{"popup",
                  [](F& f, G&) {
                    f.hasSelectedUnit = true;
                    f.hasSelectedElementRect = true;
                  },
                  {L::regions, L::selectionPopup, L::layoutSettingsButton}},
        LayerCase{"socketPopup",
                  [](F& f, G&) {
                    // A socket serves as well as a unit, but either needs the anchor rectangle;
                    // without it there is no place to put the popup and it is left out.
                    f.hasSelectedSocket = true;
                    f.hasSelectedElementRect = true;
                  },
                  {L::regions, L::selectionPopup, L::layoutSettingsButton}},
        LayerCase{"popupWithoutAnchor", [](F& f, G&) { f.hasSelectedUnit = true; },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"movesShown",
                  [](F& f, G&) {
                    f.hasSelectedUnit = true;
                    f.hasSelectedElementRect = true;
                    // Once moves are shown the popup gives way, even though selection and anchor
                    // remain; the attacks in the next case do the same.
                    f.showingMoves = true;
                  },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"attacksShown",
                  [](F& f, G&) {
                    f.hasSelectedUnit = true;
                    f.hasSelectedElementRect = true;
                    f.showingAttacks = true;
                  },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"shift", [](F& f, G&) { f.showingZephynShift = true; }, {L::regions, L::shiftOverlay}},
        LayerCase{"announcement", [](F& f, G&) { f.announcingPhase = GamePhase::mainPhase; },
                  {L::regions, L::phaseAnnouncement}},
        LayerCase{"activationHidden", [](F& f, G&) { f.hasCurrentActivation = true; },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"activation",
                  [](F& f, G&) {
                    f.hasCurrentActivation = true;
                    // An activation by itself shows nothing; this second fact is what lets its
                    // layer appear.
                    f.showActivationOverlay = true;
                  },
                  {L::regions, L::cardActivation, L::layoutSettingsButton}},
        LayerCase{"result", [](F& f, G&) { f.winnerName = "Draw"; },
                  {L::regions, L::resultBanner, L::layoutSettingsButton}},
        LayerCase{"resultHidden",
                  [](F& f, G& g) {
                    f.winnerName = "Alice";
                    // The flag outranks the winner's name, so the result stays known while its
                    // banner is hidden.
                    g.hideResultBanner = true;
                  },
                  {L::regions, L::layoutSettingsButton}},
        LayerCase{"settingsOpen", [](F&, G& g) { g.showUISettings = true; }, {L::regions, L::layoutSettingsOverlay}}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

// A layer part that counts how often it was made.
struct LayerProbe {
  int made = 0;
  std::string key = "a";

  // The callbacks keep a pointer to the probe, so it must stay at its address for as long as the
  // body may call them. The key is read anew at each call, which lets a test change the field and
  // have the body notice.
  MatchLayerPart part(const QString& name) {
    return MatchLayerPart{
        .build =
            [this, name](QWidget* parent) {
              ++made;
              auto* widget = new QWidget(parent);
              widget->setObjectName(name);
              return widget;
            },
        .key = [this] { return key; },
        .place = {},
    };
  }
};

// A part is only registered by setLayer; its widget is built when the layer's condition comes to
// hold, kept while the key is unchanged, replaced when it changes and removed when the condition
// ends.
TEST_F(MatchScreenFixture, ALayerIsMadeWhileItStandsAndAfreshWhenItsKeyChanges) {
  match.toPhase(GamePhase::mainPhase, 1);
  buildBody();
  LayerProbe announcement;
  LayerProbe shift;
  body->setLayer(MatchLayer::phaseAnnouncement, announcement.part(QStringLiteral("announcementLayer")));
  body->setLayer(MatchLayer::shiftOverlay, shift.part(QStringLiteral("shiftLayer")));
  EXPECT_EQ(body->layerWidget(MatchLayer::phaseAnnouncement), nullptr);

  match.facts.announcingPhase = GamePhase::mainPhase;
  notifyAndDraw();
  QWidget* first = body->layerWidget(MatchLayer::phaseAnnouncement);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->geometry(), body->rect()) << "covers the body";
  EXPECT_EQ(announcement.made, 1);
  notifyAndDraw();
  EXPECT_EQ(body->layerWidget(MatchLayer::phaseAnnouncement), first) << "same key, same layer";

  // Two changes fall into one frame: the announcement is replaced and the shift appears. This
  // gives the stacking check below two layers made in the same pass.
  announcement.key = "b";
  match.facts.showingZephynShift = true;
  notifyAndDraw();
  EXPECT_EQ(announcement.made, 2) << "a new announcement starts afresh";
  QWidget* second = body->layerWidget(MatchLayer::phaseAnnouncement);
  QWidget* shiftLayer = body->layerWidget(MatchLayer::shiftOverlay);
  ASSERT_NE(shiftLayer, nullptr);
  // The announcement (layer 11) lies over the shift (layer 10), though it was made first.
  const QObjectList& stack = body->contentLayer()->children();
  EXPECT_LT(stack.indexOf(shiftLayer), stack.indexOf(second));

  match.facts.announcingPhase.reset();
  match.facts.showingZephynShift.reset();
  notifyAndDraw();
  EXPECT_EQ(body->layerWidget(MatchLayer::phaseAnnouncement), nullptr);
  EXPECT_EQ(body->layerWidget(MatchLayer::shiftOverlay), nullptr);
  // Removed layers are deleted later, by an event. No event loop returns here to deliver it, so it
  // is sent by hand before looking for leftovers. Both announcement widgets had the same name, so
  // finding none covers the two.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(body->contentLayer()->findChild<QWidget*>(QStringLiteral("announcementLayer")), nullptr);
}

// Opening and closing the settings is state of the body, not of the match. The set of layers must
// change within those calls, without a notification.
TEST_F(MatchScreenFixture, TheLayoutSettingsLayersFollowTheBodysOwnFlag) {
  match.toPhase(GamePhase::mainPhase, 1);
  buildBody();
  EXPECT_TRUE(body->isLayerPresent(MatchLayer::layoutSettingsButton));
  body->openLayoutSettings();
  EXPECT_FALSE(body->isLayerPresent(MatchLayer::layoutSettingsButton));
  EXPECT_TRUE(body->isLayerPresent(MatchLayer::layoutSettingsOverlay));
  body->closeLayoutSettings();
  EXPECT_TRUE(body->isLayerPresent(MatchLayer::layoutSettingsButton));
  body->setHideResultBanner(true);
  match.facts.winnerName = "Alice";
  match.notify();
  EXPECT_FALSE(body->isLayerPresent(MatchLayer::resultBanner));
}

TEST_F(MatchScreenFixture, ThePreBattleIntroStandsAloneOnBlack) {
  match.facts.showingPreBattleIntro = true;
  LayerProbe intro;
  buildBody();
  // The part is handed over while the intro already stands, so its widget has to be built at once
  // instead of waiting for a change of the facts.
  body->setPreBattleIntro(intro.part(QStringLiteral("preBattleOverlay")));
  ASSERT_NE(body->preBattleIntroWidget(), nullptr);
  EXPECT_EQ(body->preBattleIntroWidget()->parentWidget()->objectName(), QStringLiteral("preBattleIntroLayer"));
  match.facts.showingPreBattleIntro = false;
  notifyAndDraw();
  EXPECT_EQ(body->preBattleIntroWidget(), nullptr);
}

// --- Notifications, after-frame steps and disposal ---------------------------------------------------

// A step of the match notifies many times; the screen is built again once, at the next frame, and
// never inside the event that notified.
TEST_F(MatchScreenFixture, TheNotificationsOfAFrameArePassedOnToThePartsOnceAtTheNextFrame) {
  buildBody();
  // Lets the frames that follow the build pass, so that the counter connected next sees only the
  // rebuilds caused by the notifications below.
  advance(100);
  int seen = 0;
  QObject::connect(body.get(), &UnifiedGameScreenBody::controllerChanged, [&seen] { ++seen; });
  match.notify();
  match.notify();
  match.notify();
  EXPECT_EQ(seen, 0) << "not inside the notifying call";
  advance(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(seen, 1);
  match.notify();
  advance(FrameTicker::kFrameIntervalMs);
  EXPECT_EQ(seen, 2);
  advance(100);
  EXPECT_EQ(seen, 2) << "no notification, no rebuild";
}

// A part that changes the match while it is rebuilt (a widget hidden under the pointer gets a leave,
// whose handler notifies) is rebuilt at the following frame: the rebuild never recurses.
TEST_F(MatchScreenFixture, AChangeMadeWhileThePartsRebuildWaitsForTheNextFrame) {
  buildBody();
  advance(100);
  int seen = 0;
  int depth = 0;
  int deepest = 0;
  QObject::connect(body.get(), &UnifiedGameScreenBody::controllerChanged, [&] {
    ++seen;
    ++depth;
    deepest = std::max(deepest, depth);
    // The first three rebuilds each notify again, which makes four in all, one per frame: the
    // count goes 1, 2, 3, 4 and then stays. A nested rebuild would enter before the depth is
    // lowered and push the deepest value to 2.
    if (seen < 4) match.notify();
    --depth;
  });
  match.notify();
  for (int frame = 1; frame <= 6; ++frame) {
    advance(FrameTicker::kFrameIntervalMs);
    EXPECT_EQ(seen, std::min(frame, 4)) << "frame " << frame;
  }
  EXPECT_EQ(deepest, 1);
}

// A step handed over waits for a paint and then for the scheduler's next turn. Running the
// microtasks before the paint must not release it, and the paint must not run it inside itself.
TEST_F(MatchScreenFixture, TheControllersAfterFrameStepsRunOnceAfterTheNextPaint) {
  buildBody();
  EXPECT_TRUE(match.hasAfterFrameRunner());
  int runs = 0;
  match.runAfterFrame([&runs] { ++runs; });
  scheduler.runMicrotasks();
  EXPECT_EQ(runs, 0) << "not before the frame";
  body->repaint();
  EXPECT_EQ(runs, 0) << "not during it";
  scheduler.runMicrotasks();
  EXPECT_EQ(runs, 1);
  body->repaint();
  advance(100);
  EXPECT_EQ(runs, 1) << "never twice";

  // This step is still waiting when the body is disposed of, so neither a later paint nor later
  // frames may run it.
  match.runAfterFrame([&runs] { ++runs; });
  body->dispose();
  body->repaint();
  advance(100);
  EXPECT_EQ(runs, 1) << "never after disposal";
  EXPECT_FALSE(match.hasAfterFrameRunner());
  // The whole record of the test: the runner is installed once by the build and taken away once by
  // the disposal.
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"afterFrameRunner set", "afterFrameRunner cleared"}));
}

// Each part repaints where its own picture changed: a notification that changes nothing, and a
// step that waits for the next frame, repaint none of the regions.
TEST_F(MatchScreenFixture, ANotificationOrAStepAfterTheFrameRepaintsNoRegionThatStayedTheSame) {
  match.toPhase(GamePhase::mainPhase, 2);
  buildBody();
  // Gets the first full painting out of the way before the counters are attached; otherwise it
  // would be counted as a needless repaint.
  notifyAndDraw();
  test::PaintEvents board(*body->regionFrame(MatchRegion::gameBoard));
  test::PaintEvents panel(*body->regionFrame(MatchRegion::actionPanel));
  notifyAndDraw();
  int runs = 0;
  match.runAfterFrame([&runs] { ++runs; });
  // Delivers pending paint events, which gives a wrongly requested repaint the chance to be
  // counted and lets the waiting step have its frame.
  QApplication::processEvents();
  scheduler.runMicrotasks();
  EXPECT_EQ(runs, 1) << "the step still runs after the next frame";
  EXPECT_EQ(board.count, 0);
  EXPECT_EQ(panel.count, 0);
}

TEST_F(MatchScreenFixture, ADisposedBodyHearsNothingMore) {
  match.toPhase(GamePhase::mainPhase, 4);
  buildBody();
  int seen = 0;
  QObject::connect(body.get(), &UnifiedGameScreenBody::controllerChanged, [&seen] { ++seen; });
  EXPECT_EQ(match.listenerCount(), 1u);
  // Disposal comes before destruction and detaches the body at once. The object still exists, so
  // the changes to match and settings below really test that it no longer listens.
  body->dispose();
  EXPECT_EQ(match.listenerCount(), 0u);
  match.facts.showingZephynShift = true;
  match.notify();
  settings.applyPreset(UIPreset::boardFocus);
  advance(100);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(body->borderGlow(), 0);
  EXPECT_FALSE(frames.isRunning());
  // Destroying a body that was disposed of must not clear the runner again: the two recorded calls
  // remain the installation and the one removal.
  body.reset();
  EXPECT_EQ(match.recorder.calls.size(), 2u) << "the runner is cleared once";
}

// --- The scenario board -------------------------------------------------------------------------------

TEST_F(MatchScreenFixture, AScenarioBoardSetsThePhaseTurnFlowAndUnits) {
  ScenarioDefinition scenario;
  scenario.startPhase = GamePhase::battlePhase;
  scenario.startTurnNumber = 5;
  scenario.playerFlow = 6;
  scenario.aiFlow = 4;
  // Three units are asked for but only two cards are supplied. The one whose card is not found is
  // left out without stopping the rest, and the returned units keep the order of this list, so
  // index 1 is the archer with its hit points overridden to 3.
  scenario.boardUnits = {
      ScenarioUnit{.position = {10, 7}, .cardId = "recruit", .owner = Player::player1},
      ScenarioUnit{.position = {4, 7}, .cardId = "archer", .owner = Player::player2, .overrideHp = 3},
      ScenarioUnit{.position = {5, 5}, .cardId = "missing", .owner = Player::player2}};
  const std::vector<UnitRef> units =
      match.applyBoard(scenario, {test::unitCard("Recruit").id("recruit"), test::unitCard("Archer").id("archer")});
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(match.state().phase, GamePhase::battlePhase);
  EXPECT_EQ(match.state().turnNumber, 5);
  EXPECT_EQ(match.state().player1.flow, 6);
  EXPECT_EQ(units[1]->hp, 3);
  EXPECT_EQ(match.state().unitAt({4, 7}), units[1]);
  buildBody();
  EXPECT_EQ(body->frameColor().rgba(), 0xFF42A5F5u) << "turn 5 is in the Moon";
}

// --- Fonts ----------------------------------------------------------------------------------------------

TEST(MatchScreenFonts, EverySymbolTheScreenShowsHasAGlyphInTheInstalledFonts) {
  // Several of these code points lie above U+FFFF and do not fit a single 16-bit QChar, so they
  // are kept as char32_t and looked up with the UCS-4 call.
  const std::vector<std::pair<std::string, char32_t>> symbols = {
      {"crossed swords", U'\u2694'},    {"shield", U'\U0001F6E1'},    {"coin", U'\U0001FA99'},
      {"crescent moon", U'\U0001F319'}, {"white hexagon", U'\u2B21'}, {"white chess king", U'\u2654'}};
  const QStringList families = QFontDatabase::families();
  for (const auto& [name, codepoint] : symbols) {
    bool found = false;
    // One family that has the glyph is enough, and different symbols may be found in different
    // fonts, so the search starts over for each symbol and stops at the first hit.
    for (const QString& family : families) {
      if (QFontMetrics(QFont(family)).inFontUcs4(codepoint)) {
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found) << name << " (scripts/setup.sh installs the emoji font)";
  }
}

}  // namespace
}  // namespace zv
