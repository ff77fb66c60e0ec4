#include "services/qt/qt_preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zv
