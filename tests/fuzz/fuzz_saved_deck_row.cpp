// A saved deck's row as a player who edits the local database by hand leaves it. The input's
// first line is the "deck_contents" column, its second the "socket_slots" column, and a third line
// holding a JSON object replaces any other columns it names. The reader gives a deck or throws one
// of its two documented errors; a deck it gives holds from one copy to a whole deck of each card,
// and a match either deals it within a deck's size or refuses it with the reader's type error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "data/saved_deck.h"
#include "fuzz_support.h"

namespace {

std::string_view nextLine(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  std::string_view rest = fuzz::textOf(data, size);
  const std::string contents(nextLine(rest));
  const std::string slots(nextLine(rest));
  Json row = {{"deck_id", 1},
              {"deck_name", "Fuzzed"},
              {"king_card_id", "champion_sun"},
              {"castle_card_id", ""},
              {"relic_card_ids", nullptr},
              {"deck_contents", contents},
              {"socket_slots", slots},
              {"total_cards", 60},
              {"is_valid", 1},
              {"created_at", "2024-01-01T00:00:00.000"},
              {"updated_at", "2024-01-01T00:00:00.000"}};
  if (const auto columns = tryParseJson(nextLine(rest)); columns && columns->is_object()) {
    for (const auto& [column, value] : columns->items()) row[column] = value;
  }

  SavedDeck deck;
  try {
    deck = SavedDeck::fromRow(row);
    (void)jsonLogText(deck.toJson());
  } catch (const JsonParseError&) {
    return 0;
  } catch (const JsonTypeError&) {
    return 0;
  }
  for (const auto& [cardId, quantity] : deck.cardCounts)
    fuzz::check(quantity >= SavedDeck::kMinQuantity && quantity <= SavedDeck::kMaxQuantity,
                "a quantity lies between one copy and a whole deck");
  bool plays = true;
  try {
    deck.requirePlayableSize();
  } catch (const JsonTypeError&) {
    plays = false;
  }
  fuzz::check(plays == (deck.dealtCards() <= SavedDeck::kMaxValidCards), "a match deals no more than a whole deck");
  return 0;
}
