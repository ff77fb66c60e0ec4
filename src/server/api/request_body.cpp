/*
 * Parses request bodies and checks the texts in them, throwing an ApiError 400 on bad input.
 */
#include "server/api/request_body.h"

#include <algorithm>

#include "core/text/text_utils.h"
#include "server/api/api_types.h"

namespace zv::server::body {

Json parseObject(std::string_view text) {
  Json parsed;
  try {
    parsed = parseJson(text);
  } catch (const JsonTypeError&) {
    throw ApiError(400, "Request body is nested too deeply");
  } catch (const std::exception&) {
    throw ApiError(400, "Request body is not valid JSON");
  }
  // Valid JSON such as [1] or 5 gets this far and is refused here.
  if (!parsed.is_object()) throw ApiError(400, "Request body must be a JSON object");
  return parsed;
}

void checkText(std::string_view value, std::size_t minLength, std::size_t maxLength, const std::string& refusal) {
  const auto length = utf16Length(value);
  const bool control = std::any_of(value.begin(), value.end(), [](char c) {
    // Without the cast, a signed char would make the bytes of non-ASCII UTF-8 negative and so
    // count them as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  if (length < minLength || length > maxLength || control) throw ApiError(400, refusal);
}

}  // namespace zv::server::body
