#pragma once

#include <functional>

namespace zv {

// Runs `paint` on a thread of the application's thread pool while this thread waits, and returns
// when it has run; what it threw is thrown here. The raster engine shares any large fill made on
// another thread out to the pool's threads, waking several of them for each and waiting for them:
// made on a thread of the pool, a picture of many large fills costs one wake-up instead. With every
// thread of the pool busy, it runs here. `paint` may draw only on images, and nothing else may draw
// meanwhile with what it uses (this thread waits for it).
void paintAside(const std::function<void()>& paint);

}  // namespace zv
