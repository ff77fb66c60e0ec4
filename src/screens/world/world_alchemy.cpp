/*
 * Learns the recipe an item grants, once: a recipe already known brings only a toast, and both
 * ways end in a rebuild.
 */
#include "screens/world/world_map_test_screen_state.h"

namespace zv::world {

void WorldMapTestScreenState::learnRecipe(const ItemDef& item) {
  const std::string recipeId = item.grantsRecipe.value_or("");
  if (learnedRecipeIds.contains(recipeId)) {
    toast("Recipe already known: " + item.name);
  } else {
    learnedRecipeIds.insert(recipeId);
    notifyGain(1, item.name, {}, item.icon, "RECIPE LEARNED", false);
  }
  rebuild();
}

}  // namespace zv::world
