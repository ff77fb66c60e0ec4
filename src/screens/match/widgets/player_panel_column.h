#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/async/broadcast.h"
#include "game/ai/ai_personality.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv {

class AIController;
class MatchGameplayState;
class FrameTicker;
class PlayerInfoCard;
class PlayerState;
class PulsingGlowBox;
class SocketZones;
struct SocketZonesInputs;
class UnifiedGameScreenBody;

// Where the pieces of the column lie in a region of a given size: player 2's card on top, then its
// Flow display and socket zones, the spacer, player 1's zones, Flow display and card. A piece that
// does not fit has an empty rectangle.
struct PlayerPanelLayout {
  static constexpr int kZonesHeight = 200;
  static constexpr int kFlowHeight = 250;
  static constexpr int kWideSpacerHeight = 400;

  bool showsZones = false;
  bool showsFlow = false;
  int spacerHeight = 0;
  // Indexed by side: [0] player 1, [1] player 2.
  std::array<QRect, 2> card{};
  std::array<QRect, 2> flow{};
  std::array<QRect, 2> zones{};
  QRect spacer;

  static PlayerPanelLayout of(QSize size);
};

// A side's personality as the panel shows it: a computer side's own (the default one when it has
// none); for a side without a computer player, the personality the mode configured, maybe none.
AIPersonalityRef playerPanelPersonality(const AIController* computer, const AIPersonalityRef& configured);

// Whether `side` is the viewer's opponent: player 2 when the viewer is player 1 and player 1 when
// it is player 2; a spectator watching both sides has none.
bool isViewersOpponent(Player side, std::optional<Player> viewer);

// What the column reads of the controller and the body besides the match and the selection state,
// and the controller operations its pieces call. Any of them may be unset: an unset reader answers
// false or none, an unset operation is not offered.
struct PlayerPanelSources {
  // The controller's `relicActivationActive`.
  std::function<bool()> relicActivationActive;
  // The side's personality, as `playerPanelPersonality` resolves it.
  std::function<AIPersonalityRef(Player)> personality;
  // The local player's avatar picture; null while there is no active avatar.
  std::function<QWidget*()> buildLocalAvatar;
  // The body's `highlightPlayerFlow`.
  std::function<bool()> highlightPlayerFlow;
  // The portrait effects' feed; null: the app's.
  Broadcast<PlayerPulseEvent>* pulseEvents = nullptr;
  // Opens a side's scrap pile; unset: the scrap pile dialog over the column's window.
  std::function<void(const PlayerState&)> openScrapPile;

  // --- The socket operations of the controller ---
  std::function<void(int slot)> onSocketSlotTap;
  std::function<void(int slot)> onToggleSocketEnabled;
  std::function<void(const CardRef& card, const std::string& ownerName)> onSocketCardTap;
  // Keeps a slot's rectangle, in window coordinates, as the controller's `selectedElementRect`.
  std::function<void(const QRect& rect)> setSelectedElementRect;
  std::function<void(int slot)> onSelectSocketForCast;
  std::function<void(Player owner, int slot)> confirmZephynSocketTarget;
  std::function<void(Player owner, int slot)> handleDualZephynSocketSelection;
};

// The player panel region beside the board: both players' info cards, Flow displays and socket
// zones in one column, as many as its height allows. It decides which side is the viewer's
// opponent and which operations each piece may call; the pieces keep their animations across
// the column's rebuilds, which re-read everything at each `refresh`.
class PlayerPanelColumn final : public QWidget {
  Q_OBJECT

 public:
  // The state, the frame ticker and the match behind them outlive the column.
  PlayerPanelColumn(MatchGameplayState& gameplayState, FrameTicker& frames, PlayerPanelSources sources,
                    QWidget* parent = nullptr);
  ~PlayerPanelColumn() override;

  // Puts a column into the body's player panel region, following its notifications.
  static PlayerPanelColumn* install(UnifiedGameScreenBody& body, MatchGameplayState& gameplayState, FrameTicker& frames,
                                    PlayerPanelSources sources);

  // Reads the match, the selection state and the sources again.
  void refresh();

  PlayerPanelLayout panelLayout() const { return PlayerPanelLayout::of(size()); }
  // Null before the match is built.
  PlayerInfoCard* infoCard(Player side) const;
  PulsingGlowBox* flowBox(Player side) const;
  SocketZones* socketZones(Player side) const;
  bool isOpponent(Player side) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static int sideIndex(Player side) { return side == Player::player1 ? 0 : 1; }
  void build();
  SocketZonesInputs zonesInputs(Player side) const;
  void place();

  MatchGameplayState& _gameplayState;
  FrameTicker& _frames;
  PlayerPanelSources _sources;
  std::array<QPointer<PlayerInfoCard>, 2> _cards{};
  std::array<QPointer<PulsingGlowBox>, 2> _flows{};
  std::array<QPointer<SocketZones>, 2> _zones{};
  // Whether the card was last given the local avatar.
  std::array<bool, 2> _avatarGiven{};
  QWidget* _spacer = nullptr;
};

}  // namespace zv
