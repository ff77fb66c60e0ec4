#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/async/subscription.h"
#include "game/hitsplat/socket_notification.h"

namespace zv {

class FrameTicker;

// One "TRIGGERED!" card over the board for a socket card that fired: a 140 px column glowing in
// the karma's colour with the banner, a miniature of the card (its art, type glyph, cost and name)
// and, when the effect has a text, the text bar in the karma's colours. It rises, grows and fades
// in over 400 ms and has no exit: it goes when its notification goes.
class SocketNotificationPopup : public QWidget {
 public:
  static constexpr double kWidth = 140;
  static constexpr double kRoomAbove = 180;  // the popup opens this far above its cell
  static constexpr double kGapBelow = 8;     // or this far below it, near the top
  static constexpr double kEdgeInset = 4;
  static constexpr double kCornerRadius = 10;
  static constexpr std::int64_t kEntryMs = 400;
  static constexpr double kBannerHeight = 22;
  static constexpr double kPreviewHeight = 104;
  static constexpr int kTextLines = 2;

  // Where the art of the miniature comes from.
  enum class ArtSource { none, asset, checkout };

  SocketNotificationPopup(SocketNotificationEvent event, FrameTicker& ticker, QWidget* parent = nullptr);
  ~SocketNotificationPopup() override;

  // The card's top-left corner for a cell whose top-left is `origin`, in an area of `area`: above
  // the cell, else just below it, held inside the area.
  static QPointF placement(QPointF origin, double cellSize, QSizeF area);
  // Gold for white, violet for black, slate for any other karma.
  static QColor karmaColor(std::string_view karma);
  // The karma colour with the glow's alpha.
  static QColor glowColor(std::string_view karma);
  // The icon name of the card type's glyph; without a card, a spell's.
  static std::string_view typeGlyph(const CardModel* card);

  const SocketNotificationEvent& notification() const { return _event; }
  // Puts the card's top-left corner at `corner` in the parent.
  void placeCard(QPointF corner);
  QRectF cardRect() const { return {_corner, QSizeF(kWidth, _cardHeight)}; }
  bool hasDescriptionBar() const { return !_descriptionLines.isEmpty(); }
  ArtSource artSource() const { return _artSource; }

  struct EntryFrame {
    double opacity;
    double slide;  // of the card's height, downward
    double scale;
  };
  static EntryFrame entryAt(double t);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The popup as it stands once its entry is over, drawn when first needed at the screen's pixel
  // ratio; the entry frames move and fade this one picture.
  const QImage& settledPicture();
  void paintCard(QPainter& painter, const EntryFrame& entry) const;
  void paintPreview(QPainter& painter, const QRectF& area, const QColor& accent) const;
  void paintArt(QPainter& painter, const QRectF& area, const QColor& accent) const;
  void paintDescription(QPainter& painter, const QRectF& area) const;

  SocketNotificationEvent _event;
  FrameTicker& _ticker;
  std::int64_t _startMs;
  QStringList _descriptionLines;
  QStringList _nameLines;
  double _descriptionHeight = 0;
  double _cardHeight = 0;
  QPointF _corner;
  QImage _art;
  ArtSource _artSource = ArtSource::none;
  Subscription _frames;
  // The board beneath repaints every frame, and with it the popup: its picture is drawn once.
  QImage _settled;
};

// The popup layer over the whole board, margin included: one SocketNotificationPopup per live
// notification, newest on top, those already live when it is built shown at once. Each is placed
// for its cell on every build and held inside the layer. It takes no pointer input.
class SocketNotificationOverlay : public QWidget {
 public:
  SocketNotificationOverlay(SocketNotificationController& controller, FrameTicker& ticker, QWidget* parent = nullptr);
  ~SocketNotificationOverlay() override;

  // The top-left point of a cell in this layer, and the cell's width.
  void setCellOrigin(std::function<QPointF(const Position&)> cellOrigin, double cellSize);

  const tsl::ordered_map<std::string, SocketNotificationEvent>& shown() const { return _events; }
  SocketNotificationPopup* popupFor(const std::string& id) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  FrameTicker& _ticker;
  std::function<QPointF(const Position&)> _cellOrigin;
  double _cellSize = 0;
  tsl::ordered_map<std::string, SocketNotificationEvent> _events;
  tsl::ordered_map<std::string, SocketNotificationPopup*> _popups;
  Subscription _added;
  Subscription _removed;
};

}  // namespace zv
