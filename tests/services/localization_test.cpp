/*
 * Checks how display texts are loaded and looked up: from parsed JSON, from an in-memory bundle
 * and from the files in the source tree. Keys are dotted paths, and a key without a text comes
 * back as itself. Gaps are reported through the log, so tests that check those lines open their
 * capture first.
 */
#include "services/localization.h"

#include <gtest/gtest.h>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "support/test_paths.h"

namespace zv {
namespace {

TEST(Localization, ReadsNestedAndFlatKeysAndLeavesOutWhatIsNoText) {
  log::ScopedCapture logs;
  // A flat key with a dot and a key nested in an object are asked for in the same dotted form. The
  // number 3 is left out, not turned into text.
  const Localization texts = Localization::fromJson(
      parseJson(R"({"app.title": "Zephyn Vantor", "splash": {"loading": "Aligning"}, "count": 3})"), "en.json");
  EXPECT_EQ(texts.text("app.title"), "Zephyn Vantor");
  EXPECT_EQ(texts.text("splash.loading"), "Aligning");
  EXPECT_FALSE(texts.has("count"));
  EXPECT_TRUE(logs.contains("en.json: \"count\" is not a text"));
}

TEST(Localization, AMissingKeyShowsTheKeyAndIsLoggedOnce) {
  log::ScopedCapture logs;
  const Localization texts = Localization::fromJson(parseJson(R"({"common.retry": "Retry"})"));
  EXPECT_EQ(texts.text("errors.unknown"), "errors.unknown");
  EXPECT_EQ(texts.text("errors.unknown"), "errors.unknown");
  EXPECT_EQ(texts.text("common.retry"), "Retry");
  EXPECT_EQ(logs.count("No text for \"errors.unknown\""), 1u);
}

TEST(Localization, LoadsTheEnglishFileForAnyLocaleItDoesNotKnow) {
  MemoryAssetBundle assets;
  assets.add("assets/i18n/en.json", R"({"app.title": "Zephyn Vantor"})");
  Localization texts;
  // The bundle holds only en.json, so loading "fr" can succeed only through the fallback, and
  // locale() then names the language that was really loaded.
  EXPECT_TRUE(texts.load(assets, "fr"));
  EXPECT_EQ(texts.locale(), "en");
  EXPECT_EQ(texts.text("app.title"), "Zephyn Vantor");
  EXPECT_EQ(Localization::supportedLocales(), (std::vector<std::string>{"en"}));
}

TEST(Localization, AMissingOrBrokenFileLeavesNoTextsAndSaysSo) {
  log::ScopedCapture logs;
  MemoryAssetBundle assets;
  Localization texts;
  EXPECT_FALSE(texts.load(assets));
  EXPECT_TRUE(logs.contains("assets/i18n/en.json is missing"));
  assets.add("assets/i18n/en.json", "{ not json");
  EXPECT_FALSE(texts.load(assets));
  EXPECT_EQ(texts.size(), 0u);
  EXPECT_EQ(texts.text("app.title"), "app.title");
}

TEST(Localization, TheShippedTextsHoldEveryKeyTheSplashAndTheShellAskFor) {
  FileAssetBundle assets(test::sourceRoot().string());
  Localization texts;
  // Stops here if the real files do not load, as the key checks below would then say nothing
  // useful.
  ASSERT_TRUE(texts.load(assets));
  for (const char* key : {"app.title", "splash.press_any_button", "splash.loading", "errors.unknown", "common.retry"})
    EXPECT_TRUE(texts.has(key)) << key;
}

}  // namespace
}  // namespace zv
