#pragma once

#include <memory>
#include <string_view>

#include "core/log/log.h"

namespace zv {

class ManagementLogClient;

// The game's handle to the one management-log client: null until start-up installs it
// (`ManagementLogClient::setInstance`), never cleared afterwards.
std::shared_ptr<ManagementLogClient> managementLogClient();

// Mirrors a line to the management tool at `level` ("info", "warning" or "error") through the
// handle. Skipped while no client is installed; a client that is not connected drops it.
void mirrorToManagement(log::Level level, std::string_view message);

}  // namespace zv
