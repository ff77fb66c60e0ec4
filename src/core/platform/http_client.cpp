/*
 * Finds a header by lower-casing both names in a linear scan and returns a copy of its value.
 */
#include "core/platform/http_client.h"

#include "core/text/text_utils.h"

namespace zv {

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  const auto wanted = toLowerAscii(name);
  for (const auto& entry : headers) {
    if (toLowerAscii(entry.name) == wanted) return entry.value;
  }
  return std::nullopt;
}

}  // namespace zv
