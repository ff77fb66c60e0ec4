/*
 * Checks how AvatarImageCache shares, keeps and refuses picture requests. A request returns a
 * Future that is completed as the virtual scheduler runs, or is complete at once when the picture
 * is already decoded or the path is refused. decodeCount() counts attempts, inFlightCount() the
 * decodes still running and size() the pictures kept. The cache is one process-wide object, so the
 * fixture resets it before and after each case.
 */
#include "widgets/painting/avatar_image_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/art_images.h"

namespace zv {
namespace {

class AvatarImageCacheTest : public ::testing::Test {
 protected:
  AvatarImageCacheTest() {
    // The bundle key carries the assets/ prefix, while requests leave it out.
    bundle->add("assets/avatar/body.png", test::solidImageBytes(Qt::white, 8));
    AssetBundle::setInstance(bundle);
    cache.reset();
  }
  ~AvatarImageCacheTest() override {
    cache.reset();
    AssetBundle::setInstance(nullptr);
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  AvatarImageCache& cache = AvatarImageCache::instance();
  VirtualScheduler scheduler;
};

TEST_F(AvatarImageCacheTest, RequestsAtTheSameTimeShareOneDecode) {
  Future<QImage> first = cache.request("avatar/body.png", scheduler);
  Future<QImage> second = cache.request("avatar/body.png", scheduler);
  // Still open because the scheduler has not run; the second request joins the one in flight, so
  // the count below is 1.
  EXPECT_FALSE(first.isCompleted());
  EXPECT_EQ(cache.inFlightCount(), 1u);
  scheduler.runUntilIdle();
  ASSERT_TRUE(first.isCompleted() && second.isCompleted());
  EXPECT_EQ(first.value().pixelColor(1, 1).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(second.value().size(), QSize(8, 8));
  EXPECT_EQ(cache.decodeCount(), 1);
  EXPECT_EQ(cache.inFlightCount(), 0u);
}

TEST_F(AvatarImageCacheTest, ADecodedPictureIsAnsweredAtOnceAndNeverDecodedAgain) {
  EXPECT_FALSE(runToCompletion(scheduler, cache.loadImage("avatar/body.png", scheduler)).isNull());
  const Future<QImage> again = cache.request("avatar/body.png", scheduler);
  EXPECT_TRUE(again.isCompleted());
  EXPECT_FALSE(again.value().isNull());
  EXPECT_EQ(cache.decodeCount(), 1);
  EXPECT_EQ(cache.size(), 1u);
}

TEST_F(AvatarImageCacheTest, AFailureIsNotRememberedSoTheNextRequestTriesAgain) {
  // The file is missing at this point and is added further down under the same path.
  EXPECT_TRUE(runToCompletion(scheduler, cache.loadImage("avatar/later.png", scheduler)).isNull());
  bundle->add("assets/avatar/broken.png", "not a picture");
  EXPECT_TRUE(runToCompletion(scheduler, cache.loadImage("avatar/broken.png", scheduler)).isNull());
  EXPECT_EQ(cache.size(), 0u);
  bundle->add("assets/avatar/later.png", test::solidImageBytes(Qt::red));
  const QImage found = runToCompletion(scheduler, cache.loadImage("avatar/later.png", scheduler));
  EXPECT_EQ(found.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
  // Three attempts: the missing file, the broken one and the later success. Failures count here
  // but add nothing to size().
  EXPECT_EQ(cache.decodeCount(), 3);
}

TEST_F(AvatarImageCacheTest, APathThatWouldLeaveTheAssetsIsRefusedUnread) {
  // Has to exist before the request, to catch what is logged about the refusal.
  log::ScopedCapture capture;
  const Future<QImage> refused = cache.request("../secrets/key.png", scheduler);
  ASSERT_TRUE(refused.isCompleted());
  EXPECT_TRUE(refused.value().isNull());
  EXPECT_EQ(cache.inFlightCount(), 0u);
  scheduler.runUntilIdle();
  EXPECT_EQ(cache.decodeCount(), 0);
  EXPECT_FALSE(capture.texts().empty());
}

TEST_F(AvatarImageCacheTest, AResetAnswersTheWaitersAndItsOldStepsDoNothing) {
  const Future<QImage> waiting = cache.request("avatar/body.png", scheduler);
  cache.reset();
  ASSERT_TRUE(waiting.isCompleted());
  EXPECT_TRUE(waiting.value().isNull());
  // Steps queued before the reset get their turn now; they must neither decode nor put a picture
  // into the emptied cache.
  scheduler.runUntilIdle();
  EXPECT_EQ(cache.decodeCount(), 0);
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace zv
