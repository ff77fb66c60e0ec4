#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

class UnifiedGameController;

// The networked side panel's size class, from the space the match screen gives it: texts and gaps
// scale with the width against 200 and the height against 600 (each held between 0.5 and 1), a
// narrow panel takes short labels and a short one drops the divider and the battle hint.
struct NetworkedPanelSize {
  static constexpr int kNarrowWidth = 150;
  static constexpr int kShortHeight = 400;
  static constexpr double kBaseWidth = 200;
  static constexpr double kBaseHeight = 600;

  double widthScale = 1.0;
  double heightScale = 1.0;
  bool narrow = false;
  bool isShort = false;

  static NetworkedPanelSize of(int width, int height);
  bool operator==(const NetworkedPanelSize&) const = default;
};

// How the end-turn button reads while it shows: disabled while a cast unit or an ability waits for
// its tile, else END TURN.
struct EndTurnButtonState {
  std::string text;
  std::string_view icon;
  bool enabled = false;
  bool operator==(const EndTurnButtonState&) const = default;
};

// Everything the networked side panel shows, read afresh from the controller at each notification:
// the status, the peer's name, END TURN on this side's main phase, the waiting box on the
// opponent's, this side's acting unit in the battle phase, and the leave button.
struct NetworkedSidePanelState {
  NetworkedPanelSize size;
  bool hasMatch = false;
  bool showDivider = true;
  std::string opponentName;
  bool myTurn = false;
  std::optional<EndTurnButtonState> endTurn;
  // The opponent's main phase: "<name>'s Turn", or "WAITING..." when narrow.
  std::optional<std::string> waitingText;
  // This side's unit whose battle turn runs.
  std::optional<std::string> battleUnitName;
  bool showBattleHint = false;
  // The unit's clock in its last ten seconds: "<n> s left".
  std::optional<std::string> battleClockText;
  std::string leaveText;

  static constexpr std::string_view kBattleHint = "Select action from popup";

  bool operator==(const NetworkedSidePanelState&) const = default;
};

NetworkedSidePanelState networkedSidePanelState(const UnifiedGameController& controller, NetworkedPanelSize size);

}  // namespace zv
