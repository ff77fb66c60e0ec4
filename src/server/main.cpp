// zephyn_vantor_server: the online account service of Zephyn Vantor and its game server.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "server/account_server.h"
#include "server/config/server_config.h"

// Exits with 0 after printing the help or once the server has run until signalled, 2 when the
// arguments give no configuration, and 1 when a std::exception escapes the server's construction
// or run.
int main(int argc, char** argv) {
  using namespace zv::server;
  // Leaves out argv[0], the program's own name.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto outcome = parseServerConfig(arguments, zv::Environment::instance());
  if (outcome.helpRequested) {
    std::cout << serverUsage();
    return 0;
  }
  if (!outcome.config) {
    std::cerr << "zephyn_vantor_server: " << outcome.error << "\n\n" << serverUsage();
    return 2;
  }
  try {
    AccountServer server(*outcome.config);
    server.runUntilSignalled();
  } catch (const std::exception& error) {
    zv::log::error("[AccountServer] Cannot start: {}", error.what());
    return 1;
  }
  return 0;
}
