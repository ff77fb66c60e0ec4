/*
 * Checks how the in-memory preferences keep lists of texts: order and duplicates survive, and a
 * value is read back only as the type it was stored with.
 */
#include "core/platform/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

using Names = std::vector<std::string>;

TEST(MemoryPreferences, AListOfTextsComesBackInItsOrderAndAnEmptyListIsStored) {
  MemoryPreferences prefs;
  prefs.setStringList("decks", {"Ember", "Tide", "Ember"});
  EXPECT_EQ(prefs.getStringList("decks"), (Names{"Ember", "Tide", "Ember"}));
  // Storing an empty list does not remove the key, so it stays distinct from a missing one.
  prefs.setStringList("decks", {});
  EXPECT_TRUE(prefs.contains("decks"));
  EXPECT_EQ(prefs.getStringList("decks"), Names{});
  EXPECT_EQ(prefs.getStringList("missing"), std::nullopt);
}

TEST(MemoryPreferences, AListAndOtherTypesNeverReadAsEachOther) {
  MemoryPreferences prefs;
  prefs.setString("text", "Ember");
  prefs.setInt("number", 3);
  prefs.setStringList("list", {"Ember"});
  // A wrong type reads as no value; it neither throws nor converts.
  EXPECT_EQ(prefs.getStringList("text"), std::nullopt);
  EXPECT_EQ(prefs.getStringList("number"), std::nullopt);
  EXPECT_EQ(prefs.getString("list"), std::nullopt);
  EXPECT_EQ(prefs.getInt("list"), std::nullopt);
}

}  // namespace
}  // namespace zv
