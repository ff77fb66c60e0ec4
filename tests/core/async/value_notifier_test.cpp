/*
 * Checks that a ValueNotifier tells its listeners only about real changes, an emptied optional
 * included.
 */
#include "core/async/value_notifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zv {
namespace {

TEST(ValueNotifier, NotifiesOnlyWhenADifferentValueIsPutIn) {
  ValueNotifier<std::optional<int>> holder;
  std::vector<std::optional<int>> seen;
  // Reads the value back inside the callback, so the new value must be stored before listeners are
  // called.
  auto subscription = holder.addListener([&] { seen.push_back(holder.value()); });

  holder.setValue(3);
  holder.setValue(3);
  holder.setValue(std::nullopt);
  holder.setValue(std::nullopt);
  holder.setValue(4);

  EXPECT_EQ(seen, (std::vector<std::optional<int>>{3, std::nullopt, 4}));
  subscription.cancel();
  holder.setValue(5);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(holder.value(), 5);
}

}  // namespace
}  // namespace zv
