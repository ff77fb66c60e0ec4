/*
 * Checks the builder that turns the locally saved avatar into a widget. A case saves loadouts
 * through AvatarService, calls the builder and looks at the result: null when the avatar wears
 * nothing, otherwise an AvatarRenderer in portrait mode. Preferences and the service are
 * process-wide, so the fixture replaces them before each case and clears them after it.
 */
#include "widgets/local_avatar.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "services/avatar_service.h"
#include "support/screen_fixture.h"
#include "widgets/avatar_renderer.h"

namespace zv {
namespace {

class LocalAvatarTest : public test::ScreenFixture {
 protected:
  LocalAvatarTest() {
    Preferences::setInstance(std::make_shared<MemoryPreferences>());
    AvatarService::setInstance(nullptr);
  }
  ~LocalAvatarTest() override {
    AvatarService::setInstance(nullptr);
    Preferences::setInstance(nullptr);
  }

  void save(const AvatarLoadout& loadout) {
    // Saving is asynchronous; driving the scheduler until it finishes means that the next build
    // sees the loadout.
    runToCompletion(scheduler, AvatarService::instance().saveLoadout(loadout));
  }
  // The builder returns a raw pointer, possibly null; ownership is taken here so that the widget
  // is freed.
  std::unique_ptr<QWidget> built() { return std::unique_ptr<QWidget>(builder()); }

  // Made before the constructor body replaces the preferences and the service, so the builder has
  // to look the service up at each call.
  std::function<QWidget*()> builder = localAvatarBuilder(frames);
};

TEST_F(LocalAvatarTest, NothingIsShownWithoutALoadoutThatWearsSomething) {
  EXPECT_EQ(built(), nullptr);
  save(AvatarLoadout{}.withBodyType(AvatarBodyType::female));
  EXPECT_EQ(built(), nullptr) << "a bare body is no active avatar";
}

TEST_F(LocalAvatarTest, TheSavedLoadoutIsShownAsAPortraitOnATransparentGround) {
  const AvatarLoadout dressed =
      AvatarLoadout{}.withEquipped(AvatarSlot::hat, "hat_lost").withDisplayMode(AvatarDisplayMode::fullBody);
  save(dressed);
  const std::unique_ptr<QWidget> view = built();
  auto* avatar = qobject_cast<AvatarRenderer*>(view.get());
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->loadout(), dressed);
  // The player's own preference is kept in the loadout; the match screen always shows the portrait.
  EXPECT_EQ(avatar->displayMode(), AvatarDisplayMode::portrait);
  EXPECT_EQ(avatar->picture().canvasHeight, AvatarService::instance().config().canvasHeight);
  avatar->resize(120, 100);
  // The pictures load through the scheduler, so the pixel is read after it has gone idle.
  scheduler.runUntilIdle();
  EXPECT_FALSE(avatar->isLoading());
  EXPECT_EQ(qAlpha(test::renderWithoutBackground(*avatar).pixel(2, 2)), 0);
}

TEST_F(LocalAvatarTest, EachBuildReadsTheServiceAsItIsThen) {
  save(AvatarLoadout{}.withEquipped(AvatarSlot::hair, "hair_one"));
  const AvatarLoadout changed = AvatarLoadout{}.withEquipped(AvatarSlot::hair, "hair_two");
  save(changed);
  const std::unique_ptr<QWidget> view = built();
  ASSERT_NE(qobject_cast<AvatarRenderer*>(view.get()), nullptr);
  EXPECT_EQ(qobject_cast<AvatarRenderer*>(view.get())->loadout(), changed);

  // A service installed later is the one read.
  AvatarService::setInstance(nullptr);
  EXPECT_EQ(built(), nullptr);
}

}  // namespace
}  // namespace zv
