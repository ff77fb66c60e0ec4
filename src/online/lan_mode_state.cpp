/*
 * Holds what the LAN set-up screen lets the player choose and turns it into the choice passed on
 * to hosting or joining. The saved decks and a picked deck's cards are read through replaceable
 * sources, which shipped() ties to the local database. Both reads are coroutines that check
 * _closed before storing their result. joinChoice() gathers the name and deck, and hostChoice()
 * adds the side to it. The layout sizes are worked out separately, from the body's width and
 * height alone.
 */
#include "online/lan_mode_state.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "data/database_helper.h"

namespace zv {

namespace {

double lanScaled(double base, double scale, double low, double high) { return std::clamp(base * scale, low, high); }

// A missing key, a null and a value of another type all give none, so one odd row does not throw.
std::optional<std::int64_t> lanDeckInteger(const Json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

std::string lanDeckText(const Json& row, const char* key) {
  const auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

LanModeLayout LanModeLayout::forBody(double width, double height) {
  LanModeLayout layout;
  // Height alone sets the scale; width decides the arrangement and the name field.
  const double s = std::clamp(height / kScaleHeight, kMinScale, kMaxScale);
  layout.scale = s;
  layout.wide = width > kWideAbove;
  layout.buttonsSideBySide = width > kButtonsSideBySideAbove;
  layout.headerIcon = lanScaled(32, s, 20, 40);
  layout.title = lanScaled(20, s, 14, 24);
  layout.subtitle = lanScaled(12, s, 10, 14);
  // Takes 30% of the width within limits: 500 gives 150, 300 gives 120 and 1000 gives 220.
  layout.nameWidth = std::clamp(0.3 * width, 120.0, 220.0);
  layout.nameHeight = lanScaled(40, s, 30, 44);
  layout.padding = lanScaled(16, s, 8, 20);
  layout.gap = lanScaled(12, s, 6, 16);
  layout.sectionText = lanScaled(12, s, 10, 14);
  layout.tileTitle = lanScaled(15, s, 12, 17);
  layout.tileSubtitle = lanScaled(12, s, 10, 13);
  layout.radioIcon = lanScaled(22, s, 16, 24);
  layout.chipIcon = lanScaled(24, s, 16, 28);
  layout.chipText = lanScaled(13, s, 10, 14);
  layout.buttonHeight = lanScaled(44, s, 32, 50);
  layout.buttonText = lanScaled(16, s, 12, 18);
  return layout;
}

LanModeSources LanModeSources::shipped() {
  LanModeSources sources;
  // The database instance is looked up when a source is called, not when the sources are built.
  sources.decks = []() -> Task<std::vector<Json>> { co_return co_await DatabaseHelper::instance().getAllDecks(); };
  sources.deck = [](std::int64_t deckId) -> Task<std::optional<SavedDeck>> {
    co_return co_await DatabaseHelper::instance().loadDeckById(deckId);
  };
  return sources;
}

LanModeState::LanModeState(LanModeSources sources) : _sources(std::move(sources)) {}

Task<void> LanModeState::loadSetupData() {
  std::vector<Json> decks;
  try {
    decks = co_await _sources.decks();
  } catch (const std::exception& e) {
    log::warning("[LanMode] Reading the saved decks failed: {}", e.what());
  }
  if (_closed) co_return;
  // After a failed read this stores an empty list, and the loading state still ends.
  _decks = std::move(decks);
  _decksLoading = false;
  _changed();
}

std::string LanModeState::playerName() const {
  const std::string_view trimmed = trimWhitespace(_nameText);
  return trimmed.empty() ? std::string("Player") : std::string(trimmed);
}

void LanModeState::chooseRandomDeck() {
  _useRandomDeck = true;
  // The pick is forgotten together with its cards, so returning to saved decks starts with none
  // selected.
  _selectedDeckId.reset();
  _castleCardId.reset();
  _relicCardIds.reset();
  _changed();
}

void LanModeState::chooseSavedDeck() {
  if (!savedDeckEnabled()) return;
  _useRandomDeck = false;
  _changed();
}

Task<void> LanModeState::pickDeck(std::int64_t deckId) {
  std::optional<SavedDeck> deck;
  try {
    deck = co_await _sources.deck(deckId);
  } catch (const std::exception& e) {
    // The earlier choice stays.
    log::warning("[LanMode] Reading deck {} failed: {}", deckId, e.what());
    co_return;
  }
  if (_closed) co_return;
  // The id and its cards change together after the read, so a choice never pairs one deck's id
  // with another's cards. A deck that was not found keeps its id but has no castle or relics.
  _selectedDeckId = deckId;
  _castleCardId = deck ? deck->castleCardId : std::nullopt;
  _relicCardIds = deck ? deck->relicCardIds : std::nullopt;
  _changed();
}

void LanModeState::chooseSide(PlayerSide side) {
  _hostSide = side;
  _changed();
}

LanPlayerChoice LanModeState::joinChoice() const {
  LanPlayerChoice choice;
  choice.playerName = playerName();
  // With a random deck the id, castle and relics stay unset, even if a deck was picked in the
  // meantime.
  if (!_useRandomDeck) {
    choice.deckId = _selectedDeckId;
    choice.castleCardId = _castleCardId;
    choice.relicCardIds = _relicCardIds;
  }
  return choice;
}

LanPlayerChoice LanModeState::hostChoice() const {
  LanPlayerChoice choice = joinChoice();
  choice.side = _hostSide;
  return choice;
}

std::vector<LanDeckEntry> LanModeState::deckEntries() const {
  std::vector<LanDeckEntry> entries;
  entries.reserve(_decks.size());
  for (const Json& row : _decks) {
    const std::optional<std::int64_t> id = lanDeckInteger(row, "deck_id");
    // A row without an integer id could not be loaded by pickDeck(), so it is not listed. A
    // missing total, by contrast, counts as 0 and the row stays.
    if (!id) continue;
    const std::int64_t total = lanDeckInteger(row, "total_cards").value_or(0);
    entries.push_back(LanDeckEntry{.deckId = *id,
                                   .name = lanDeckText(row, "deck_name"),
                                   .totalCards = total,
                                   .complete = total >= kCompleteDeckCards});
  }
  return entries;
}

void LanModeState::_changed() const {
  if (!_closed && onChanged) onChanged();
}

}  // namespace zv
