#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/json.h"

// Reading what a player sent: the body as a JSON object and the limits of its texts. Every
// refusal is an ApiError 400 whose text names what is wrong.
namespace zv::server::body {

// The body as a JSON object; "Request body is not valid JSON" or "Request body must be a JSON
// object" otherwise.
Json parseObject(std::string_view text);

// Refuses `value` with `refusal` unless it is `minLength` to `maxLength` characters long (counted
// as the players' own texts count them) and holds no control characters.
void checkText(std::string_view value, std::size_t minLength, std::size_t maxLength, const std::string& refusal);

}  // namespace zv::server::body
