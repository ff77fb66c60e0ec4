/*
 * Renders messages and raw frames for the log with their tokens hidden, by masking the parsed JSON
 * or, where parsing fails, by withholding the text.
 */
#include "game/network/message_log.h"

#include <cctype>

#include <fmt/format.h>

#include "core/json/json.h"

namespace zv {
namespace {

constexpr std::string_view kTokenKey = "token";

// Masks every member named "token", however deep, so a token folded into another value stays hidden.
void maskSecrets(Json& value) {
  // Matches the key exactly and replaces its value whole, whatever its kind.
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == kTokenKey) {
        it.value() = kMaskedSecret;
      } else {
        maskSecrets(it.value());
      }
    }
  } else if (value.is_array()) {
    for (auto& element : value) maskSecrets(element);
  }
}

// Looser than maskSecrets on purpose of its role: without parsed keys, any spelling counts, even
// "TOKENS". The unsigned char cast matters because std::tolower is undefined for negative values.
bool mentionsToken(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(kTokenKey) != std::string::npos;
}

}  // namespace

std::string messageLogText(const GameMessage& message) {
  Json json = message.toJson();
  maskSecrets(json);
  return json.dump();
}

std::string frameLogText(std::string_view frame) {
  if (auto json = tryParseJson(frame)) {
    maskSecrets(*json);
    return json->dump();
  }
  if (mentionsToken(frame)) {
    return fmt::format("<{} chars withheld: unreadable frame naming a token>", frame.size());
  }
  return std::string(frame);
}

}  // namespace zv
