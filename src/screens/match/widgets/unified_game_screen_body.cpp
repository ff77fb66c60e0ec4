#include "screens/match/widgets/unified_game_screen_body.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/ui_settings.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/dialogs/poker_gambit_dialog.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/selection_action_popup.h"
#include "screens/match/widgets/ui_settings_overlay.h"
#include "widgets/after_frame_queue.h"
#include "widgets/beneath_picture.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"

namespace zv {

namespace {

constexpr QRgb kSunFrame = 0xFFFFB300;
constexpr QRgb kMoonFrame = 0xFF42A5F5;
constexpr QRgb kSunGlow = 0xFFFFC107;
constexpr QRgb kMoonGlow = 0xFF2196F3;
constexpr double kMinActionPanelWidth = 80;

// The black behind the regions shows as the separators between them. It is not marked opaque, so
// the body beneath it still hears of each frame it is part of.
class BlackBox final : public QWidget {
 public:
  BlackBox(const QString& name, QWidget* parent) : QWidget(parent) { setObjectName(name); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
  }
};

// The edges of slots that share `length` from `start` in proportion to `weights`, rounded so that
// the slots meet without a gap.
std::array<int, 4> splitByFlex(int start, int length, std::array<int, 3> weights) {
  const double total = std::max(1, weights[0] + weights[1] + weights[2]);
  std::array<int, 4> edges{start, 0, 0, start + length};
  double running = 0;
  for (int i = 0; i < 2; ++i) {
    running += std::max(0, weights[i]);
    edges[i + 1] = start + static_cast<int>(std::lround(length * running / total));
  }
  return edges;
}

}  // namespace

std::string_view matchRegionKey(MatchRegion region) {
  switch (region) {
    case MatchRegion::infoPanel:
      return "infoPanel";
    case MatchRegion::gameBoard:
      return "gameBoard";
    case MatchRegion::playerPanel:
      return "playerPanel";
    case MatchRegion::handArea:
      return "handArea";
    case MatchRegion::actionPanel:
      return "actionPanel";
  }
  return "";
}

MatchLayerSet presentMatchLayers(const MatchScreenFacts& facts, const MatchLayerFlags& flags) {
  MatchLayerSet present{};
  // The intro stands alone: nothing of the match is shown under it.
  if (facts.showingPreBattleIntro) return present;
  auto set = [&present](MatchLayer layer, bool on) { present[static_cast<int>(layer)] = on; };
  const auto phaseIs = [&flags](GamePhase phase) { return flags.phase == phase; };
  const bool hasSelection = facts.hasSelectedUnit || facts.hasSelectedCard || facts.hasSelectedSocket;
  const bool boardTargeting = facts.showingMoves || facts.showingAttacks || facts.pendingPlacement;
  set(MatchLayer::regions, true);
  set(MatchLayer::setupBanner, phaseIs(GamePhase::setup) && !flags.hideSetupBanner);
  set(MatchLayer::mulliganBanner, phaseIs(GamePhase::mulligan));
  set(MatchLayer::battlePhaseBanner, phaseIs(GamePhase::battlePhase) && facts.hasCurrentBattleUnit);
  set(MatchLayer::remoteActingBanner, facts.hasRemoteActingBanner);
  set(MatchLayer::unitPlacementBanner, facts.hasPendingPlacementCard);
  set(MatchLayer::spellTargetingStrip, facts.hasSpellTargetCard);
  set(MatchLayer::battleAbilityStrip, facts.hasBattleAbilityUnit && !facts.selectingBattleAbilityCost);
  set(MatchLayer::responsePrompt, facts.localResponseOffers);
  set(MatchLayer::standbyPrompt, facts.waitingOnLocalStandby);
  set(MatchLayer::selectionPopup, hasSelection && facts.hasSelectedElementRect && !boardTargeting);
  set(MatchLayer::shiftOverlay, facts.showingZephynShift.has_value());
  set(MatchLayer::phaseAnnouncement, facts.announcingPhase.has_value());
  set(MatchLayer::cardActivation, facts.showActivationOverlay && facts.hasCurrentActivation);
  set(MatchLayer::resultBanner, facts.winnerName.has_value() && !flags.hideResultBanner);
  set(MatchLayer::layoutSettingsButton, !flags.showUISettings && !facts.announcingPhase.has_value() &&
                                            !facts.showingZephynShift.has_value() && !phaseIs(GamePhase::setup) &&
                                            !phaseIs(GamePhase::mulligan));
  set(MatchLayer::layoutSettingsOverlay, flags.showUISettings);
  return present;
}

int effectiveActionPanelWidth(double screenWidth, double storedWidth) {
  // The settings keep the stored width within 120..300; a smaller one read from elsewhere would
  // invert the range, and then the lower bound holds.
  const double upper = std::max(kMinActionPanelWidth, storedWidth);
  return static_cast<int>(std::lround(std::clamp(screenWidth / 4.0, kMinActionPanelWidth, upper)));
}

QRect MatchRegionLayout::frameOf(MatchRegion region) const {
  switch (region) {
    case MatchRegion::infoPanel:
      return infoPanel;
    case MatchRegion::gameBoard:
      return gameBoard;
    case MatchRegion::playerPanel:
      return playerPanel;
    case MatchRegion::handArea:
      return handArea;
    case MatchRegion::actionPanel:
      return actionPanel;
  }
  return {};
}

MatchRegionLayout layoutMatchRegions(QSize size, const UISettings& settings) {
  constexpr int kSeparator = UnifiedGameScreenBody::kSeparator;
  constexpr int kMargin = UnifiedGameScreenBody::kGameAreaMargin;
  constexpr int kGap = UnifiedGameScreenBody::kSidePanelGap;
  const int width = std::max(0, size.width());
  const int height = std::max(0, size.height());
  const int panel = std::min(width, effectiveActionPanelWidth(width, settings.actionPanelWidth()));
  const int left = std::max(0, width - panel - kSeparator);

  MatchRegionLayout layout;
  layout.actionPanel = QRect(width - panel, 0, panel, height);
  const int shared = std::max(0, height - kSeparator);
  const std::array<int, 4> rows = splitByFlex(0, shared, {settings.gameAreaFlex(), settings.handAreaFlex(), 0});
  layout.gameArea = QRect(0, 0, left, rows[1]);
  layout.handArea = QRect(0, rows[1] + kSeparator, left, shared - rows[1]);

  const QRect inner = layout.gameArea.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const std::array<int, 4> columns =
      splitByFlex(inner.left(), std::max(0, inner.width()),
                  {settings.infoPanelFlex(), settings.boardFlex(), settings.playerPanelFlex()});
  const int top = inner.top();
  const int rowHeight = std::max(0, inner.height());
  layout.infoPanel = QRect(columns[0], top, std::max(0, columns[1] - columns[0] - kGap), rowHeight);
  layout.gameBoard = QRect(columns[1], top, columns[2] - columns[1], rowHeight);
  layout.playerPanel = QRect(columns[2] + kGap, top, std::max(0, columns[3] - columns[2] - kGap), rowHeight);
  return layout;
}

QColor matchFrameColor(bool isSunPhase) { return QColor::fromRgba(isSunPhase ? kSunFrame : kMoonFrame); }

QColor matchGlowColor(bool isSunPhase) { return QColor::fromRgba(isSunPhase ? kSunGlow : kMoonGlow); }

double borderGlowAt(double t) {
  const double eased = curves::kEaseInOut.transform(std::clamp(t, 0.0, 1.0));
  return eased <= 0.5 ? 2 * eased : 2 - 2 * eased;
}

// --- The body -------------------------------------------------------------------------------------

// Black at a given strength over the whole match while it fades in from the intro's black. Drawn
// over the regions rather than fading them through an opacity effect, which would draw the whole
// match into a picture of its own at every frame of the fade.
class MatchFadeVeil final : public QWidget {
 public:
  explicit MatchFadeVeil(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("contentFadeVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

  void setStrength(double strength) {
    if (strength == _strength) return;
    _strength = strength;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(Qt::black, _strength));
  }

 private:
  double _strength = 1;
};

// One pixel at the body's corner that draws nothing: the after-frame queue asks it for the next
// frame, so a step that waits for a frame costs the repaint of a pixel, not of the whole screen.
// The body raises it over every layer and dialog before it asks, so no widget hides it from the frame.
class MatchFrameMark final : public QWidget {
 public:
  explicit MatchFrameMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frameMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 1, 1);
  }

  std::function<void()> onPainted;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (onPainted) onPainted();
  }
};

UnifiedGameScreenBody::UnifiedGameScreenBody(MatchScreenPort& controller, FrameTicker& frames, UISettings& settings,
                                             ActionPanelBuilder actionPanelBuilder, MatchScreenBodyOptions options,
                                             QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _frames(frames),
      _settings(settings),
      _actionPanelBuilder(std::move(actionPanelBuilder)),
      _options(std::move(options)),
      _borderGlowController(controller.scheduler(), kBorderGlowMs),
      _tutorialGlowController(controller.scheduler(), kTutorialPulseMs) {
  setObjectName(QStringLiteral("unifiedGameScreenBody"));
  setAttribute(Qt::WA_OpaquePaintEvent);

  _introLayer = new BlackBox(QStringLiteral("preBattleIntroLayer"), this);
  _content = new QWidget(this);
  _content->setObjectName(QStringLiteral("matchContent"));
  _regions = new BlackBox(QStringLiteral("matchRegions"), _content);
  _fadeVeil = new MatchFadeVeil(_content);
  _gameArea = new BlackBox(QStringLiteral("gameArea"), _regions);
  for (MatchRegion region : kMatchRegions) {
    QWidget* holder = region == MatchRegion::handArea || region == MatchRegion::actionPanel ? _regions : _gameArea;
    const std::string_view key = matchRegionKey(region);
    _regionFrames[static_cast<int>(region)] =
        new MatchRegionFrame(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())), holder);
  }

  _frameMark = new MatchFrameMark(this);
  _afterFrame = std::make_unique<AfterFrameQueue>(controller.scheduler(), *_frameMark);
  _frameMark->onPainted = [this] { _afterFrame->framePainted(); };

  _initBorderGlowAnimation();
  _facts = _controller.screenFacts();
  _wasShowingPreBattleIntro = _facts.showingPreBattleIntro;
  _controllerListener = _controller.addScreenListener([this] { _onControllerChanged(); });
  _settingsListener = _settings.addListener([this] {
    if (_disposed) return;
    relayout();
    update();
  });
  _controller.setAfterFrameRunner([this](std::function<void()> step) { afterFrame(std::move(step)); });

  relayout();
  if (_actionPanelBuilder) {
    MatchRegionFrame* frame = regionFrame(MatchRegion::actionPanel);
    const QSize inner = frame->size() - QSize(2 * MatchRegionFrame::kBorderWidth, 2 * MatchRegionFrame::kBorderWidth);
    _actionPanel = _actionPanelBuilder(ActionPanelRequest{*this, frame, inner.expandedTo(QSize(0, 0))});
    frame->setContent(_actionPanel);
  }
  applyHighlights();
  refresh();
}

UnifiedGameScreenBody::~UnifiedGameScreenBody() { dispose(); }

QWidget* UnifiedGameScreenBody::contentFadeVeil() const { return _fadeVeil; }

void UnifiedGameScreenBody::_initBorderGlowAnimation() { _borderGlowController.reset(0); }

void UnifiedGameScreenBody::_onControllerChanged() {
  if (_disposed) return;
  _facts = _controller.screenFacts();
  // Every notification while the shift shows restarts the glow, so it dies out 1500 ms after the
  // last one.
  if (_facts.showingZephynShift.has_value()) {
    if (!_borderGlowController.isAnimating())
      for (const MatchRegionFrame* frame : _regionFrames) frame->prefetchBorderGlow(glowColor());
    _borderGlowController.reset(0);
    _borderGlowController.forward();
  }
  if (_wasShowingPreBattleIntro && !_facts.showingPreBattleIntro) _contentFadeDue = true;
  if (_facts.showingPreBattleIntro) _contentFadeDue = false;
  _wasShowingPreBattleIntro = _facts.showingPreBattleIntro;
  // Both requests of one notification open after the frame, the discard first.
  _takeDiscardRequest();
  _takePokerGambitRequest();
  _scheduleRefresh();
}

void UnifiedGameScreenBody::_scheduleRefresh() {
  // However many notifications a step or an event makes, the screen is rebuilt once, at the next
  // frame: a rebuild that hides a widget under the pointer hands it a leave, whose notification
  // must not rebuild again inside that same leave.
  if (_disposed || _refreshFrame.isActive()) return;
  _refreshFrame = _frames.addFrameCallback([this](std::int64_t) {
    _refreshFrame.cancel();
    if (_disposed) return;
    _facts = _controller.screenFacts();
    if (_contentFadeDue) {
      _contentFadeDue = false;
      _startGameContentFadeIn();
    }
    refresh();
  });
}

namespace {

void answerGambit(PokerGambitRequest& request, PokerGambitDialogResult result) {
  if (!request.answer.isCompleted()) request.answer.complete(std::move(result));
}

void answerDiscard(DiscardRequest& request, bool discarded) {
  if (!request.answer.isCompleted()) request.answer.complete(discarded);
}

}  // namespace

void UnifiedGameScreenBody::_takeDiscardRequest() {
  std::optional<DiscardRequest> taken = _controller.takeDiscardRequest();
  if (!taken) return;
  auto request = std::make_shared<DiscardRequest>(std::move(*taken));
  _waitingDiscards.push_back(request);
  afterFrame([this, request] { _openDiscardDialog(request); });
}

void UnifiedGameScreenBody::_openDiscardDialog(const std::shared_ptr<DiscardRequest>& request) {
  std::erase(_waitingDiscards, request);
  // A body that has left the screen sends the player back to the main phase, so the turn loop
  // goes on; the next end of the main phase asks again.
  if (_disposed || !isVisible() || request->player == nullptr) {
    answerDiscard(*request, false);
    return;
  }
  DiscardDialog* dialog = DiscardDialog::show(
      this, *request->player, [request](bool discarded) { answerDiscard(*request, discarded); },
      [request](const std::vector<int>& indices, const std::vector<std::string>& cardIds) {
        if (request->onDiscarded) request->onDiscarded(indices, cardIds);
      },
      request->mayGoBack);
  std::erase_if(_discardDialogs, [](const QPointer<DiscardDialog>& open) { return open.isNull(); });
  _discardDialogs.emplace_back(dialog);
}

void UnifiedGameScreenBody::_takePokerGambitRequest() {
  std::optional<PokerGambitRequest> taken = _controller.takePokerGambitRequest();
  if (!taken) return;
  auto request = std::make_shared<PokerGambitRequest>(std::move(*taken));
  _waitingGambits.push_back(request);
  afterFrame([this, request] { _openPokerGambit(request); });
}

void UnifiedGameScreenBody::_openPokerGambit(const std::shared_ptr<PokerGambitRequest>& request) {
  std::erase(_waitingGambits, request);
  if (_disposed || !isVisible()) {
    answerGambit(*request, PokerGambitDialogResult{.selectedIndices = std::nullopt, .cancelled = true});
    return;
  }
  PokerGambitView view = pokerGambitViewFor(request->gambit, request->viewer, request->takesChoice);
  PokerGambitDialog* dialog = PokerGambitDialog::show(this, _frames, std::move(view), request->viewCard);
  std::erase_if(_gambitDialogs, [](const QPointer<PokerGambitDialog>& open) { return open.isNull(); });
  _gambitDialogs.emplace_back(dialog);
  const Future<PokerGambitResult> result = dialog->result();
  // The dialog always answers: by its choice, by itself, or cancelled when it is removed.
  _gambitAnswers.add(result.onSettled([request, result] {
    const PokerGambitResult& answer = result.value();
    answerGambit(*request,
                 PokerGambitDialogResult{.selectedIndices = answer.selectedIndices, .cancelled = answer.cancelled});
  }));
}

void UnifiedGameScreenBody::_startGameContentFadeIn() {
  _contentFade = std::make_unique<AnimationDriver>(_controller.scheduler(), kContentFadeMs);
  _contentFade->forward();
  _fadeVeil->setStrength(1);
  _fadeVeil->show();
  ensureTicking();
}

void UnifiedGameScreenBody::refresh() {
  const bool intro = _facts.showingPreBattleIntro;
  _introLayer->setVisible(intro);
  _content->setVisible(!intro);
  if (intro && _warmedRegions < static_cast<int>(kMatchRegions.size()) && !_warmTick.isActive())
    _warmTick = _frames.addFrameCallback([this](std::int64_t) { _warmNextRegion(); });
  const MatchLayerFlags flags{
      .phase =
          _controller.gameState() != nullptr ? std::optional<GamePhase>(_controller.gameState()->phase) : std::nullopt,
      .hideSetupBanner = _options.hideSetupBanner,
      .hideResultBanner = _options.hideResultBanner,
      .showUISettings = _showUISettings,
  };
  _present = presentMatchLayers(_facts, flags);
  const QColor frame = frameColor();
  for (MatchRegionFrame* regionFrame : _regionFrames) regionFrame->setFrameColor(frame);
  updateLayers();
  applyAnimationValues();
  if (isAnimating()) ensureTicking();
  // Each part repaints where its own picture changed: a notification repaints no more of the screen.
  Q_EMIT controllerChanged();
}

void UnifiedGameScreenBody::relayout() {
  _layout = layoutMatchRegions(size(), _settings);
  _introLayer->setGeometry(rect());
  _content->setGeometry(rect());
  _fadeVeil->setGeometry(_content->rect());
  _regions->setGeometry(rect());
  _gameArea->setGeometry(_layout.gameArea);
  for (MatchRegion region : kMatchRegions) {
    QRect frame = _layout.frameOf(region);
    // The layout settings button stands over the body's corner: a region under it keeps its
    // content below the button, so the button hides no header icon or first line.
    const int underButton =
        frame.intersects(UISettingsButton::kPlace)
            ? UISettingsButton::kPlace.bottom() + 1 + kLayoutButtonGap - frame.top() - MatchRegionFrame::kBorderWidth
            : 0;
    _regionFrames[static_cast<int>(region)]->setContentTopInset(std::max(0, underButton));
    if (region != MatchRegion::handArea && region != MatchRegion::actionPanel)
      frame.translate(-_layout.gameArea.topLeft());
    _regionFrames[static_cast<int>(region)]->setGeometry(frame);
  }
  if (_intro.widget != nullptr) placeLayer(_intro, size());
  for (const LayerSlot& slot : _layers)
    if (slot.widget != nullptr) placeLayer(slot, size());
}

void UnifiedGameScreenBody::placeLayer(const LayerSlot& slot, QSize bodySize) const {
  slot.widget->setGeometry(slot.part.place ? slot.part.place(bodySize) : QRect(QPoint(0, 0), bodySize));
}

namespace {

// A layer may end from its own button's tap, so it goes once that tap has returned.
void dropLayer(QPointer<QWidget>& slot) {
  // The slot lets go first: hiding a widget under the pointer sends leaves, and whatever they
  // set off finds the layer already gone.
  QWidget* widget = std::exchange(slot, nullptr);
  if (widget == nullptr) return;
  widget->hide();
  widget->deleteLater();
}

}  // namespace

void UnifiedGameScreenBody::updateLayer(LayerSlot& slot, bool present, QWidget* parent) {
  if (!present || !slot.part.build) {
    dropLayer(slot.widget);
    slot.key.clear();
    return;
  }
  const std::string key = slot.part.key ? slot.part.key() : std::string();
  if (slot.widget != nullptr && key == slot.key) return;
  dropLayer(slot.widget);
  slot.key = key;
  slot.widget = slot.part.build(parent);
  if (slot.widget == nullptr) return;
  slot.widget->setParent(parent);
  placeLayer(slot, size());
  slot.widget->show();
}

void UnifiedGameScreenBody::updateLayers() {
  updateLayer(_intro, _facts.showingPreBattleIntro, _introLayer);
  for (int i = 1; i < kMatchLayerCount; ++i) updateLayer(_layers[i], _present[i], _content);
  // The stack from the bottom up, whatever order the layers were made in. Restacking a widget
  // repaints everything it covers even when it lands where it stood, so only a layer found above
  // the one meant to cover it moves, to just under that one: from the top down, each layer then
  // stands under the one above it.
  const QObjectList& stack = _content->children();
  QWidget* above = nullptr;
  for (int i = kMatchLayerCount - 1; i >= 1; --i) {
    QWidget* layer = _layers[i].widget;
    if (layer == nullptr) continue;
    if (above != nullptr && stack.indexOf(layer) > stack.indexOf(above)) layer->stackUnder(above);
    above = layer;
  }
}

void UnifiedGameScreenBody::applyHighlights() {
  for (MatchRegion region : kMatchRegions) _regionFrames[static_cast<int>(region)]->setHighlight(highlightOf(region));
  if (_options.tutorialHighlightTarget.has_value()) {
    if (_tutorialGlowController.mode() != AnimationDriver::Mode::repeatReverse) {
      _tutorialGlowController.reset(0);
      _tutorialGlowController.repeatReverse();
    }
    ensureTicking();
  } else {
    _tutorialGlowController.reset(0);
  }
  applyAnimationValues();
}

RegionHighlight UnifiedGameScreenBody::highlightOf(MatchRegion region) const {
  if (!_options.tutorialHighlightTarget.has_value()) return RegionHighlight::none;
  return *_options.tutorialHighlightTarget == matchRegionKey(region) ? RegionHighlight::glowing
                                                                     : RegionHighlight::veiled;
}

void UnifiedGameScreenBody::applyAnimationValues() {
  const double v = borderGlow();
  const QColor glow = glowColor();
  const double u = tutorialPulse();
  const bool glowMoves = v != _regionFrames.front()->borderGlow();
  for (MatchRegionFrame* frame : _regionFrames) {
    frame->setBorderGlow(glow, v);
    frame->setTutorialPulse(u);
  }
  // The glows repaint the rings about the regions, which reach under the shift's card: the card is
  // then repainted whole with them, as a picture scaled and faded comes out the same only when it
  // is drawn in one piece.
  if (glowMoves)
    if (auto* shift = dynamic_cast<ZephynShiftOverlay*>(layerWidget(MatchLayer::shiftOverlay)))
      shift->update(shift->paintedBounds());
  if (_fadeVeil->isVisible()) {
    if (_contentFade != nullptr && _contentFade->isCompleted()) {
      // A finished fade leaves the match as it is drawn without one.
      _fadeVeil->hide();
    } else {
      // Over every layer, also those made since the fade began.
      _fadeVeil->raise();
      _fadeVeil->setStrength(1 - contentOpacity());
    }
  }
}

void UnifiedGameScreenBody::onFrame() {
  if (_disposed) return;
  applyAnimationValues();
  if (!isAnimating()) _frame.cancel();
}

void UnifiedGameScreenBody::_warmNextRegion() {
  if (_disposed || !_facts.showingPreBattleIntro || _warmedRegions >= static_cast<int>(kMatchRegions.size())) {
    _warmTick.cancel();
    // The warmed picture's pages are touched: the first card announcement's picture of the screen
    // beneath takes them instead of new ones.
    BeneathPicture::offerSpare(std::exchange(_warmPicture, QImage()));
    return;
  }
  // Skips the intro's first frames, which draw the intro's own pictures.
  if (++_warmFrames < kWarmFirstFrame) return;
  MatchRegionFrame* frame = _regionFrames[static_cast<int>(kMatchRegions[static_cast<std::size_t>(_warmedRegions)])];
  ++_warmedRegions;
  if (frame == nullptr || frame->size().isEmpty()) return;
  frame->reserveBorderGlow();
  // Drawn where the window draws it, on a picture of the window's own kind, a region's tiles that
  // keep their last picture with the pixels beneath it (the board's units) find both as they left
  // them at the match's first frame, and copy the picture instead of drawing it again.
  if (QImage* picture = warmPicture()) {
    frame->render(picture, frame->mapTo(window(), QPoint()));
    return;
  }
  QPixmap scratch(frame->size() * devicePixelRatioF());
  scratch.setDevicePixelRatio(devicePixelRatioF());
  frame->render(&scratch);
}

QImage* UnifiedGameScreenBody::warmPicture() {
  // Pictures are kept only where one device pixel is one pixel of the widget.
  const QImage* shown = devicePixelRatioF() == 1.0 ? windowBackingImage(*window()) : nullptr;
  if (shown == nullptr || shown->isNull()) return nullptr;
  if (_warmPicture.size() != window()->size() || _warmPicture.format() != shown->format())
    _warmPicture = QImage(window()->size(), shown->format());
  return &_warmPicture;
}

bool UnifiedGameScreenBody::isAnimating() const {
  return _borderGlowController.isAnimating() || (_contentFade != nullptr && _contentFade->isAnimating()) ||
         _fadeVeil->isVisible() || _options.tutorialHighlightTarget.has_value();
}

void UnifiedGameScreenBody::ensureTicking() {
  if (_disposed || _frame.isActive()) return;
  _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
}

// --- Host flags -------------------------------------------------------------------------------------

void UnifiedGameScreenBody::setTutorialHighlightTarget(std::optional<std::string> target) {
  if (target == _options.tutorialHighlightTarget) return;
  _options.tutorialHighlightTarget = std::move(target);
  applyHighlights();
}

void UnifiedGameScreenBody::setHideSetupBanner(bool hide) {
  if (hide == _options.hideSetupBanner) return;
  _options.hideSetupBanner = hide;
  refresh();
}

void UnifiedGameScreenBody::setHideResultBanner(bool hide) {
  if (hide == _options.hideResultBanner) return;
  _options.hideResultBanner = hide;
  refresh();
}

void UnifiedGameScreenBody::setHighlightPlayerFlow(bool highlight) {
  if (highlight == _options.highlightPlayerFlow) return;
  _options.highlightPlayerFlow = highlight;
  refresh();
}

// --- Seams ------------------------------------------------------------------------------------------

void UnifiedGameScreenBody::setRegionContent(MatchRegion region, QWidget* content) {
  regionFrame(region)->setContent(content);
  if (region == MatchRegion::actionPanel) _actionPanel = content;
}

MatchRegionFrame* UnifiedGameScreenBody::regionFrame(MatchRegion region) const {
  return _regionFrames[static_cast<int>(region)];
}

void UnifiedGameScreenBody::setLayer(MatchLayer layer, MatchLayerPart part) {
  if (layer == MatchLayer::regions) return;
  LayerSlot& slot = _layers[static_cast<int>(layer)];
  dropLayer(slot.widget);
  slot.key.clear();
  slot.part = std::move(part);
  if (!_disposed) refresh();
}

void UnifiedGameScreenBody::setPreBattleIntro(MatchLayerPart part) {
  dropLayer(_intro.widget);
  _intro.key.clear();
  _intro.part = std::move(part);
  if (!_disposed) refresh();
}

QWidget* UnifiedGameScreenBody::layerWidget(MatchLayer layer) const {
  if (layer == MatchLayer::regions) return _regions;
  return _layers[static_cast<int>(layer)].widget;
}

void UnifiedGameScreenBody::afterFrame(std::function<void()> step) {
  if (_disposed) return;
  _frameMark->raise();
  _afterFrame->schedule(std::move(step));
}

void UnifiedGameScreenBody::openLayoutSettings() {
  if (_showUISettings) return;
  _showUISettings = true;
  refresh();
}

void UnifiedGameScreenBody::closeLayoutSettings() {
  if (!_showUISettings) return;
  _showUISettings = false;
  refresh();
}

// --- What it shows ------------------------------------------------------------------------------------

int UnifiedGameScreenBody::effectiveActionPanelWidth() const {
  return zv::effectiveActionPanelWidth(width(), _settings.actionPanelWidth());
}

bool UnifiedGameScreenBody::isSunPhase() const {
  const GameState* state = _controller.gameState();
  return state == nullptr || state->isSunPhase();
}

double UnifiedGameScreenBody::borderGlow() const { return borderGlowAt(_borderGlowController.value()); }

double UnifiedGameScreenBody::tutorialPulse() const {
  if (!_options.tutorialHighlightTarget.has_value()) return 0;
  return curves::kEaseInOut.transform(_tutorialGlowController.value());
}

double UnifiedGameScreenBody::contentOpacity() const {
  if (_contentFade == nullptr) return 1.0;
  return curves::kEaseOut.transform(_contentFade->value());
}

void UnifiedGameScreenBody::dispose() {
  if (_disposed) return;
  _disposed = true;
  _controllerListener.cancel();
  _settingsListener.cancel();
  _frame.cancel();
  _refreshFrame.cancel();
  _controller.setAfterFrameRunner(nullptr);
  _afterFrame->dispose();
  for (const std::shared_ptr<PokerGambitRequest>& request : std::exchange(_waitingGambits, {}))
    answerGambit(*request, PokerGambitDialogResult{.selectedIndices = std::nullopt, .cancelled = true});
  for (const QPointer<PokerGambitDialog>& dialog : std::exchange(_gambitDialogs, {}))
    if (!dialog.isNull()) dialog->cancel();
  for (const std::shared_ptr<DiscardRequest>& request : std::exchange(_waitingDiscards, {}))
    answerDiscard(*request, false);
  for (const QPointer<DiscardDialog>& dialog : std::exchange(_discardDialogs, {}))
    if (!dialog.isNull()) dialog->_goBack();
  _borderGlowController.stop();
  _tutorialGlowController.stop();
  _contentFade.reset();
}

// --- Painting -------------------------------------------------------------------------------------------

void UnifiedGameScreenBody::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.end();
  _afterFrame->framePainted();
}

void UnifiedGameScreenBody::resizeEvent(QResizeEvent*) { relayout(); }

// --- Layer 9: the selection popup's place and wiring --------------------------------------------------

namespace {

// A clamp that keeps its lower bound when the range is empty.
double popupClamp(double value, double low, double high) { return std::max(low, std::min(value, high)); }

}  // namespace

QPoint selectionPopupTopLeft(const SelectionPopupPlacement& placement) {
  constexpr double kWidth = kSelectionPopupPlacedWidth;
  constexpr double kHeight = kSelectionPopupPlacedHeight;
  const double screenWidth = placement.screen.width();
  const double screenHeight = placement.screen.height();
  const QRectF anchor = placement.anchor;
  const double fi = placement.settings != nullptr ? placement.settings->infoPanelFlex() : 1;
  const double fb = placement.settings != nullptr ? placement.settings->boardFlex() : 1;
  const double fp = placement.settings != nullptr ? placement.settings->playerPanelFlex() : 1;
  const double fg = placement.settings != nullptr ? placement.settings->gameAreaFlex() : 1;
  const double fh = placement.settings != nullptr ? placement.settings->handAreaFlex() : 1;
  const double flexSum = std::max(1.0, fi + fb + fp);
  const double areaWidth = screenWidth - placement.actionPanelWidth - 4;
  const double gameHeight = fg / std::max(1.0, fg + fh) * screenHeight;
  const double boardLeft = fi / flexSum * areaWidth + 8;
  const double cellWidth = fb / flexSum * areaWidth / 15;
  const double cellHeight = gameHeight / 15;
  const auto clampX = [&](double x) { return popupClamp(x, boardLeft, screenWidth - kWidth - 208); };
  const auto clampY = [&](double y) { return popupClamp(y, 8, screenHeight - kHeight - 8); };
  const auto point = [](double x, double y) {
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  };
  const double centreX = anchor.left() + anchor.width() / 2;
  const double centreY = anchor.top() + anchor.height() / 2;
  // An element of the hand area: just above it, whatever the board holds.
  if (anchor.top() >= gameHeight - 20) return point(clampX(centreX - kWidth / 2), gameHeight - 136);

  const std::array<QPointF, 4> candidates{
      QPointF(clampX(centreX - kWidth / 2), clampY(anchor.top() - 132)),
      QPointF(clampX(anchor.left() + anchor.width() + 12), clampY(centreY - 60)),
      QPointF(clampX(anchor.left() - 332), clampY(centreY - 60)),
      QPointF(clampX(centreX - kWidth / 2), clampY(anchor.top() + anchor.height() + 12)),
  };
  const auto overlapsUnit = [&](QPointF at) {
    const QRectF box(at, QSizeF(kWidth, kHeight));
    return std::any_of(placement.occupiedCells.begin(), placement.occupiedCells.end(), [&](const Position& cell) {
      const double left = boardLeft + cell.col * cellWidth;
      const double top = 8 + cell.row * cellHeight;
      // Rectangles that only touch do not overlap.
      return box.left() < left + cellWidth && left < box.right() && box.top() < top + cellHeight && top < box.bottom();
    });
  };
  for (const QPointF& candidate : candidates)
    if (!overlapsUnit(candidate)) return point(candidate.x(), candidate.y());
  return point(candidates[0].x(), candidates[0].y());
}

std::vector<Position> selectionPopupOccupiedCells(const GameState& state, std::optional<Player> visionPlayer) {
  std::vector<Position> cells;
  for (const auto& [cell, unit] : state.unitsByPosition()) {
    if (unit == nullptr || (unit->card != nullptr && unit->card->id == "wall_structure")) continue;
    if (visionPlayer && !state.isVisibleTo(cell, *visionPlayer) && unit->owner != visionPlayer) continue;
    cells.push_back(cell);
  }
  return cells;
}

SelectionPopupWiring selectionPopupWiring(UnifiedGameController& controller) {
  SelectionPopupWiring wiring;
  SelectionPopupCallbacks& to = wiring.callbacks;
  to.onCastCard = [&controller] { controller.onCastCard(); };
  to.onSocketCard = [&controller](int slot) { controller.onSocketCard(slot); };
  to.onCastFromSocket = [&controller](int slot) { controller.onCastFromSocket(slot); };
  to.onAttackTypeSelected = [&controller](const std::string& manifest) { controller.onAttackTypeSelected(manifest); };
  to.onUseItem = [&controller](const UnitRef& unit, int slot) { controller.onUseItem(unit, slot); };
  to.onUseUnitAbility = [&controller](const UnitRef& unit, int index, const CardRef& card) {
    controller.onUseUnitAbility(unit, index, card);
  };
  to.onUseBattleAbility = [&controller](const UnitRef& unit) {
    controller.startTask(controller.onUseBattleAbility(unit), "UnifiedGameScreenBody.battleAbility");
  };
  to.onAbilityCostSelected = [&controller](int flow) {
    controller.startTask(controller.onAbilityCostSelected(flow), "UnifiedGameScreenBody.abilityCost");
  };
  to.onAbilityCostCancelled = [&controller] { controller.onAbilityCostCancelled(); };
  to.onDemolishWall = [&controller](const UnitRef& wall) { controller.onDemolishWall(wall); };
  to.onWaitBattleAction = [&controller] { controller.onWaitBattleAction(); };
  to.getUnitBattleAbility = [&controller](const UnitRef& unit) -> std::optional<BattleAbility> {
    if (unit == nullptr || controller.gameManager == nullptr) return std::nullopt;
    return controller.gameManager->getUnitBattleAbility(unit);
  };
  to.getPlayerFlow = [&controller](Player player) {
    const GameState* state = controller.gameState();
    return state != nullptr ? state->getPlayerState(player).flow : 0;
  };
  to.onChanged = [&controller] {
    controller.selectedElementRect.reset();
    controller.notifyListeners();
  };
  to.activatedAbilitySystem =
      controller.gameManager != nullptr ? controller.gameManager->activatedAbilitySystem.get() : nullptr;
  wiring.anchor = [&controller]() -> std::optional<QRect> {
    if (!controller.selectedElementRect) return std::nullopt;
    const ScreenRect& rect = *controller.selectedElementRect;
    return QRectF(rect.x, rect.y, rect.width, rect.height).toAlignedRect();
  };
  return wiring;
}

}  // namespace zv
