/*
 * Checks how StorySaveService finds, repairs and stores story saves on top of the save files.
 * Loading an autosave first splits off the older shared autosave, then reads the file of the
 * chosen profile. If that file is damaged it turns to the backup, and if nothing is readable it
 * seeds a fresh state. The demo profile also tries a one-time import from the legacy database
 * tables when its autosave is missing. Tests prepare files or tables, call the service, and
 * compare the returned state with the files, marker files, log and warnings it leaves. Slots
 * follow their own rules for numbers, names, dates and damage.
 */
#include "services/story_save_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/time/local_time.h"
#include "data/database_helper.h"
#include "services/story_save_io.h"
#include "services/story_save_models.h"
#include "support/record_json.h"
#include "support/story_save_sandbox.h"

namespace zv {
namespace {

using Recovery = StorySaveWarning::Recovery;

using test::keysOf;

std::vector<std::string> storySaveServiceIdsOf(const StoryState::TextSet& set) { return {set.begin(), set.end()}; }

// One completed episode plus a flag that tells the saves of a test apart. Slots made from it
// therefore report one completed episode.
StoryState playedState(const std::string& flag) {
  return StoryState::initial().startEpisode("ep_01_awakening").completeEpisode("ep_01_awakening", true).withFlag(flag);
}

class StorySaveServiceTest : public ::testing::Test {
 protected:
  StoryState load() { return saves.run(service.loadAutosave()); }
  std::vector<SaveSlot> slots() { return saves.run(service.listSlots()); }
  // Has to come before the load, because the chosen file name decides which autosave is read and
  // whether the import is considered. Without it the service works on the story mode autosave.
  void useDemo() { service.setAutosaveFile(std::string(StorySaveService::kDemoAutosave)); }
  StoryState stateIn(const std::string& name) { return decodeStoryState(saves.read(name).value()); }
  // Microseconds from the process-wide clock, which stands still until a test advances it. That is
  // why times can be compared exactly.
  std::int64_t now() const { return Clock::instance().epochMicros(); }

  // Declared before the service, so the folder, database and clock are in place first and outlive
  // it.
  test::StorySaveSandbox saves;
  StorySaveService service;
};

// ---- first start and the envelope ----

TEST_F(StorySaveServiceTest, FirstStartOnTheDemoProfileWritesBothMarkersAndAFreshAutosave) {
  // With the legacy tables present but empty, and with them gone altogether.
  for (const bool dropTables : {false, true}) {
    SCOPED_TRACE(dropTables ? "no legacy tables" : "empty legacy tables");
    // Removes markers and autosave from the pass before, so the second pass is a first start
    // again.
    saves.files().removeAll(saves.folder());
    if (dropTables) {
      saves.withDatabase([](SqlConnection& db) {
        for (const char* table : {"story_state", "story_save_slots", "story_achievements", "story_gallery"})
          db.execute(std::string("DROP TABLE ") + table);
      });
    }
    useDemo();
    const auto state = load();
    EXPECT_EQ(saves.read(".demo_split_done"), "done");
    EXPECT_EQ(saves.read(".migrated_from_sqlite"), "no legacy save");
    const auto envelope = saves.readJson("demo_autosave.json");
    EXPECT_EQ(keysOf(envelope), (std::vector<std::string>{"schemaVersion", "savedAt", "meta", "state"}));
    EXPECT_EQ(keysOf(envelope["state"]["episodeProgress"]),
              (std::vector<std::string>{"ep_00_test", "ep_01_awakening", "ep_demo_tutorial"}));
    // The state handed to the caller and the one just written must be the same, or the next start
    // would show something else.
    EXPECT_EQ(state, decodeStoryState(saves.read("demo_autosave.json").value()));
    EXPECT_FALSE(saves.has("story_autosave.json"));
    // Absent tables count as having no legacy save, not as a failed import, so the log stays free
    // of a complaint.
    EXPECT_FALSE(saves.log().contains("legacy import skipped"));
    EXPECT_EQ(service.lastLoadWarning(), std::nullopt);
  }
}

// The split marker is written on either profile, while the import marker belongs to the demo
// profile. Its absence here leaves a later demo start free to import.
TEST_F(StorySaveServiceTest, TheStoryModeProfileNeverImports) {
  load();
  EXPECT_TRUE(saves.has("story_autosave.json"));
  EXPECT_TRUE(saves.has(".demo_split_done"));
  EXPECT_FALSE(saves.has(".migrated_from_sqlite"));
}

TEST_F(StorySaveServiceTest, TheEnvelopeIsIndentedKeepsItsKeyOrderAndWritesTextAsItIs) {
  const auto state = StoryState::initial().startEpisode("ep_01_awakening").withVariable("answer", "Étoile");
  // The creation time lies 1000 microseconds, which is one millisecond, before the time of saving,
  // so a mix-up of the two fields would be noticed.
  const auto text = encodeStorySave(state, "Zweite Rückkehr", now() - 1000);
  EXPECT_TRUE(text.starts_with("{\n  \"schemaVersion\": 2,\n  \"savedAt\": \"")) << text;
  // Accented letters stand in the file as themselves and not as escape sequences.
  EXPECT_NE(text.find("\"slotName\": \"Zweite Rückkehr\""), std::string::npos);
  EXPECT_NE(text.find("\"answer\": \"Étoile\""), std::string::npos);
  const auto envelope = parseJson(text);
  EXPECT_EQ(keysOf(envelope["meta"]), (std::vector<std::string>{"slotName", "currentEpisodeId", "episodesCompleted",
                                                                "createdAt", "lastPlayedAt"}));
  EXPECT_EQ(envelope["meta"]["currentEpisodeId"], "ep_01_awakening");
  EXPECT_EQ(envelope["meta"]["createdAt"], localIsoTimestamp(now() - 1000));
  EXPECT_EQ(envelope["savedAt"], localIsoTimestamp(now()));
  EXPECT_EQ(decodeStoryState(text), state);
  // An autosave has no name and was created when it was written.
  const auto autosave = parseJson(encodeStorySave(state));
  EXPECT_TRUE(autosave["meta"]["slotName"].is_null());
  EXPECT_EQ(autosave["meta"]["createdAt"], autosave["savedAt"]);
}

// ---- the demo split ----

TEST_F(StorySaveServiceTest, APreExistingAutosaveMovesToTheDemoProfileOnce) {
  const auto old = encodeStorySave(playedState("old"));
  saves.put("autosave.json", old);
  saves.put("story_autosave.json", encodeStorySave(playedState("story")));
  // The story profile is active and loads its own file, yet the old autosave still moves: the
  // split does not depend on the profile in use.
  EXPECT_TRUE(load().hasFlag("story"));
  // The text is moved unchanged, without being decoded and encoded again.
  EXPECT_EQ(saves.read("demo_autosave.json"), old);
  EXPECT_FALSE(saves.has("autosave.json"));
  EXPECT_TRUE(saves.log().contains("[StorySave] split pre-existing autosave → demo profile"));
  EXPECT_EQ(saves.read(".demo_split_done"), "done");
}

// An existing demo autosave takes precedence and the old file stays where it is. The marker is
// written all the same, because there is nothing left to try.
TEST_F(StorySaveServiceTest, WithBothAutosavesPresentNothingMovesButTheSplitIsDone) {
  saves.put("autosave.json", encodeStorySave(playedState("old")));
  saves.put("demo_autosave.json", encodeStorySave(playedState("demo")));
  useDemo();
  EXPECT_TRUE(load().hasFlag("demo"));
  EXPECT_TRUE(saves.has("autosave.json"));
  EXPECT_EQ(saves.read(".demo_split_done"), "done");
}

TEST_F(StorySaveServiceTest, AFailedSplitLeavesNoMarkerSoTheNextLoadTriesAgain) {
  const auto old = encodeStorySave(playedState("old"));
  saves.put("autosave.json", old);
  // Refusing the target makes the move fail after the old file was found. The old file must
  // survive, and without a marker the split stays open for the next load.
  saves.refuse("demo_autosave.json");
  EXPECT_FALSE(load().hasFlag("old"));
  EXPECT_TRUE(saves.log().contains("[StorySave] demo split skipped: "));
  EXPECT_FALSE(saves.has(".demo_split_done"));
  EXPECT_EQ(saves.read("autosave.json"), old);
  // The story profile still loads and saves.
  EXPECT_TRUE(saves.has("story_autosave.json"));
}

// ---- reading the autosave ----

TEST_F(StorySaveServiceTest, ABlankAutosaveStartsAfreshWithoutComplaint) {
  // Nothing but white space counts as having no save rather than as a damaged one, so there is no
  // warning and no log line. The file is then rewritten as a full envelope.
  saves.put("story_autosave.json", "  \n\t");
  EXPECT_EQ(load().episodeProgress().size(), 3u);
  EXPECT_FALSE(saves.log().contains("unreadable"));
  EXPECT_EQ(service.lastLoadWarning(), std::nullopt);
  EXPECT_TRUE(saves.readJson("story_autosave.json").contains("state"));
}

// Older saves may hold the state directly, without schemaVersion, meta or a "state" key around it.
// Such a file has to load like any other.
TEST_F(StorySaveServiceTest, ABareStateAutosaveLoads) {
  const auto state = playedState("bare");
  saves.put("story_autosave.json", state.toJson().dump());
  EXPECT_EQ(load(), state);
}

TEST_F(StorySaveServiceTest, AnUnreadableAutosaveWithoutBackupIsReportedKeptAndReseeded) {
  // The envelope parses, and the fault lies in one field inside the state. The log has to name
  // that field by its path, state.lastPlayedAt.
  const std::string damaged = R"({"schemaVersion": 2, "state": {"lastPlayedAt": "not a time"}})";
  saves.put("story_autosave.json", damaged);
  const auto state = load();
  EXPECT_EQ(state.episodeProgress().size(), 3u);
  EXPECT_TRUE(
      saves.log().contains("[StorySave] story_autosave.json unreadable (Type error in StorySave at "
                           "\"state.lastPlayedAt\""));
  EXPECT_TRUE(saves.log().contains(") — reseeding"));
  EXPECT_EQ(saves.read(".backup/story_autosave.json.corrupt"), damaged);
  // The damaged text goes to the .corrupt file. Stored as .bak, it would pass for a copy worth
  // restoring.
  EXPECT_FALSE(saves.has(".backup/story_autosave.json.bak"));
  ASSERT_TRUE(service.lastLoadWarning().has_value());
  EXPECT_EQ(service.lastLoadWarning()->recovery, Recovery::startedFresh);
  EXPECT_EQ(service.lastLoadWarning()->fileName, "story_autosave.json");
  // The fresh state is written at once, so the next load finds a readable file.
  EXPECT_EQ(stateIn("story_autosave.json"), state);
}

TEST_F(StorySaveServiceTest, ACorruptAutosaveWithAGoodBackupLoadsTheBackupAndKeepsBoth) {
  const auto good = playedState("good");
  const auto goodText = encodeStorySave(good);
  saves.put("story_autosave.json", "{ truncated");
  saves.put(".backup/story_autosave.json.bak", goodText);
  // The backup is decoded and also copied back as the autosave, text for text, while the damaged
  // file is kept aside.
  EXPECT_EQ(load(), good);
  EXPECT_TRUE(saves.log().contains("[StorySave] story_autosave.json unreadable ("));
  EXPECT_FALSE(saves.log().contains("reseeding"));
  EXPECT_EQ(saves.read(".backup/story_autosave.json.corrupt"), "{ truncated");
  EXPECT_EQ(saves.read("story_autosave.json"), goodText);
  ASSERT_TRUE(service.lastLoadWarning().has_value());
  EXPECT_EQ(service.lastLoadWarning()->recovery, Recovery::restoredBackup);
  EXPECT_FALSE(service.lastLoadWarning()->message().empty());

  // The next save backs up the restored copy: the good progress survives it.
  saves.run(service.saveAutosave(good.withFlag("later")));
  // After the repair, the file that gets backed up is the restored copy. Had the damaged text
  // stayed in place, the good state would exist only in the old backup.
  EXPECT_EQ(stateIn(".backup/story_autosave.json.bak"), good);
  EXPECT_EQ(saves.read(".backup/story_autosave.json.corrupt"), "{ truncated");
}

TEST_F(StorySaveServiceTest, ABlankAutosaveWithAGoodBackupLoadsTheBackup) {
  const auto good = playedState("good");
  saves.put("story_autosave.json", "");
  saves.put(".backup/story_autosave.json.bak", encodeStorySave(good));
  // A blank file alone means a fresh start, but a backup beside it shows that there was progress,
  // so the backup wins and the player is told.
  EXPECT_EQ(load(), good);
  EXPECT_EQ(service.lastLoadWarning()->recovery, Recovery::restoredBackup);
}

TEST_F(StorySaveServiceTest, WhenNeitherTheAutosaveNorItsBackupReadsTheStoryStartsAfresh) {
  // Both files are valid JSON of the wrong shape: a list instead of an object, and flags that are
  // a number. Parsing alone is not enough to accept either one.
  saves.put("story_autosave.json", "[1, 2]");
  saves.put(".backup/story_autosave.json.bak", "{\"flags\": 7}");
  EXPECT_EQ(load().episodeProgress().size(), 3u);
  EXPECT_TRUE(saves.log().contains("reseeding"));
  // An unusable backup is left as it is; only the autosave is replaced.
  EXPECT_EQ(saves.read(".backup/story_autosave.json.bak"), "{\"flags\": 7}");
  EXPECT_EQ(saves.read(".backup/story_autosave.json.corrupt"), "[1, 2]");
  EXPECT_EQ(service.lastLoadWarning()->recovery, Recovery::startedFresh);
}

// There is no save to read, so the load has to write a fresh one, and that write fails. The error
// is thrown, since progress could not be kept in such a folder.
TEST_F(StorySaveServiceTest, AnAutosaveThatCannotBeRewrittenReachesTheCaller) {
  saves.refuse("story_autosave.json");
  EXPECT_THROW(load(), FileSystemError);
  EXPECT_FALSE(saves.has("story_autosave.json"));
}

// ---- slots ----

TEST_F(StorySaveServiceTest, ANewSlotIsNumberedAboveTheHighestSlot) {
  saves.run(service.saveToSlot(1, playedState("one"), "One"));
  // Leaves a gap from 2 to 4. A new slot takes the highest number plus one, here 5 + 1 = 6, and
  // does not fill the gap.
  saves.run(service.saveToSlot(5, playedState("five"), "Five"));
  const auto slot = saves.run(service.createSlot("Six", playedState("six")));
  EXPECT_EQ(slot.id, 6);
  EXPECT_EQ(slot.slotName, "Six");
  EXPECT_EQ(slot.episodesCompleted, 1);
  EXPECT_TRUE(stateIn("slot_6.json").hasFlag("six"));
  std::vector<std::int64_t> ids;
  for (const auto& listed : slots()) ids.push_back(listed.id);
  // Slots come back in ascending order of their numbers.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 5, 6}));
}

TEST_F(StorySaveServiceTest, TheFirstSlotIsOne) {
  EXPECT_EQ(saves.run(service.createSlot("First", StoryState::initial())).id, 1);
}

TEST_F(StorySaveServiceTest, ANewSlotNeverLandsOnAnUnreadableSlotFile) {
  saves.run(service.saveToSlot(1, playedState("one"), "One"));
  // The file cannot be read, but its name still occupies number 4. Counting only readable slots
  // would give the new one number 2 and, later on, number 4 itself.
  saves.put("slot_4.json", "{ damaged");
  const auto listed = slots();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[1].damaged);
  EXPECT_EQ(saves.run(service.createSlot("Next", playedState("next"))).id, 5);
  EXPECT_EQ(saves.read("slot_4.json"), "{ damaged");
}

TEST_F(StorySaveServiceTest, ASlotNumberWithLeadingZerosIsUsedUnderItsOwnFileName) {
  // The name is read as number 7. Calls with id 7 then have to find this file again instead of
  // building slot_7.json from the number.
  saves.put("slot_007.json", encodeStorySave(playedState("seven"), "Seven"));
  const auto listed = slots();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, 7);
  EXPECT_TRUE(saves.run(service.loadSlot(7))->hasFlag("seven"));

  saves.run(service.renameSlot(7, "Lucky"));
  EXPECT_EQ(saves.readJson("slot_007.json")["meta"]["slotName"], "Lucky");
  // Writing to slot_7.json here would leave two files with the same slot number.
  saves.run(service.saveToSlot(7, playedState("later"), std::nullopt));
  EXPECT_TRUE(stateIn("slot_007.json").hasFlag("later"));
  EXPECT_FALSE(saves.has("slot_7.json"));
  // The number 007 counts as 7 when the next free one is worked out, so the new slot gets 8.
  EXPECT_EQ(saves.run(service.createSlot("Eight", StoryState::initial())).id, 8);

  saves.run(service.deleteSlot(7));
  EXPECT_FALSE(saves.has("slot_007.json"));
}

TEST_F(StorySaveServiceTest, RenamingKeepsTheCreationTimeAndTheState) {
  const auto state = playedState("kept");
  const auto created = saves.run(service.createSlot("Before", state));
  const auto createdAt = saves.readJson("slot_1.json")["meta"]["createdAt"];
  // Moves the clock by 90 seconds, so that a renamed slot with a new savedAt but the old createdAt
  // can be told from one whose two times were both renewed.
  saves.database().clock().advanceMicros(90'000'000);
  saves.run(service.renameSlot(created.id, "After"));
  const auto envelope = saves.readJson("slot_1.json");
  EXPECT_EQ(envelope["meta"]["slotName"], "After");
  EXPECT_EQ(envelope["meta"]["createdAt"], createdAt);
  EXPECT_EQ(envelope["savedAt"], localIsoTimestamp(now()));
  EXPECT_EQ(stateIn("slot_1.json"), state);
}

TEST_F(StorySaveServiceTest, SavingIntoASlotKeepsItsNameAndCreationTime) {
  saves.run(service.createSlot("Mine", playedState("first")));
  const auto createdAt = saves.readJson("slot_1.json")["meta"]["createdAt"];
  saves.database().clock().advanceMicros(5'000'000);
  // Passing no name means keeping what the slot has: its name and creation time are read from the
  // existing file before it is replaced.
  saves.run(service.saveToSlot(1, playedState("second"), std::nullopt));
  EXPECT_EQ(saves.readJson("slot_1.json")["meta"]["slotName"], "Mine");
  EXPECT_EQ(saves.readJson("slot_1.json")["meta"]["createdAt"], createdAt);
  EXPECT_TRUE(stateIn("slot_1.json").hasFlag("second"));
  // A new slot written through saveToSlot is named after its number.
  saves.run(service.saveToSlot(3, StoryState::initial(), std::nullopt));
  EXPECT_EQ(saves.readJson("slot_3.json")["meta"]["slotName"], "Save 3");
}

TEST_F(StorySaveServiceTest, ABareStateSlotListsUnderItsNumberWithNothingCompleted) {
  saves.put("slot_2.json", playedState("bare").withFlag("x").toJson().dump());
  const auto listed = slots();
  ASSERT_EQ(listed.size(), 1u);
  // The count comes from the envelope's meta and not from the state. The state has one completed
  // episode, yet the slot lists 0 because a bare state has no meta. The name falls back to the
  // slot number.
  EXPECT_EQ(listed[0],
            (SaveSlot{.id = 2, .slotName = "Save 2", .episodesCompleted = 0, .lastPlayedAt = now(), .savedAt = now()}));
}

TEST_F(StorySaveServiceTest, ASlotIsDatedByItsLastSaveNotByWhenItsEpisodeWasLastPlayed) {
  const auto state = playedState("dated");
  saves.run(service.createSlot("Dated", state));
  // One hour, so the time of saving and the time of last play lie clearly apart although the state
  // is the same.
  saves.database().clock().advanceMicros(3'600'000'000);
  saves.run(service.saveToSlot(1, state, std::nullopt));
  const auto listed = slots();
  ASSERT_EQ(listed.size(), 1u);
  // Dividing by 1,000,000 compares whole seconds, so a difference in the fractions does not
  // matter.
  EXPECT_EQ(listed[0].savedAt / 1'000'000, now() / 1'000'000);
  EXPECT_EQ(listed[0].lastPlayedAt, state.lastPlayedAt());
  EXPECT_NE(listed[0].savedAt / 1'000'000, listed[0].lastPlayedAt / 1'000'000);
}

TEST_F(StorySaveServiceTest, ADamagedSlotWithAGoodBackupIsRestoredKeptAsideAndToldOnce) {
  const auto good = playedState("good");
  const auto goodText = encodeStorySave(good, "Before the duel");
  saves.put("slot_2.json", "{ torn");
  saves.put(".backup/slot_2.json.bak", goodText);
  saves.run(service.saveToSlot(1, playedState("other"), "Other"));

  // The listing does the repair: it sets the damaged file aside, puts the backup back in its place
  // and then lists the slot as a normal one.
  const auto listed = slots();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_FALSE(listed[1].damaged);
  EXPECT_EQ(listed[1].slotName, "Before the duel");
  EXPECT_EQ(saves.read("slot_2.json"), goodText);
  EXPECT_EQ(saves.read(".backup/slot_2.json.corrupt"), "{ torn");
  // The backup is copied, not moved, so it is still there after the restore.
  EXPECT_EQ(saves.read(".backup/slot_2.json.bak"), goodText);
  EXPECT_EQ(saves.run(service.loadSlot(2)), good);
  EXPECT_TRUE(saves.log().contains("[StorySave] slot_2.json unreadable — restoring its backup"));

  // Taking the restored slots also empties the list, so the player hears of a repair once.
  EXPECT_EQ(service.takeRestoredSlots(), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(restoredSlotsMessage({2}), "Slot 2 was damaged and has been restored from its backup");
  // Told once: the slot reads now, and a second listing restores nothing.
  EXPECT_TRUE(service.takeRestoredSlots().empty());
  EXPECT_FALSE(slots()[1].damaged);
  EXPECT_TRUE(service.takeRestoredSlots().empty());
}

TEST_F(StorySaveServiceTest, ADamagedSlotWithoutAGoodBackupIsListedAsDamagedUntilDeleted) {
  // No backup at all, and a backup that is damaged too.
  for (const char* backup : {"", "[1, 2]"}) {
    SCOPED_TRACE(backup);
    saves.files().removeAll(saves.folder());
    saves.put("slot_3.json", "{ torn");
    if (*backup != '\0') saves.put(".backup/slot_3.json.bak", backup);
    const auto listed = slots();
    ASSERT_EQ(listed.size(), 1u);
    // Compares the whole record: apart from number, name and the damaged mark, the fields keep
    // their defaults, since nothing could be read from the file.
    EXPECT_EQ(listed[0], (SaveSlot{.id = 3, .slotName = "Save 3", .damaged = true}));
    // Listing must not replace or remove a file it cannot repair; it stays until the player
    // deletes the slot.
    EXPECT_EQ(saves.read("slot_3.json"), "{ torn");
    EXPECT_TRUE(service.takeRestoredSlots().empty());
    saves.run(service.deleteSlot(3));
    EXPECT_TRUE(slots().empty());
  }
}

// The wording follows the count: no slots give no text, one slot uses the singular, and more are
// joined by commas with "and" before the last, as in "1, 2 and 5".
TEST(StorySaveRestoredSlots, OneSentenceNamesEveryRestoredSlot) {
  EXPECT_EQ(restoredSlotsMessage({}), "");
  EXPECT_EQ(restoredSlotsMessage({4, 7}), "Slots 4 and 7 were damaged and have been restored from their backups");
  EXPECT_EQ(restoredSlotsMessage({1, 2, 5}), "Slots 1, 2 and 5 were damaged and have been restored from their backups");
}

// An absent slot and a damaged one must stay distinguishable. The first gives no value and the
// second throws the parse error.
TEST_F(StorySaveServiceTest, MissingAndDamagedSlotsLoadAsNothingAndAsTheirError) {
  EXPECT_EQ(saves.run(service.loadSlot(9)), std::nullopt);
  saves.put("slot_9.json", "{ damaged");
  EXPECT_THROW(saves.run(service.loadSlot(9)), JsonParseError);
  // Renaming has to read the slot first, so the damaged file stops it before anything is written.
  EXPECT_THROW(saves.run(service.renameSlot(9, "x")), JsonParseError);
  EXPECT_EQ(saves.read("slot_9.json"), "{ damaged");
  // Renaming a slot that does not exist does nothing and, above all, creates no file.
  saves.run(service.renameSlot(10, "nobody"));
  EXPECT_FALSE(saves.has("slot_10.json"));
}

// A slot file and whether it reads; one that does not is listed as damaged.
struct SlotListCase {
  const char* name;
  const char* text;
  // The expected value of damaged is the opposite of this one.
  bool reads;
  friend void PrintTo(const SlotListCase& c, std::ostream* out) { *out << c.name; }
};

class StorySaveServiceSlotList : public StorySaveServiceTest, public ::testing::WithParamInterface<SlotListCase> {};

TEST_P(StorySaveServiceSlotList, ListsEveryFileAndMarksThoseThatDoNotReadAsDamaged) {
  saves.put("slot_3.json", GetParam().text);
  const auto listed = slots();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].damaged, !GetParam().reads);
}

// None of these files has a state, so listing judges a slot by its savedAt and meta alone. Missing
// fields are accepted, and so are times that are text but cannot be parsed. A field of the wrong
// type, such as a number for a name, marks the slot as damaged. A count of 2.7 reads because it is
// a number, while the text "2" does not.
INSTANTIATE_TEST_SUITE_P(
    Files, StorySaveServiceSlotList,
    ::testing::Values(
        SlotListCase{"Envelope", R"({"savedAt": "2026-01-01T00:00:00.000", "meta": {"slotName": "A"}})", true},
        SlotListCase{"RealCompletedCount", R"({"meta": {"episodesCompleted": 2.7}})", true},
        SlotListCase{"UnparseableTimesFallBack", R"({"savedAt": "soon", "meta": {"lastPlayedAt": "later"}})", true},
        SlotListCase{"NotJson", "{ damaged", false}, SlotListCase{"Blank", "  ", false},
        SlotListCase{"NotAnObject", "[]", false}, SlotListCase{"MetaNotAnObject", R"({"meta": 3})", false},
        SlotListCase{"NameNotText", R"({"meta": {"slotName": 4}})", false},
        SlotListCase{"CountNotANumber", R"({"meta": {"episodesCompleted": "2"}})", false},
        SlotListCase{"CreatedAtNotText", R"({"meta": {"createdAt": 1}})", false},
        SlotListCase{"SavedAtNotText", R"({"savedAt": false})", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The names fail for different reasons: no digits, a letter after the digit, a minus sign, a
// number beyond the 64-bit range, no slot prefix, or an extra ending. They hold valid saves, so
// the name alone rules them out, and they do not influence the next slot number either.
TEST_F(StorySaveServiceTest, OnlySlotFileNamesCountAsSlots) {
  for (const char* name : {"slot_.json", "slot_1a.json", "slot_-2.json", "slot_99999999999999999999.json",
                           "story_autosave.json", "slot_3.json.tmp"})
    saves.put(name, encodeStorySave(StoryState::initial(), "x"));
  EXPECT_TRUE(slots().empty());
  EXPECT_EQ(saves.run(service.createSlot("First", StoryState::initial())).id, 1);
}

// ---- the legacy import ----

class StorySaveLegacyImportTest : public StorySaveServiceTest {
 protected:
  void SetUp() override {
    useDemo();
    // The slot table as the first story mode may have left it, without the later constraints.
    saves.withDatabase([](SqlConnection& db) {
      // Replaces the table with one that has no constraints, so the tests can insert rows without
      // an id, a name or a state.
      db.execute("DROP TABLE story_save_slots");
      db.execute("CREATE TABLE story_save_slots (slot_id INTEGER, slot_name TEXT, state_data TEXT)");
    });
  }
  void legacyState(const std::string& stateData) {
    saves.withDatabase([&](SqlConnection& db) {
      db.insert("story_state", {{"state_id", "1"}, {"state_data", stateData}});
    });
  }
  // Takes Json values so that a test can pass null for any column.
  void legacySlot(Json slotId, Json name, Json stateData) {
    saves.withDatabase([&](SqlConnection& db) {
      db.insert("story_save_slots", {{"slot_id", slotId}, {"slot_name", name}, {"state_data", stateData}});
    });
  }
  // The row is written for locked entries too; is_unlocked decides whether the import should take
  // it.
  void unlocked(const char* table, const char* column, const char* id, int isUnlocked) {
    saves.withDatabase([&](SqlConnection& db) { db.insert(table, {{column, id}, {"is_unlocked", isUnlocked}}); });
  }
};

TEST_F(StorySaveLegacyImportTest, ImportsTheStateItsUnlocksAndEveryReadableSlot) {
  // The state text claims an achievement that has no row in the achievements table. It is missing
  // from the imported state, so the table decides and not the text.
  legacyState(playedState("legacy").withUnlockedAchievement("from_text").toJson().dump());
  unlocked("story_achievements", "achievement_id", "first_victory", 1);
  unlocked("story_achievements", "achievement_id", "locked_one", 0);
  unlocked("story_gallery", "gallery_id", "cg_01", 1);
  legacySlot(2, "Before the duel", playedState("two").toJson().dump());
  legacySlot(3, nullptr, playedState("three").toJson().dump());
  legacySlot(4, "Broken", "{ not json");
  // Without an id there is no file name for the slot, and without a state there is nothing to
  // save, so this row and the one with number 6 are left out.
  legacySlot(nullptr, "No id", playedState("x").toJson().dump());
  legacySlot(6, "No state", nullptr);
  // Stands after the broken row, so it shows that one bad slot does not end the import.
  legacySlot(7, "After the broken one", playedState("seven").toJson().dump());

  const auto state = load();
  EXPECT_TRUE(state.hasFlag("legacy"));
  EXPECT_EQ(storySaveServiceIdsOf(state.unlockedAchievements()), (std::vector<std::string>{"first_victory"}));
  EXPECT_EQ(storySaveServiceIdsOf(state.unlockedGallery()), (std::vector<std::string>{"cg_01"}));
  EXPECT_EQ(stateIn("demo_autosave.json"), state);
  EXPECT_EQ(saves.read(".migrated_from_sqlite"), "imported");
  EXPECT_TRUE(saves.log().contains("[StorySave] imported legacy SQLite save → demo_autosave.json"));
  EXPECT_TRUE(saves.log().contains("[StorySave] legacy slot 4 skipped: "));

  const auto listed = slots();
  // Of the six rows, 2, 3 and 7 arrive. Row 3 had no name and is listed as Save 3.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].slotName, "Before the duel");
  EXPECT_EQ(listed[1].slotName, "Save 3");
  EXPECT_EQ(listed[2].id, 7);
  EXPECT_TRUE(saves.run(service.loadSlot(7))->hasFlag("seven"));
}

TEST_F(StorySaveLegacyImportTest, AnEmptyLegacyStateCountsAsNoLegacySave) {
  // An empty object counts as no save even with spaces around it, so a fresh state is seeded and
  // the marker records that there was nothing to import.
  legacyState("  {}  ");
  EXPECT_EQ(load().episodeProgress().size(), 3u);
  EXPECT_EQ(saves.read(".migrated_from_sqlite"), "no legacy save");
}

TEST_F(StorySaveLegacyImportTest, AnUnreadableLegacyStateIsLoggedAndRetriedAtTheNextMissingAutosave) {
  legacyState("{\"flags\": \"not a list\"}");
  EXPECT_EQ(load().episodeProgress().size(), 3u);
  EXPECT_TRUE(saves.log().contains("[StorySave] legacy import skipped: "));
  // Without a marker the import stays open, so a failure is not taken for a finished migration.
  EXPECT_FALSE(saves.has(".migrated_from_sqlite"));
  // The failed import still left a fresh autosave behind. It has to go first, because the import
  // is considered only when the demo autosave is missing.
  saves.run(deleteStorySave("demo_autosave.json"));
  // Clears the first attempt's line, so the message found below must come from the second attempt.
  saves.log().clear();
  load();
  EXPECT_TRUE(saves.log().contains("[StorySave] legacy import skipped: "));
}

TEST_F(StorySaveLegacyImportTest, RunsOnlyOnceAndOnlyWhenTheDemoAutosaveIsMissing) {
  legacyState(playedState("legacy").toJson().dump());
  EXPECT_TRUE(load().hasFlag("legacy"));
  saves.run(deleteStorySave("demo_autosave.json"));
  // The autosave is missing again, but the marker from the first import blocks a second one, so
  // deleted progress does not come back.
  EXPECT_FALSE(load().hasFlag("legacy"));

  // A readable demo autosave is never replaced by the legacy tables, marker or not.
  saves.files().removeFile(saves.pathOf(".migrated_from_sqlite"));
  // With the marker removed, the existing autosave is all that stands between the player's
  // progress and the legacy tables. The load reads it and does not write the marker again.
  saves.run(service.saveAutosave(playedState("mine")));
  EXPECT_TRUE(load().hasFlag("mine"));
  EXPECT_FALSE(saves.has(".migrated_from_sqlite"));
}

}  // namespace
}  // namespace zv
