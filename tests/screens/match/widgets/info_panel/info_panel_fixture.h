#pragma once

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/screen_fixture.h"

// The info panel's suites: a seeded match with Alice as player 1 and Bob as player 2, the
// selection state of the side the screen plays, and a host widget to build views under.
namespace zv::test {

class InfoPanelFixture : public ScreenFixture {
 protected:
  explicit InfoPanelFixture(Player human = Player::player1)
      : match(scheduler, 7,
              ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                 unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit"), unitCard("Archer")})),
        gameplay(
            match.gameManager(), [this] { ++notifications; }, false, human) {}

  ~InfoPanelFixture() override {
    host.reset();
    scheduler.runUntilIdle();
  }

  // A host for views at that scale, `width` wide.
  QWidget& hostAt(double scale, int width = 300, int height = 900) {
    host = std::make_unique<QWidget>();
    host->resize(width, height);
    scaling = new InfoPanelScaling(scale, host.get());
    scaling->resize(width, height);
    return *scaling;
  }

  // The object names of a column's rows, in order.
  static std::vector<std::string> names(const QList<QWidget*>& rows) {
    std::vector<std::string> out;
    for (const QWidget* row : rows) out.push_back(row->objectName().toStdString());
    return out;
  }

  // What a side sees and remembers, set directly instead of through the vision rules.
  void sees(Player viewer, const std::vector<Position>& cells) {
    PositionSet& visible = match.state().visiblePositions[viewer];
    visible.clear();
    for (const Position& cell : cells) visible.insert(cell);
  }
  // The viewer's copy of the unit as it is now.
  void remember(Player viewer, const UnitRef& unit) {
    match.state().lastKnownUnitStates[viewer].insert_or_assign(unit->instanceId, unit->copyForFog());
  }
  // The viewer's copy of the building under each cell it covers.
  void rememberBuilding(Player viewer, const UnitRef& building) {
    const UnitSnapshot copy = building->copyForFog();
    for (const Position& cell : building->getOccupiedPositions())
      match.state().lastKnownBuildings[viewer].insert_or_assign(cell, copy);
  }

  static QString labelText(const QWidget& within, const char* name) {
    const auto* label = within.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
  }

  ScreenMatch match;
  MatchGameplayState gameplay;
  int notifications = 0;
  std::unique_ptr<QWidget> host;
  InfoPanelScaling* scaling = nullptr;
};

}  // namespace zv::test
