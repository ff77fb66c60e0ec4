/*
 * Pins how a speaker id becomes a name, a colour and a list of expressions. Known speakers come
 * from a table searched without regard to case; for others an entry is made from the id itself.
 * The name tab and the speaker colour follow from that entry, each with its own fallback: an empty
 * display name gives way to the id, and white to a dark grey.
 */
#include "game/story/stage/character_metadata.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

TEST(CharacterMetadata, KnownSpeakersAreFoundInAnyCase) {
  const CharacterMetadata eris = CharacterMetadata::getMetadata("Eris");
  EXPECT_EQ(eris.id, "eris");
  EXPECT_EQ(eris.displayName, "Eris The Discord");
  EXPECT_EQ(eris.color, 0xFFE91E63u);
  EXPECT_EQ(eris.expressions, (std::vector<std::string>{"neutral", "happy", "angry", "sad", "surprised", "smirk"}));
  EXPECT_EQ(CharacterMetadata::getMetadata("PLAYER").displayName, "You");
  EXPECT_EQ(CharacterMetadata::getMetadata("magician").displayName, "Cipher I - The Magician");
  EXPECT_EQ(CharacterMetadata::getMetadata("narrator").displayName, "");
  // The assertion stops the test on a wrong size, because front() and back() must not be called on
  // an empty list.
  ASSERT_EQ(CharacterMetadata::knownSpeakers().size(), 6u);
  EXPECT_EQ(CharacterMetadata::knownSpeakers().front().id, "eris");
  EXPECT_EQ(CharacterMetadata::knownSpeakers().back().id, "player");
}

struct MadeNameCase {
  const char* id;
  const char* name;
  // GoogleTest finds this overload by argument lookup and prints the id of a failing row instead
  // of its raw bytes.
  friend void PrintTo(const MadeNameCase& c, std::ostream* out) { *out << c.id; }
};

class CharacterMetadataNameTest : public ::testing::TestWithParam<MadeNameCase> {};

// A speaker outside the table keeps its id, is white with one expression, and is named from its
// spelling: only first letters are raised, the rest stays as written.
TEST_P(CharacterMetadataNameTest, AnUnknownSpeakerIsNamedFromItsId) {
  const CharacterMetadata made = CharacterMetadata::getMetadata(GetParam().id);
  EXPECT_EQ(made.id, GetParam().id);
  EXPECT_EQ(made.displayName, GetParam().name);
  EXPECT_EQ(made.color, kOpaqueWhite);
  EXPECT_EQ(made.expressions, (std::vector<std::string>{"neutral"}));
}

// A capital starts a new word only after a small letter: "headMASTER" splits once, before the M,
// and "ABc" not at all. Each underscore becomes one blank, so "twin__guard" keeps two.
INSTANTIATE_TEST_SUITE_P(Ids, CharacterMetadataNameTest,
                         ::testing::Values(MadeNameCase{"darkKnight", "Dark Knight"},
                                           MadeNameCase{"dark_knight", "Dark Knight"},
                                           MadeNameCase{"old_headMASTER", "Old Head MASTER"},
                                           MadeNameCase{"ABc", "ABc"}, MadeNameCase{"x", "X"},
                                           MadeNameCase{"twin__guard", "Twin  Guard"}, MadeNameCase{"", ""}),
                         zv::test::printedName);

TEST(CharacterMetadata, TheNameTabReadsTheDisplayNameOrTheIdInTitleCase) {
  EXPECT_EQ(formatSpeakerName("PLAYER"), "You");
  EXPECT_EQ(formatSpeakerName("fool"), "Zephyr 0 - The Fool");
  // The narrator's display name is empty: a line spoken by it still gets a tab with a name.
  EXPECT_EQ(formatSpeakerName("narrator"), "Narrator");
  EXPECT_EQ(formatSpeakerName("NARRATOR"), "Narrator");
  EXPECT_EQ(formatSpeakerName("darkKnight"), "Dark Knight");
  EXPECT_EQ(formatSpeakerName(""), "");
  // Here the rest of each word is lowered, so "EMPRESS" becomes "Empress". Made display names
  // differ: they leave "MASTER" as written.
  EXPECT_EQ(titleCaseWords("the_EMPRESS of night"), "The Empress Of Night");
}

TEST(CharacterMetadata, TheSpeakerColourIsTheCharactersColourAtADarkToneAndDarkGreyForWhite) {
  EXPECT_EQ(speakerColor("darkKnight"), 0xFF616161u);
  EXPECT_EQ(speakerColor("dark_knight"), 0xFF616161u);
  EXPECT_EQ(speakerColor(""), 0xFF616161u);
  // The table colour 0xFFE91E63 is not used as it stands; its darker tone comes back, with red
  // going from E9 to A3.
  EXPECT_EQ(speakerColor("eris"), 0xFFA31042u);
  EXPECT_EQ(speakerColor("Player"), 0xFF367C39u);
  EXPECT_EQ(speakerColor("narrator"), 0xFF595959u) << "grey is not white: it is shaded like any colour";
}

}  // namespace
}  // namespace zv
