/*
 * Checks a player's portrait frame in two ways: static painter functions are asked directly for
 * colours, rectangles and text, and whole widgets are rendered to images whose pixels are sampled.
 * Both start from a look value built by look(), which frame() turns into a widget on a shared
 * stage. The fixed coordinates below rest on a frame 200 wide and 150 high, so a change of height
 * or ratio in look() shifts the expected numbers.
 */
#include "widgets/player_portrait_frame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/screen_fixture.h"
#include "widgets/ai_character_portrait.h"
#include "widgets/box_shadow_layer.h"

namespace zv {
namespace {

// The colours go in as raw text, so a test can hand over something that does not parse. Everything
// but these four strings comes from the default personality.
AIPersonalityRef framedOpponent(const std::string& primary, const std::string& accent = "#FFD54F",
                                const std::string& name = "Cipher", const std::string& title = "The Magician") {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.character.name = name;
  personality.character.title = title;
  personality.character.appearance.primaryColor = primary;
  personality.character.appearance.accentColor = accent;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// The width follows from height times ratio: 150 × 4/3 = 200. A null personality stands for a
// human, and the label depends on the side alone.
PlayerPortraitFrameLook look(AIPersonalityRef personality, bool isOpponent, bool isCurrentTurn = false) {
  return {.personality = std::move(personality),
          .playerName = "Ada",
          .isOpponent = isOpponent,
          .height = 150,
          .aspectRatio = 4.0 / 3.0,
          .showName = true,
          .isCurrentTurn = isCurrentTurn,
          .label = isOpponent ? "P2" : "P1"};
}

// A plain avatar stand-in in one colour.
class Swatch final : public QWidget {
 public:
  // Made without a parent; the frame it is handed to adopts it.
  explicit Swatch(QColor color) : _color(color) {}

 protected:
  // Fills its whole rectangle, so any pixel that is not this colour lies outside the avatar or was
  // clipped or covered by the frame.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

 private:
  QColor _color;
};

class PlayerPortraitFrameTest : public test::ScreenFixture {
 protected:
  // A frame at (100, 100) ends at (300, 250), which leaves at least 100 pixels of stage on each
  // side of it.
  PlayerPortraitFrameTest() { stage.resize(600, 400); }

  // The stage is handed in as parent and takes care of deletion, so tests keep the result as a
  // plain pointer. A second frame in one test lands on the same spot, which does no harm because
  // each widget is rendered by itself.
  PlayerPortraitFrame* frame(PlayerPortraitFrameLook l, QWidget* avatar = nullptr) {
    auto* view = new PlayerPortraitFrame(std::move(l), avatar, scheduler, &stage);
    view->move(100, 100);
    view->show();
    return view;
  }

  // As a member of the derived class it is destroyed before the base fixture, so the frames go
  // while the scheduler they were given still exists.
  QWidget stage;
};

// --- Colours --------------------------------------------------------------------------------------

struct ThemeCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool isOpponent;
  const char* primaryText;
  // Expected colours are written 0xAARRGGBB and compared with rgba(), so opacity is checked too.
  QRgb primary;
  QRgb accent;
  QRgb label;
  // GoogleTest finds this by argument-dependent lookup and prints the name in place of the
  // struct's raw bytes.
  friend void PrintTo(const ThemeCase& c, std::ostream* out) { *out << c.name; }
};

class PortraitFrameTheme : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(PortraitFrameTheme, TintsTheThemeWithTheOpponentsReadableColours) {
  const auto& c = GetParam();
  // "zz" is no colour, so each row also tests the accent's fallback, whatever its primary text.
  const auto colors = PlayerPortraitFramePainter::colorsFor(look(framedOpponent(c.primaryText, "zz"), c.isOpponent));
  EXPECT_EQ(colors.primary.rgba(), c.primary);
  // An unreadable accent keeps the theme's.
  EXPECT_EQ(colors.accent.rgba(), c.accent);
  // The badge follows the side alone: a readable green primary leaves it as it is.
  EXPECT_EQ(colors.labelBadge.rgba(), c.label);
}

// A readable primary wins on both sides. A colour word or empty text falls back to the side's own
// primary, 0xFFEF5350 for an opponent and 0xFF42A5F5 for an ally.
INSTANTIATE_TEST_SUITE_P(
    Themes, PortraitFrameTheme,
    ::testing::Values(ThemeCase{"GreenOpponent", true, "#00FF00", 0xFF00FF00, 0xFFEF9A9A, 0xFFC62828},
                      ThemeCase{"GreenAlly", false, "#00FF00", 0xFF00FF00, 0xFF90CAF9, 0xFF1565C0},
                      ThemeCase{"UnreadableOpponent", true, "crimson", 0xFFEF5350, 0xFFEF9A9A, 0xFFC62828},
                      ThemeCase{"UnreadableAlly", false, "crimson", 0xFF42A5F5, 0xFF90CAF9, 0xFF1565C0},
                      ThemeCase{"EmptyAlly", false, "", 0xFF42A5F5, 0xFF90CAF9, 0xFF1565C0}),
    [](const ::testing::TestParamInfo<ThemeCase>& info) { return std::string(info.param.name); });

// Without a personality the result equals that of an ally whose colours cannot be read.
TEST(PortraitFrameColours, AHumanGetsThePlainTheme) {
  const auto colors = PlayerPortraitFramePainter::colorsFor(look(nullptr, false));
  EXPECT_EQ(colors.primary.rgba(), 0xFF42A5F5u);
  EXPECT_EQ(colors.accent.rgba(), 0xFF90CAF9u);
}

TEST_F(PlayerPortraitFrameTest, AGreenPrimaryTintsTheFrameGreenAndAnUnreadableOneIsGreyOnlyInThePortrait) {
  PlayerPortraitFrame* green = frame(look(framedOpponent("#00FF00"), true));
  // Column 0, halfway down the 150 rows, is on the left border and far from the rounded corners
  // and the badges.
  const QColor border = test::renderWithoutBackground(*green).pixelColor(0, 75);
  EXPECT_GT(border.green(), 100);
  EXPECT_LT(border.red(), 30);
  EXPECT_LT(border.blue(), 30);

  PlayerPortraitFrame* unreadable = frame(look(framedOpponent("not hex"), true));
  EXPECT_EQ(unreadable->colors().primary.rgba(), 0xFFEF5350u);
  ASSERT_NE(unreadable->portrait(), nullptr);
  // The same unreadable text has two fallbacks: the frame takes the theme's red, while the
  // portrait inside it takes its own grey.
  EXPECT_EQ(unreadable->portrait()->primary().rgba(), 0xFF9E9E9Eu);
}

// --- Border, shadow and badges --------------------------------------------------------------------

TEST_F(PlayerPortraitFrameTest, OnItsTurnTheBorderIsTheAccentThreeWideAndTheTurnBadgeSitsTopRight) {
  PlayerPortraitFrame* acting = frame(look(framedOpponent("#00FF00", "#FF00FF"), false, true));
  const QImage shown = test::renderWithoutBackground(*acting);
  EXPECT_EQ(PlayerPortraitFramePainter::borderWidth(acting->look()), 3.0);
  EXPECT_EQ(shown.pixelColor(1, 75).rgb(), QColor(Qt::magenta).rgb());
  // Column 2 is the one that tells the widths apart: a border of three covers columns 0 to 2, one
  // of two stops at column 1.
  EXPECT_EQ(shown.pixelColor(2, 75).rgb(), QColor(Qt::magenta).rgb());
  const QRectF badge = PlayerPortraitFramePainter::turnBadgeRect(acting->look());
  // Frame width 200, less the border of 3 and a gap of 6, puts the right edge at 191.
  EXPECT_DOUBLE_EQ(badge.right(), 200.0 - 3 - 6);
  EXPECT_DOUBLE_EQ(badge.top(), 3.0 + 6);
  EXPECT_EQ(shown.pixelColor(static_cast<int>(badge.right()) - 3, static_cast<int>(badge.center().y())).rgb(),
            QColor(0xFF4CAF50).rgb());
  // A glow of the accent at half strength.
  ASSERT_NE(acting->shadowLayer(), nullptr);
  const auto& glow = acting->shadowLayer()->shadows();
  ASSERT_EQ(glow.size(), 1u);
  EXPECT_EQ(glow[0].color.rgb(), QColor(Qt::magenta).rgb());
  // The tolerance allows for alpha being rounded when stored; in 8 bits a half becomes 128/255,
  // about 0.502.
  EXPECT_NEAR(glow[0].color.alphaF(), 0.5, 0.01);
  EXPECT_DOUBLE_EQ(glow[0].blurRadius, 12.0);
  EXPECT_DOUBLE_EQ(glow[0].spreadRadius, 2.0);

  PlayerPortraitFrame* waiting = frame(look(framedOpponent("#00FF00", "#FF00FF"), false, false));
  const QImage idle = test::renderWithoutBackground(*waiting);
  EXPECT_EQ(PlayerPortraitFramePainter::borderWidth(waiting->look()), 2.0);
  EXPECT_NE(idle.pixelColor(2, 75).rgb(), QColor(Qt::magenta).rgb());
  // The rectangle comes from the acting frame on purpose: the same spot must not be green when it
  // is not this player's turn.
  const QColor corner = idle.pixelColor(static_cast<int>(badge.right()) - 3, static_cast<int>(badge.center().y()));
  EXPECT_NE(corner.rgb(), QColor(0xFF4CAF50).rgb());
  // Off turn there is still exactly one shadow, a black one that replaces the glow.
  const auto& shadow = waiting->shadowLayer()->shadows();
  ASSERT_EQ(shadow.size(), 1u);
  EXPECT_EQ(shadow[0].color.rgb(), QColor(Qt::black).rgb());
  EXPECT_NEAR(shadow[0].color.alphaF(), 0.3, 0.01);
  EXPECT_EQ(shadow[0].offset, QPointF(0, 2));
}

TEST_F(PlayerPortraitFrameTest, TheLabelBadgeSitsTopLeftInTheThemesColour) {
  // An opponent without a personality still gets the opponent's badge colour.
  PlayerPortraitFrame* view = frame(look(nullptr, true));
  const QRectF badge = PlayerPortraitFramePainter::labelBadgeRect(view->look());
  // Off turn the border is 2 wide, so the badge starts at 2 + 6 = 8, not at 9.
  EXPECT_DOUBLE_EQ(badge.left(), 2.0 + 6);
  EXPECT_DOUBLE_EQ(badge.top(), 2.0 + 6);
  EXPECT_EQ(test::renderWithoutBackground(*view)
                .pixelColor(static_cast<int>(badge.left()) + 1, static_cast<int>(badge.center().y()))
                .rgb(),
            QColor(0xFFC62828).rgb());
}

// --- The picture ----------------------------------------------------------------------------------

TEST_F(PlayerPortraitFrameTest, AHumanWithAnAvatarShowsItInsideTheBorderAndNeverThePlaceholder) {
  auto* avatar = new Swatch(Qt::yellow);
  // Larger than the frame on purpose: a fixed size would normally hold against a resize, so the
  // frame has to lift it.
  avatar->setFixedSize(300, 300);
  PlayerPortraitFrame* view = frame(look(nullptr, false), avatar);
  EXPECT_EQ(view->avatar(), avatar);
  EXPECT_EQ(avatar->parentWidget(), view);
  // The stage is not shown, so isVisible() would be false here whatever the frame did.
  EXPECT_TRUE(avatar->isVisibleTo(view));
  // The area inside a border of 2: 200 − 4 by 150 − 4.
  EXPECT_EQ(avatar->geometry(), QRect(2, 2, 196, 146));
  EXPECT_EQ(view->portrait(), nullptr);
  const QImage shown = test::renderWithoutBackground(*view);
  EXPECT_EQ(shown.pixelColor(100, 60).rgb(), QColor(Qt::yellow).rgb());
  // The avatar keeps inside the rounded corner.
  EXPECT_NE(shown.pixelColor(2, 2).rgb(), QColor(Qt::yellow).rgb());
}

TEST_F(PlayerPortraitFrameTest, AHumanWithoutAnAvatarShowsTheFaintPerson) {
  PlayerPortraitFrame* view = frame(look(nullptr, false));
  EXPECT_EQ(view->avatar(), nullptr);
  // The person is painted rather than being a child widget, so the test compares two paintings.
  EXPECT_EQ(view->portrait(), nullptr);
  // The person icon lightens the middle of the frame beyond the bare wash.
  QImage bare(200, 150, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels until it is filled.
  bare.fill(Qt::transparent);
  {
    QPainter painter(&bare);
    PlayerPortraitFramePainter::paintBackground(painter, view->look(), view->colors());
  }
  // A deep copy, taken after the first painter has ended, so the icon is drawn over the same wash
  // and the bare image stays as it was.
  QImage placeholder = bare.copy();
  {
    QPainter painter(&placeholder);
    PlayerPortraitFramePainter::paintHumanPlaceholder(painter, view->look(), view->colors());
  }
  // Counts changes in a block of 60 × 70 = 4200 pixels around the middle; just over 200 of them
  // are enough.
  int changed = 0;
  for (int y = 40; y < 110; ++y)
    for (int x = 70; x < 130; ++x) changed += placeholder.pixel(x, y) != bare.pixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 200);
}

TEST_F(PlayerPortraitFrameTest, AnOpponentShowsItsPortraitCentredWithoutAFrame) {
  PlayerPortraitFrame* view = frame(look(framedOpponent("#2196F3"), true));
  AICharacterPortrait* portrait = view->portrait();
  ASSERT_NE(portrait, nullptr);
  EXPECT_FALSE(portrait->showsFrame());
  EXPECT_EQ(portrait->size(), QSize(120, 120));
  // A 120 square centred in 200 × 150 starts at (40, 15) and ends at (159, 134). QRect::center()
  // halves the sums and rounds down, giving (99, 74).
  EXPECT_EQ(portrait->geometry().center(), QPoint(99, 74));
}

// Each look carries the player name "Ada", so the first check also shows that a character's name
// takes precedence.
TEST(PortraitFrameNames, ShowTheCharacterOrThePlayerAndTheTitleOnlyForACharacter) {
  EXPECT_EQ(PlayerPortraitFramePainter::nameOf(look(framedOpponent("#fff", "#fff", "Selene", "The Moon"), true)),
            QStringLiteral("Selene"));
  EXPECT_EQ(PlayerPortraitFramePainter::titleOf(look(framedOpponent("#fff", "#fff", "Selene", "The Moon"), true)),
            QStringLiteral("The Moon"));
  EXPECT_EQ(PlayerPortraitFramePainter::nameOf(look(nullptr, false)), QStringLiteral("Ada"));
  EXPECT_EQ(PlayerPortraitFramePainter::titleOf(look(nullptr, false)), QString());
}

TEST_F(PlayerPortraitFrameTest, ANewLookMovesTheTurnToTheOtherSide) {
  PlayerPortraitFrame* view = frame(look(framedOpponent("#00FF00", "#FF00FF"), false, false));
  AICharacterPortrait* portrait = view->portrait();
  // The copied look shares the same personality object, so only the turn differs.
  PlayerPortraitFrameLook next = view->look();
  next.isCurrentTurn = true;
  view->setLook(next);
  EXPECT_EQ(view->portrait(), portrait);  // the same opponent keeps its portrait
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(1, 75).rgb(), QColor(Qt::magenta).rgb());
  // The shadow must change along with the border: 12 is the blur of the acting player's glow.
  EXPECT_DOUBLE_EQ(view->shadowLayer()->shadows()[0].blurRadius, 12.0);
}

}  // namespace
}  // namespace zv
