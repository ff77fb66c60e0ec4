#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/json/json.h"
#include "data/saved_deck.h"
#include "match_setup/game_mode_selection.h"

namespace zv {

// The LAN hub's sizes for its body of width w and height h: a scale s = h / 600 held to 0.5..1.2,
// each size its base times s held to its own range; the two panels side by side above 600 wide
// and the two buttons side by side above 500 wide.
struct LanModeLayout {
  static constexpr double kScaleHeight = 600;
  static constexpr double kMinScale = 0.5;
  static constexpr double kMaxScale = 1.2;
  static constexpr double kWideAbove = 600;
  static constexpr double kButtonsSideBySideAbove = 500;

  double scale = 1;
  bool wide = true;
  bool buttonsSideBySide = true;
  double headerIcon = 32;
  double title = 20;
  double subtitle = 12;
  double nameWidth = 180;
  double nameHeight = 40;
  double padding = 16;
  double gap = 12;
  double sectionText = 12;
  double tileTitle = 15;
  double tileSubtitle = 12;
  double radioIcon = 22;
  double chipIcon = 24;
  double chipText = 13;
  double buttonHeight = 44;
  double buttonText = 16;

  static LanModeLayout forBody(double width, double height);
};

// What the hub hands to the host or the join screen it opens: the name, the deck (none: a random
// deck) and, for the host only, the side.
struct LanPlayerChoice {
  std::string playerName = "Player";
  std::optional<std::int64_t> deckId;
  std::optional<std::string> castleCardId;
  std::optional<std::string> relicCardIds;
  std::optional<PlayerSide> side;
};

// A saved deck as the hub's drop-down list shows it; a deck of fewer than 60 cards carries the
// warning and can still be picked.
struct LanDeckEntry {
  std::int64_t deckId = 0;
  std::string name;
  std::int64_t totalCards = 0;
  bool complete = false;
};

// Where the hub reads the saved decks: the raw rows, newest first, and one deck in full.
struct LanModeSources {
  std::function<Task<std::vector<Json>>()> decks;
  std::function<Task<std::optional<SavedDeck>>(std::int64_t deckId)> deck;

  static LanModeSources shipped();
};

// The LAN hub's choices: the name, the deck and the side wanted when hosting. Nothing is stored;
// every visit starts from "Player", a random deck and a random side. Answers that arrive once the
// hub is closed change nothing. `onChanged` is called after every change, for the view to redraw.
class LanModeState {
 public:
  static constexpr std::int64_t kCompleteDeckCards = 60;

  explicit LanModeState(LanModeSources sources);

  // Reads the saved decks once. A failed read looks like no saved decks.
  Task<void> loadSetupData();

  void setNameText(std::string text) { _nameText = std::move(text); }
  const std::string& nameText() const { return _nameText; }
  // The name trimmed, "Player" when that leaves nothing.
  std::string playerName() const;

  void chooseRandomDeck();
  // Ignored while there is no saved deck (the tile is disabled). The list shows no choice until a
  // deck is picked.
  void chooseSavedDeck();
  // Reads the deck for its castle and relic, then takes all three together. A deck without a row
  // is taken without them; a failed read takes nothing.
  Task<void> pickDeck(std::int64_t deckId);
  void chooseSide(PlayerSide side);

  // The host screen gets the side, the join screen does not.
  LanPlayerChoice hostChoice() const;
  LanPlayerChoice joinChoice() const;

  bool useRandomDeck() const { return _useRandomDeck; }
  bool decksLoading() const { return _decksLoading; }
  bool savedDeckEnabled() const { return !_decks.empty(); }
  std::vector<LanDeckEntry> deckEntries() const;
  std::optional<std::int64_t> selectedDeckId() const { return _selectedDeckId; }
  PlayerSide hostSide() const { return _hostSide; }

  void close() { _closed = true; }

  std::function<void()> onChanged;

 private:
  void _changed() const;

  LanModeSources _sources;
  bool _closed = false;
  std::string _nameText = "Player";
  bool _useRandomDeck = true;
  std::vector<Json> _decks;
  std::optional<std::int64_t> _selectedDeckId;
  std::optional<std::string> _castleCardId;
  std::optional<std::string> _relicCardIds;
  bool _decksLoading = true;
  PlayerSide _hostSide = PlayerSide::random;
};

}  // namespace zv
