#include "server/game/room_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <string_view>

#include "core/text/text_utils.h"
#include "game/deck/deck_draft.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/turn_manager.h"
#include "models/avatar_enums.h"
#include "models/avatar_loadout.h"

namespace zv::server {

namespace {

// An avatar item id is a short asset name; anything longer is no item of the game's.
constexpr std::size_t kAvatarItemIdLimit = 64;

// The action names of the protocol.
constexpr std::string_view kRoomActionNames[] = {
    "summon",         "move",         "attack",         "socket",           "end_phase",  "pass",
    "place_champion", "place_castle", "mulligan_done",  "skip_battle",      "cast_spell", "equip_item",
    "use_item",       "unequip_item", "battle_ability", "activate_ability", "discard",    "cast_from_socket",
    "demolish_wall",  "place_trap",   "gambit_answer"};

CardRef roomCheckedCard(const std::vector<CardRef>& catalogue, std::string_view id) {
  for (const CardRef& card : catalogue)
    if (card->id == id) return card;
  return nullptr;
}

bool roomListHolds(const std::vector<CardRef>& cards, const std::string& id) {
  return std::any_of(cards.begin(), cards.end(), [&id](const CardRef& card) { return card->id == id; });
}

std::map<std::string, std::int64_t> roomTally(const std::vector<std::string>& ids) {
  std::map<std::string, std::int64_t> tally;
  for (const std::string& id : ids) ++tally[id];
  return tally;
}

std::optional<std::string> roomHeldDeckFault(const PlayerReadyFields& ready, const DeckRecord& held) {
  if (roomTally(ready.deckCardIds) != roomTally(held.cardIds)) return std::string("not the cards of the matched deck");
  if (ready.championId != held.kingCardId) return std::string("not the champion of the matched deck");
  if (ready.castleId != held.castleCardId) return std::string("not the castle of the matched deck");
  if (ready.relicId &&
      std::find(held.relicCardIds.begin(), held.relicCardIds.end(), *ready.relicId) == held.relicCardIds.end())
    return std::string("a relic the matched deck does not list");
  return std::nullopt;
}

bool roomIsBattleAction(std::string_view action) {
  return action == "move" || action == "attack" || action == "battle_ability" || action == "skip_battle";
}

// The unit an action makes act, for the actions that name one; a spell's unit is its target.
std::optional<std::string> roomActingUnitId(const GameActionMessage& action) {
  static constexpr std::string_view kUnitActions[] = {"move",         "skip_battle",      "battle_ability", "use_item",
                                                      "unequip_item", "activate_ability", "demolish_wall"};
  if (action.action == "attack") return action.attackerId;
  for (const std::string_view name : kUnitActions)
    if (action.action == name) return action.unitId;
  return std::nullopt;
}

// The kind of card a play from the hand plays, as the game's own controller names its plays: a
// unit is summoned, an item equipped, and any other card cast.
struct RoomPlayKind {
  std::string_view action;
  std::string_view noun;
  bool (*fits)(const CardModel&);
};

constexpr RoomPlayKind kRoomPlayKinds[] = {
    {"summon", "a unit", [](const CardModel& card) { return card.isUnit(); }},
    {"cast_spell", "a spell", [](const CardModel& card) { return !card.isUnit() && !card.isItem(); }},
    {"equip_item", "an item", [](const CardModel& card) { return card.isItem(); }},
    {"place_trap", "a trap", [](const CardModel& card) { return card.isTrap(); }},
    {"socket", "a socket card", [](const CardModel& card) { return card.isSocket(); }},
};

const RoomPlayKind* roomPlayKind(const GameActionMessage& action) {
  // A socket with no hand index turns a card already in its slot face up: no card leaves the hand.
  if (action.action == "socket" && action.cardIndex && *action.cardIndex < 0 && action.faceUp.value_or(false))
    return nullptr;
  for (const RoomPlayKind& kind : kRoomPlayKinds)
    if (action.action == kind.action) return &kind;
  return nullptr;
}

std::optional<std::string> roomHandCardFault(const PlayerState& side, const GameActionMessage& action,
                                             const RoomPlayKind& kind) {
  if (!action.cardIndex || !action.cardId)
    return fmt::format("{} must name the card's hand index and id", action.action);
  const std::int64_t index = *action.cardIndex;
  if (index < 0 || index >= static_cast<std::int64_t>(side.hand.size()))
    return fmt::format("No card at hand index {}", index);
  const CardRef& card = side.hand[static_cast<std::size_t>(index)];
  if (card->id != *action.cardId) return fmt::format("The card at hand index {} is not {}", index, *action.cardId);
  if (!kind.fits(*card)) return fmt::format("{} is not {}", card->name, kind.noun);
  return std::nullopt;
}

double roomCropEdge(double edge) { return std::isfinite(edge) ? std::clamp(edge, 0.0, 1.0) : 0.0; }

}  // namespace

std::optional<std::string> roomDeckRefusal(const std::vector<CardRef>& catalogue, const PlayerReadyFields& ready,
                                           const DeckRecord* heldDeck) {
  DeckDraft::CardCounts counts;
  for (const std::string& id : ready.deckCardIds) {
    const CardRef card = roomCheckedCard(catalogue, id);
    if (!card || card->isToken()) return fmt::format("Invalid deck: unknown card \"{}\"", id);
    ++counts[id];
  }
  const auto chosen = [](const std::string& id) { return id.empty() ? std::nullopt : std::optional(id); };
  const DeckDraft draft(catalogue, "Deck", chosen(ready.championId), chosen(ready.castleId), ready.relicId,
                        std::move(counts));
  if (const auto errors = draft.errors(); !errors.empty()) return "Invalid deck: " + errors.front().message;
  if (!roomListHolds(draft.availableHeroes(), ready.championId))
    return fmt::format("Invalid deck: \"{}\" is no champion", ready.championId);
  if (!roomListHolds(draft.availableCastles(), ready.castleId))
    return fmt::format("Invalid deck: \"{}\" is no castle", ready.castleId);
  if (ready.relicId && !roomListHolds(draft.availableRelics(), *ready.relicId))
    return fmt::format("Invalid deck: \"{}\" is no relic", *ready.relicId);
  if (heldDeck) {
    if (auto fault = roomHeldDeckFault(ready, *heldDeck)) return "Invalid deck: " + *fault;
  }
  return std::nullopt;
}

std::optional<Json> roomAvatar(const std::optional<Json>& avatar) {
  if (!avatar || !avatar->is_object()) return std::nullopt;
  AvatarLoadout read;
  try {
    read = AvatarLoadout::fromJson(*avatar);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  AvatarLoadout kept;
  kept.bodyType = read.bodyType;
  kept.displayMode = read.displayMode;
  for (const auto& [slot, itemId] : read.equipped) {
    if (!kAvatarSlotTable.parse(slot) || itemId.empty() || itemId.size() > kAvatarItemIdLimit) continue;
    kept.equipped.emplace(slot, itemId);
  }
  if (read.customCrop) {
    kept.customCrop = AvatarCropRect{.left = roomCropEdge(read.customCrop->left),
                                     .top = roomCropEdge(read.customCrop->top),
                                     .right = roomCropEdge(read.customCrop->right),
                                     .bottom = roomCropEdge(read.customCrop->bottom)};
  }
  return kept.toJson();
}

RoomActionCheck roomCheckAction(const GameManager& match, const RemotePlayerController& player,
                                const GameActionMessage& action) {
  const std::string& name = action.action;
  if (std::find(std::begin(kRoomActionNames), std::end(kRoomActionNames), name) == std::end(kRoomActionNames))
    return RoomActionCheck::refuse("Unknown action: " + name);
  const GameState& state = *match.gameState;
  const Player side = player.remotePlayer;
  // A unit of the other side is refused at once, also for a battle action.
  if (const auto unitId = roomActingUnitId(action)) {
    const UnitRef unit = state.unitById(*unitId);
    if (unit && unit->owner != side) return RoomActionCheck::refuse("Not your unit");
  }
  const PlayerState& own = state.getPlayerState(side);
  const bool mainPhase = player.isMainPhaseWaitPending();
  const bool battleTurn = player.isBattleWaitPending();
  const std::string notYourTurn = "Not your turn";

  if (name == "mulligan_done") {
    if (!match.isInMulliganPhase()) return RoomActionCheck::refuse(notYourTurn);
    // A repeat changes nothing, and the other seat need not hear of it again.
    if (own.hasUsedMulligan) return RoomActionCheck::ignore();
    return RoomActionCheck::apply();
  }
  if (name == "place_champion" || name == "place_castle") {
    // Each side places in its own set-up step: its champion first, then its castle.
    const SetupSubPhase step = name == "place_champion" ? SetupSubPhase::placeChampion : SetupSubPhase::placeCastle;
    if (state.phase != GamePhase::setup || match.setupSubPhaseOf(side) != step)
      return RoomActionCheck::refuse(notYourTurn);
    return RoomActionCheck::apply();
  }
  if (name == "discard") {
    // Only the discard the match waits for: the seat's own over the hand limit, of the count asked.
    if (const std::optional<int> asked = player.pendingDiscardCount()) {
      if (!action.cardId) return RoomActionCheck::refuse("Missing cardId for discard");
      const auto count = static_cast<int>(splitText(*action.cardId, ',').size());
      if (count != *asked) return RoomActionCheck::refuse(fmt::format("Discard {} cards, not {}", *asked, count));
      return RoomActionCheck::apply();
    }
    if (!mainPhase && !battleTurn) return RoomActionCheck::refuse(notYourTurn);
    return RoomActionCheck::refuse("No discard was asked");
  }
  if (name == "gambit_answer") {
    // Only the answer the match waits for: the seat's own to the gambit it won. Whether it names
    // the cards the gambit dealt is the match's check.
    if (player.isGambitAnswerPending()) return RoomActionCheck::apply();
    if (!mainPhase && !battleTurn) return RoomActionCheck::refuse(notYourTurn);
    return RoomActionCheck::refuse("No gambit answer was asked");
  }
  if (name == "end_phase") return mainPhase ? RoomActionCheck::apply() : RoomActionCheck::refuse(notYourTurn);
  if (roomIsBattleAction(name)) {
    if (!battleTurn) return RoomActionCheck::refuse(notYourTurn);
    const UnitRef& acting = match.turnManager->currentBattleUnit;
    const auto unitId = roomActingUnitId(action);
    if (unitId && acting && *unitId != acting->instanceId)
      return RoomActionCheck::refuse("Not this unit's turn in battle phase");
    return RoomActionCheck::apply();
  }
  // Everything else acts in the seat's main phase or in one of its units' battle turns; the match
  // then says which of the two a play needs.
  if (!mainPhase && !battleTurn) return RoomActionCheck::refuse(notYourTurn);
  if (const RoomPlayKind* kind = roomPlayKind(action)) {
    if (auto fault = roomHandCardFault(own, action, *kind)) return RoomActionCheck::refuse(std::move(*fault));
  }
  return RoomActionCheck::apply();
}

}  // namespace zv::server
