/*
 * Cuts at the first '?' or '#'; with neither, npos keeps the whole text.
 */
#include "core/platform/web_socket.h"

namespace zv {

std::string_view addressWithoutQuery(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace zv
