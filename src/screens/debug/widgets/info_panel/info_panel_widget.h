#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "models/card_model.h"

namespace zv {

class DebugGameplayState;
class InfoPanelScaling;
class UnifiedGameScreenBody;

// The views the info panel can show, one at a time.
enum class InfoPanelView { championPrompt, castlePrompt, handCard, viewingCard, placeholder };

// The view the selection calls for, with what it shows.
struct InfoPanelChoice {
  InfoPanelView view = InfoPanelView::placeholder;
  CardRef card{};
  // The viewing card's owner label, or the setup prompt.
  std::optional<std::string> label{};

  friend bool operator==(const InfoPanelChoice&, const InfoPanelChoice&) = default;
};

// The first rule that applies, in order: the champion to place during set-up, the castle to place
// (when the human side has one), the selected hand card, the card opened for viewing, and
// otherwise the placeholder. The human side is the state's, also for a spectator. The selected
// unit and the selected tile have their places between these rules and join them with their
// panels; until then a selected unit or tile is passed over like an unset one.
InfoPanelChoice chooseInfoPanelView(const DebugGameplayState& gameplayState);

// The left-hand column of the match screen: whatever the player has singled out, drawn in one view
// on the panel's #FF212121, under one scale taken from the size it is given. It changes nothing in
// the match or the selection. It reads the selection afresh at every `refresh` and builds its view
// again only when what it shows changed (or the scale did), so a view keeps its scroll position
// while the match goes on around it.
class InfoPanelWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kBackground = 0xFF212121;

  // The state (and the match behind it) outlives the panel.
  InfoPanelWidget(DebugGameplayState& gameplayState, QWidget* parent);

  // Puts a panel into the body's info panel region, following the body's notifications.
  static InfoPanelWidget* install(UnifiedGameScreenBody& body, DebugGameplayState& gameplayState);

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

  DebugGameplayState& _gameplayState;
  InfoPanelChoice _choice;
  // The human side's name the viewing banner compared with when the view was built.
  std::string _humanName;
  InfoPanelScaling* _scaling;
};

}  // namespace zv
