#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"
#include "models/json_maps.h"
#include "widgets/painting/backdrop_picture.h"

class QLabel;

// The blocks the info panel's card and unit views are stacked from: portrait, name header, karma
// and suit, subtypes, terrain and night vision notes, attacks, effects, description, flavour,
// level, zodiac, item slots, manifest rows and the cast cost. Each is built from plain values and
// sizes itself by the panel scale of its parent chain (the cast cost box alone keeps fixed sizes).
// A block that has nothing to show for its values answers `isEmpty`, and the views leave it out.
namespace zv {

// A rounded box painted under its children: a fill, an optional border and corner radius.
class InfoPanelBox : public QWidget {
 public:
  InfoPanelBox(QColor fill, double radius, QWidget* parent, QColor border = Qt::transparent, double borderWidth = 0);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _fill;
  QColor _border;
  double _radius;
  double _borderWidth;
  BackdropPicture _picture;
};

// A plain-text label in the info panel's style.
QLabel* infoPanelLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap = false,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// An icon of the icon font as a label of `size` logical pixels, named "icon:<name>".
QLabel* infoPanelIcon(std::string_view name, int size, const QColor& color, QWidget* parent);

// The card's picture in a box 1.3 times as wide as high, tinted and bordered in `color`; the
// fallback icon stands in when there is no art or it cannot be loaded, and placeholder art carries
// the TEMP stamp.
class InfoPanelPortrait final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kAspectRatio = 1.3;
  // The share of the panel's height the picture takes at most.
  static constexpr double kMostOfPanelHeight = 0.18;

  InfoPanelPortrait(QColor color, std::string_view fallbackIcon, std::optional<CardIllustration> art, QWidget* parent);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  bool showsImage() const { return !_image.isNull(); }
  bool showsTempStamp() const { return _tempStamp; }
  const std::string& fallbackIcon() const { return _icon; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor _color;
  std::string _icon;
  QImage _image;
  bool _tempStamp = false;
  double _scale;
  QWidget* _art = nullptr;
  BackdropPicture _picture;
};

// The name, bold and centred, over a centred subtitle in its colour.
class InfoPanelNameHeader final : public QWidget {
  Q_OBJECT

 public:
  InfoPanelNameHeader(const QString& name, const QString& subtitle, QColor subtitleColor, bool italic, QWidget* parent);
};

// One or two chips of equal width: the karma (a sun for "white", a moon otherwise) and, when a
// suit is given, the suit with its symbol.
class KarmaSuitRow final : public QWidget {
  Q_OBJECT

 public:
  KarmaSuitRow(std::string_view karma, std::optional<std::string> suit, std::optional<QString> suitSymbol,
               QWidget* parent);
};

// The unit's subtypes as centred chips that wrap.
class UnitSubtypesDisplay final : public QWidget {
  Q_OBJECT

 public:
  UnitSubtypesDisplay(const std::vector<std::string>& subtypes, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty;
};

// Notes for a unit that moves only through water or must be placed on it.
class TerrainIndicators final : public QWidget {
  Q_OBJECT

 public:
  TerrainIndicators(const CardStats& stats, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

class NightVisionIndicator final : public QWidget {
  Q_OBJECT

 public:
  explicit NightVisionIndicator(QWidget* parent);
};

// "Attacks:" and one entry per manifest: its ATK and range, with a shield on the manifest the unit
// retaliates with. ATK comes from the unit when one is given, else from the stats.
class AttackTypesDisplay final : public QWidget {
  Q_OBJECT

 public:
  // Exactly one of `unit` and `stats` is given; both are read only while building.
  AttackTypesDisplay(const std::vector<std::string>& manifests, const UnitOnBoard* unit, const CardStats* stats,
                     QWidget* parent);

  // "Slash (3⚔ Range 1)", the shield left out.
  static QString entryText(std::string_view manifest, std::int64_t atk, std::int64_t range);
};

// "Effects:" and one box per effect with its trigger and keyword and its description.
class EffectsSection final : public QWidget {
  Q_OBJECT

 public:
  EffectsSection(const std::vector<CardEffect>& effects, QWidget* parent);

  // The trigger capitalised, then ": " and the keyword when there is one; empty when both are.
  static QString headline(const CardEffect& effect);
};

class DescriptionSection final : public QWidget {
  Q_OBJECT

 public:
  DescriptionSection(const QString& text, QWidget* parent);
};

// The flavour text between quotation marks, in italic.
class FlavorTextSection final : public QWidget {
  Q_OBJECT

 public:
  FlavorTextSection(const QString& text, QWidget* parent);
};

// The card's level: a hero's starting level with its maximum, or a plain level.
class CardLevelDisplay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxHeroLevel = 5;

  CardLevelDisplay(const CardStats& stats, QWidget* parent);
};

class ZodiacBadge final : public QWidget {
  Q_OBJECT

 public:
  ZodiacBadge(std::string_view sign, QWidget* parent);
};

// One item slot of a card: the kind's icon in a dark square bordered in the kind's colour.
class _CardSlotIcon final : public QWidget {
  Q_OBJECT

 public:
  _CardSlotIcon(std::string_view slotType, QWidget* parent);

  const std::string& slotType() const { return _slotType; }
  QSize sizeHint() const override { return {_side, _side}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _slotType;
  int _side;
  int _iconSize;
  double _radius;
};

// The number of item slots of a card and one icon per slot.
class CardItemSlotsPreview final : public QWidget {
  Q_OBJECT

 public:
  CardItemSlotsPreview(const CardStats& stats, QWidget* parent);
  bool isEmpty() const { return _empty; }

  // Slot i's kind: the stats' i-th item slot type, or "any" when the list is shorter.
  static std::vector<std::string> slotTypes(const CardStats& stats);

 private:
  bool _empty = true;
};

// A label chip and the entries above 0 as "Key: value", wrapping.
class _ManifestRow final : public QWidget {
  Q_OBJECT

 public:
  _ManifestRow(const QString& label, const TextKeyedMap<std::int64_t>& values, QColor color, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

// The card's printed ATK, DEF and effectiveness per manifest, one row each that has values.
class CardManifestStats final : public QWidget {
  Q_OBJECT

 public:
  CardManifestStats(const CardStats& stats, QWidget* parent);
  bool isEmpty() const { return _empty; }

 private:
  bool _empty = true;
};

// The extra cost of casting the card, in the colour of its kind; fixed sizes.
class _CastCostSection final : public QWidget {
  Q_OBJECT

 public:
  _CastCostSection(const CardModel& card, QWidget* parent);
  bool isEmpty() const { return _empty; }

  // The colour and icon of a cast cost kind.
  static QColor colorOf(std::string_view type);
  static std::string_view iconOf(std::string_view type);

 private:
  bool _empty = true;
};

}  // namespace zv
