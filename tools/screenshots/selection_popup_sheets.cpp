/*
 * Builds the pictures of the popup that appears beside a selected card or unit, each from a small
 * record saying how to arrange a match. The page's constructor stages the match and selection
 * first, then installs the board, info panel, hand and popup layer over that state. Once the page
 * is laid out, onLaidOut works out the rectangle the popup stands by, tells the match what is
 * selected and moves the clock one frame so that the layer appears. The scenes at the end differ
 * only in their records, and helpers supply the edited cards, the battle turn and the socketed
 * cards they share.
 */
#include "selection_popup_sheets.h"

#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ui_settings.h"
#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/selection_action_popup.h"
#include "screens/match/widgets/socket_slot_selection_dialog.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"
#include "widgets/frame_ticker.h"
#include "widgets/game_card_preview.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kPopupSheetsSeed = 31;

// Edits a copy, so the change stays with the card returned. Without an edit the card is the
// shipped one.
CardRef popupSheetsCard(std::string_view id, const std::function<void(CardModel&)>& edit = {}) {
  CardModel card = *shippedCard(id);
  if (edit) edit(card);
  return makeCardRef(std::move(card));
}

// The cost is JSON because it comes in two forms: a bare word such as "discard_card", or an object
// with a type and an amount.
CardEffect popupSheetsAbility(std::string keyword, Json value, Json cost, std::string description) {
  CardEffect effect;
  effect.trigger = "activated_ability";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.cost = std::move(cost);
  effect.description = std::move(description);
  return effect;
}

// What the scene sets up: the match at its moment, what is selected, where the anchor stands (a
// board cell, or the selected hand card when unset) and whether the slot chooser is open.
struct PopupMoment {
  // Written straight into the match after arrange has run, so arrange itself always works in the
  // main phase.
  GamePhase phase = GamePhase::mainPhase;
  // Runs in the page's constructor before any widget exists, and may change only the match and the
  // selection.
  std::function<void(test::ScreenMatch&, MatchGameplayState&)> arrange;
  std::optional<Position> anchorCell{};
  // Given as the answer for whichever unit the popup asks about; unset means no battle ability.
  std::optional<BattleAbility> battleAbility{};
  // Takes effect only when arrange has left a card selected, since the chooser is opened for that
  // card.
  bool slotChooser = false;
};

class PopupMatchScene final : public QWidget, public SceneActor {
 public:
  // Sets the match up completely before creating a widget, so the screen's parts are first built
  // from the final state. Geometry is not known yet, so everything that needs it waits for
  // onLaidOut.
  PopupMatchScene(SceneContext& scene, PopupMoment moment)
      : _match(scene.scheduler, kPopupSheetsSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_king_spades"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _moment(std::move(moment)),
        _gameplay(
            _match.gameManager(), [this] { _match.notify(); }, false),
        _settings(scene.settings) {
    setObjectName(QStringLiteral("popupMatchScene"));
    resize(scene.size);
    // The art is loaded before the board is created, on the scene's clock, which nothing else
    // moves during construction.
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    _match.toPhase(GamePhase::mainPhase, 2);
    // Flow and hand are replaced after the match has reached its phase, so nothing that happened
    // on the way there shows. The scenes select by index into this hand: 0 is the unit, 1 the
    // black spell, 2 the blade, 3 the war drums and 4 the white spell.
    _match.state().player1.flow = 4;
    _match.state().player1.hand = {shippedCard("unit_white_001"), shippedCard("spell_black_049"),
                                   shippedCard("item_spirit_blade"), shippedCard("socket_black_war_drums"),
                                   shippedCard("spell_white_041")};
    // The order counts: arrange may place units and override the flow set above, the phase is then
    // forced without playing the turns up to it, and vision is calculated last, from the units as
    // they finally stand.
    if (_moment.arrange) _moment.arrange(_match, _gameplay);
    _match.state().phase = _moment.phase;
    _match.state().calculateVision(Player::player1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new UnifiedGameScreenBody(_match, scene.frames, scene.settings, {}, {}, this);
    layout->addWidget(_body);
    _board = new GameBoardWidget(scene.frames);
    _body->setRegionContent(MatchRegion::gameBoard, _board);
    // The signal covers later changes of the controller only, so the board is also built once by
    // hand right after.
    connect(_body, &UnifiedGameScreenBody::controllerChanged, _board, [this] { buildBoard(); });
    buildBoard();
    InfoPanelWidget::install(*_body, _gameplay);
    HandAreaInputs inputs;
    // The hand strip reports where the selected card lies. A scene with an anchor cell ignores the
    // report, or the popup would leave its cell for the hand.
    inputs.onSelectedElementPositionChanged = [this](const QRect& rect) {
      if (!_moment.anchorCell) _anchor = rect;
    };
    HandAreaWidget::install(*_body, _gameplay, scene.frames, std::move(inputs));
    SelectionPopupWiring wiring;
    wiring.callbacks.getPlayerFlow = [this](Player player) { return _match.state().getPlayerState(player).flow; };
    // The unit is not looked at, so a scene can show any ability cost without a card that has it.
    wiring.callbacks.getUnitBattleAbility = [this](const UnitRef&) { return _moment.battleAbility; };
    wiring.callbacks.activatedAbilitySystem = _match.gameManager().activatedAbilitySystem.get();
    // Read through a function because the anchor is still empty when the layer is installed;
    // onLaidOut fills it in later.
    wiring.anchor = [this] { return _anchor; };
    SelectionPopupLayer::install(*_body, _gameplay, std::move(wiring));
  }
  // The body goes before the members, since its widgets refer to the match and the gameplay state.
  // Left to Qt, it would be deleted after both.
  ~PopupMatchScene() override { delete _body; }

  void onLaidOut(SceneContext& context) override {
    _match.notify();
    // These hand parts lie over one another by design, so they are kept out of the overlap check.
    // The names must match the object names the hand gives them, or nothing is marked.
    for (const QString& name : {QStringLiteral("handRow"), QStringLiteral("hand_scroll_arrow_left"),
                                QStringLiteral("hand_scroll_arrow_right")})
      for (QWidget* part : findChildren<QWidget*>(name)) markAsOverlay(part);
    if (_moment.anchorCell) {
      // Works from the body's width and height, so it is right only now that the layout is done.
      _anchor = cellRect(*_moment.anchorCell);
    } else if (_gameplay.selectedHandIndex) {
      // The selected card's tile in the hand strip, as the strip reports it on a tap.
      auto* hand = findChild<HandAreaWidget*>();
      // With no hand widget or no tile for the index, the anchor keeps whatever the strip has
      // reported, possibly nothing.
      QWidget* tile = hand != nullptr ? hand->preview(*_gameplay.selectedHandIndex) : nullptr;
      // Mapped to the window, because the tile's own position is relative to its parent in the
      // strip.
      if (tile != nullptr) _anchor = QRect(tile->mapTo(window(), QPoint(0, 0)), tile->size());
    }
    _match.facts.hasSelectedUnit = _gameplay.selectedUnit() != nullptr;
    _match.facts.hasSelectedCard = _gameplay.selectedCard() != nullptr;
    _match.facts.hasSelectedSocket = _gameplay.socketCastSlotIndex.has_value();
    _match.facts.hasSelectedElementRect = _anchor.has_value();
    _match.notify();
    // The screen rebuilds at the frame after a change, and only then holds the popup's layer.
    context.scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    // The layer may be missing when nothing calls for a popup. When present it covers the screen
    // on purpose, so it is marked before the layout check.
    if (QWidget* layer = _body->layerWidget(MatchLayer::selectionPopup)) markAsOverlay(layer);
    if (_moment.slotChooser) {
      const CardRef card = _gameplay.selectedCard();
      if (card != nullptr)
        markAsOverlay(SocketSlotSelectionDialog::show(this, *card, _match.state().player1, [](int) {}));
    }
  }

 private:
  void buildBoard() {
    GameBoardInputs inputs;
    inputs.gameplayState = &_gameplay;
    _board->build(std::move(inputs));
  }

  // The cell as the popup's placement sees the board: 15 by 15 cells over the board region.
  QRect cellRect(Position cell) const {
    // Suppose a 1920x1080 body, an action panel of 196, flexes 2, 6 and 2 across and 4 and 1 down.
    // The area is 1720 wide, a cell 68.8 by 57.6, and the game area 864 high. Cell (8, 6) then
    // starts at 344 + 8 + 412.8 = 764.8 across and 8 + 460.8 = 468.8 down.
    const double width = _body->width();
    const double height = _body->height();
    const double areaWidth = width - _body->effectiveActionPanelWidth() - 4;
    const double flexSum = _settings.infoPanelFlex() + _settings.boardFlex() + _settings.playerPanelFlex();
    const double gameHeight = _settings.gameAreaFlex() * height / (_settings.gameAreaFlex() + _settings.handAreaFlex());
    const double cellWidth = _settings.boardFlex() / flexSum * areaWidth / 15;
    const double cellHeight = gameHeight / 15;
    const double left = _settings.infoPanelFlex() / flexSum * areaWidth + 8 + cell.col * cellWidth;
    const double top = 8 + cell.row * cellHeight;
    // Rounds outwards to whole pixels, so the rectangle never cuts into the cell: 764.8 to 833.6
    // becomes 764 to 834.
    return QRectF(left, top, cellWidth, cellHeight).toAlignedRect();
  }

  // The gameplay state is built from the match's game manager, so the match must stay declared
  // before it.
  test::ScreenMatch _match;
  PopupMoment _moment;
  MatchGameplayState _gameplay;
  UISettings& _settings;
  UnifiedGameScreenBody* _body = nullptr;
  GameBoardWidget* _board = nullptr;
  std::optional<QRect> _anchor;
};

// The lambda keeps the record and hands each page a copy, so one scene can be built again at
// another size.
Scene popupScene(std::string name, PopupMoment moment) {
  return Scene{std::move(name),
               [moment = std::move(moment)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<PopupMatchScene>(scene, moment);
               },
               400};
}

// Alice's unit at (8, 6) taking its battle turn, with Mordecai's raider next to it.
UnitRef popupSheetsBattleUnit(test::ScreenMatch& match, MatchGameplayState& state, CardRef card) {
  const UnitRef unit = match.placeUnit(std::move(card), Player::player1, {8, 6});
  match.placeUnit(shippedCard("unit_black_033"), Player::player2, {7, 6});
  // The unit on turn is recorded in two places, the gameplay state and the turn manager, and both
  // must name the same unit. The unit is returned so that a scene can change it further.
  state.battleTurnUnit = unit;
  match.gameManager().turnManager->currentBattleUnit = unit;
  state.selectUnit(unit);
  return unit;
}

// Sockets the card from Alice's hand.
void popupSheetsSocket(test::ScreenMatch& match, CardRef card, int slot, bool faceUp) {
  PlayerState& alice = match.state().player1;
  // The card is added at the end of the hand before it is socketed, so adding it does not shift
  // the indices the scenes select by.
  alice.hand.push_back(card);
  alice.socketCard(card, slot, 1, faceUp);
}

CardRef popupSheetsBrute() {
  return popupSheetsCard("unit_white_001", [](CardModel& card) {
    card.name = "Ironhide Brute";
    // Two attack kinds give the popup something to choose between; each has its own strength,
    // slash 3 and crush 4, so the choices can be told apart.
    card.stats->basicAttackManifests = std::vector<std::string>{"slash", "crush"};
    card.stats->slashAtk = 3;
    card.stats->crushAtk = 4;
  });
}

}  // namespace

// The names become file names and must differ. Every scene without an anchor cell selects a hand
// card, since the popup would otherwise have nothing to stand by.
std::vector<Scene> selectionPopupScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(popupScene(
      "popup_hand_card", PopupMoment{.arrange = [](test::ScreenMatch&, MatchGameplayState& s) { s.selectCard(0); }}));
  scenes.push_back(
      popupScene("popup_hand_socket_card", PopupMoment{.arrange = [](test::ScreenMatch& match, MatchGameplayState& s) {
                   // One slot is already filled, so the popup for the war drums at index 3 is
                   // drawn for a player who has a card socketed.
                   popupSheetsSocket(match, shippedCard("spell_white_041"), 0, false);
                   s.selectCard(3);
                 }}));
  scenes.push_back(popupScene(
      "popup_slot_chooser", PopupMoment{.arrange =
                                            [](test::ScreenMatch& match, MatchGameplayState& s) {
                                              // Slots 1 and 3 are filled, one face down and one
                                              // face up, so the chooser shows both kinds of
                                              // occupied slot.
                                              popupSheetsSocket(match, shippedCard("spell_white_041"), 1, false);
                                              popupSheetsSocket(match, shippedCard("socket_black_war_drums"), 3, true);
                                              s.selectCard(3);
                                            },
                                        .slotChooser = true}));
  scenes.push_back(popupScene("popup_socketed_card",
                              PopupMoment{.arrange =
                                              [](test::ScreenMatch& match, MatchGameplayState& s) {
                                                popupSheetsSocket(match, shippedCard("spell_white_041"), 1, false);
                                                // The slot must be the one filled on the line above.
                                                // Column 14 is the last of the board's 15, which
                                                // tests the popup's placement at the right edge.
                                                s.selectSocketedCardForCast(1);
                                              },
                                          .anchorCell = Position{10, 14}}));
  scenes.push_back(popupScene("popup_unit_battle", PopupMoment{.phase = GamePhase::battlePhase,
                                                               .arrange =
                                                                   [](test::ScreenMatch& match, MatchGameplayState& s) {
                                                                     popupSheetsBattleUnit(
                                                                         match, s, shippedCard("unit_white_010"));
                                                                   },
                                                               .anchorCell = Position{8, 6}}));
  scenes.push_back(popupScene("popup_attack_type", PopupMoment{.phase = GamePhase::battlePhase,
                                                               .arrange =
                                                                   [](test::ScreenMatch& match, MatchGameplayState& s) {
                                                                     popupSheetsBattleUnit(match, s,
                                                                                           popupSheetsBrute());
                                                                     // Opens the attack choice directly, after the unit
                                                                     // has been selected, with no click to play through.
                                                                     s.attackTypeSelectionOpen = true;
                                                                   },
                                                               .anchorCell = Position{8, 6}}));
  scenes.push_back(popupScene(
      "popup_ability_cost",
      PopupMoment{.phase = GamePhase::battlePhase,
                  .arrange =
                      [](test::ScreenMatch& match, MatchGameplayState& s) {
                        const UnitRef unit = popupSheetsBattleUnit(match, s, shippedCard("unit_white_010"));
                        s.battleAbilityUnit = unit;
                        s.abilityCostSelectionOpen = true;
                        // Lowers the 4 flow every scene starts with. The ability costs from 1 to
                        // 3, so with 2 flow the costs 1 and 2 can be paid and 3 cannot.
                        match.state().player1.flow = 2;
                      },
                  .anchorCell = Position{8, 6},
                  .battleAbility =
                      BattleAbility{.isVariableCost = true, .variableMin = 1, .variableMax = 3, .scaleEffect = 2}}));
  scenes.push_back(popupScene(
      "popup_enemy_readout",
      PopupMoment{.arrange =
                      [](test::ScreenMatch& match, MatchGameplayState& s) {
                        // Gives Alice a unit beside the raider, so that the vision calculated
                        // after arrange starts from next to it.
                        match.placeUnit(shippedCard("unit_white_001"), Player::player1, {9, 6});
                        s.selectUnit(match.placeUnit(shippedCard("unit_black_033"), Player::player2, {8, 6}), true);
                      },
                  .anchorCell = Position{8, 6}}));
  scenes.push_back(popupScene(
      "popup_unit_main",
      PopupMoment{.arrange =
                      [](test::ScreenMatch& match, MatchGameplayState& s) {
                        const UnitRef unit = match.placeUnit(
                            popupSheetsCard("unit_white_001",
                                            [](CardModel& card) {
                                              card.name = "Altar Keeper";
                                              // Two slots with one item equipped below, so the
                                              // unit has both a filled and an empty slot.
                                              card.stats->itemSlots = 2;
                                              card.effects.push_back(popupSheetsAbility(
                                                  "discard_for_flow", 2, "discard_card", "Discard a card: +2 Flow"));
                                              // Costs 9 flow where Alice holds 4, so this ability
                                              // is out of reach while the one before it asks only
                                              // for a card. Its empty description also shows what
                                              // the popup makes of an ability without a text.
                                              card.effects.push_back(popupSheetsAbility(
                                                  "tap_for_buff", 1, Json{{"type", "pay_flow"}, {"amount", 9}}, ""));
                                            }),
                            Player::player1, {9, 6});
                        unit->equipItem(shippedCard("item_spirit_blade"), 0);
                        s.selectUnit(unit);
                      },
                  .anchorCell = Position{9, 6}}));
  scenes.push_back(popupScene("popup_discard_choice",
                              PopupMoment{.arrange =
                                              [](test::ScreenMatch& match, MatchGameplayState& s) {
                                                const UnitRef unit = match.placeUnit(
                                                    popupSheetsCard("unit_white_001",
                                                                    [](CardModel& card) {
                                                                      card.effects.push_back(popupSheetsAbility(
                                                                          "discard_for_flow", 2, "discard_card",
                                                                          "Discard a card: +2 Flow"));
                                                                    }),
                                                    Player::player1, {9, 6});
                                                s.selectUnit(unit);
                                                // The steps follow one another: the unit is
                                                // selected, its abilities menu opened, and then the
                                                // card at hand index 1, the black spell, picked as
                                                // the one to discard.
                                                s.showUnitAbilitiesMenu();
                                                s.selectAbilityDiscardCard(1);
                                              },
                                          .anchorCell = Position{9, 6}}));
  scenes.push_back(popupScene("popup_berserked", PopupMoment{.phase = GamePhase::battlePhase,
                                                             .arrange =
                                                                 [](test::ScreenMatch& match, MatchGameplayState& s) {
                                                                   const UnitRef unit = popupSheetsBattleUnit(
                                                                       match, s, shippedCard("unit_white_010"));
                                                                   // Added once the unit is on its battle turn and
                                                                   // selected; the widgets are created later, so their
                                                                   // first build already sees it.
                                                                   unit->addStatusEffect("berserk");
                                                                 },
                                                             .anchorCell = Position{8, 6}}));
  scenes.push_back(popupScene("popup_wall", PopupMoment{.arrange =
                                                            [](test::ScreenMatch& match, MatchGameplayState& s) {
                                                              s.selectUnit(match.placeUnit(
                                                                  popupSheetsCard("unit_white_001",
                                                                                  [](CardModel& card) {
                                                                                    // An ordinary unit card turned into a wall by its id
                                                                                    // and name alone; its stats stay those of the unit.
                                                                                    card.id = "token_wall";
                                                                                    card.name = "Stone Wall";
                                                                                  }),
                                                                  Player::player1, {9, 6}));
                                                            },
                                                        .anchorCell = Position{9, 6}}));
  return scenes;
}

}  // namespace zv::screenshots
