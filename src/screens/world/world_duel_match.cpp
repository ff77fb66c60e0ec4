/*
 * Turns a duel into the settings of a match and plays that match as a route pushed over the world,
 * so that a coroutine can wait for its outcome. The settings go into the options, the options into
 * the route's builder, and the result of the closed route comes back as the answer.
 */
#include "screens/world/world_duel_match.h"

#include <any>
#include <memory>
#include <string>
#include <utility>

#include "navigation/nav_ext.h"
#include "navigation/page_route.h"
#include "navigation/screen_context.h"

namespace zv::world {

GameModeConfig duelGameModeConfig(const DuelConfig& duel) {
  DebugGameplayChoices choices;
  choices.personality = duel.personality;
  choices.humanPlayer = Player::player1;
  choices.selectedChampion = duel.human.champion;
  choices.selectedCastle = duel.human.castle;
  choices.selectedDeckCards = duel.human.cards;
  choices.selectedRelic = duel.human.relic;
  choices.opponentChampion = duel.opponent.champion;
  choices.opponentCastle = duel.opponent.castle;
  choices.opponentDeckCards = duel.opponent.cards;
  choices.opponentRelic = duel.opponent.relic;
  choices.championCardId = duel.championCardId;
  choices.championEquipmentIds = duel.championEquipmentIds;
  GameModeConfig config = game_modes::debugGameplay(std::move(choices));
  // A story deck without a relic plays without one, as the pre-battle intro then shows.
  config.relicsAsChosen = true;
  return config;
}

Task<std::optional<bool>> pushDuelMatch(const QWidget& from, ScreenContext& context, DuelMatch match,
                                        DebugGameplaySources sources) {
  Navigator* navigator = findNavigator(&from);
  if (navigator == nullptr) co_return std::nullopt;
  DebugGameplayOptions options;
  options.config = duelGameModeConfig(match.config);
  options.popOnGameOver = true;
  options.battleBeats = std::move(match.battleBeats);
  options.postBattleBeats = std::move(match.postBattleBeats);
  // The builder keeps the options and sources itself, since it outlives this call's use of them;
  // the context is held by reference and must outlast the route.
  std::optional<Future<RouteResult>> closed = navigator->pushRoute(std::make_unique<StandardPageRoute>(
      RouteSettings{.name = std::string(DebugGameplayScreen::kRoute)},
      [&context, options = std::move(options), sources = std::move(sources)](const RouteArgument&)
          -> std::unique_ptr<QWidget> { return std::make_unique<DebugGameplayScreen>(context, options, sources); }));
  if (!closed) co_return std::nullopt;
  Future<RouteResult> answer = std::move(*closed);
  const RouteResult result = co_await std::move(answer);
  // Only a bool counts as an outcome. A route closed with an empty or other value gives none,
  // which the caller can tell from a loss.
  if (const bool* won = std::any_cast<bool>(&result)) co_return *won;
  co_return std::nullopt;
}

}  // namespace zv::world
