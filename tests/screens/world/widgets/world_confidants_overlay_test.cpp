/*
 * Builds the confidants overlay from a list of people and a set of world variables, without
 * showing a window, and reads back what each row would display. A rank comes from the variable
 * "link." plus the confidant's id, so the two inputs meet only through that key. The second test
 * covers the empty list and the close callback.
 */
#include "screens/world/widgets/world_confidants_overlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace zv::world {
namespace {

TEST(WorldConfidantsOverlay, RanksAreShownWithinZeroToTenAndRomancesArePink) {
  WorldVars vars;
  // The stored values cover the edges of a rank: 12 is held to 10, -3 to 0, 4.9 loses its fraction
  // and reads 4, and text counts as 0. Zephyr has no variable at all, which also reads 0.
  vars.insert_or_assign("link.sable", Json(12));
  vars.insert_or_assign("link.kael", Json(-3));
  vars.insert_or_assign("link.maren", Json(4.9));
  vars.insert_or_assign("link.eris", Json("high"));
  const std::vector<Confidant> confidants = {
      {.id = "sable", .name = "Sable", .arcana = "The Moon", .romance = true},
      {.id = "kael", .name = "Kael", .arcana = "The Tower"},
      {.id = "maren", .name = "Maren", .arcana = "The Star"},
      {.id = "eris", .name = "Eris"},
      {.id = "zephyr", .name = "Zephyr", .romance = true},
  };
  QWidget world;
  world.resize(1280, 720);
  WorldConfidantsOverlay overlay(confidants, vars, {}, &world);
  EXPECT_EQ(overlay.emptyText(), QString());
  ASSERT_EQ(overlay.rows().size(), confidants.size());
  // Rank ink and romance vary apart: Maren's rank 4 is pink without a romance, while Zephyr's
  // romance leaves a rank of 0 dim.
  const struct {
    QString rank;
    bool pinkRank;
    bool romance;
  } expected[] = {
      {QStringLiteral("Rank 10/10"), true, true}, {QStringLiteral("Rank 0/10"), false, false},
      {QStringLiteral("Rank 4/10"), true, false}, {QStringLiteral("Rank 0/10"), false, false},
      {QStringLiteral("Rank 0/10"), false, true},
  };
  const QColor pink = QColor::fromRgba(ConfidantRow::kPink);
  for (std::size_t i = 0; i < confidants.size(); ++i) {
    SCOPED_TRACE(confidants[i].name);
    const ConfidantRow& row = *overlay.rows()[i];
    EXPECT_EQ(row.confidant().name, confidants[i].name) << "in the order given";
    EXPECT_EQ(row.rankText(), expected[i].rank);
    EXPECT_EQ(row.rankColor(), expected[i].pinkRank ? pink : QColor::fromRgba(ConfidantRow::kDimInk));
    EXPECT_EQ(row.iconName(), expected[i].romance ? "favorite" : "person");
    EXPECT_EQ(row.iconColor() == pink, expected[i].romance);
    EXPECT_EQ(row.frameColor() == QColor::fromRgba(ConfidantRow::kFaintFrame), !expected[i].romance);
  }
  // Showing the ranks changes none.
  EXPECT_EQ(vars.at("link.sable"), Json(12));
  EXPECT_LE(overlay.panelRect().width(), WorldConfidantsOverlay::kMaxWidth);
}

TEST(WorldConfidantsOverlay, WithoutConfidantsItReadsNoBondsYet) {
  QWidget world;
  world.resize(1280, 720);
  int closed = 0;
  WorldConfidantsOverlay overlay(
      {}, WorldVars{}, [&closed] { ++closed; }, &world);
  EXPECT_EQ(overlay.emptyText(), QStringLiteral("No bonds yet."));
  EXPECT_TRUE(overlay.rows().empty());
  overlay.close();
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace zv::world
