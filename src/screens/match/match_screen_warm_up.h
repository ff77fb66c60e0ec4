#pragma once

#include <QFont>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/async/scheduler.h"

namespace zv {

// Readies, a few at a time in idle turns, the font engines the match screen writes in: the first
// use of a typeface at a size and weight asks fontconfig to match it, loads the face and shapes and
// rasterises its first glyphs, which the screen's first paint would otherwise do for some thirty
// fonts one after another. The app starts one while its splash waits, so that every match screen
// built afterwards finds them loaded; dropping it stops it at once. UI thread only: the engines
// are the thread's.
class MatchScreenWarmUp {
 public:
  // Fonts readied in one turn: a turn takes about two milliseconds, the icon font's first about
  // eight (it loads the font's ligature tables).
  static constexpr std::size_t kFontsPerTurn = 3;
  // Between two turns, so that the screen on show keeps its frames.
  static constexpr std::int64_t kTurnGapMs = 1;

  // The first turn comes `startAfterMs` from now; the list of fonts is made then too, as making it
  // loads the icon font.
  explicit MatchScreenWarmUp(Scheduler& scheduler, std::int64_t startAfterMs = kTurnGapMs);
  MatchScreenWarmUp(const MatchScreenWarmUp&) = delete;  // its timer calls back into it
  MatchScreenWarmUp& operator=(const MatchScreenWarmUp&) = delete;

  // The fonts the match screen draws its texts and icons in, in the order they are readied: the
  // screen's typeface at the weights and the sizes its regions and layers use, then the icon font's.
  static std::vector<QFont> fonts();
  // Readies one font as a paint would: metrics, shaping and the glyphs of a short line.
  static void warm(const QFont& font);

  std::size_t warmedCount() const { return _next; }
  bool isDone() const { return _started && _next >= _fonts.size(); }

 private:
  void step();

  Scheduler& _scheduler;
  std::vector<QFont> _fonts;
  std::size_t _next = 0;
  bool _started = false;
  Timer _turn;
};

}  // namespace zv
