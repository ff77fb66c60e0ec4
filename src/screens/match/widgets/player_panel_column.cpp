/*
 * Builds and places both players' cards, Flow displays and socket zones in one column from the
 * current match state. A refresh runs build, which makes a piece the first time and afterwards
 * hands it new inputs, and then place, which sets the geometry from PlayerPanelLayout; a resize
 * runs place alone. The pieces call back through functions taken from the column's sources, and
 * those that act on a player's own sockets are given just to a side that is not the viewer's
 * opponent. Without a game state a refresh does nothing, so build can rely on having one.
 */
#include "screens/match/widgets/player_panel_column.h"

#include <QResizeEvent>

#include <set>
#include <utility>
#include <vector>

#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/flow_display.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/match/widgets/scrap_pile_dialog.h"
#include "screens/match/widgets/socket_zones.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "screens/story/widgets/pulsing_glow_box.h"

namespace zv {

namespace {

// Relative heights, not pixels: with Flow shown the column holds 3+1+2 shares for each side, 12 in
// all, and without Flow 10.
constexpr int kPanelCardShareTall = 3;
constexpr int kPanelZonesShare = 2;
constexpr int kPanelFlowShare = 1;

// Null while the match has no game state; refresh and the scrap tap test for that before they use
// it.
const GameState* panelGameState(const MatchGameplayState& state) { return state.gameManager.gameState.get(); }

// The selection state lists slots of both owners together; each side's zones take only the indexes
// of their own.
std::set<int> panelSlotsOf(const std::vector<SocketSlotRef>& slots, Player side) {
  std::set<int> indexes;
  for (const SocketSlotRef& slot : slots)
    if (slot.owner == side) indexes.insert(slot.slotIndex);
  return indexes;
}

}  // namespace

// Worked example for a height of 600: the spacer takes 4, the other 596 are split into 12 shares
// of about 49.67, and the pieces from the top are 149, 50, 99, 4, 99, 50 and 149 high, which add
// up to 600 again.
PlayerPanelLayout PlayerPanelLayout::of(QSize size) {
  PlayerPanelLayout layout;
  const int w = size.width();
  const int h = size.height();
  layout.showsZones = h >= kZonesHeight;
  layout.showsFlow = h >= kFlowHeight;
  // Too low for zones means too low for Flow as well, since Flow needs the greater height. The two
  // cards then share the whole region, an odd pixel going to player 1's card: 151 gives 75 and 76.
  if (!layout.showsZones) {
    const int top = h / 2;
    layout.card[1] = QRect(0, 0, w, top);
    layout.card[0] = QRect(0, top, w, h - top);
    return layout;
  }
  layout.spacerHeight = h >= kWideSpacerHeight ? 4 : 1;
  const int flowShare = layout.showsFlow ? kPanelFlowShare : 0;
  // From the top: player 2's card, Flow, zones, the spacer, player 1's zones, Flow, card.
  const std::vector<int> shares{kPanelCardShareTall, flowShare, kPanelZonesShare,   0,
                                kPanelZonesShare,    flowShare, kPanelCardShareTall};
  int total = 0;
  for (const int share : shares) total += share;
  const double unit = static_cast<double>(h - layout.spacerHeight) / total;
  std::array<QRect, 7> pieces{};
  double shareSum = 0;
  int y = 0;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    int height = 0;
    if (i == 3) {
      height = layout.spacerHeight;
    } else {
      // The running sum is rounded, not each height, so rounding errors do not add up and
      // neighbours meet without gap or overlap. Pieces below the spacer are shifted by its height,
      // which the shares leave out.
      shareSum += shares[i];
      const int bottom = static_cast<int>(std::lround(shareSum * unit)) + (i > 3 ? layout.spacerHeight : 0);
      height = bottom - y;
    }
    pieces[i] = QRect(0, y, w, height);
    y += height;
  }
  layout.card[1] = pieces[0];
  if (layout.showsFlow) layout.flow[1] = pieces[1];
  layout.zones[1] = pieces[2];
  layout.spacer = pieces[3];
  layout.zones[0] = pieces[4];
  if (layout.showsFlow) layout.flow[0] = pieces[5];
  layout.card[0] = pieces[6];
  return layout;
}

AIPersonalityRef playerPanelPersonality(const AIController* computer, const AIPersonalityRef& configured) {
  if (computer == nullptr) return configured;
  // Once a computer plays the side, the configured personality is not looked at, even when the
  // computer has none stored.
  if (computer->storedPersonality()) return computer->storedPersonality();
  // One default for every call: a new one at each rebuild would make the portrait anew each time.
  static const AIPersonalityRef fallback = std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality());
  return fallback;
}

bool isViewersOpponent(Player side, std::optional<Player> viewer) {
  if (!viewer) return false;
  return side != *viewer;
}

PlayerPanelColumn::PlayerPanelColumn(MatchGameplayState& gameplayState, FrameTicker& frames, PlayerPanelSources sources,
                                     QWidget* parent)
    : QWidget(parent), _gameplayState(gameplayState), _frames(frames), _sources(std::move(sources)) {
  setObjectName(QStringLiteral("playerPanelColumn"));
  _spacer = new QWidget(this);
  _spacer->setObjectName(QStringLiteral("playerPanelSpacer"));
  // Hidden until place runs, because the refresh below stops early while there is no game state.
  _spacer->hide();
  refresh();
}

PlayerPanelColumn::~PlayerPanelColumn() = default;

PlayerPanelColumn* PlayerPanelColumn::install(UnifiedGameScreenBody& body, MatchGameplayState& gameplayState,
                                              FrameTicker& frames, PlayerPanelSources sources) {
  // A reader given by the caller is kept. The default reads the body's options at each call, so a
  // changed option shows at the next refresh; it holds a reference to the body, which must
  // therefore outlive the column.
  if (!sources.highlightPlayerFlow)
    sources.highlightPlayerFlow = [&body] { return body.options().highlightPlayerFlow; };
  auto* column =
      new PlayerPanelColumn(gameplayState, frames, std::move(sources), body.regionFrame(MatchRegion::playerPanel));
  body.setRegionContent(MatchRegion::playerPanel, column);
  QObject::connect(&body, &UnifiedGameScreenBody::controllerChanged, column, &PlayerPanelColumn::refresh);
  return column;
}

PlayerInfoCard* PlayerPanelColumn::infoCard(Player side) const { return _cards[sideIndex(side)]; }
PulsingGlowBox* PlayerPanelColumn::flowBox(Player side) const { return _flows[sideIndex(side)]; }
SocketZones* PlayerPanelColumn::socketZones(Player side) const { return _zones[sideIndex(side)]; }

bool PlayerPanelColumn::isOpponent(Player side) const { return isViewersOpponent(side, _gameplayState.visionPlayer()); }

// Creates what is missing and updates the rest, so it may be called any number of times. When the
// game state is gone, the pieces keep their last inputs and places.
void PlayerPanelColumn::refresh() {
  const GameState* state = panelGameState(_gameplayState);
  if (state == nullptr) return;
  build();
  place();
}

// Needs a game state, which refresh has checked; zonesInputs dereferences it in the same way.
void PlayerPanelColumn::build() {
  const GameState& state = *panelGameState(_gameplayState);
  const bool relicActive = _sources.relicActivationActive && _sources.relicActivationActive();
  const bool highlight = _sources.highlightPlayerFlow && _sources.highlightPlayerFlow();
  for (const Player side : {Player::player1, Player::player2}) {
    const int i = sideIndex(side);
    const PlayerState& player = state.getPlayerState(side);
    const bool opponent = isOpponent(side);
    const bool isPlayer2 = side == Player::player2;
    PlayerInfoCardInputs inputs{
        .player = &player,
        .isOpponent = opponent,
        .isPlayer2 = isPlayer2,
        .onScrapTap =
            [this, side] {
              // The state is looked up again at the tap, so the pile opened belongs to the game
              // state of that moment and not to the one of the last build.
              const GameState* now = panelGameState(_gameplayState);
              if (now == nullptr) return;
              const PlayerState& pile = now->getPlayerState(side);
              if (_sources.openScrapPile)
                _sources.openScrapPile(pile);
              else
                ScrapPileDialog::show(this, pile);
            },
        .personality = _sources.personality ? _sources.personality(side) : nullptr,
        .isCurrentTurn = state.currentPlayer == side,
        .label = isPlayer2 ? "P2" : "P1",
        .relicActive = relicActive,
    };
    const bool wantsAvatar = !opponent;
    if (_cards[i] == nullptr) {
      QWidget* avatar = wantsAvatar && _sources.buildLocalAvatar ? _sources.buildLocalAvatar() : nullptr;
      _cards[i] = new PlayerInfoCard(std::move(inputs), avatar, _frames, _sources.pulseEvents, this);
      _avatarGiven[i] = wantsAvatar;
    } else {
      _cards[i]->setInputs(std::move(inputs));
      // An avatar is built only for a new card or when the side changes between opponent and not,
      // so an ordinary refresh leaves the card's avatar widget alone.
      if (_avatarGiven[i] != wantsAvatar) {
        _cards[i]->setAvatar(wantsAvatar && _sources.buildLocalAvatar ? _sources.buildLocalAvatar() : nullptr);
        _avatarGiven[i] = wantsAvatar;
      }
    }
    const bool glow = highlight && !opponent;
    if (_flows[i] == nullptr) {
      _flows[i] = FlowDisplay::wrapped(player, opponent, isPlayer2, glow, _frames, this);
    } else if (auto* display = qobject_cast<FlowDisplay*>(_flows[i]->child())) {
      display->setInputs(player, opponent, isPlayer2, glow);
    }
    if (_zones[i] == nullptr)
      _zones[i] = new SocketZones(zonesInputs(side), _frames, this);
    else
      _zones[i]->setInputs(zonesInputs(side));
  }
}

SocketZonesInputs PlayerPanelColumn::zonesInputs(Player side) const {
  const GameState& state = *panelGameState(_gameplayState);
  const bool opponent = isOpponent(side);
  SocketZonesInputs inputs;
  inputs.player = &state.getPlayerState(side);
  inputs.state = &state;
  inputs.isOpponent = opponent;
  inputs.isPlayer2 = side == Player::player2;
  // An opponent's zones get no slot, toggle or cast operation, while the card tap below is given
  // to both sides.
  if (!opponent) {
    inputs.onSlotTap = _sources.onSocketSlotTap;
    inputs.onToggleEnabled = _sources.onToggleSocketEnabled;
    if (_sources.onSelectSocketForCast)
      inputs.onCastTap = [keep = _sources.setSelectedElementRect, cast = _sources.onSelectSocketForCast](
                             int slot, const QRect& rect) {
        // The rectangle is stored before the cast starts, so that the cast can already read it.
        // Both functions are captured as copies, which keeps the callback independent of the
        // column's sources.
        if (keep) keep(rect);
        cast(slot);
      };
  }
  inputs.onCardTap = _sources.onSocketCardTap;
  inputs.phase = state.phase;
  inputs.isCurrentTurn = state.currentPlayer == side;
  inputs.isSocketTargeting = _gameplayState.socketTargetingCard != nullptr;
  // Targeting is switched on for both sides at once; a side without valid slots simply gets an
  // empty set. The callback adds the side to the slot number, since the zones report the slot
  // alone.
  if (inputs.isSocketTargeting) {
    inputs.socketTargetSlots = panelSlotsOf(_gameplayState.validSocketTargets, side);
    if (_sources.confirmZephynSocketTarget)
      inputs.onSocketTargetTap = [confirm = _sources.confirmZephynSocketTarget, side](int slot) {
        confirm(side, slot);
      };
  }
  inputs.isDualSocketTargeting = _gameplayState.dualSocketTargetingCard != nullptr;
  if (inputs.isDualSocketTargeting) {
    inputs.dualTargetSlots = panelSlotsOf(_gameplayState.validDualSocketTargets, side);
    inputs.dualSelectedSlots = panelSlotsOf(_gameplayState.selectedDualSockets, side);
    if (_sources.handleDualZephynSocketSelection)
      inputs.onDualSocketTap = [choose = _sources.handleDualZephynSocketSelection, side](int slot) {
        choose(side, slot);
      };
  }
  return inputs;
}

// Also runs from a resize before the first build, hence the null checks.
void PlayerPanelColumn::place() {
  const PlayerPanelLayout layout = panelLayout();
  for (int i = 0; i < 2; ++i) {
    if (_cards[i] != nullptr) {
      _cards[i]->setGeometry(layout.card[i]);
      // A child made after its parent became visible stays hidden until it is shown, so this is
      // needed for cards built by a later refresh.
      _cards[i]->show();
    }
    if (_flows[i] != nullptr) {
      _flows[i]->setGeometry(layout.flow[i]);
      _flows[i]->setVisible(layout.showsFlow);
    }
    if (_zones[i] != nullptr) {
      _zones[i]->setGeometry(layout.zones[i]);
      _zones[i]->setVisible(layout.showsZones);
    }
  }
  _spacer->setGeometry(layout.spacer);
  _spacer->setVisible(layout.showsZones);
}

void PlayerPanelColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

}  // namespace zv
