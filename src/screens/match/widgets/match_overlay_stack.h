#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/card_activation.h"
#include "game/chain/activatable_effect.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/pre_battle_overlay.h"

namespace zv {

class AnimationConfig;
class PlayerState;
struct GameModeConfig;
class FrameTicker;
class SnackBar;
class UISettings;
class UnifiedGameController;
class UnifiedGameScreenBody;

// What the banners and overlays of the match screen show at one notification, read afresh each
// time from the controller, its selection state and the match. Plain values: the layers keep no
// state of the match.
struct MatchOverlayView {
  // --- The pre-battle intro ---
  PreBattleOverlayConfig intro;

  // --- Set-up and mulligan ---
  bool waitingForRemoteSetup = false;
  bool placingChampion = true;
  bool mulliganWaiting = false;
  bool mulliganUsed = false;
  bool mulliganAffordable = false;

  // --- Battle phase, remote unit, placement ---
  std::optional<BattleBannerContent> battleUnit;
  // The remote unit's record: title "<unit> is acting...", message "<owner>'s Unit".
  std::optional<std::pair<QString, QString>> remoteActing;
  std::optional<QString> placementCardName;

  // --- Targeting ---
  std::optional<QString> spellTargetName;
  int spellTargetCount = 0;
  std::optional<QString> battleAbilityName;
  int battleAbilityCount = 0;

  // --- Response window and standby ---
  QString responseHeading;
  std::vector<ResponseOfferView> responseOffers;
  bool waitingOnStandby = false;

  // --- The shift and the announcements ---
  int turnNumber = 1;
  std::optional<bool> shiftIntoSun;
  std::optional<GamePhase> announcingPhase;
  std::optional<QString> announcingPlayerName;
  std::optional<Player> currentPlayer;
  std::optional<CardActivationDisplayInfo> activation;
  QString activationPlayerName;
  // Changes with every new activation (even of the same card), so a new one starts afresh.
  std::string activationKey;

  // --- The result ---
  GameResultType resultType = GameResultType::victory;
  std::optional<QString> winnerName;
  std::optional<QString> gameOverReason;
  bool resultMinimized = false;
  std::optional<int> autoRestartCountdown;
  bool isSpectator = false;
  std::optional<std::vector<QString>> battleLogLines;
  std::optional<EloChangeInfo> eloChange;
};

// What the layers' buttons ask of the match. Unset ones do nothing.
struct MatchOverlayActions {
  std::function<void()> endMulliganPhase;
  std::function<void()> doMulligan;
  std::function<void()> cancelSpellTargeting;
  std::function<void()> cancelBattleAbilityTargeting;
  // The offer at that index of `MatchOverlayView::responseOffers`.
  std::function<void(int)> activateResponse;
  std::function<void()> passResponse;
  std::function<void()> endStandby;
  std::function<void()> onPreBattleIntroComplete;
  std::function<void()> onAnnouncementComplete;
  // The activation overlay has ended its display of the activation the view still shows.
  std::function<void()> onActivationDisplayComplete;
  std::function<void()> toggleResultMinimized;
  std::function<void()> cancelAutoRestartCountdown;
};

// The match screen's banners and overlays over its body: fills the body's layer slots (set-up,
// mulligan, battle, remote unit, placement, targeting strips, response and standby prompts, the
// shift, the phase and activation announcements, the result banner, the layout settings button and
// overlay) and its pre-battle intro. The body decides when a layer stands; each layer reads the
// view as it is made, and is made afresh when what it shows changes. The body owns the stack.
class MatchOverlayStack final : public QObject {
 public:
  struct Services {
    FrameTicker& frames;
    const AnimationConfig& speed;
    UISettings& settings;
    // The match screen's notices (the result banner's copy, the settings' save); may be null.
    SnackBar* notices = nullptr;
    // The local player's saved avatar for the intro's panel of their side; unset, the one the
    // avatar builder saved, as every host with a person playing hands its match screen.
    std::function<QWidget*()> buildLocalAvatar{};
  };

  // The services and whatever `view` reads outlive the body.
  MatchOverlayStack(UnifiedGameScreenBody& body, Services services, std::function<MatchOverlayView()> view,
                    MatchOverlayActions actions);
  MatchOverlayStack(const MatchOverlayStack&) = delete;  // the body's layer parts point at it
  MatchOverlayStack& operator=(const MatchOverlayStack&) = delete;

  MatchOverlayView view() const { return _view ? _view() : MatchOverlayView{}; }
  const MatchOverlayActions& actions() const { return _actions; }

  // The intro's names and person flags for a match of that configuration: the network's names in a
  // networked match, else "You" for a human side, the personality's character name, or "Sun
  // Player" / "Moon Player". The local side is this machine's side of a networked match, else any
  // human side.
  static void fillIntroSides(PreBattleOverlayConfig& intro, const GameModeConfig& config, const PlayerState& player1,
                             const PlayerState& player2);

 private:
  void install();

  UnifiedGameScreenBody& _body;
  Services _services;
  std::function<MatchOverlayView()> _view;
  MatchOverlayActions _actions;
};

// The view and the actions over the running match controller.
MatchOverlayView matchOverlayViewOf(const UnifiedGameController& controller);
MatchOverlayActions matchOverlayActionsFor(UnifiedGameController& controller);

}  // namespace zv
