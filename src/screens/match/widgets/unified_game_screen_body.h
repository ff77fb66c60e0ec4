#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/unified/match_screen_port.h"
#include "screens/match/widgets/match_region_frame.h"

namespace zv {

class AfterFrameQueue;
class DiscardDialog;
class FrameTicker;
class GameState;
class MatchFadeVeil;
class MatchFrameMark;
class PokerGambitDialog;
class UISettings;
class UnifiedGameController;
class UnifiedGameScreenBody;
struct SelectionPopupWiring;

// --- The frame's numbers --------------------------------------------------------------------------

// The five framed regions, in the order they are laid out and named.
enum class MatchRegion { infoPanel, gameBoard, playerPanel, handArea, actionPanel };
inline constexpr std::array<MatchRegion, 5> kMatchRegions{MatchRegion::infoPanel, MatchRegion::gameBoard,
                                                          MatchRegion::playerPanel, MatchRegion::handArea,
                                                          MatchRegion::actionPanel};
// "infoPanel", "gameBoard", "playerPanel", "handArea", "actionPanel": the tutorial's keys and the
// frames' object names.
std::string_view matchRegionKey(MatchRegion region);

// The layers of the body from the bottom up; each is shown only while its condition holds.
enum class MatchLayer {
  regions,
  setupBanner,
  mulliganBanner,
  battlePhaseBanner,
  remoteActingBanner,
  unitPlacementBanner,
  spellTargetingStrip,
  battleAbilityStrip,
  // Under the strips: the local side's answer to a response window, and the end of its standby.
  responsePrompt,
  standbyPrompt,
  selectionPopup,
  shiftOverlay,
  phaseAnnouncement,
  cardActivation,
  resultBanner,
  layoutSettingsButton,
  layoutSettingsOverlay,
};
inline constexpr int kMatchLayerCount = 17;
using MatchLayerSet = std::array<bool, kMatchLayerCount>;

// What the layer conditions read besides the controller's facts: the match phase and the body's
// own flags.
struct MatchLayerFlags {
  std::optional<GamePhase> phase{};
  bool hideSetupBanner = false;
  bool hideResultBanner = false;
  bool showUISettings = false;
};

// Which of the layers stand now.
MatchLayerSet presentMatchLayers(const MatchScreenFacts& facts, const MatchLayerFlags& flags);

// The action panel's width: a quarter of the screen, at least 80 and at most the stored width. A
// stored width below 80 gives 80.
int effectiveActionPanelWidth(double screenWidth, double storedWidth);

// The regions' frames in the body's coordinates.
struct MatchRegionLayout {
  QRect gameArea;
  QRect infoPanel;
  QRect gameBoard;
  QRect playerPanel;
  QRect handArea;
  QRect actionPanel;

  QRect frameOf(MatchRegion region) const;
};

// The split of a body of `size` by the layout settings' flex values and the action panel width.
MatchRegionLayout layoutMatchRegions(QSize size, const UISettings& settings);

// The frame's border and glow colours in a Sun or a Moon turn.
QColor matchFrameColor(bool isSunPhase);
QColor matchGlowColor(bool isSunPhase);
// The border glow at progress t (0 to 1) of its 1500 ms: eased in and out, up over the first half
// and down over the second.
double borderGlowAt(double t);

// --- Layer 9: where the selection popup stands -----------------------------------------------------

// What the popup's placement reads: the screen, the selected element's rectangle in it, the action
// panel's width and the layout flex values, and the board cells held by units that count.
struct SelectionPopupPlacement {
  QSize screen;
  QRect anchor;
  int actionPanelWidth = 0;
  const UISettings* settings = nullptr;
  std::vector<Position> occupiedCells;
};
// The popup is placed as 320 × 120. A hand card's popup sits just above the hand area; any other
// goes above its element, else to the right, the left or below, the first that covers no occupied
// cell (above when all do). A clamp whose range is empty (a narrow or low screen) keeps its lower
// bound.
inline constexpr int kSelectionPopupPlacedWidth = 320;
inline constexpr int kSelectionPopupPlacedHeight = 120;
QPoint selectionPopupTopLeft(const SelectionPopupPlacement& placement);
// Every footprint cell of every unit but the board's wall structures; with a vision side, only the
// cells it sees or its own units hold.
std::vector<Position> selectionPopupOccupiedCells(const GameState& state, std::optional<Player> visionPlayer);
// The wiring table: the popup's callbacks bound to the controller's operations. Operations the
// controller does not offer yet stay unset and are listed in the implementation.
SelectionPopupWiring selectionPopupWiring(UnifiedGameController& controller);

// --- The body -------------------------------------------------------------------------------------

// What the host's action panel is built from: the body it sits in (to follow its notifications
// through `controllerChanged`), the frame that parents it and the panel's size.
struct ActionPanelRequest {
  UnifiedGameScreenBody& body;
  QWidget* parent;
  QSize size;
};
// Builds the host's action panel once; the body keeps it, resizes it with the panel and asks it
// to repaint at every notification.
using ActionPanelBuilder = std::function<QWidget*(const ActionPanelRequest&)>;

// One layer of the stack as a later part of the screen fills it.
struct MatchLayerPart {
  // Makes the layer's widget as a child of `parent`; it is made when the layer begins to stand and
  // deleted when it ends.
  std::function<QWidget*(QWidget* parent)> build;
  // Optional: while the layer stands, it is made afresh whenever the key changes (a new phase
  // announcement, a new activation).
  std::function<std::string()> key;
  // Optional: where the layer sits in a body of that size; unset, it covers the body.
  std::function<QRect(QSize body)> place;
};

// The host's optional construction fields.
struct MatchScreenBodyOptions {
  std::function<void()> onNewGame;
  std::function<void()> onBack;
  // "infoPanel", "gameBoard", "playerPanel", "handArea" or "actionPanel"; unset: no highlight.
  std::optional<std::string> tutorialHighlightTarget;
  bool hideSetupBanner = false;
  bool hideResultBanner = false;
  bool highlightPlayerFlow = false;
};

// The one match screen every mode shows, over a running controller. It owns no match state: it
// frames the five regions (info panel, board, player panel, hand and the host's action panel) in
// the Sun or Moon colour, glows them during a shift, points a tutorial at one of them, fades the
// match in after the pre-battle intro, and stacks the banners, popups and overlays that the
// controller's fields call for. The notifications of the controller are read afresh at the next
// frame, once however many came; the only state kept is that of the animations and the flags
// named here. The region contents and the
// layers are filled by their own parts through `setRegionContent` and `setLayer`.
class UnifiedGameScreenBody final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kBorderGlowMs = 1500;
  static constexpr std::int64_t kContentFadeMs = 1040;
  static constexpr std::int64_t kTutorialPulseMs = 1200;
  static constexpr int kSeparator = 2;
  static constexpr int kGameAreaMargin = 2;
  static constexpr int kSidePanelGap = 2;
  // Between the layout settings button and the content of a region beneath it.
  static constexpr int kLayoutButtonGap = 4;

  // The controller, the frame ticker and the settings outlive the body.
  UnifiedGameScreenBody(MatchScreenPort& controller, FrameTicker& frames, UISettings& settings,
                        ActionPanelBuilder actionPanelBuilder, MatchScreenBodyOptions options = {},
                        QWidget* parent = nullptr);
  UnifiedGameScreenBody(const UnifiedGameScreenBody&) = delete;  // its animations and listeners point at it
  UnifiedGameScreenBody& operator=(const UnifiedGameScreenBody&) = delete;
  ~UnifiedGameScreenBody() override;

  // The host's flags change as its own state does; the body keeps its animations across.
  void setTutorialHighlightTarget(std::optional<std::string> target);
  void setHideSetupBanner(bool hide);
  void setHideResultBanner(bool hide);
  void setHighlightPlayerFlow(bool highlight);
  const MatchScreenBodyOptions& options() const { return _options; }

  // --- Seams for the parts of the screen ---
  // The region's content, inside its frame; the body owns it. The action panel is the host's.
  void setRegionContent(MatchRegion region, QWidget* content);
  MatchRegionFrame* regionFrame(MatchRegion region) const;
  QWidget* actionPanel() const { return _actionPanel; }
  // Fills one layer slot (not `regions`, which is always the frames).
  void setLayer(MatchLayer layer, MatchLayerPart part);
  // The pre-battle intro, shown alone on black while the controller's intro runs.
  void setPreBattleIntro(MatchLayerPart part);
  // The layer's widget while it stands and has a part; null otherwise.
  QWidget* layerWidget(MatchLayer layer) const;
  QWidget* preBattleIntroWidget() const { return _intro.widget; }
  // Runs `step` once the body has drawn its next frame; never after disposal.
  void afterFrame(std::function<void()> step);
  // The layout settings overlay, opened from its button and closed by its own close.
  void openLayoutSettings();
  void closeLayoutSettings();
  bool showUISettings() const { return _showUISettings; }

  // --- What the body shows now ---
  MatchScreenPort& controller() const { return _controller; }
  const UISettings& settings() const { return _settings; }
  int effectiveActionPanelWidth() const;
  const MatchRegionLayout& regionLayout() const { return _layout; }
  bool isSunPhase() const;
  QColor frameColor() const { return matchFrameColor(isSunPhase()); }
  QColor glowColor() const { return matchGlowColor(isSunPhase()); }
  // The border glow v now (0 when idle).
  double borderGlow() const;
  // The tutorial glow's pulse u now.
  double tutorialPulse() const;
  RegionHighlight highlightOf(MatchRegion region) const;
  // The opacity the match is drawn at: 1 until the first intro has ended, then the fade's value.
  double contentOpacity() const;
  bool hasContentFade() const { return _contentFade != nullptr; }
  bool isShowingPreBattleIntro() const { return _wasShowingPreBattleIntro; }
  bool isLayerPresent(MatchLayer layer) const { return _present[static_cast<int>(layer)]; }
  QWidget* contentLayer() const { return _content; }
  // Shown over the match only while it fades in.
  QWidget* contentFadeVeil() const;

  // Stops listening, ends the animations and drops the after-frame steps; the destructor does it
  // too. Nothing of the body runs afterwards.
  void dispose();
  bool isDisposed() const { return _disposed; }

 Q_SIGNALS:
  // Once per frame that follows one or more notifications of the controller, after the body has
  // read them: the parts re-read their inputs here.
  void controllerChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct LayerSlot {
    MatchLayerPart part;
    QPointer<QWidget> widget;
    std::string key;
  };

  void _onControllerChanged();
  // Rebuilds at the next frame, once however many notifications come before it.
  void _scheduleRefresh();
  // Takes the hand-limit discard the turn loop waits on and opens its dialog after the frame.
  void _takeDiscardRequest();
  void _openDiscardDialog(const std::shared_ptr<DiscardRequest>& request);
  // Takes the gambit the match waits on and opens its dialog after the frame.
  void _takePokerGambitRequest();
  void _openPokerGambit(const std::shared_ptr<PokerGambitRequest>& request);
  void _startGameContentFadeIn();
  void _initBorderGlowAnimation();
  void refresh();
  void relayout();
  void updateLayers();
  void updateLayer(LayerSlot& slot, bool present, QWidget* parent);
  void placeLayer(const LayerSlot& slot, QSize size) const;
  void applyHighlights();
  void applyAnimationValues();
  void onFrame();
  bool isAnimating() const;
  void ensureTicking();
  // While the intro hides the match, its regions are drawn once each, one a frame, into a picture
  // nobody sees, so the match's first frame finds its cells, cards and glows already drawn.
  void _warmNextRegion();
  // The picture to warm the regions in, or null where the window's is not one that tiles keep
  // pictures of.
  QImage* warmPicture();
  static constexpr int kWarmFirstFrame = 6;
  int _warmFrames = 0;
  int _warmedRegions = 0;
  Subscription _warmTick;
  // The window-sized picture the regions are drawn into while they are warmed, dropped after.
  QImage _warmPicture;

  MatchScreenPort& _controller;
  FrameTicker& _frames;
  UISettings& _settings;
  ActionPanelBuilder _actionPanelBuilder;
  MatchScreenBodyOptions _options;

  AnimationDriver _borderGlowController;
  AnimationDriver _tutorialGlowController;
  std::unique_ptr<AnimationDriver> _contentFade;
  bool _wasShowingPreBattleIntro = false;
  // The intro ended: the fade begins with the frame that first shows the match.
  bool _contentFadeDue = false;
  bool _showUISettings = false;
  bool _disposed = false;

  MatchScreenFacts _facts;
  MatchLayerSet _present{};
  MatchRegionLayout _layout;

  QWidget* _introLayer = nullptr;
  QWidget* _content = nullptr;
  QWidget* _regions = nullptr;
  QWidget* _gameArea = nullptr;
  std::array<MatchRegionFrame*, 5> _regionFrames{};
  QPointer<QWidget> _actionPanel;
  MatchFadeVeil* _fadeVeil = nullptr;
  MatchFrameMark* _frameMark = nullptr;
  LayerSlot _intro;
  std::array<LayerSlot, kMatchLayerCount> _layers;

  std::unique_ptr<AfterFrameQueue> _afterFrame;
  // Gambits taken and waiting for the frame, and the dialogs open: a body leaving the screen
  // answers the first and closes the second, so the spell waiting on them goes on.
  std::vector<std::shared_ptr<PokerGambitRequest>> _waitingGambits;
  std::vector<QPointer<PokerGambitDialog>> _gambitDialogs;
  // The same for the hand-limit discards: left unanswered, the turn loop would wait for good.
  std::vector<std::shared_ptr<DiscardRequest>> _waitingDiscards;
  std::vector<QPointer<DiscardDialog>> _discardDialogs;
  SubscriptionBag _gambitAnswers;
  Subscription _controllerListener;
  Subscription _settingsListener;
  Subscription _frame;
  Subscription _refreshFrame;
};

}  // namespace zv
