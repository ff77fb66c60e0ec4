/*
 * Builds the callback that kills the process at a chosen frame and stage; without a point it is
 * empty and must be tested before a call.
 */
#include "server/config/room_frame_stage.h"

#include <csignal>

#include "core/log/log.h"

namespace zv::server {

std::function<void(RoomFrameStage, std::int64_t)> frameCrashHook(const std::optional<FrameCrashPoint>& point) {
  if (!point) return {};
  log::warning("[GameServer] A test's setting has the process die once frame {} is {}", point->frame,
               kRoomFrameStageTable.name(point->stage));
  // Captures a copy, since the callback may outlive the `point` reference.
  return [crash = *point](RoomFrameStage stage, std::int64_t frame) {
    if (stage != crash.stage || frame != crash.frame) return;
    log::warning("[GameServer] Frame {} is {}: the process dies here, as a test asked", frame,
                 kRoomFrameStageTable.name(stage));
    std::raise(SIGKILL);
  };
}

}  // namespace zv::server
