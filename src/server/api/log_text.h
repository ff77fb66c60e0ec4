#pragma once

#include <string>
#include <string_view>

namespace zv::server {

// Outside text for a log line: bytes outside printable ASCII, the backslash and the double quote
// are written as \xNN, so that a request path or a user name can never forge or split log lines,
// nor turn the characters around it (bidirectional overrides) or hide in them.
std::string printableForLog(std::string_view text);

}  // namespace zv::server
