/*
 * Gives the refusal text for what keeps a player busy; a free player or an unlisted value gets the
 * general text at the end.
 */
#include "server/api/engagement_text.h"

namespace zv::server {

std::string busyRefusal(Engagement engagement) {
  switch (engagement) {
    case Engagement::inMatch:
      return "You still have an active game";
    case Engagement::queued:
      return "Leave the matchmaking queue first";
    case Engagement::hostingLobby:
      return "Close your lobby first";
    case Engagement::free:
      break;
  }
  return "You are busy";
}

}  // namespace zv::server
