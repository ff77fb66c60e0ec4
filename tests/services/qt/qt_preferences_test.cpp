/*
 * Checks that preferences written to an INI file come back with the right value and type, and that
 * a missing key or a value of another kind reads as nullopt. Each test writes inside an inner
 * block, so the writer is destroyed before a second store opens the file or a copy of it. The last
 * test goes one step further and passes odd volumes from the file through the store into the audio
 * controller.
 */
#include "services/qt/qt_preferences.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_controller.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "support/fake_audio_engine.h"

namespace zv {
namespace {

TEST(QtPreferences, ValuesSurviveANewStoreOnTheSameFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefs.ini"));
  {
    QtPreferences prefs(file);
    prefs.setString("user_name", "Zéphyn");
    prefs.setInt("story_duel_level", 4);
    prefs.setDouble("master_volume", 0.25);
    prefs.setBool("music_muted", true);
  }
  QtPreferences reopened(file);
  EXPECT_EQ(reopened.getString("user_name"), "Zéphyn");
  EXPECT_EQ(reopened.getInt("story_duel_level"), 4);
  EXPECT_EQ(reopened.getDouble("master_volume"), 0.25);
  EXPECT_EQ(reopened.getBool("music_muted"), true);
  // The key exists but holds text that is no number, which reads the same as a missing key.
  EXPECT_EQ(reopened.getInt("user_name"), std::nullopt);
  EXPECT_EQ(reopened.getBool("missing"), std::nullopt);
  reopened.remove("user_name");
  EXPECT_FALSE(reopened.contains("user_name"));
}

TEST(QtPreferences, ClearRemovesEveryKeyFromTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefs.ini"));
  {
    QtPreferences prefs(file);
    prefs.setString("card_version", "7");
    prefs.setBool("audio_muted", true);
    prefs.clear();
  }
  QtPreferences reopened(file);
  EXPECT_FALSE(reopened.contains("card_version"));
  EXPECT_FALSE(reopened.contains("audio_muted"));
}

// The settings store caches a file for the whole process; a copy under a new name is read back from
// disk, as the next run of the game would read it.
QString copiedFile(const QTemporaryDir& dir, const QString& file) {
  const QString copy = dir.filePath(QStringLiteral("copy.ini"));
  // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
  QFile::remove(copy);
  EXPECT_TRUE(QFile::copy(file, copy));
  return copy;
}

TEST(QtPreferences, ListsOfAnyLengthComeBackFromTheFileAsLists) {
  using Names = std::vector<std::string>;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefs.ini"));
  {
    QtPreferences prefs(file);
    // These are the lengths where a list is easily lost in a text format: an empty one must not
    // read as missing, a single entry must not turn into plain text despite its comma and quotes,
    // and an empty last entry must not be dropped.
    prefs.setStringList("none", {});
    prefs.setStringList("one", {"Ember, \"the\" Deck"});
    prefs.setStringList("three", {"Zéphyn", "Tide", ""});
  }
  QtPreferences reopened(copiedFile(dir, file));
  EXPECT_EQ(reopened.getStringList("none"), Names{});
  EXPECT_EQ(reopened.getStringList("one"), Names{"Ember, \"the\" Deck"});
  EXPECT_EQ(reopened.getStringList("three"), (Names{"Zéphyn", "Tide", ""}));
  EXPECT_EQ(reopened.getString("one"), std::nullopt);
  EXPECT_EQ(reopened.getInt("none"), std::nullopt);
  EXPECT_EQ(reopened.getStringList("missing"), std::nullopt);
}

TEST(QtPreferences, ATextIsNoListButAListWrittenByTheSettingsStoreIs) {
  using Names = std::vector<std::string>;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefs.ini"));
  {
    // Writes with QSettings directly, without the store's own way of writing lists, to show which
    // foreign values getStringList accepts: the pair does, a lone text or number does not.
    QSettings raw(file, QSettings::IniFormat);
    raw.setValue(QStringLiteral("text"), QStringLiteral("Ember"));
    raw.setValue(QStringLiteral("number"), 4);
    raw.setValue(QStringLiteral("pair"), QStringList{QStringLiteral("Ember"), QStringLiteral("Tide")});
  }
  QtPreferences reopened(copiedFile(dir, file));
  EXPECT_EQ(reopened.getStringList("text"), std::nullopt);
  EXPECT_EQ(reopened.getStringList("number"), std::nullopt);
  EXPECT_EQ(reopened.getStringList("pair"), (Names{"Ember", "Tide"}));
}

// A settings file a player edited by hand: the audio volumes come back as the numbers typed, and the
// audio controller loads them within the volume range.
TEST(QtPreferences, HandTypedVolumesLoadWithinTheVolumeRange) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefs.ini"));
  {
    QFile edited(file);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Text));
    // QSettings treats keys in the General section as top-level keys, so they are read by their
    // bare names, without a section prefix.
    edited.write("[General]\naudio_master_volume=inf\naudio_sfx_volume=-3\naudio_music_volume=nan\n");
  }
  auto prefs = std::make_shared<QtPreferences>(file);
  EXPECT_EQ(prefs->getDouble("audio_master_volume"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(prefs->getDouble("audio_sfx_volume"), -3.0);
  ASSERT_TRUE(prefs->getDouble("audio_music_volume").has_value());
  // A nan is unequal to itself, so EXPECT_EQ could not confirm it.
  EXPECT_TRUE(std::isnan(*prefs->getDouble("audio_music_volume")));

  // The preferences must be in place before the controller loads its volumes in init(), and the
  // reset makes sure that no controller from an earlier test is reused.
  Preferences::setInstance(prefs);
  AudioController::resetInstance();
  AudioController& audio = AudioController::instance();
  audio.setEngine(std::make_shared<test::FakeAudioEngine>());
  VirtualScheduler scheduler;
  runToCompletion(scheduler, audio.init());
  EXPECT_TRUE(audio.isInitialized());
  EXPECT_DOUBLE_EQ(audio.masterVolume(), 1.0) << "inf is full volume";
  EXPECT_DOUBLE_EQ(audio.sfxVolume(), 0.0) << "below zero is silence";
  EXPECT_DOUBLE_EQ(audio.musicVolume(), AudioController::kDefaultMusicVolume) << "nan is the default";
  // Both are process-wide, so they are put back; otherwise later tests would run with these
  // volumes and a store whose directory is deleted.
  AudioController::resetInstance();
  Preferences::setInstance(nullptr);
}

}  // namespace
}  // namespace zv
