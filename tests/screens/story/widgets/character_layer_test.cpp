/*
 * Checks where a CharacterLayer puts its sprites, how it stacks them and how strongly it draws the
 * speaker against the others. Tests build the characters with standing and stageOf and pass them
 * to make, which shows the layer on the fixture's host; then they read the sprites back. Later
 * calls of setCharacters change the same layer, and advancing the fixture's scheduler moves the
 * fades on. The last test builds one sprite without a layer.
 */
#include "screens/story/widgets/character_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

CharacterDisplayConfig standing(std::string id, CharacterPosition position, std::string expression = "neutral") {
  return CharacterDisplayConfig{
      .characterId = std::move(id), .expression = std::move(expression), .position = position};
}

// Keyed by character id, so a second config with the same id replaces the first.
StageCharacters stageOf(std::vector<CharacterDisplayConfig> configs) {
  StageCharacters stage;
  for (CharacterDisplayConfig& config : configs) stage.insert_or_assign(config.characterId, std::move(config));
  return stage;
}

// A stage of 1920 x 1080 on the screen, so that it hands its resizes to the layer.
class CharacterLayerTest : public test::ScreenFixture {
 protected:
  CharacterLayerTest() { host.resize(1920, 1080); }
  CharacterLayer& make(StageCharacters characters, std::optional<std::string> speaker) {
    // The host owns the layer through Qt's parent link, so the pointer kept here is only for
    // looking at it.
    layer = new CharacterLayer(std::move(characters), std::move(speaker), frames, &host);
    test::showExposed(host);
    return *layer;
  }

  QWidget host;
  CharacterLayer* layer = nullptr;
};

TEST_F(CharacterLayerTest, CharactersStandAtTheirPlacesDrawnFromLeftToRight) {
  make(stageOf({standing("fool", CharacterPosition::farRight), standing("eris", CharacterPosition::left),
                standing("empress", CharacterPosition::center)}),
       std::string("empress"));
  EXPECT_EQ(layer->geometry(), host.rect()) << "the layer fills the stage";
  const std::vector<CharacterSprite*> sprites = layer->sprites();
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0]->config().characterId, "eris");
  EXPECT_EQ(sprites[1]->config().characterId, "empress");
  EXPECT_EQ(sprites[2]->config().characterId, "fool");
  // A body is 300 x 500 at full scale and stands on the bottom edge: 1080 - 500 = 580. Centred it
  // starts at (1920 - 300) / 2 = 810, and at the far right at 1920 - 300 = 1620.
  EXPECT_EQ(sprites[0]->bodyGeometry(), QRect(50, 580, 300, 500));
  EXPECT_EQ(sprites[1]->bodyGeometry(), QRect(810, 580, 300, 500));
  EXPECT_EQ(sprites[2]->bodyGeometry(), QRect(1620, 580, 300, 500));
  // Qt paints later children over earlier ones, so the child order is the drawing order.
  const QObjectList& order = layer->children();
  EXPECT_LT(order.indexOf(sprites[0]), order.indexOf(sprites[1]));
  EXPECT_LT(order.indexOf(sprites[1]), order.indexOf(sprites[2]));

  EXPECT_EQ(sprites[1]->shownOpacity(), 1.0) << "the active speaker";
  EXPECT_EQ(sprites[0]->shownOpacity(), 0.6);
  EXPECT_EQ(sprites[2]->shownOpacity(), 0.6);
  EXPECT_EQ(sprites[1]->shownName(), QStringLiteral("The Empress III"));
  EXPECT_EQ(sprites[1]->shownExpression(), QStringLiteral("[neutral]"));

  host.resize(1280, 720);
  EXPECT_EQ(sprites[2]->bodyGeometry(), QRect(980, 220, 300, 500)) << "still against the right edge";
}

TEST_F(CharacterLayerTest, TwoAtOnePlaceOverlapTheLaterOnTopAndTheSpeakerChangeFadesOver200Ms) {
  make(stageOf({standing("guard_one", CharacterPosition::right), standing("guard_two", CharacterPosition::right)}),
       std::string("guard_one"));
  std::vector<CharacterSprite*> sprites = layer->sprites();
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->bodyGeometry(), sprites[1]->bodyGeometry());
  // QRect::right() is left + width - 1, hence the extra 1 behind the margin of 50.
  EXPECT_EQ(sprites[0]->bodyGeometry().right(), 1920 - 50 - 1);
  EXPECT_EQ(sprites[1]->shownName(), QStringLiteral("Guard Two"));

  layer->setCharacters(stageOf({standing("guard_one", CharacterPosition::right, "tired"),
                                standing("guard_two", CharacterPosition::right)}),
                       std::string("guard_two"));
  ASSERT_EQ(layer->sprites(), sprites) << "characters that stay keep their sprites";
  EXPECT_EQ(sprites[0]->shownExpression(), QStringLiteral("[tired]"));
  scheduler.advanceBy(100);
  // Half of the 200 ms: guard_one falls from 1.0 to 0.6 and guard_two rises the other way, so both
  // pass 0.8.
  EXPECT_NEAR(sprites[0]->shownOpacity(), 0.8, 1e-9);
  EXPECT_NEAR(sprites[1]->shownOpacity(), 0.8, 1e-9);
  scheduler.advanceBy(100);
  EXPECT_EQ(sprites[0]->shownOpacity(), 0.6);
  EXPECT_EQ(sprites[1]->shownOpacity(), 1.0);

  layer->setCharacters(stageOf({standing("guard_two", CharacterPosition::farLeft)}), std::nullopt);
  ASSERT_EQ(layer->sprites().size(), 1u);
  EXPECT_EQ(layer->sprites()[0]->bodyGeometry().left(), 0);
  layer->setCharacters({}, std::nullopt);
  EXPECT_TRUE(layer->sprites().empty());
}

TEST_F(CharacterLayerTest, ASpriteTakesItsScaleAndOffset) {
  CharacterDisplayConfig config = standing("magician", CharacterPosition::center);
  config.scale = 0.5;
  config.offsetX = 10;
  config.offsetY = -20;
  CharacterSprite sprite(config, frames, &host);
  sprite.standAt(QPointF(100, 1000));
  // The scale makes the body 150 x 250. The offset moves the point to (110, 980), which is the
  // body's bottom left corner, so its top is 980 - 250 = 730.
  EXPECT_EQ(sprite.bodyGeometry(), QRect(110, 730, 150, 250));
  EXPECT_EQ(sprite.shownName(), QStringLiteral("Cipher I - The Magician"));
}

}  // namespace
}  // namespace zv
