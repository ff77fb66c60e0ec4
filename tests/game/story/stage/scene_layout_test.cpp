/*
 * Pins the geometry and lookups of the story stage: background gradients, asset paths, how a
 * picture covers the area, the grouping and placing of sprites, and the frame for illustrations.
 * Ids and paths written in an episode pass through these functions before anything is loaded or
 * drawn, so unknown ids must still give a usable result and unsuitable paths must give none.
 * Rectangles and sizes are plain numbers, checked by exact value where the division allows it.
 */
#include "game/story/stage/scene_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "core/log/log_capture.h"

namespace zv {
namespace {

TEST(SceneLayout, EveryBackgroundIdHasItsGradientAndUnknownIdsANearBlackOne) {
  struct Row {
    const char* id;
    Argb top;
    Argb bottom;
  };
  for (const Row& row :
       {Row{"academy_entrance", 0xFF1A237E, 0xFF000000}, Row{"training_grounds", 0xFF3E2723, 0xFF212121},
        Row{"headmistress_chamber", 0xFF4A148C, 0xFF000000}, Row{"battle_arena", 0xFFB71C1C, 0xFF000000},
        Row{"library", 0xFF4E342E, 0xFF212121}, Row{"courtyard", 0xFF1B5E20, 0xFF212121},
        Row{"starfield", 0xFF000000, 0xFF1A237E}, Row{"void", 0xFF000000, 0xFF000000},
        Row{"throne_room", 0xFFFF6F00, 0xFF000000}, Row{"crystal_chamber", 0xFF006064, 0xFF4A148C},
        // The match is exact.
        Row{"Courtyard", 0xFF212121, 0xFF000000}, Row{"tavern", 0xFF212121, 0xFF000000},
        Row{"", 0xFF212121, 0xFF000000}})
    EXPECT_EQ(backgroundGradientFor(std::string(row.id)), (BackgroundGradient{row.top, row.bottom})) << row.id;
  // No background at all is plain black, unlike an unknown id, whose gradient starts at
  // 0xFF212121.
  EXPECT_EQ(backgroundGradientFor(std::nullopt), (BackgroundGradient{0xFF000000, 0xFF000000}));
  EXPECT_EQ(knownBackgroundIds().size(), 10u);
  EXPECT_EQ(backgroundKey(std::nullopt), "empty");
  EXPECT_EQ(backgroundKey(std::string("void")), "void");
}

TEST(SceneLayout, PathsFromEpisodesStayInsideTheirFolders) {
  // The capture lets the test check both sides: accepted paths leave the log empty, and refused
  // ones say why.
  log::ScopedCapture logs;
  EXPECT_EQ(backgroundAssetPath("library"), "assets/story/backgrounds/library.svg");
  EXPECT_EQ(illustrationAssetPath("places/academy_gates.svg"), "assets/story/illustrations/places/academy_gates.svg");
  // Backslashes are turned into forward slashes, so both spellings lead to the same asset.
  EXPECT_EQ(illustrationAssetPath("places\\academy_gates.svg"), "assets/story/illustrations/places/academy_gates.svg");
  EXPECT_TRUE(logs.lines().empty());
  // The fourth path begins inside the folder but climbs out: one ".." cancels "places" and the
  // second goes above the root. An empty path is refused as well, since it names no file.
  for (const char* outside : {"../secret", "/etc/passwd", "C:/secret", "places/../../secret", ""}) {
    EXPECT_EQ(backgroundAssetPath(outside), std::nullopt) << outside;
    EXPECT_EQ(illustrationAssetPath(outside), std::nullopt) << outside;
  }
  EXPECT_TRUE(logs.contains("[StoryScene] Refused path that leaves its folder: ../secret"));
  EXPECT_TRUE(logs.contains("[StoryScene] Refused absolute path: /etc/passwd"));
}

TEST(SceneLayout, APictureCoversTheAreaCentredAndCropped) {
  EXPECT_EQ(coverRect(1920, 1080, 1280, 720), (SceneRect{0, 0, 1280, 720}));
  // The larger of the two scales wins, so that no side is left uncovered: 1000 / 1080 beats 1000 /
  // 1920. The width becomes 1920 * 1000 / 1080 = 1777.78, and half of the surplus 777.78 hangs
  // over on the left.
  EXPECT_EQ(coverRect(1920, 1080, 1000, 1000),
            (SceneRect{-(1777.7777777777778 - 1000) / 2, 0, 1777.7777777777778, 1000}));
  // The scales are 400 / 100 = 4 and 400 / 400 = 1. At 4 the picture is 400 by 1600, so its top
  // lies at (400 - 1600) / 2 = -600.
  EXPECT_EQ(coverRect(100, 400, 400, 400), (SceneRect{0, -600, 400, 1600}));
}

TEST(SceneLayout, TheStageDrawsItsGroupsFromFarLeftToFarRightInStageOrder) {
  StageCharacters stage;
  const auto put = [&stage](std::string id, CharacterPosition position) {
    CharacterDisplayConfig config{.characterId = id, .expression = "calm", .position = position};
    // The entering mark, scale and offset are set away from their resting values so that the
    // checks on the copy can tell whether they were reset.
    config.isEntering = true;
    config.scale = 2.0;
    config.offsetX = 7;
    stage.insert_or_assign(id, config);
  };
  // The far right character goes on stage first, yet its group has to come out last: groups follow
  // the position, and only the sprites inside one follow the stage order.
  put("fool", CharacterPosition::farRight);
  put("eris", CharacterPosition::left);
  put("empress", CharacterPosition::center);
  put("magician", CharacterPosition::left);

  const std::vector<StageGroup> groups = stageGroups(stage, std::string("empress"));
  // Positions without a character yield no group, which is why three come back and not five.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].position, CharacterPosition::left);
  ASSERT_EQ(groups[0].sprites.size(), 2u);
  EXPECT_EQ(groups[0].sprites[0].characterId, "eris");
  EXPECT_EQ(groups[0].sprites[1].characterId, "magician") << "later on stage, drawn on top";
  EXPECT_EQ(groups[1].position, CharacterPosition::center);
  EXPECT_TRUE(groups[1].sprites[0].isSpeaking);
  EXPECT_FALSE(groups[0].sprites[0].isSpeaking);
  EXPECT_EQ(groups[2].position, CharacterPosition::farRight);
  // The copy keeps who is shown and how, but drops the movement state: scale 2.0 becomes 1.0 and
  // offset 7 becomes 0.
  const CharacterDisplayConfig& copy = groups[2].sprites[0];
  EXPECT_EQ(copy.expression, "calm");
  EXPECT_FALSE(copy.isEntering);
  EXPECT_EQ(copy.scale, 1.0);
  EXPECT_EQ(copy.offsetX, 0.0);
  EXPECT_TRUE(stageGroups({}, std::nullopt).empty());
}

TEST(SceneLayout, SpritesStandAtTheirAnchors) {
  EXPECT_EQ(stageLeft(CharacterPosition::farLeft, 1920, 300), 0);
  EXPECT_EQ(stageLeft(CharacterPosition::left, 1920, 300), 50);
  // With a sprite 300 wide, the centre is (1920 - 300) / 2 = 810. The right anchor keeps a margin
  // of 50, 1920 - 300 - 50 = 1570, and the far right one keeps none, 1620.
  EXPECT_EQ(stageLeft(CharacterPosition::center, 1920, 300), 810);
  EXPECT_EQ(stageLeft(CharacterPosition::right, 1920, 300), 1570);
  EXPECT_EQ(stageLeft(CharacterPosition::farRight, 1920, 300), 1620);
  EXPECT_EQ(kCharacterPositionTable.textForm(CharacterPosition::farLeft), "CharacterPosition.farLeft");
  EXPECT_EQ(kBackgroundTransitionTable.textForm(BackgroundTransition::fade), "BackgroundTransition.fade");
}

TEST(SceneLayout, SpritesFollowTheStagesOwnColoursAndTheSpeakerTablesNames) {
  struct Row {
    const char* id;
    Argb color;
    const char* icon;
    const char* name;
  };
  // Look and name come from different lookups. "the_fool" gets the look of the fool, but the
  // speaker table has no such id, so its name is made from the spelling: "The Fool" and not
  // "Zephyr 0 - The Fool".
  for (const Row& row :
       {Row{"empress", 0xFF9C27B0, "local_florist", "The Empress III"},
        Row{"the_fool", 0xFFFFC107, "sentiment_very_satisfied", "The Fool"},
        Row{"Magician", 0xFF2196F3, "auto_fix_high", "Cipher I - The Magician"},
        Row{"eris", 0xFFE91E63, "auto_awesome", "Eris The Discord"}, Row{"narrator", 0xFF9E9E9E, "person", "Narrator"},
        Row{"old_guard", 0xFF9E9E9E, "person", "Old Guard"}}) {
    EXPECT_EQ(spriteLookFor(row.id).color, row.color) << row.id;
    EXPECT_EQ(spriteLookFor(row.id).icon, row.icon) << row.id;
    EXPECT_EQ(spriteName(row.id), row.name) << row.id;
  }
}

TEST(SceneLayout, IllustrationsAlignByTheirPositionWordAndFitTheirFrame) {
  EXPECT_EQ(illustrationAlignmentFor("top"), IllustrationAlignment::topCenter);
  EXPECT_EQ(illustrationAlignmentFor("bottom"), IllustrationAlignment::bottomCenter);
  EXPECT_EQ(illustrationAlignmentFor("left"), IllustrationAlignment::centerLeft);
  EXPECT_EQ(illustrationAlignmentFor("right"), IllustrationAlignment::centerRight);
  EXPECT_EQ(illustrationAlignmentFor("center"), IllustrationAlignment::center);
  // The word is matched exactly, and one that does not match centres the picture instead of
  // failing.
  EXPECT_EQ(illustrationAlignmentFor("Top"), IllustrationAlignment::center);

  EXPECT_TRUE(isSvgPath("arcana/X.SVG"));
  EXPECT_TRUE(isSvgPath("a.svg"));
  // Only the last extension decides, in any case.
  EXPECT_FALSE(isSvgPath("a.svg.png"));

  const SceneSize limit = illustrationFrameLimit(1600, 900, 0.5);
  EXPECT_EQ(limit, (SceneSize{560, 225}));
  // The smaller scale wins, so that the whole picture fits: 560 / 1600 = 0.35 against 225 / 400 =
  // 0.5625. At 0.35 the height is 140.
  const SceneSize wide = fitWithin({1600, 400}, limit);
  EXPECT_EQ(wide, (SceneSize{560, 140}));
  // Here the height is the limit: 225 / 660 is about 0.34, which gives a width near 136.4. The
  // quotient is not exact in binary, hence the tolerance.
  const SceneSize tall = fitWithin({400, 660}, limit);
  EXPECT_NEAR(tall.height, 225, 1e-9);
  EXPECT_NEAR(tall.width, 400 * 225.0 / 660, 1e-9);
  EXPECT_EQ(fitWithin({100, 50}, limit), (SceneSize{100, 50})) << "a small picture is never grown";
  // A picture without width has no ratio to keep, so both sides become 0.
  EXPECT_EQ(fitWithin({0, 50}, limit), (SceneSize{0, 0}));
}

}  // namespace
}  // namespace zv
