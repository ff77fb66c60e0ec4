#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/async/task.h"
#include "core/random/random.h"

namespace zv {

class FrameTicker;
class Localization;
class Scheduler;
struct NetworkSources;
class UISettings;

// Hands each screen visit a generator of its own for its chance (a sky, a random side): seeded
// from the clock in the game, so every visit differs, and fixed in tests. Never a match's.
using ScreenRandomSource = std::function<Random(std::string_view purpose)>;

// Every visit another seed, from the scheduler's wall clock and a visit counter.
ScreenRandomSource clockSeededRandom(Scheduler& scheduler);
// The same generator for the same purpose on every visit.
ScreenRandomSource fixedRandom(std::uint64_t seed);

// What the route table builds its screens on: the app's scheduler (every delay and animation of a
// screen runs on it), the frame ticker, the layout settings, the localised texts, the screens'
// source of chance and the network the online and LAN screens reach their peers through.
struct ScreenContext {
  Scheduler& scheduler;
  FrameTicker& frames;
  UISettings& settings;
  const Localization& texts;
  ScreenRandomSource newRandom;
  // Null where nothing is networked (most suites): the networked screens' routes are then absent.
  NetworkSources* network = nullptr;
  // Completes once the services start-up brings up after the first frame (the database, the
  // catalogues, audio) are up; the splash waits on it before it asks for a key. Unset where
  // everything is up before the first screen (the suites, the review pictures).
  std::function<Task<void>()> servicesReady;
};

}  // namespace zv
