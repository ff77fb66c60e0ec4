#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/text/enum_table.h"

namespace zv::server {

// How far one of a room's numbered frames has got: the write of the journal that holds it is in,
// it is out of the server to one seat's socket, to both. A crash between two of them leaves the
// store and the seats holding different counts, which their return must mend.
enum class RoomFrameStage { journaled, outToOneSeat, outToBothSeats };

inline constexpr auto kRoomFrameStageTable =
    makeEnumTable<RoomFrameStage, 3>("RoomFrameStage", {{{RoomFrameStage::journaled, "journaled"},
                                                         {RoomFrameStage::outToOneSeat, "out_to_one_seat"},
                                                         {RoomFrameStage::outToBothSeats, "out_to_both_seats"}}});

// The instant a test has the server die at: once one of a room's frames of this number got this far.
struct FrameCrashPoint {
  RoomFrameStage stage = RoomFrameStage::journaled;
  std::int64_t frame = 0;
  friend bool operator==(const FrameCrashPoint&, const FrameCrashPoint&) = default;
};

// The game server's report of its frames' stages that ends the process at the point, as kill -9
// ends it: nothing of it runs after, nothing closes in order. None without a point.
std::function<void(RoomFrameStage, std::int64_t)> frameCrashHook(const std::optional<FrameCrashPoint>& point);

}  // namespace zv::server
