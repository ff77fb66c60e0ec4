/*
 * Pins the decisions behind the dialogue overlay: whether a box, a choice panel or nothing is
 * shown, which portraits stand in which group, where they are placed and how they look. The inputs
 * are plain values (a beat, a map of characters, a speaker id, the size of the area), so no
 * drawing is needed to check them.
 */
#include "game/story/stage/dialogue_stage.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

StoryBeat stageBeat(BeatType type) { return StoryBeat{.type = type}; }

TEST(DialogueStage, TheAreaFollowsTheWaitAndTheBeatsKind) {
  StoryBeat line = stageBeat(BeatType::dialogue);
  EXPECT_EQ(dialogueAreaFor(false, &line), DialogueArea::none) << "a current beat alone shows nothing";
  EXPECT_EQ(dialogueAreaFor(true, nullptr), DialogueArea::none);
  EXPECT_EQ(dialogueAreaFor(true, &line), DialogueArea::dialogueBox);
  for (BeatType type : {BeatType::narrator, BeatType::illustration, BeatType::question}) {
    StoryBeat beat = stageBeat(type);
    EXPECT_EQ(dialogueAreaFor(true, &beat), DialogueArea::dialogueBox);
  }
  StoryBeat choice = stageBeat(BeatType::choice);
  EXPECT_EQ(dialogueAreaFor(true, &choice), DialogueArea::dialogueBox) << "a choice beat without its list";
  // An empty list is enough for the panel: what counts is that the list is present, not that it
  // has entries.
  choice.choices = std::vector<StoryChoice>{};
  EXPECT_EQ(dialogueAreaFor(true, &choice), DialogueArea::choicePanel);
}

TEST(DialogueStage, PortraitsStandInThreeGroupsInStageOrder) {
  StoryCharacterMap stage;
  // Three of these are left out of every group. The overlay knows just "left", "center" and
  // "right", spelled exactly so, which drops di (farRight), fay (Left) and gus (farLeft).
  for (const auto& [name, position] : std::vector<std::pair<std::string, std::string>>{{"ann", "left"},
                                                                                       {"bo", "center"},
                                                                                       {"cy", "left"},
                                                                                       {"di", "farRight"},
                                                                                       {"ed", "right"},
                                                                                       {"fay", "Left"},
                                                                                       {"gus", "farLeft"}})
    stage.insert_or_assign(name, CharacterState{name, "calm", position, true});

  const std::vector<PortraitGroup> groups = overlayPortraitGroups(stage, std::string("cy"));
  // The groups are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].anchor, PortraitAnchor::left);
  EXPECT_EQ(groups[0].portraits, (std::vector<OverlayPortrait>{{"ann", "calm", false}, {"cy", "calm", true}}));
  EXPECT_EQ(groups[1].portraits, (std::vector<OverlayPortrait>{{"bo", "calm", false}}));
  EXPECT_EQ(groups[2].anchor, PortraitAnchor::right);
  EXPECT_EQ(groups[2].portraits, (std::vector<OverlayPortrait>{{"ed", "calm", false}}));

  const std::vector<PortraitGroup> unspoken = overlayPortraitGroups(stage, std::string("CY"));
  EXPECT_FALSE(unspoken[0].portraits[1].isSpeaking) << "the speaker is matched exactly";
  EXPECT_FALSE(overlayPortraitGroups(stage, std::nullopt)[0].portraits[1].isSpeaking);
}

TEST(DialogueStage, PortraitsStandAboveTheBoxAtTheEdgesOrCentred) {
  // The numbers fit a portrait 200 wide with a margin of 20: centred it starts at (1280 - 200) / 2
  // = 540, and on the right at 1280 - 200 - 20 = 1060.
  EXPECT_EQ(portraitLeft(PortraitAnchor::left, 1280), 20);
  EXPECT_EQ(portraitLeft(PortraitAnchor::center, 1280), 540);
  EXPECT_EQ(portraitLeft(PortraitAnchor::right, 1280), 1060);
  // The bottom edge lies at 720 - 200 = 520, so a top of 220 means a portrait 300 high.
  EXPECT_EQ(portraitTop(720), 220) << "its bottom 200 px above the area's bottom";
}

TEST(DialogueStage, PortraitLooksFollowTheOverlaysOwnTable) {
  struct Row {
    const char* name;
    Argb color;
    const char* icon;
  };
  // Case and a leading "the_" make no difference, but merely containing a known name does:
  // "empress_guard" gets the default look. Eris is blue here and 0xFFE91E63 in the speaker table,
  // so the two tables cannot be merged without changing the picture.
  for (const Row& row :
       {Row{"empress", 0xFF9C27B0, "local_florist"}, Row{"The_Empress", 0xFF9C27B0, "local_florist"},
        Row{"eris", 0xFF2196F3, "auto_awesome"}, Row{"FOOL", 0xFFFFC107, "sentiment_very_satisfied"},
        Row{"the_fool", 0xFFFFC107, "sentiment_very_satisfied"}, Row{"the_magician", 0xFFF44336, "auto_fix_high"},
        Row{"player", 0xFF9E9E9E, "person"}, Row{"empress_guard", 0xFF9E9E9E, "person"}}) {
    const PortraitLook look = portraitLookFor(row.name);
    EXPECT_EQ(look.color, row.color) << row.name;
    EXPECT_EQ(look.icon, row.icon) << row.name;
  }
}

}  // namespace
}  // namespace zv
