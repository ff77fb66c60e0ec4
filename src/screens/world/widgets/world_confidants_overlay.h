#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screens/world/widgets/world_hud.h"
#include "world/world_conditions.h"
#include "world/world_confidants.h"

namespace zv::world {

// One bond: a pink frame and heart for a romance, a faint frame and a grey person otherwise; the
// name with the arcana under it, and the rank at the right, pink from 1 and dim at 0.
class ConfidantRow final : public QWidget {
 public:
  static constexpr int kHeight = 58;
  static constexpr int kIconSize = 24;
  static constexpr double kCornerRadius = 10;
  static constexpr QRgb kFill = 0x40000000;
  static constexpr QRgb kFaintFrame = 0x1FFFFFFF;
  static constexpr QRgb kDimInk = 0x8AFFFFFF;
  // The pink accent of romances and of a rank reached.
  static constexpr QRgb kPink = 0xFFFF4081;

  ConfidantRow(Confidant confidant, std::int64_t rank, QWidget* parent = nullptr);

  const Confidant& confidant() const { return _confidant; }
  std::int64_t rank() const { return _rank; }
  // "Rank <n>/10".
  QString rankText() const;
  QColor rankColor() const;
  QColor frameColor() const;
  QColor iconColor() const;
  // "favorite" for a romance, "person" otherwise.
  std::string iconName() const;

  QSize sizeHint() const override { return {360, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Confidant _confidant;
  std::int64_t _rank;
};

// The confidants over the world: the heart header with its close cross, then "No bonds yet." or a
// row per confidant in the order given, scrolling when they outgrow the panel. Closing is all it
// does; it changes no rank.
class WorldConfidantsOverlay final : public Modal {
 public:
  static constexpr int kMaxWidth = 460;
  static constexpr int kRowGap = 8;

  WorldConfidantsOverlay(std::vector<Confidant> confidants, const WorldVars& vars, std::function<void()> onClose,
                         QWidget* parent = nullptr);

  const std::vector<ConfidantRow*>& rows() const { return _rows; }
  // "No bonds yet." without confidants, else empty.
  QString emptyText() const;

 private:
  std::vector<ConfidantRow*> _rows;
  QString _empty;
};

}  // namespace zv::world
