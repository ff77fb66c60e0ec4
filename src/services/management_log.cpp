/*
 * Passes log lines to the installed management client, holding a shared pointer to it during the
 * call.
 */
#include "services/management_log.h"

#include "services/management_log_client.h"

namespace zv {

std::shared_ptr<ManagementLogClient> managementLogClient() { return ManagementLogClient::instance(); }

void mirrorToManagement(log::Level level, std::string_view message) {
  if (const auto client = managementLogClient()) client->log(log::levelName(level), message);
}

}  // namespace zv
