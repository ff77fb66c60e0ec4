/*
 * Builds the avatar portrait from a service, either directly or through a function called later.
 */
#include "widgets/local_avatar.h"

#include <optional>

#include "services/avatar_service.h"
#include "widgets/avatar_renderer.h"

namespace zv {

QWidget* buildLocalAvatarWidget(const AvatarService& avatars, FrameTicker& frames) {
  if (!avatars.hasActiveAvatar()) return nullptr;
  // The check above is what allows the loadout to be dereferenced.
  auto* view = new AvatarRenderer(*avatars.loadout(), avatars.items(), avatars.config(), AvatarDisplayMode::portrait,
                                  std::nullopt, frames);
  view->setObjectName(QStringLiteral("localAvatar"));
  return view;
}

std::function<QWidget*()> localAvatarBuilder(FrameTicker& frames) {
  // The ticker is held by reference, so it must outlive the returned function.
  return [&frames]() -> QWidget* { return buildLocalAvatarWidget(AvatarService::instance(), frames); };
}

}  // namespace zv
