#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "game/core/models/equipped_item.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_stats.h"

// The unit panels' rows of progress, equipment, status words and numbers: the level with its
// experience bar, the item slots, the statuses and the attack, defence and effectiveness per
// manifest, each number marked against the card's printed one. (The four core stats are
// CoreStatsRow's.) Sizes follow the panel scale of the parent chain. A row with nothing to show
// answers `isEmpty`, and the panels leave it out.
namespace zv {

// The level of a unit with stats: amber with the experience bar for a hero below the top level,
// teal without it for any other unit.
class LevelSection final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kHeroColor = 0xFFFFC107;
  static constexpr QRgb kUnitColor = 0xFF009688;

  LevelSection(const UnitOnBoard& unit, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

// "EXP", "<exp> / <next>" and the filled share of the way to the next level; full when the next
// level needs nothing.
class _ExpBar final : public QWidget {
  Q_OBJECT

 public:
  _ExpBar(const UnitOnBoard& unit, QColor color, QWidget* parent);

  // exp / next clamped to [0, 1]; 1 when next is below 1.
  static double fillFraction(int exp, int next);
  double fraction() const { return _fraction; }

 private:
  double _fraction;
};

// One item slot: its kind's icon, or the equipped item's picture with a green dot.
class _ItemSlotIcon final : public QWidget {
  Q_OBJECT

 public:
  // The item is read only while building.
  _ItemSlotIcon(const EquippedItem* item, const std::string& slotType, QWidget* parent);

  QSize sizeHint() const override { return {_side, _side}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool isFilled() const { return _filled; }
  bool showsImage() const { return !_image.isNull(); }
  // "Empty <label> slot", or the item's name and description on two lines.
  static QString tooltipFor(const EquippedItem* item, const std::string& slotType);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _slotType;
  bool _filled;
  QImage _image;
  int _side;
  double _scale;
};

// "ITEMS", equipped / slots, and one icon per slot index.
class ItemSlotsDisplay final : public QWidget {
  Q_OBJECT

 public:
  ItemSlotsDisplay(const UnitOnBoard& unit, QWidget* parent);
};

// "Status:" and one chip per status word, exactly as stored.
class StatusEffectsDisplay final : public QWidget {
  Q_OBJECT

 public:
  StatusEffectsDisplay(const std::vector<std::string>& statuses, QWidget* parent);
};

// A label chip and the entries above 0 as "Key: value", each green with an upward arrow above its
// base value (0 when the base has no entry, or there is no base) and red with a downward one below.
class _ManifestRowWithModifiers final : public QWidget {
  Q_OBJECT

 public:
  _ManifestRowWithModifiers(const QString& label, const StatMap& values, QColor color,
                            const std::optional<StatMap>& baseValues, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

// The unit's effective ATK, DEF and effectiveness per manifest against the card's printed ones.
class UnitManifestStats final : public QWidget {
  Q_OBJECT

 public:
  // `stats` is read only while building; null for a card without stats.
  UnitManifestStats(const UnitOnBoard& unit, const CardStats* stats, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

}  // namespace zv
