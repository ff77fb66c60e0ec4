/*
 * Exercises the equipment screen against an in-memory catalogue: the wide and narrow layouts, the
 * end of loading, the slot cards, the summed bonuses and the sheet that equips and unequips. The
 * fixture installs the catalogue and the owned ids first; a test then fills world.championLoadout
 * and calls open(), which builds the screen and runs the scheduler until loading has ended. Taps
 * are emitted as signals, with the scheduler run after each. Results are read both from the
 * widgets and from the same WorldState the screen was given, so a change must reach both.
 */
#include "screens/world/story_equipment_screen.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "navigation/screen_context.h"
#include "services/localization.h"
#include "support/screen_fixture.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/progress_ring.h"

namespace zv::world {
namespace {

// A small catalogue (a weapon and two accessories granting one ability) and the Fool at 30 HP.
class StoryEquipmentScreenTest : public test::ScreenFixture {
 protected:
  // The bundle has to be installed before a test calls open(), since the screen reads its
  // catalogue from the current AssetBundle instance.
  StoryEquipmentScreenTest() {
    auto assets = std::make_shared<MemoryAssetBundle>();
    assets->add("assets/equipment/wand.json",
                R"({"id": "eq_wand", "name": "Voidpiercer Wand", "icon": "🪄", "slot": "weapon",
                    "statMods": {"voidAtk": 2, "hp": 5}, "grantedAbilities": ["first_strike"]})");
    assets->add("assets/equipment/staff.json",
                R"({"id": "eq_staff", "name": "Apprentice Staff", "slot": "weapon", "statMods": {"magicAtk": 1}})");
    assets->add("assets/equipment/boots.json",
                R"({"id": "eq_boots", "name": "Boots", "slot": "accessory", "statMods": {"speed": 0},
                    "grantedAbilities": ["first_strike"]})");
    AssetBundle::setInstance(assets);
    // Four ids are owned but three have an asset, so eq_not_shipped stands for a piece the
    // catalogue can't resolve.
    for (const char* id : {"eq_wand", "eq_staff", "eq_boots", "eq_not_shipped"}) world.ownedEquipment.insert(id);
    CardModel fool;
    fool.id = "token_fool";
    fool.stats = CardStats{};
    // stats must be assigned before it is dereferenced. Only HP is set here; the preview's other
    // base values, such as 5 for Vision, don't come from this fixture.
    fool.stats->hp = 30;
    champion = makeCardRef(fool);
  }
  // The screen goes first, because it was built on context and world. Work it left queued then
  // runs while the fixture's members still exist, and the global bundle is cleared last so that it
  // doesn't leak into the next test.
  ~StoryEquipmentScreenTest() override {
    screen.reset();
    scheduler.runUntilIdle();
    AssetBundle::setInstance(nullptr);
  }

  // Replaces any screen opened earlier, so a test can call it in a loop. A null fool means the
  // default champion; a test that wants a card without stats has to pass a real card.
  StoryEquipmentScreen& open(int width = 1000, CardRef fool = nullptr) {
    screen = std::make_unique<StoryEquipmentScreen>(context, world, fool ? fool : champion);
    screen->resize(width, 700);
    screen->show();
    scheduler.runUntilIdle();
    return *screen;
  }

  // The sheet the slot opened, after a tap on its card.
  BottomSheet* tapSlot(int index) {
    // The signal is emitted directly, so no mouse position or hit test is involved. An index
    // outside the slot cards makes at() throw.
    Q_EMIT screen->slotCards().at(static_cast<std::size_t>(index))->tapped();
    scheduler.runUntilIdle();
    // The search starts at the window, so a sheet that is parented outside the screen is found
    // too. The last match is taken, and null comes back when there is none, which is why callers
    // assert before dereferencing.
    const auto sheets = screen->window()->findChildren<BottomSheet*>();
    return sheets.empty() ? nullptr : sheets.back();
  }

  // Rows come back in the order findChildren yields them, and the sheet test picks rows by that
  // position.
  static std::vector<EquipmentRow*> sheetRows(BottomSheet& sheet) {
    std::vector<EquipmentRow*> rows;
    for (EquipmentRow* row : sheet.findChildren<EquipmentRow*>()) rows.push_back(row);
    return rows;
  }

  // Labels hidden within the screen are skipped, so the result is what a player would read, not
  // every label that was built.
  std::vector<QString> texts(const char* objectName) const {
    std::vector<QString> found;
    for (auto* label : screen->findChildren<QLabel*>(QString::fromLatin1(objectName)))
      if (label->isVisibleTo(screen.get())) found.push_back(label->text());
    return found;
  }

  Localization localization = Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor"})"));
  // Declaration order matters: context is built from localization, so localization comes before
  // it, and screen comes last so that it would be destroyed before what it uses.
  ScreenContext context{scheduler, frames, settings, localization, fixedRandom(5)};
  WorldState world;
  CardRef champion;
  std::unique_ptr<StoryEquipmentScreen> screen;
};

// The widths 640 and 639 pin the breakpoint from both sides: 640 is still wide, one pixel less is
// narrow.
TEST_F(StoryEquipmentScreenTest, StandsTheSlotsBesideThePreviewFromWideAndAboveItWhenNarrow) {
  const struct {
    int width;
    bool wide;
  } cases[] = {{1000, true}, {640, true}, {639, false}, {420, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    StoryEquipmentScreen& shown = open(c.width);
    ASSERT_FALSE(shown.isLoading());
    EXPECT_EQ(shown.isWide(), c.wide);
    // Both origins are mapped into the screen's coordinates, because positions relative to
    // different parents couldn't be compared.
    const QPoint slots = shown.slotsColumn()->mapTo(&shown, QPoint(0, 0));
    const QPoint preview = shown.previewColumn()->mapTo(&shown, QPoint(0, 0));
    if (c.wide) {
      // At width 1000 the preview must start more than 500 pixels to the right of the slots' left
      // edge, with both tops level.
      EXPECT_GT(preview.x(), slots.x() + shown.width() / 2);
      EXPECT_EQ(preview.y(), slots.y());
    } else {
      EXPECT_EQ(preview.x(), slots.x());
      EXPECT_GT(preview.y(), slots.y());
    }
  }
  // Crossing the width rebuilds the layout in place.
  screen->resize(1000, 700);
  EXPECT_TRUE(screen->isWide());
}

TEST_F(StoryEquipmentScreenTest, HidesTheSpinnerOnceTheCatalogueIsRead) {
  open();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_FALSE(screen->loadingRing()->isVisibleTo(screen.get()));
  // Three assets give three entries; the owned but unknown id adds none. The four cards are the
  // slots, counted whether or not they are filled.
  EXPECT_EQ(screen->catalog().size(), 3U);
  EXPECT_EQ(screen->slotCards().size(), 4U);
}

TEST_F(StoryEquipmentScreenTest, SlotCardsShowTheirPieceOrEmptyAndThePreviewSumsTheBonuses) {
  // The loadout maps a slot index to an equipment id and is filled before open(). Slot 3 stays out
  // of the map, so it tests a missing key, while slot 1 tests an unknown id.
  world.championLoadout.insert_or_assign(0, "eq_wand");
  world.championLoadout.insert_or_assign(1, "eq_not_shipped");
  world.championLoadout.insert_or_assign(2, "eq_boots");
  open();
  const auto& cards = screen->slotCards();
  EXPECT_EQ(cards[0]->look().title, "Voidpiercer Wand");
  EXPECT_EQ(cards[0]->look().subtitle, "+2 Void ATK, +5 HP, Ability: First Strike");
  // An equipped id the catalogue lacks shows as an empty slot.
  EXPECT_EQ(cards[1]->look().title, "Empty");
  EXPECT_EQ(cards[1]->look().subtitle, "Armor slot");
  EXPECT_EQ(cards[1]->look().emoji, QStringLiteral("🛡️"));
  EXPECT_EQ(cards[3]->look().subtitle, "Accessory slot");

  // Each line is flattened to label, base and bonus. The wand's hp 5 on a base of 30 reads "+5 =
  // 35" and its voidAtk 2 on 0 reads "+2 = 2"; without a bonus the last part is empty.
  std::vector<QString> bonuses;
  for (const auto* line : screen->findChildren<EquipmentStatLine*>())
    bonuses.push_back(line->label() + "|" + line->base() + "|" + line->bonus());
  EXPECT_EQ(bonuses,
            (std::vector<QString>{"HP|30|  +5 = 35", "Magic ATK|0|", "Void ATK|0|  +2 = 2", "Move|0|", "Vision|5|"}));
  // The boots' speed of 0 still gets a "+0 Speed" chip, although no stat line shows a bonus for
  // it.
  std::vector<QString> chips;
  for (const auto* chip : screen->findChildren<QLabel*>(QStringLiteral("equipmentChip"))) chips.push_back(chip->text());
  // Two pieces granting First Strike list it once.
  EXPECT_EQ(chips, (std::vector<QString>{"+2 Void ATK", "+5 HP", "+0 Speed", "First Strike"}));
}

TEST_F(StoryEquipmentScreenTest, WithoutTheFoolThePreviewShowsOnlyItsHeadingsAndBonuses) {
  // The card's stats stay unset. It is still a non-null reference, so open() doesn't fall back to
  // the champion.
  CardModel statless;
  open(1000, makeCardRef(statless));
  EXPECT_TRUE(screen->findChildren<EquipmentStatLine*>().empty());
  EXPECT_EQ(texts("equipmentHeading"), (std::vector<QString>{"Slots", "The Fool", "Loadout Bonuses"}));
  EXPECT_EQ(texts("equipmentNoBonuses"), std::vector<QString>{"No equipment equipped."});
}

// The steps build on each other: the staff is worn, a dismissal keeps it, the wand replaces it,
// and unequipping empties the slot. Each step opens a new sheet, since the earlier pointer must
// not be used once its sheet has closed.
TEST_F(StoryEquipmentScreenTest, TheSlotSheetEquipsUnequipsAndADismissalChangesNothing) {
  world.championLoadout.insert_or_assign(0, "eq_staff");
  open();
  BottomSheet* sheet = tapSlot(0);
  ASSERT_NE(sheet, nullptr);
  // The boots are owned too but belong to an accessory slot, so the weapon sheet leaves them out.
  std::vector<QString> rows;
  for (EquipmentRow* row : sheetRows(*sheet))
    rows.push_back(row->look().title + (row->look().trailingIcon.empty() ? "" : " ✓"));
  // The unshipped piece is never offered; the worn one carries the check.
  EXPECT_EQ(rows, (std::vector<QString>{"Unequip", "Apprentice Staff ✓", "Voidpiercer Wand"}));
  sheet->dismiss();
  scheduler.runUntilIdle();
  EXPECT_EQ(world.championLoadout.at(0), "eq_staff");

  sheet = tapSlot(0);
  ASSERT_NE(sheet, nullptr);
  // Row 2 is the wand, because "Unequip" takes row 0 while the slot is filled and the staff takes
  // row 1.
  Q_EMIT sheetRows(*sheet).at(2)->tapped();
  scheduler.runUntilIdle();
  EXPECT_EQ(world.championLoadout.at(0), "eq_wand");
  EXPECT_EQ(screen->slotCards()[0]->look().title, "Voidpiercer Wand");

  sheet = tapSlot(0);
  ASSERT_NE(sheet, nullptr);
  Q_EMIT sheetRows(*sheet).at(0)->tapped();
  scheduler.runUntilIdle();
  // Unequipping removes the key instead of storing an empty id.
  EXPECT_FALSE(world.championLoadout.contains(0));
  EXPECT_EQ(screen->slotCards()[0]->look().title, "Empty");

  // An empty armour slot with nothing owned to fit: no "Unequip", only the notice.
  sheet = tapSlot(1);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheetRows(*sheet).empty());
  auto* notice = sheet->findChild<QLabel*>(QStringLiteral("equipmentSheetEmpty"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), "No owned equipment fits this slot.");
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("equipmentSheetTitle"))->text(), "Armor slot");
  sheet->dismiss();
  scheduler.runUntilIdle();
}

}  // namespace
}  // namespace zv::world
