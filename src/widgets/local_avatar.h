#pragma once

#include <QWidget>

#include <functional>

namespace zv {

class AvatarService;
class FrameTicker;

// The local player's avatar as the match screens show it on the player's card: the saved loadout
// over the service's catalogue and configuration, as a portrait on a transparent ground; null while
// the player wears nothing.
QWidget* buildLocalAvatarWidget(const AvatarService& avatars, FrameTicker& frames);

// What a host hands its match screen: builds the avatar above from the process-wide avatar service
// each time the screen asks, so a loadout saved since the host opened is the one shown.
std::function<QWidget*()> localAvatarBuilder(FrameTicker& frames);

}  // namespace zv
