#pragma once

#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include "widgets/window_cover.h"

namespace zv {

class PlayerState;

// One side's scrap pile, either side's, in pile order (the first card put there at the top). It
// only shows: its entries take no taps. It lies over the window on a dimmed barrier; a tap beside
// it, the close button or Escape closes it. Only the tiles in view are drawn.
class ScrapPileDialog final : public WindowCover {
  Q_OBJECT

 public:
  static constexpr double kWidth = 400;
  static constexpr double kHeight = 500;

  // Opens the dialog over the window of `context` and returns at once; it deletes itself once
  // closed. The player outlives the dialog.
  static ScrapPileDialog* show(QWidget* context, const PlayerState& player);

  ScrapPileDialog(QWidget* window, const PlayerState& player);

  // "<player name>'s Scrap Pile".
  QString titleText() const;
  // "<n> cards", the word kept for a single card.
  QString countText() const;
  bool isEmpty() const;

  QRectF panelRect() const;
  QRectF closeButtonRect() const;
  // Null while the tile lies outside the list's view.
  QRectF tileRect(int index) const;
  double maxScrollOffset() const;
  double scrollOffset() const { return _scroll; }
  // The tiles drawn at the last paint.
  int paintedTileCount() const { return _paintedTiles; }

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void relayout() override;
  void dismiss();
  QRectF listRect() const;
  QRectF designTileRect(int index) const;
  int pileSize() const;

  const PlayerState& _player;
  double _scroll = 0;
  bool _dismissed = false;
  mutable int _paintedTiles = 0;
  QTransform _transform;
};

}  // namespace zv
