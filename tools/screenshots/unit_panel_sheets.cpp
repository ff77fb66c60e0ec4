/*
 * Builds scenes of the info panel from a prepared match whose units, tiles and fog memories are
 * written straight into the game state. UnitPanelSheetsMatch sets up that state; a
 * MatchGameplayState over its game manager then holds the selection which the panel shows. One
 * scene puts this into the whole match screen, while the others place several panels in a row,
 * each with its own match, state and arranging function. The order is fixed: match first, then
 * state, then selection, then the widgets that read them.
 */
#include "unit_panel_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

// Every match of these scenes starts from this one seed, so panels standing side by side differ by
// their arranging function alone.
constexpr std::uint64_t kUnitPanelSheetsSeed = 29;

// The cells the pictures use.
constexpr Position kUnitPanelSheetsHero{11, 6};
constexpr Position kUnitPanelSheetsEnemy{4, 6};
constexpr Position kUnitPanelSheetsBridge{7, 3};
constexpr Position kUnitPanelSheetsCastle{1, 9};
constexpr Position kUnitPanelSheetsField{5, 10};

// Fills in the fields that all the sample effects share. Those counted in battles or turns pass a
// remaining number, while permanent and end-of-turn ones pass {}, which means no number. Stacks,
// modifiers, source and the debuff type are set by the caller afterwards.
BuffDebuffInstance unitPanelSheetsEffect(std::string id, std::string name, BuffDebuffCategory category,
                                         DurationMode mode, std::optional<int> remaining) {
  BuffDebuffInstance effect;
  effect.id = std::move(id);
  effect.name = std::move(name);
  effect.category = category;
  effect.durationMode = mode;
  effect.remainingDuration = remaining;
  return effect;
}

// Everything that can act on a unit at once: statuses, two shields, auras, buffs and a poison.
void unitPanelSheetsAffect(UnitOnBoard& unit) {
  // Statuses, shields, buffs and debuffs are assigned, not appended, so whatever the unit had in
  // these lists is replaced.
  unit.statuses = {"Stealthed", "flying"};
  unit.shields = {ShieldInstance{.id = "shield_1",
                                 .type = ShieldType::timed,
                                 .currentValue = 3,
                                 .maxValue = 5,
                                 .remainingDuration = 2,
                                 .manifestFilter = std::vector<std::string>{"fire"},
                                 .displayName = "Ember Ward"},
                  ShieldInstance{.id = "shield_2",
                                 .type = ShieldType::decaying,
                                 .currentValue = 2,
                                 .maxValue = 4,
                                 .displayName = "Fading Aegis"}};
  BuffDebuffInstance rage =
      unitPanelSheetsEffect("bd_1", "Battle Fury", BuffDebuffCategory::physical, DurationMode::battleBased, 1);
  rage.stacks = 2;
  rage.statModifiers = StatMap{{"atk", 2}};
  BuffDebuffInstance ward =
      unitPanelSheetsEffect("bd_2", "Blessing", BuffDebuffCategory::spiritual, DurationMode::turnBased, 3);
  BuffDebuffInstance healing =
      unitPanelSheetsEffect("bd_3", "Healing Aura", BuffDebuffCategory::spiritual, DurationMode::permanent, {});
  healing.description = "+2 HP per turn from Sister Maren";
  // The two aura effects carry a source id that begins with "aura:" and a source name; the other
  // two buffs set neither.
  healing.sourceCardId = "aura:player1_cleric";
  healing.sourceName = "Sister Maren";
  BuffDebuffInstance banner =
      unitPanelSheetsEffect("bd_4", "War Banner", BuffDebuffCategory::physical, DurationMode::permanent, {});
  banner.manifestAtkModifiers = StatMap{{"magic", 1}};
  banner.sourceCardId = "aura:player1_banner";
  banner.sourceName = "Standard Bearer";
  unit.buffs = {rage, ward, healing, banner};
  BuffDebuffInstance venom =
      unitPanelSheetsEffect("bd_5", "Venom", BuffDebuffCategory::poison, DurationMode::turnBased, 2);
  // The helper leaves the type alone, so both effects meant for the debuffs list have to set it
  // themselves.
  venom.type = BuffDebuffType::debuff;
  venom.dotDamage = 2;
  venom.stacks = 3;
  BuffDebuffInstance hex = unitPanelSheetsEffect("bd_6", "Hex", BuffDebuffCategory::curse, DurationMode::endOfTurn, {});
  hex.type = BuffDebuffType::debuff;
  hex.statModifiers = StatMap{{"def", -1}};
  unit.debuffs = {venom, hex};
  // These totals are written by hand and not summed from the effects above. Heal 2 matches the "+2
  // HP" in the healing text and magic 1 matches the banner's modifier, so a change to either
  // effect needs the same change here.
  unit.bonuses[BonusSource::aura].heal = 2;
  unit.bonuses[BonusSource::aura].damageReduction = 1;
  unit.bonuses[BonusSource::buff].speed = 1;
  unit.bonuses[BonusSource::buff].manifestAtk = StatMap{{"magic", 1}};
}

// The hero with a printed level, so that its experience has steps to climb, and a sign.
CardRef unitPanelSheetsHeroCard() {
  // Works on a copy of the card model and wraps it in a reference of its own: the side is still
  // set up with the shipped hero card, while the unit placed on the board carries this altered
  // one. The stats are used without a check, so the card must have them.
  CardModel card = *shippedCard("hero_king_hearts");
  card.stats->level = 1;
  card.stats->zodiacSign = "leo";
  return makeCardRef(std::move(card));
}

// One match for the whole sheet: the hero, an enemy knight, a bridged river with traps and a
// remembered castle; the human side sees only the bridge.
class UnitPanelSheetsMatch {
 public:
  // Brings the match to its main phase first and then edits the state directly. The order inside
  // each block matters, because fog memories are copies taken partway through: what is set before
  // the copy is remembered, what is set after it shows on the live unit alone.
  explicit UnitPanelSheetsMatch(SceneContext& scene)
      : match(scene.scheduler, kUnitPanelSheetsSeed,
              test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                       shippedCard("hero_king_spades"),
                                       {shippedCard("unit_white_001"), shippedCard("unit_black_033")})) {
    match.toPhase(GamePhase::mainPhase, 4);
    GameState& state = match.state();
    hero = match.placeUnit(unitPanelSheetsHeroCard(), Player::player1, kUnitPanelSheetsHero);
    hero->category = UnitCategory::champion;
    // One level above the printed level 1 of the hero's card.
    hero->level = 2;
    hero->exp = 12;
    hero->hp = 17;
    unitPanelSheetsAffect(*hero);
    hero->equipItem(shippedCard("item_sword_of_dawn"), 0);

    enemy = match.placeUnit(shippedCard("unit_black_033"), Player::player2, kUnitPanelSheetsEnemy);
    unitPanelSheetsAffect(*enemy);
    // Replaces the statuses that unitPanelSheetsAffect has just set, so it has to come after that
    // call.
    enemy->statuses = {"berserk"};  // a stealthed enemy would stay hidden in sight
    enemy->hp = 9;
    // The memory is taken between the two health values: it keeps 9 while the live knight drops to
    // 4. The number shown therefore tells whether a panel reads the memory or the unit.
    state.lastKnownUnitStates[Player::player1].insert_or_assign(enemy->instanceId, enemy->copyForFog());
    enemy->hp = 4;

    Tile& bridge = *state.editTile(kUnitPanelSheetsBridge);
    bridge.type = TileType::river;
    // The upgrade must exist before its health can be written; 5 of 8 makes the bridge a damaged
    // one.
    bridge.upgrade = TileUpgrade::woodBridge(Player::player1);
    bridge.upgrade->hp = 5;
    bridge.upgrade->maxHp = 8;
    bridge.effects = {"slick"};
    // One trap for each owner on the same tile, so the bridge view has both an own and an enemy
    // trap to deal with.
    TileTrap own{.id = "trap_1", .cardName = "Grave Mine", .owner = Player::player1};
    TileTrap hidden{.id = "trap_2", .cardName = "Snare", .owner = Player::player2};
    bridge.traps = {own, hidden};
    scout = match.placeUnit(shippedCard("unit_white_001"), Player::player1, kUnitPanelSheetsBridge);

    // Out of sight: an enemy's hidden snare under an enemy the side does not see.
    Tile& field = *state.editTile(kUnitPanelSheetsField);
    field.traps = {TileTrap{.id = "trap_3", .cardName = "Snare", .owner = Player::player2}};
    match.placeUnit(shippedCard("unit_black_038"), Player::player2, kUnitPanelSheetsField);

    UnitRef castle = match.placeUnit(shippedCard("castle_king_spades"), Player::player2, kUnitPanelSheetsCastle);
    // Set before the copy below, so the remembered castle is a building too.
    castle->category = UnitCategory::building;
    const UnitSnapshot remembered = castle->copyForFog();
    // A castle can cover several cells, and memories of buildings are looked up by cell. Storing
    // the copy under each one lets a lookup from any part of the castle find it.
    for (const Position& cell : castle->getOccupiedPositions())
      state.lastKnownBuildings[Player::player1].insert_or_assign(cell, remembered);
    castle->hp = 6;  // battered since it was seen

    // Whatever was in sight before is dropped, and the set ends with two cells, the bridge and the
    // hero's. The knight, the field and the castle stay outside it unless a view adds them.
    PositionSet& sight = state.visiblePositions[Player::player1];
    sight.clear();
    sight.insert(kUnitPanelSheetsBridge);
    sight.insert(kUnitPanelSheetsHero);
  }

  test::ScreenMatch match;
  UnitRef hero;
  UnitRef enemy;
  UnitRef scout;
};

// How one panel of the sheet sets its selection.
using UnitPanelSheetsArrange = std::function<void(UnitPanelSheetsMatch&, MatchGameplayState&)>;

// The whole match screen with the hero selected.
class UnitPanelMatchScene final : public QWidget, public SceneActor {
 public:
  // The state's callback notifies the match, which ties changes of the selection to the screen.
  // The hero is selected before the body and the panel are created, so they find the selection in
  // place when they are built.
  explicit UnitPanelMatchScene(SceneContext& scene)
      : _match(scene),
        _gameplay(
            _match.match.gameManager(), [this] { _match.match.notify(); }, false) {
    setObjectName(QStringLiteral("unitPanelMatchScene"));
    resize(scene.size);
    _gameplay.selectUnit(_match.hero);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new UnifiedGameScreenBody(_match.match, scene.frames, scene.settings, {}, {}, this);
    layout->addWidget(_body);
    InfoPanelWidget::install(*_body, _gameplay);
  }
  // The body reads _match, yet Qt would delete it as a child only in the base destructor, after
  // the members are gone. Deleting it here ends it first; it also leaves the parent's list of
  // children, so it is not deleted twice.
  ~UnitPanelMatchScene() override { delete _body; }

  // Notifies the match again once the widgets have their places, so that listeners work with the
  // final sizes.
  void onLaidOut(SceneContext&) override { _match.match.notify(); }

 private:
  // Must stay declared before _gameplay, which is constructed from this match's game manager and
  // has to be destroyed before it.
  UnitPanelSheetsMatch _match;
  MatchGameplayState _gameplay;
  UnifiedGameScreenBody* _body = nullptr;
};

// One panel of a sheet: its caption and how it sets its selection.
struct UnitPanelSheetsView {
  QString caption;
  UnitPanelSheetsArrange arrange;
};

// The three enemy views select the same knight and differ in what the player's side knows: its
// cell in sight, a memory alone, or neither.
std::vector<UnitPanelSheetsView> unitPanelSheetsUnitViews() {
  return {
      {QStringLiteral("Your hero"), [](UnitPanelSheetsMatch& m, MatchGameplayState& s) { s.selectUnit(m.hero); }},
      {QStringLiteral("Enemy in sight"),
       [](UnitPanelSheetsMatch& m, MatchGameplayState& s) {
         // Adding the knight's cell to the sight set is what separates this view from the fog
         // view, and makes the live 4 HP the value to show in place of the remembered 9.
         m.match.state().visiblePositions[Player::player1].insert(kUnitPanelSheetsEnemy);
         s.selectUnit(m.enemy, true);
       }},
      {QStringLiteral("Enemy in fog"),
       [](UnitPanelSheetsMatch& m, MatchGameplayState& s) { s.selectUnit(m.enemy, true); }},
      {QStringLiteral("Enemy never seen"),
       [](UnitPanelSheetsMatch& m, MatchGameplayState& s) {
         // The cell is already out of sight, so erasing the memory leaves the side with no
         // knowledge of this knight.
         m.match.state().lastKnownUnitStates[Player::player1].erase(m.enemy->instanceId);
         s.selectUnit(m.enemy, true);
       }},
  };
}

// The first three views select by cell: the bridge is in sight, the castle is out of sight but
// remembered, and the field is out of sight with no memory stored for it.
std::vector<UnitPanelSheetsView> unitPanelSheetsTileViews() {
  return {
      {QStringLiteral("Bridged river"),
       [](UnitPanelSheetsMatch&, MatchGameplayState& s) { s.selectTile(kUnitPanelSheetsBridge); }},
      {QStringLiteral("Remembered castle"),
       [](UnitPanelSheetsMatch&, MatchGameplayState& s) { s.selectTile(kUnitPanelSheetsCastle); }},
      {QStringLiteral("Field out of sight"),
       [](UnitPanelSheetsMatch&, MatchGameplayState& s) { s.selectTile(kUnitPanelSheetsField); }},
      {QStringLiteral("The castle, selected"),
       [](UnitPanelSheetsMatch& m, MatchGameplayState& s) {
         // Selects a copy of the memory and not the live castle, so the health is the one from
         // before it fell to 6. The lookup is used without a check and relies on the match's
         // constructor having stored a memory for this cell.
         s.selectUnit(m.match.state().getLastKnownBuilding(kUnitPanelSheetsCastle, Player::player1)->copyForFog(),
                      true);
       }},
  };
}

// The views side by side at the info panel region's size on a screen of the page's size.
class UnitPanelViewsSheet final : public SheetPage, public SceneActor {
 public:
  UnitPanelViewsSheet(SceneContext& scene, const QString& title, const QString& subtitle,
                      const std::vector<UnitPanelSheetsView>& views, bool toEnd)
      : SheetPage(title, subtitle, scene.size), _toEnd(toEnd) {
    setObjectName(QStringLiteral("unitPanelViewsSheet"));
    const QSize region = layoutMatchRegions(scene.size, scene.settings).infoPanel.size();
    const int inner = MatchRegionFrame::kBorderWidth;
    // The frame's border is taken off on both sides, so a region 300 wide with a border of 2 would
    // leave 296. The height is also capped at px(820), which matters on tall pages.
    const QSize panelSize(region.width() - 2 * inner, std::min(region.height() - 2 * inner, px(820)));
    auto* row = new QHBoxLayout;
    row->setSpacing(px(14));
    // Each panel reads a match of its own, since a view is built again (from the match as it is
    // then) when the panel takes its size.
    for (const UnitPanelSheetsView& view : views) {
      // Matches and states live on the heap because states and panels hold on to them: the vectors
      // may move their pointers as they grow, but the objects stay where they are.
      _matches.push_back(std::make_unique<UnitPanelSheetsMatch>(scene));
      _states.push_back(std::make_unique<MatchGameplayState>(
          _matches.back()->match.gameManager(), [] {}, false));
      // The selection is arranged before the panel is created, so its first view already shows it.
      view.arrange(*_matches.back(), *_states.back());
      auto* column = new QVBoxLayout;
      column->setSpacing(px(6));
      column->addWidget(makeCaption(view.caption, textPx(12), kMuted), 0, Qt::AlignHCenter);
      auto* panel = new InfoPanelWidget(*_states.back(), this);
      panel->setFixedSize(panelSize);
      _panels.push_back(panel);
      column->addWidget(panel, 0, Qt::AlignTop);
      column->addStretch(1);
      row->addLayout(column);
    }
    row->addStretch(1);
    body()->addLayout(row);
    body()->addStretch(1);
  }

  // Scrolling has to wait until now, because the view present in the constructor is replaced when
  // the panel takes its size. The content is first brought to its full size, since the scroll
  // bar's maximum depends on it. A view without a scrollable area is left as it is.
  void onLaidOut(SceneContext&) override {
    if (!_toEnd) return;
    for (InfoPanelWidget* panel : _panels) {
      if (auto* area = panel->view()->findChild<InfoPanelScrollable*>()) {
        area->widget()->adjustSize();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      }
    }
  }

 private:
  std::vector<std::unique_ptr<UnitPanelSheetsMatch>> _matches;
  std::vector<std::unique_ptr<MatchGameplayState>> _states;
  std::vector<InfoPanelWidget*> _panels;
  bool _toEnd;
};

// Takes a function that returns the views and calls it inside the factory, so the list and its
// matches are made when the scene is built, not when it is registered.
Scene unitPanelSheetsScene(std::string name, QString title, QString subtitle,
                           std::function<std::vector<UnitPanelSheetsView>()> views, bool toEnd) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle), views = std::move(views),
                toEnd](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<UnitPanelViewsSheet>(scene, title, subtitle, views(), toEnd);
               },
               0};
}

}  // namespace

std::vector<Scene> unitPanelScenes() {
  // Shared by the plain and the scrolled sheet. The 9 HP named here must match the health the
  // knight has when its memory is copied in UnitPanelSheetsMatch.
  const QString units = QStringLiteral(
      "Your hero with every section; an enemy knight in sight, in fog (as last seen, 9 HP) and never seen (its "
      "card's values).");
  std::vector<Scene> scenes;
  scenes.push_back(Scene{
      "info_panel_own_unit",
      [](SceneContext& scene) -> std::unique_ptr<QWidget> { return std::make_unique<UnitPanelMatchScene>(scene); },
      300});
  scenes.push_back(unitPanelSheetsScene("info_panel_unit_views", QStringLiteral("Info panel: units"), units,
                                        unitPanelSheetsUnitViews, false));
  // Uses the same views as the sheet before it; the last argument makes onLaidOut scroll each
  // panel down, which brings the lower sections into the picture.
  scenes.push_back(unitPanelSheetsScene("info_panel_unit_views_scrolled",
                                        QStringLiteral("Info panel: units, scrolled to their ends"), units,
                                        unitPanelSheetsUnitViews, true));
  scenes.push_back(unitPanelSheetsScene(
      "info_panel_tile_views", QStringLiteral("Info panel: tiles"),
      QStringLiteral("A bridge with your trap and scout; a castle out of sight, as seen; a field hiding an "
                     "enemy and its snare; the remembered castle selected."),
      unitPanelSheetsTileViews, false));
  return scenes;
}

}  // namespace zv::screenshots
