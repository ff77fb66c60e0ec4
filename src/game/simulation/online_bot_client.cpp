/*
 * Releases the bot's controller when it is stopped and formats its log lines for the console and
 * the callback.
 */
#include "game/simulation/online_bot_client.h"

#include <fmt/format.h>

namespace zv {

void OnlineBotClient::stop() {
  remotePlayer.reset();
  _log("Bot stopped");
}

void OnlineBotClient::_log(std::string_view message) const {
  const std::string line = fmt::format("[Bot:{}] {}", name, message);
  _console.info(line);
  if (onLog) onLog(line);
}

}  // namespace zv
