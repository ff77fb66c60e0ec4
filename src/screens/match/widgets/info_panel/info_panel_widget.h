#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class MatchGameplayState;
class InfoPanelScaling;
class UnifiedGameScreenBody;

// The views the info panel can show, one at a time.
enum class InfoPanelView { championPrompt, castlePrompt, ownUnit, enemyUnit, handCard, viewingCard, tile, placeholder };

// The view the selection calls for, with what it shows.
struct InfoPanelChoice {
  InfoPanelView view = InfoPanelView::placeholder;
  CardRef card{};
  // The viewing card's owner label, or the setup prompt.
  std::optional<std::string> label{};
  // The unit on the selected cell.
  UnitRef unit{};
  // The building the human side remembers on a selected enemy cell it does not see now; the enemy
  // panel shows it in place of whatever stands there.
  UnitSnapshot rememberedBuilding{};
  // The selected tile's cell.
  std::optional<Position> tile{};
  // The match as the unit and tile views read it: they show live numbers, so any change of the
  // match builds them again (0 for the card views).
  std::uint64_t matchFingerprint = 0;

  friend bool operator==(const InfoPanelChoice&, const InfoPanelChoice&) = default;
};

// The first rule that applies, in order: the champion to place during set-up, the castle to place
// (when the human side has one), the unit on the selected cell (the enemy panel when it was
// selected as an enemy's, else the own-unit panel), the selected hand card, the card opened for
// viewing, the selected tile, and otherwise the placeholder. The human side is the state's, also
// for a spectator. A cell selected as an enemy's that the human side does not see now, where it
// remembers a building, shows that building, whatever stands there now.
InfoPanelChoice chooseInfoPanelView(const MatchGameplayState& gameplayState);

// The left-hand column of the match screen: whatever the player has singled out, drawn in one view
// on the panel's #FF212121, under one scale taken from the size it is given. It changes nothing in
// the match or the selection. It reads the selection afresh at every `refresh` and builds its view
// again only when what it shows changed (or the scale did); a unit or tile view built again for the
// same unit or cell keeps its scroll position.
class InfoPanelWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kBackground = 0xFF212121;

  // The state (and the match behind it) outlives the panel.
  InfoPanelWidget(MatchGameplayState& gameplayState, QWidget* parent);

  // Puts a panel into the body's info panel region, following the body's notifications.
  static InfoPanelWidget* install(UnifiedGameScreenBody& body, MatchGameplayState& gameplayState);

  // Reads the selection again; call at every change notification.
  void refresh();

  const InfoPanelChoice& choice() const { return _choice; }
  double scale() const;
  InfoPanelScaling* scaling() const { return _scaling; }
  // The view shown now.
  QWidget* view() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The view for the current choice, made under `parent`.
  QWidget* _buildContent(QWidget* parent) const;
  QWidget* _buildPlaceholder(QWidget* parent) const;

  MatchGameplayState& _gameplayState;
  InfoPanelChoice _choice;
  // The human side's name the viewing banner compared with when the view was built.
  std::string _humanName;
  InfoPanelScaling* _scaling;
};

}  // namespace zv
