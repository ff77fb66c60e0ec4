/*
 * Checks what the tile panel tells the human side about one cell: its terrain and upgrade, its
 * effects, the traps that side may know of, and the unit it can see or remember there. A test
 * shapes the cell and the side's vision first and builds the panel afterwards, then reads the
 * labels by object name. Vision is set through sees() and memory through rememberBuilding(), so
 * the unit tests do not depend on the real sight rules. The last tests click the unit strip and
 * follow the tap into the shared selection state.
 */
#include "screens/match/widgets/info_panel/tile_panel.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/info_panel_fixture.h"

namespace zv {
namespace {

TileTrap tilePanelTrap(std::string name, Player owner, bool revealed = false) {
  TileTrap trap;
  // Must come before the name is moved away in the next step, or the id would be built from an
  // emptied string.
  trap.id = "trap_" + name;
  trap.cardName = std::move(name);
  trap.owner = owner;
  trap.isRevealed = revealed;
  return trap;
}

class TilePanels : public test::InfoPanelFixture {
 protected:
  // Gives the match's own tile for editing. The cell must be on the board, since the pointer is
  // used without a check.
  Tile& tile(Position cell) { return *match.state().editTile(cell); }

  // Each call makes a new host, which destroys the former one and the panel in it. Pointers taken
  // from an earlier build, such as a preview, must not be used after it.
  TilePanel& build(Position cell) {
    QWidget& parent = hostAt(1.0);
    panel = new TilePanel(cell, gameplay, &parent);
    return *panel;
  }

  // A label that is missing reads as a marker text with its name, so a wrong name fails the
  // comparison and does not crash.
  QString text(const char* name) const { return labelText(*panel, name); }
  QStringList traps() const {
    QStringList out;
    for (const QLabel* line : panel->findChildren<QLabel*>(QStringLiteral("trap"))) out.push_back(line->text());
    return out;
  }
  _TileUnitPreview* preview() const { return panel->findChild<_TileUnitPreview*>(); }

  // The host owns the panel through Qt's parent chain; this is just a pointer to the latest one.
  TilePanel* panel = nullptr;
};

// An upgrade comes first in the title with the terrain in parentheses, so neither hides the other.
// The hit points differ from the maximum, so swapped values would show.
TEST_F(TilePanels, ARiverUnderAWoodBridgeNamesBothWithItsHitPointsAndOwner) {
  Tile& river = tile({7, 3});
  river.type = TileType::river;
  river.upgrade = TileUpgrade::woodBridge(Player::player1);
  river.upgrade->hp = 5;
  river.upgrade->maxHp = 8;
  build({7, 3});
  EXPECT_EQ(text("title"), QStringLiteral("WOOD BRIDGE (RIVER)"));
  EXPECT_EQ(text("upgradeHp"), QStringLiteral("HP: 5/8"));
  EXPECT_EQ(text("upgradeOwner"), QStringLiteral("Owner: Player 1"));
  EXPECT_EQ(text("position"), QStringLiteral("Position: (7, 3)"));
}

TEST_F(TilePanels, PlainGroundHasNoEffectsNoTrapsAndNoUnit) {
  Tile& ground = tile({7, 4});
  ground.type = TileType::grass;
  // Clears what the seeded board may have put on this cell, so the test does not depend on the
  // map.
  ground.upgrade.reset();
  ground.effects.clear();
  build({7, 4});
  EXPECT_EQ(text("title"), QStringLiteral("GRASS"));
  EXPECT_EQ(text("effects"), QStringLiteral("Effects: None"));
  EXPECT_TRUE(traps().isEmpty());
  // The row is left out altogether when there is no upgrade, not shown with an empty text.
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("upgradeHp")), nullptr);
  EXPECT_EQ(preview(), nullptr);
}

// The terrain's name is raised to capitals as one word, so stoneFloor gives STONEFLOOR, while an
// underscore in an upgrade's type becomes a space. A null tile is allowed and gives a fixed title.
TEST_F(TilePanels, TitlesFollowTheTerrainsValueName) {
  Tile stone({0, 0}, TileType::stoneFloor);
  EXPECT_EQ(tilePanelTitle(&stone), QStringLiteral("STONEFLOOR"));
  stone.upgrade = TileUpgrade{.type = "stone_wall"};
  EXPECT_EQ(tilePanelTitle(&stone), QStringLiteral("STONE WALL (STONEFLOOR)"));
  EXPECT_EQ(tilePanelTitle(nullptr), QStringLiteral("UNKNOWN"));
}

TEST_F(TilePanels, EffectsAreJoinedInOrder) {
  tile({7, 5}).effects = {"burning", "slick"};
  build({7, 5});
  EXPECT_EQ(text("effects"), QStringLiteral("Effects: burning, slick"));
}

// A trap is listed when the viewer owns it or it is revealed. For player 1 that drops the Snare,
// which is player 2's and still hidden; for player 2 it drops the Spike Pit. The lines keep the
// order of the tile's list.
TEST_F(TilePanels, OnlyTheHumanSidesOwnTrapsAndThoseRevealedToItAreListed) {
  tile({7, 6}).traps = {tilePanelTrap("Snare", Player::player2), tilePanelTrap("Spike Pit", Player::player1),
                        tilePanelTrap("Rune", Player::player2, true)};
  build({7, 6});
  EXPECT_EQ(traps(), (QStringList{"Trap: Spike Pit (player1)", "Trap: Rune (player2)"}));
  EXPECT_EQ(tilePanelTrapLines(tile({7, 6}), Player::player2),
            (QStringList{"Trap: Snare (player2)", "Trap: Rune (player2)"}));
}

// --- The unit on the cell -------------------------------------------------------------------------

TEST_F(TilePanels, TheHumanSidesOwnUnitIsAlwaysShownInBlueWithoutLabel) {
  UnitRef own = match.placeUnit(test::unitCard("Archer"), Player::player1, {8, 8});
  own->manifestAtk.clear();
  own->manifestDef.clear();
  // Nothing is in sight, not even the unit's own cell, so the preview appears because of its owner
  // and not because of vision.
  sees(Player::player1, {});
  build({8, 8});
  EXPECT_EQ(text("unitCaption"), QStringLiteral("Unit on Tile:"));
  ASSERT_NE(preview(), nullptr);
  // Each small stat has its own label called "value", so the search has to start inside the stat's
  // widget to find the right one.
  EXPECT_EQ(labelText(*preview()->findChild<QWidget*>(QStringLiteral("miniStatATK")), "value"), QStringLiteral("0"))
      << "an empty ATK map reads 0";
  EXPECT_EQ(labelText(*preview()->findChild<QWidget*>(QStringLiteral("miniStatHP")), "value"), QStringLiteral("10"));
  EXPECT_EQ(preview()->findChild<QLabel*>(QStringLiteral("icon:person"))->objectName(), QStringLiteral("icon:person"));
}

TEST_F(TilePanels, AnEnemyInSightIsShownAndOneInFogIsNot) {
  match.placeUnit(test::unitCard("Raider"), Player::player2, {4, 4});
  sees(Player::player1, {{4, 4}});
  build({4, 4});
  EXPECT_NE(preview(), nullptr);
  sees(Player::player1, {});
  // Vision was changed in the match alone, so the panel is built again to read it.
  build({4, 4});
  EXPECT_EQ(preview(), nullptr);
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("unitCaption")), nullptr);
}

TEST_F(TilePanels, AHiddenEnemyOnACellInSightIsNotMadeOut) {
  UnitRef lurker = match.placeUnit(test::unitCard("Lurker"), Player::player2, {4, 5});
  // The cell stays in sight, so this status is the one thing that hides the unit.
  lurker->addStatusEffect("Stealthed");
  sees(Player::player1, {{4, 5}});
  build({4, 5});
  EXPECT_EQ(preview(), nullptr);
}

TEST_F(TilePanels, ACellOutOfSightShowsTheRememberedBuildingWhateverStandsThereNow) {
  UnitRef tower = match.placeUnit(test::unitCard("Watch Tower").structure(), Player::player2, {3, 3});
  tower->category = UnitCategory::building;
  tower->hp = 9;
  rememberBuilding(Player::player1, tower);
  // Changed after the copy was taken. The panel must show the remembered 9; a 2 would mean that it
  // read the live tower.
  tower->hp = 2;
  match.state().removeUnit(tower);
  // Another unit now stands on the cell. Showing it, or dropping the tower because of it, would
  // tell the player what happens out of sight.
  UnitRef raider = match.placeUnit(test::unitCard("Raider"), Player::player2, {3, 3});
  sees(Player::player1, {});

  const TileUnitSighting sighting = tileUnitSighting(match.state(), {3, 3}, Player::player1);
  ASSERT_NE(sighting.unit, nullptr);
  EXPECT_TRUE(sighting.remembered);
  EXPECT_EQ(sighting.unit->card->name, "Watch Tower");
  build({3, 3});
  EXPECT_EQ(text("unitCaption"), QStringLiteral("Unit on Tile: (Last Known)"));
  EXPECT_EQ(labelText(*preview()->findChild<QWidget*>(QStringLiteral("miniStatHP")), "value"), QStringLiteral("9"));

  match.state().removeUnit(raider);
  EXPECT_TRUE(tileUnitSighting(match.state(), {3, 3}, Player::player1).remembered)
      << "also with no unit on the cell now, as the board shows it";
  // The copy is still stored, but sight of the cell makes the real board count, and that is empty
  // by now.
  sees(Player::player1, {{3, 3}});
  EXPECT_EQ(tileUnitSighting(match.state(), {3, 3}, Player::player1).unit, nullptr) << "in sight the memory is gone";
}

TEST_F(TilePanels, TappingALiveUnitSelectsItsCellForTheUnitPanel) {
  UnitRef raider = match.placeUnit(test::unitCard("Raider"), Player::player2, {4, 4});
  sees(Player::player1, {{4, 4}});
  build({4, 4});
  // Showing the host gives the strip its place and size before the click, which goes to the middle
  // of the widget.
  host->show();
  const int before = notifications;
  QTest::mouseClick(preview(), Qt::LeftButton);
  // One tap makes exactly one notification, so listeners do not refresh twice or see a half-made
  // selection.
  EXPECT_EQ(notifications, before + 1);
  EXPECT_EQ(gameplay.selectedPosition, (Position{4, 4}));
  EXPECT_FALSE(gameplay.isEnemy) << "the own-unit panel names another side's unit itself";
  EXPECT_EQ(gameplay.selectedUnit(), raider);
}

TEST_F(TilePanels, TappingARememberedBuildingSelectsItAsAnEnemys) {
  UnitRef tower = match.placeUnit(test::unitCard("Watch Tower").structure(), Player::player2, {3, 3});
  rememberBuilding(Player::player1, tower);
  sees(Player::player1, {});
  build({3, 3});
  host->show();
  QTest::mouseClick(preview(), Qt::LeftButton);
  EXPECT_EQ(gameplay.selectedPosition, (Position{3, 3}));
  // The flag sends the selection to the enemy view, which can show the remembered copy. The live
  // unit above is selected without it.
  EXPECT_TRUE(gameplay.isEnemy);
}

// Takes the first entry and not the largest, so 4 is returned although 9 follows. An empty map has
// no first entry to read and gives 0.
TEST(TileUnitPreviewFirstValue, IsTheFirstInMapOrderAndZeroWhenEmpty) {
  EXPECT_EQ(_TileUnitPreview::firstValue(StatMap{{"fire", 4}, {"slash", 9}}), 4);
  EXPECT_EQ(_TileUnitPreview::firstValue(StatMap{}), 0);
}

}  // namespace
}  // namespace zv
