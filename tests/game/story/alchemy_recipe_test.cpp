/*
 * Checks how an alchemy recipe is read from JSON and how a folder of such files becomes a catalog
 * keyed by recipe id. The first tests parse one record from literal text and pin its field values,
 * its defaults, the truncation of amounts and the path reported for a value of the wrong kind. The
 * fixture tests put files into an in-memory asset bundle, install it as the shared instance, and
 * run the asynchronous loader to its end on a virtual scheduler.
 */
#include "game/story/alchemy_recipe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::readRecord;
using test::typeErrorPath;

TEST(AlchemyRecipe, ReadsItsCostInFileOrderAndItsOutput) {
  const auto recipe = readRecord<AlchemyRecipe>(R"({
    "id": "bind_soul_reaver", "name": "Bind a Soul Reaver", "description": "Hungry and loyal.",
    "cost": {"void_essence": 2, "arcane_dust": 5, "prismatic_shard": 1},
    "output": {"kind": "card", "id": "unit_black_soul_reaver", "amount": 1}})");
  EXPECT_EQ(recipe.id, "bind_soul_reaver");
  EXPECT_EQ(recipe.name, "Bind a Soul Reaver");
  EXPECT_EQ(recipe.description, "Hungry and loyal.");
  // Copying into a vector makes the comparison depend on order. The file lists void_essence before
  // arcane_dust, so a container that sorted its keys would fail here.
  std::vector<std::pair<std::string, std::int64_t>> cost(recipe.cost.begin(), recipe.cost.end());
  EXPECT_EQ(cost, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"void_essence", 2}, {"arcane_dust", 5}, {"prismatic_shard", 1}}));
  EXPECT_EQ(recipe.output, (RecipeOutput{"card", "unit_black_soul_reaver", 1}));
}

TEST(AlchemyRecipe, ARecipeWithoutOutputMakesOneUnknownMaterial) {
  // An absent key, an explicit null and an empty output object must all lead to the same defaults.
  for (const char* text : {"{}", R"({"id": null, "name": null, "description": null, "cost": null, "output": null})",
                           R"({"output": {}})"}) {
    SCOPED_TRACE(text);
    const auto recipe = readRecord<AlchemyRecipe>(text);
    EXPECT_EQ(recipe.id, "?");
    EXPECT_EQ(recipe.name, "?");
    EXPECT_EQ(recipe.description, "");
    EXPECT_TRUE(recipe.cost.empty());
    EXPECT_EQ(recipe.output.kind, "material");
    EXPECT_EQ(recipe.output.id, "?");
    EXPECT_EQ(recipe.output.amount, 1);
  }
}

TEST(AlchemyRecipe, AmountsAreTruncatedTowardZero) {
  const auto recipe = readRecord<AlchemyRecipe>(R"({"cost": {"arcane_dust": 2.5}, "output": {"amount": 3.9}})");
  EXPECT_EQ(recipe.cost.at("arcane_dust"), 2);
  EXPECT_EQ(recipe.output.amount, 3);
}

TEST(AlchemyRecipe, AValueOfTheWrongKindFailsTheWholeFile) {
  // Each row holds one bad value and the dotted path the error must name. A null cost reads as
  // empty, but a null amount inside it is an error, and 1e300 is a number that no 64-bit integer
  // can hold.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"id": 4})", "id"},
      {R"({"name": ["x"]})", "name"},
      {R"({"description": false})", "description"},
      {R"({"cost": []})", "cost"},
      {R"({"cost": {"arcane_dust": "2"}})", "cost.arcane_dust"},
      {R"({"cost": {"arcane_dust": null}})", "cost.arcane_dust"},
      {R"({"cost": {"arcane_dust": 1e300}})", "cost.arcane_dust"},
      {R"({"output": "card"})", "output"},
      {R"({"output": {"kind": 1}})", "output.kind"},
      {R"({"output": {"amount": "many"}})", "output.amount"},
  };
  for (const auto& [text, path] : cases) {
    const char* document = text;  // a lambda may not capture a structured binding under clang 14
    EXPECT_EQ(typeErrorPath([&] { readRecord<AlchemyRecipe>(document); }), path);
  }
}

class RecipeCatalogTest : public ::testing::Test {
 protected:
  // The loader takes no bundle argument, so the bundle has to be installed before load() runs.
  void SetUp() override { AssetBundle::setInstance(assets); }
  void TearDown() override { AssetBundle::setInstance(nullptr); }

  RecipeCatalog load() { return runToCompletion(scheduler, loadRecipeCatalog()); }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(RecipeCatalogTest, ReadsTheRecipeFolderSkippingBadFilesSilently) {
  // Only two of these files may load. Subfolders are searched, broken.json has an amount of the
  // wrong kind, half.json lacks its closing brace, and the last three have another ending or lie
  // outside the folder.
  assets->add("assets/recipes/cards/footmen.json", R"({"id": "footmen", "output": {"kind": "card"}})");
  assets->add("assets/recipes/dust.json", R"({"id": "dust"})");
  assets->add("assets/recipes/broken.json", R"({"id": "broken", "cost": {"arcane_dust": "lots"}})");
  assets->add("assets/recipes/half.json", R"({"id": "half")");
  assets->add("assets/recipes/readme.md", "# recipes");
  assets->add("assets/recipes.json", R"({"id": "beside"})");
  assets->add("assets/ai_decks/dust.json", R"({"id": "deck"})");
  log::ScopedCapture capture;
  const auto catalog = load();
  std::vector<std::string> ids;
  for (const auto& [id, recipe] : catalog) ids.push_back(id);
  // The order is not alphabetical by id, which would put dust first.
  EXPECT_EQ(ids, (std::vector<std::string>{"footmen", "dust"}));
  EXPECT_EQ(catalog.at("footmen").output.kind, "card");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(RecipeCatalogTest, EachLoadReadsTheFilesAgain) {
  assets->add("assets/recipes/dust.json", R"({"id": "dust", "name": "Old"})");
  EXPECT_EQ(load().at("dust").name, "Old");
  // Adding the same path again replaces the file's text, so a catalog cached by the first load
  // would still answer "Old".
  assets->add("assets/recipes/dust.json", R"({"id": "dust", "name": "New"})");
  EXPECT_EQ(load().at("dust").name, "New");
}

}  // namespace
}  // namespace zv
