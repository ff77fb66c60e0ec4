#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/json/json.h"
#include "data/saved_deck.h"
#include "game/ai/ai_personality.h"
#include "match_setup/game_mode_selection.h"

namespace zv {

// The game mode dialog's sizes for the window it opens over: scale = height / 900 held to 0.5..1;
// compact below 500 high, very compact below 400 (no subtitles there, and no opponent preview and
// no scrolling when very compact).
struct GameModeDialogLayout {
  double scale = 1;
  bool compact = false;
  bool veryCompact = false;
  double width = 420;
  double maxHeight = 0;
  bool scrolls = true;

  static GameModeDialogLayout forWindow(double width, double height);
};

// A saved deck as the deck list shows it. A deck of 60 to 100 cards carries the green check, any
// other count the orange warning.
struct DeckListEntry {
  std::int64_t deckId = 0;
  std::string name;
  std::int64_t totalCards = 0;
  bool playable = false;
};

// An enabled personality as the opponent list shows it: its title (its name when untitled) and
// its difficulty stars.
struct OpponentListEntry {
  std::string id;
  std::string label;
  std::string stars;
};

// The box under the opponent rows once a personality is chosen.
struct OpponentPreview {
  std::string name;
  std::string stars;
  std::vector<std::string> tags;
  std::string shortBio;  // empty: none shown
};

// Where the dialog reads its lists: the saved deck rows, one deck in full, the enabled
// personalities. `shipped()` reads the game's database and personality catalogue.
struct GameModeDialogSources {
  std::function<Task<std::vector<Json>>()> decks;
  std::function<Task<std::optional<SavedDeck>>(std::int64_t deckId)> deck;
  std::function<Task<std::vector<AIPersonalityRef>>()> personalities;

  static GameModeDialogSources shipped();
};

// What the game mode dialog shows and what "START GAME" hands back: the deck choice (random or a
// saved deck), the opponent choice (random or a personality), the side, and the two lists while
// they load. Every opening starts afresh. Results that arrive once the dialog is closed are
// dropped. `onChanged` is called after every change, for the view to redraw.
class GameModeDialogState {
 public:
  explicit GameModeDialogState(GameModeDialogSources sources);

  // Reads the deck rows, then the personalities, and stores both once both have come. A failed
  // read leaves both lists empty and both still loading; the random choices still start.
  Task<void> loadData();
  // Picks a saved deck from the list: reads it in full for its castle, then stores the deck. A
  // failed read stores nothing; a deck that does not load (its row breaks the deck rules) is
  // stored as a deck that is gone, without a castle.
  Task<void> chooseDeck(std::int64_t deckId);

  void chooseRandomDeck();
  // Ignored while no saved deck exists (the row is disabled).
  void chooseCustomDeck();
  void chooseRandomOpponent();
  void chooseOpponentRow();
  void choosePersonality(const std::string& id);
  void chooseSide(PlayerSide side);

  // "START GAME" is enabled: a random deck, or a saved deck picked.
  bool canStart() const { return _randomDeck || _deckId.has_value(); }
  GameModeSelection selection() const;
  // From now on no result changes anything.
  void close() { _closed = true; }
  bool isClosed() const { return _closed; }

  bool randomDeck() const { return _randomDeck; }
  bool decksLoading() const { return _decksLoading; }
  bool customDeckEnabled() const { return !_decks.empty(); }
  std::optional<std::int64_t> chosenDeckId() const { return _deckId; }
  const std::optional<std::string>& chosenDeckName() const { return _deckName; }
  const std::optional<std::string>& chosenCastleCardId() const { return _castleCardId; }
  std::vector<DeckListEntry> deckEntries() const;

  bool randomOpponent() const { return _randomOpponent; }
  bool personalitiesLoading() const { return _personalitiesLoading; }
  const std::optional<std::string>& chosenPersonalityId() const { return _personalityId; }
  std::vector<OpponentListEntry> opponentEntries() const;
  // Shown while "Choose Opponent" holds a chosen personality, except when very compact.
  std::optional<OpponentPreview> preview(const GameModeDialogLayout& layout) const;

  PlayerSide side() const { return _side; }

  // The subtitles of the rows in this layout; none in compact layouts, and none for "Custom Deck"
  // once a saved deck exists.
  static std::optional<std::string> randomDeckSubtitle(const GameModeDialogLayout& layout);
  std::optional<std::string> customDeckSubtitle(const GameModeDialogLayout& layout) const;
  static std::optional<std::string> randomOpponentSubtitle(const GameModeDialogLayout& layout);

  // `difficulty` filled stars, then empty ones up to five.
  static std::string stars(std::int64_t difficulty);
  // The first tag or "Balanced", then "Aggro" above 0.6 aggression or "Def" below 0.4.
  static std::vector<std::string> previewTags(const AIPersonality& personality);
  static bool isPlayableDeckSize(std::int64_t totalCards);

  std::function<void()> onChanged;

 private:
  void changed() const;

  GameModeDialogSources _sources;
  bool _closed = false;

  bool _randomDeck = true;
  std::vector<Json> _decks;
  std::optional<std::int64_t> _deckId;
  std::optional<std::string> _deckName;
  std::optional<std::string> _castleCardId;
  bool _decksLoading = true;

  bool _randomOpponent = true;
  std::vector<AIPersonalityRef> _personalities;
  std::optional<std::string> _personalityId;
  AIPersonalityRef _personality;
  bool _personalitiesLoading = true;

  PlayerSide _side = PlayerSide::random;
};

}  // namespace zv
