/*
 * Checks the shipped card art in the source tree from both sides. Card files are parsed into
 * models, then one test goes from each card to its picture and another from each picture back to a
 * card id, so an orphan on either side fails. A last test takes the castles and wall of a match
 * and looks up their pictures by the same path rule.
 */
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "game/game_state.h"
#include "models/card_model.h"
#include "support/match_builder.h"
#include "support/test_paths.h"
#include "widgets/painting/card_art_images.h"

namespace zv {
namespace {

// A file that cannot be opened comes back as an empty string, so the failure shows only in
// whatever parses the text.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every shipped card file, read as the catalogue reads it.
std::vector<CardModel> shippedCards() {
  std::vector<CardModel> cards;
  // The walk also enters the art folder below, so the extension test is what keeps the pictures
  // out of the JSON parser.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::sourceRoot() / "assets/cards")) {
    if (entry.path().extension() != ".json") continue;
    cards.push_back(CardModel::fromJson(Json::parse(readFile(entry.path()))));
  }
  return cards;
}

class ShippedCardArt : public ::testing::Test {
 protected:
  // The image store is one shared instance; clearing it before and after keeps pictures from
  // passing between tests.
  ShippedCardArt() : bundle(test::sourceRoot()) { CardArtImages::instance().clear(); }
  ~ShippedCardArt() override { CardArtImages::instance().clear(); }

  FileAssetBundle bundle;
};

TEST_F(ShippedCardArt, EveryCardHasFinishedArtThatDecodes) {
  const auto cards = shippedCards();
  // Without this an empty walk would pass, as the loop below would check nothing.
  ASSERT_GT(cards.size(), 200u);
  for (const CardModel& card : cards) {
    SCOPED_TRACE(card.id);
    ASSERT_TRUE(card.art.has_value());
    EXPECT_EQ(card.art->imagePath, "assets/cards/art/" + card.id + ".jpg");
    EXPECT_FALSE(card.art->isTemp);
    const QImage image = CardArtImages::instance().assetImage(bundle, card.art->imagePath);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(384, 384));
  }
}

TEST_F(ShippedCardArt, EveryPictureBelongsToACard) {
  std::set<std::string> ids;
  for (const CardModel& card : shippedCards()) ids.insert(card.id);
  for (const auto& entry : std::filesystem::directory_iterator(test::sourceRoot() / "assets/cards/art")) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(entry.path().extension(), ".jpg");
    EXPECT_TRUE(ids.contains(entry.path().stem().string()));
  }
}

class BuiltInCardArt : public test::MatchTest {};

// The castles and the wall a match makes for itself wear the art of the shipped cards they copy.
TEST_F(BuiltInCardArt, TheBuiltInCastlesAndWallShowTheShippedPictures) {
  FileAssetBundle bundle(test::sourceRoot());
  // With both castle cards unset, the ones read back below cannot be left over from the fixture.
  match.player(Player::player1).castleCard = nullptr;
  match.player(Player::player2).castleCard = nullptr;
  match->placeStartingWalls();
  std::vector<CardRef> builtIn{match->getCastleCardForPlayer(Player::player1),
                               match->getCastleCardForPlayer(Player::player2)};
  // One wall is enough. If none was placed, the count below is 2 instead of 3 and the test stops.
  for (const UnitRef& unit : match->getPlayerUnits(Player::player1))
    if (unit->card->id == "token_wall") {
      builtIn.push_back(unit->card);
      break;
    }
  ASSERT_EQ(builtIn.size(), 3u);
  for (const CardRef& card : builtIn) {
    SCOPED_TRACE(card->id);
    ASSERT_TRUE(card->art.has_value());
    EXPECT_EQ(card->art->imagePath, "assets/cards/art/" + card->id + ".jpg");
    EXPECT_FALSE(CardArtImages::instance().assetImage(bundle, card->art->imagePath).isNull());
  }
}

}  // namespace
}  // namespace zv
