#pragma once

#include <QColor>
#include <QString>

#include <string_view>

#include "models/avatar_enums.h"
#include "widgets/tap_area.h"

class QScrollArea;

namespace zv {

// The colours the avatar builder's views share.
struct AvatarBuilderLook {
  static constexpr QRgb kGround = 0xFF121018;
  static constexpr QRgb kPanel = 0xFF1B1924;
  static constexpr QRgb kBar = 0xFF1F1D28;
  static constexpr QRgb kLine = 0xFF322F3D;
  static constexpr QRgb kInk = 0xFFECE6F5;
  static constexpr QRgb kSubtleInk = 0xFFA8A4B3;
  // What shows nothing yet: an empty slot's icon, a card without a picture.
  static constexpr QRgb kFaint = 0x4DFFFFFF;
  static constexpr QRgb kPreviewGround = 0xFF0E0C14;
  static constexpr QRgb kCardGround = 0xFF24212E;
  // Material teal accent (A200): what is worn.
  static constexpr QRgb kTealAccent = 0xFF64FFDA;

  // The Material icon of a slot; the three accessory slots share one.
  static std::string_view slotIcon(AvatarSlot slot);
  // A frameless scroll area with thin bars, its viewport filled with `ground`.
  static QScrollArea* scrollArea(QRgb ground, QWidget* parent);
};

// A choice chip of the builder: its label in a pill, filled in its colour while chosen, outlined
// otherwise. A tap chooses it, the chosen one too.
class AvatarChoiceChip final : public TapArea {
  Q_OBJECT

 public:
  static constexpr int kHeight = 32;
  static constexpr int kTextPx = 13;

  AvatarChoiceChip(QString label, QColor chosenColor, QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  bool isChosen() const { return _chosen; }
  void setChosen(bool chosen);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _label;
  QColor _chosenColor;
  bool _chosen = false;
  bool _hovered = false;
};

}  // namespace zv
