#pragma once

#include <string>
#include <string_view>

namespace zv::server {

// Outside text for a log line: bytes outside printable ASCII are written as \xNN, so that a
// request path can never forge or split log lines.
std::string printableForLog(std::string_view text);

}  // namespace zv::server
