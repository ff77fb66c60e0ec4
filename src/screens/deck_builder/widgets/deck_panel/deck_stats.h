#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/deck/deck_draft.h"

namespace zv {

class FrameTicker;

// The cost curve: six columns for the costs 0 to 4 and "5+", each a bar of its copies against the
// fullest column, its count above it while above 0. A change of heights runs over 300 ms on the
// scheduler, from the heights shown at that moment.
class CostCurveView final : public QWidget {
 public:
  static constexpr int kRowHeight = 90;
  static constexpr double kMaxBarHeight = 55;
  static constexpr std::int64_t kAnimationMs = 300;
  static constexpr int kBuckets = 6;

  explicit CostCurveView(FrameTicker& frames, QWidget* parent = nullptr);

  // Shows `curve` (cost 0 to 5 → copies); the first curve, and the first after `forget`, shows at
  // once.
  void setCurve(const DeckDraft::CostCurve& curve);
  // Drops the heights shown, as when the statistics leave the panel.
  void forget();

  std::int64_t count(int bucket) const { return _counts[static_cast<std::size_t>(bucket)]; }
  // The bar's height now, mid-animation included.
  double barHeight(int bucket) const;
  // The height the bar is heading to: count / max × 55, 0 while max is below 1.
  double targetHeight(int bucket) const { return _to[static_cast<std::size_t>(bucket)]; }
  static QString bucketLabel(int bucket);
  // Green, teal, blue, indigo, purple and pink in shade 400, grey for any other bucket.
  static QColor costColor(int bucket);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameTicker& _frames;
  AnimationDriver _driver;
  std::array<std::int64_t, kBuckets> _counts{};
  std::array<double, kBuckets> _from{};
  std::array<double, kBuckets> _to{};
  bool _shown = false;
  Subscription _ticks;
};

// The karma balance: a bar of white, black and neutral copies in proportion among the three, and
// a legend of each with its share of the whole deck.
class KarmaBarView final : public QWidget {
 public:
  static constexpr int kBarHeight = 16;

  explicit KarmaBarView(QWidget* parent = nullptr);

  void setKarma(const DeckDraft::Tally& karma, std::int64_t totalCards);

  // count × 100 / total rounded to the nearest whole number, halves away from zero; 0 below a
  // total of 1. The total counts every copy, other karmas and unknown cards too.
  static std::int64_t percent(std::int64_t count, std::int64_t total);
  // "<count> (<percent>%)".
  static QString legendText(std::int64_t count, std::int64_t total);
  // White, black and neutral, in that order.
  static const std::array<std::string, 3>& karmas();

  std::int64_t count(const std::string& karma) const;
  // The drawn width of the karma's segment at the bar's width now (0 when absent).
  double segmentWidth(const std::string& karma) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<std::int64_t, 3> _counts{};
  std::int64_t _total = 0;
};

// The four suits with their counts, shown only while one of them has a copy; "none" never shows.
class SuitDistributionView final : public QWidget {
 public:
  explicit SuitDistributionView(QWidget* parent = nullptr);

  void setSuits(const DeckDraft::Tally& suits);
  // Diamonds, clubs, spades and hearts, in that order.
  static const std::array<std::string, 4>& suits();
  std::int64_t count(const std::string& suit) const;
  // A suit of the four has a copy.
  bool hasSuits() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<std::int64_t, 4> _counts{};
};

// The deck statistics box: its title, the cost curve, the karma balance and the suit
// distribution. A deck of no copies shows nothing and takes no space.
class DeckStats final : public QWidget {
 public:
  DeckStats(FrameTicker& frames, QWidget* parent = nullptr);

  void setDraft(const DeckDraft& draft);

  CostCurveView* costCurve() const { return _costCurve; }
  KarmaBarView* karmaBar() const { return _karmaBar; }
  SuitDistributionView* suitDistribution() const { return _suits; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CostCurveView* _costCurve;
  KarmaBarView* _karmaBar;
  SuitDistributionView* _suits;
};

}  // namespace zv
