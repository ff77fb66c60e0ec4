// A card file as the catalogue stores it and reads it back: the row's "card_data" is the file's
// text and its "card_id" the text's first line, so that ids that are not UTF-8 reach the reader's
// error path too. A row either gives its card or is logged and left out; nothing escapes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "fuzz_support.h"
#include "models/card_model.h"
#include "services/card_loader_service.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  const std::string text(fuzz::textOf(data, size));
  const std::string firstLine = text.substr(0, text.find('\n'));
  std::vector<Json> rows;
  rows.push_back(Json{{"card_id", firstLine}, {"card_data", text}});
  rows.push_back(Json{{"card_id", firstLine}});
  rows.push_back(Json{{"card_data", firstLine}});
  rows.push_back(Json(text));

  const std::vector<CardRef> cards = CardLoaderService::_parseCardRows(rows);
  fuzz::check(cards.size() <= 2, "only the rows holding the file's text can give a card");
  for (const CardRef& card : cards) {
    fuzz::check(card != nullptr, "every card read is a card");
    (void)jsonLogText(card->toJson());
  }
  return 0;
}
