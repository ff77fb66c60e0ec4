/*
 * Picks what the info panel shows from the current selection and builds the matching view. The
 * selection is condensed into an InfoPanelChoice, a plain value that refresh compares with the
 * last one to decide whether anything must be rebuilt. The widgets are made by _buildContent,
 * which InfoPanelScaling runs as a callback both when the choice changes and when a resize yields
 * another scale. For that reason _choice has to be up to date before setView is called, as the
 * callback reads it at once.
 */
#include "screens/match/widgets/info_panel/info_panel_widget.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/tile_panel.h"
#include "screens/match/widgets/info_panel/unit_panels.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "widgets/painting/color_alpha.h"

namespace zv {

namespace {

// The unit views' rule: the unit on the selected cell, or the building remembered on an enemy's
// cell out of sight.
std::optional<InfoPanelChoice> infoPanelUnitChoice(const MatchGameplayState& gameplayState) {
  const GameState* state = gameplayState.gameManager.gameState.get();
  // Without a match or a selected cell there is no unit to show, and the caller goes on to its
  // next rule.
  if (state == nullptr || !gameplayState.selectedPosition) return std::nullopt;
  const Position& cell = *gameplayState.selectedPosition;
  const Player human = gameplayState.humanPlayer;
  InfoPanelChoice choice;
  // Tested before the live unit, so that an enemy cell out of sight shows the memory and the unit
  // standing there now never gets into the choice.
  if (gameplayState.isEnemy && !state->isVisibleTo(cell, human) && state->isBuildingFogged(cell, human)) {
    choice.view = InfoPanelView::enemyUnit;
    choice.rememberedBuilding = state->getLastKnownBuilding(cell, human);
  } else if (UnitRef unit = gameplayState.selectedUnit()) {
    // Which panel opens depends on how the cell was selected, not on the unit's owner.
    choice.view = gameplayState.isEnemy ? InfoPanelView::enemyUnit : InfoPanelView::ownUnit;
    choice.unit = std::move(unit);
  } else {
    return std::nullopt;
  }
  // The fingerprint takes part in the choice's equality, so a match change that alters it triggers
  // a rebuild even while the same unit stays selected.
  choice.matchFingerprint = state->fingerprint();
  return choice;
}

// Whether `next` shows the same unit or cell as `shown`, only perhaps with other numbers.
bool infoPanelSameSubject(const InfoPanelChoice& shown, const InfoPanelChoice& next) {
  // The fingerprint is left out of this comparison on purpose: two choices that differ only there
  // are the same subject, and the scroll position may be carried over.
  if (shown.view != next.view) return false;
  switch (next.view) {
    case InfoPanelView::ownUnit:
    case InfoPanelView::enemyUnit:
      return shown.unit == next.unit && shown.rememberedBuilding == next.rememberedBuilding;
    case InfoPanelView::tile:
      return shown.tile == next.tile;
    // Card views, set-up prompts and the placeholder never count as the same subject, so they
    // start at the top when rebuilt.
    default:
      return false;
  }
}

}  // namespace

InfoPanelChoice chooseInfoPanelView(const MatchGameplayState& gameplayState) {
  const GameManager& manager = gameplayState.gameManager;
  const PlayerState* human = gameplayState.humanPlayerState();
  // Set-up prompts come before the selection rules. If the card to place is missing, no prompt is
  // returned and the selection decides as usual.
  if (manager.gameState && manager.gameState->phase == GamePhase::setup && manager.setupExecutor && human != nullptr) {
    const SetupSubPhase step = manager.setupExecutor->setupSubPhase;
    if (step == SetupSubPhase::placeChampion && human->championCard)
      return {InfoPanelView::championPrompt, human->championCard, "Place Your Champion"};
    if (step == SetupSubPhase::placeCastle && human->castleCard)
      return {InfoPanelView::castlePrompt, human->castleCard, "Place Your Castle"};
  }
  if (std::optional<InfoPanelChoice> unit = infoPanelUnitChoice(gameplayState)) return *std::move(unit);
  if (CardRef card = gameplayState.selectedCard()) return {InfoPanelView::handCard, std::move(card), std::nullopt};
  if (gameplayState.viewingCard)
    return {InfoPanelView::viewingCard, gameplayState.viewingCard, gameplayState.viewingCardOwnerName};
  // The match is required here because TilePanel dereferences it without a check of its own.
  if (gameplayState.selectedTilePosition && manager.gameState) {
    InfoPanelChoice choice{InfoPanelView::tile};
    choice.tile = gameplayState.selectedTilePosition;
    choice.matchFingerprint = manager.gameState->fingerprint();
    return choice;
  }
  // A default choice has the placeholder view and nothing else set.
  return {};
}

InfoPanelWidget::InfoPanelWidget(MatchGameplayState& gameplayState, QWidget* parent)
    : QWidget(parent), _gameplayState(gameplayState), _scaling(new InfoPanelScaling(1.0, this)) {
  setObjectName(QStringLiteral("infoPanel"));
  // Tells Qt not to clear the background first, which obliges paintEvent to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The choice and the name are stored before setView, because setView runs the builder
  // immediately. The scaling keeps the builder for later scale changes; as a child of this panel
  // it does not outlive the captured pointer.
  _choice = chooseInfoPanelView(_gameplayState);
  const PlayerState* human = _gameplayState.humanPlayerState();
  _humanName = human != nullptr ? human->name : std::string();
  _scaling->setView([this](QWidget* under) { return _buildContent(under); });
}

InfoPanelWidget* InfoPanelWidget::install(UnifiedGameScreenBody& body, MatchGameplayState& gameplayState) {
  auto* panel = new InfoPanelWidget(gameplayState, body.regionFrame(MatchRegion::infoPanel));
  body.setRegionContent(MatchRegion::infoPanel, panel);
  // With the panel as receiver, Qt drops the connection when the panel is destroyed.
  QObject::connect(&body, &UnifiedGameScreenBody::controllerChanged, panel, &InfoPanelWidget::refresh);
  return panel;
}

void InfoPanelWidget::refresh() {
  InfoPanelChoice next = chooseInfoPanelView(_gameplayState);
  const PlayerState* human = _gameplayState.humanPlayerState();
  std::string humanName = human != nullptr ? human->name : std::string();
  // The name is compared separately because it is not part of the choice, and a rename alone must
  // also rebuild the view.
  if (next == _choice && humanName == _humanName) return;
  const bool sameSubject = infoPanelSameSubject(_choice, next);
  const InfoPanelScrollable* shown = view() != nullptr ? view()->findChild<InfoPanelScrollable*>() : nullptr;
  // The position has to be read before setView replaces the view. For the same unit with a new
  // fingerprint, a scroll value of 120 is kept; for another unit the value is 0 and the new view
  // stays at its top.
  const int scrolled = sameSubject && shown != nullptr ? shown->verticalScrollBar()->value() : 0;
  _choice = std::move(next);
  _humanName = std::move(humanName);
  _scaling->setView([this](QWidget* under) { return _buildContent(under); });
  if (scrolled > 0) {
    // Looked up again, since the scroll area found earlier belongs to the view that was just
    // replaced.
    if (InfoPanelScrollable* rebuilt = view() != nullptr ? view()->findChild<InfoPanelScrollable*>() : nullptr)
      rebuilt->restoreScrollPosition(scrolled);
  }
}

double InfoPanelWidget::scale() const { return _scaling->scale(); }

QWidget* InfoPanelWidget::view() const { return _scaling->view(); }

QWidget* InfoPanelWidget::_buildContent(QWidget* parent) const {
  switch (_choice.view) {
    case InfoPanelView::championPrompt:
    case InfoPanelView::castlePrompt:
    case InfoPanelView::viewingCard:
      return new ViewingCardPanel(_choice.card, _choice.label, _gameplayState, parent);
    case InfoPanelView::handCard:
      return new HandCardPanel(_choice.card, parent);
    case InfoPanelView::ownUnit:
      // The dereference relies on infoPanelUnitChoice, which sets ownUnit only together with a
      // unit.
      return new OwnUnitPanel(*_choice.unit, _gameplayState, parent);
    case InfoPanelView::enemyUnit:
      // A remembered building wins over a live unit, and is passed on as fogged without access to
      // the match state.
      if (_choice.rememberedBuilding)
        return new EnemyUnitPanel(EnemyUnitView{UnitVisibilityState::fogged, _choice.rememberedBuilding}, parent);
      return new EnemyUnitPanel(_choice.unit, _gameplayState, parent);
    case InfoPanelView::tile:
      return new TilePanel(*_choice.tile, _gameplayState, parent);
    case InfoPanelView::placeholder:
      break;
  }
  return _buildPlaceholder(parent);
}

QWidget* InfoPanelWidget::_buildPlaceholder(QWidget* parent) const {
  auto* placeholder = new QWidget(parent);
  placeholder->setObjectName(QStringLiteral("placeholder"));
  // The sizes come from the parent chain, so the parent must be the scaling or sit below it. At
  // scale 0.85 a padding of 12 becomes 10.74, laid out as 11, and the icon of 48 becomes 45.84,
  // laid out as 46.
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* layout = new QVBoxLayout(placeholder);
  const int side = sizes.paddingPx(12);
  layout->setContentsMargins(side, side, side, side);
  layout->setSpacing(0);
  // This stretch and the equal one at the end share the spare height and keep the block vertically
  // centred.
  layout->addStretch(1);
  layout->addWidget(infoPanelIcon("touch_app", sizes.iconPx(48), withAlpha(Qt::white, 0.24), placeholder), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(sizes.paddingPx(12));
  auto* title = infoPanelLabel(QStringLiteral("Select a unit or card"), infoPanelFont(sizes.fontPx(12)),
                               withAlpha(Qt::white, 0.38), placeholder, true, Qt::AlignHCenter);
  title->setObjectName(QStringLiteral("title"));
  layout->addWidget(title);
  layout->addSpacing(sizes.paddingPx(4));
  auto* hint = infoPanelLabel(QStringLiteral("Right-click tile for info"), infoPanelFont(sizes.fontPx(10)),
                              withAlpha(Qt::white, 0.24), placeholder, true, Qt::AlignHCenter);
  hint->setObjectName(QStringLiteral("hint"));
  layout->addWidget(hint);
  layout->addStretch(1);
  return placeholder;
}

void InfoPanelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBackground));
}

void InfoPanelWidget::resizeEvent(QResizeEvent*) {
  // The geometry goes first, since a view rebuilt by setScale takes its size from the scaling's
  // rectangle. At a height of 900, a width of 230 gives scale 0.92, while 200 would give 0.8 and
  // is held at 0.85. Heights and widths that lead to the same scale only resize the view.
  _scaling->setGeometry(rect());
  _scaling->setScale(InfoPanelScaling::scaleFor(width(), height()));
}

}  // namespace zv
