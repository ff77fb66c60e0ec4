#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "widgets/window_cover.h"

namespace zv {

class PlayerState;

// The hand-limit discard: the side at the screen chooses the cards above the limit of 6 and either
// sends them to its scrap pile with "Discard & End Phase" or goes back to the main phase with
// "Back to Game". It lies modal over the window and a tap beside it does nothing. It moves the
// chosen cards itself, reports their ids and only then answers. Everything it draws is painted;
// the tiles and the two buttons are hit-tested.
class DiscardDialog final : public WindowCover {
  Q_OBJECT

 public:
  static constexpr double kWidth = 450;
  static constexpr double kHeight = 550;

  using OnConfirm = std::function<void(bool discarded)>;
  // The hand indices the chosen cards had, highest first, and their ids in that order.
  using OnDiscarded = std::function<void(const std::vector<int>& indices, const std::vector<std::string>& cardIds)>;

  // Opens the dialog over the window of `context`; `closed()` finishes when it closes. The player
  // outlives the dialog. Without `mayGoBack` there is no way back to the main phase (a networked
  // match, whose other machine has already heard the phase end): only the discard.
  static DiscardDialog* show(QWidget* context, PlayerState& player, OnConfirm onConfirm, OnDiscarded onDiscarded,
                             bool mayGoBack = true);

  DiscardDialog(QWidget* window, PlayerState& player, OnConfirm onConfirm, OnDiscarded onDiscarded,
                bool mayGoBack = true);
  DiscardDialog(const DiscardDialog&) = delete;  // the window's event filter points at it
  DiscardDialog& operator=(const DiscardDialog&) = delete;
  // A dialog removed before it answered answers false, so the turn loop waiting on it goes on.
  ~DiscardDialog() override;

  Future<void> closed() const { return _closed.future(); }
  bool isClosed() const { return _isClosed; }

  // --- What it shows now ---
  // The cards above the limit, read again at every repaint.
  int requiredCount() const;
  int handSize() const;
  const std::vector<int>& selectedIndices() const { return _selectedIndices; }
  bool isSelected(int index) const;
  // "Select <n> card<s> to discard".
  QString subtitleText() const;
  // "Selected: <k> / <n>".
  QString counterText() const;
  // The counter is green with the choice complete, red otherwise.
  bool isChoiceComplete() const;
  QColor counterTextColor() const;
  // "Discard & End Phase" with the choice complete, else "Select <n − k> More".
  QString confirmText() const;
  bool isConfirmEnabled() const { return isChoiceComplete(); }
  // Amber for white, deep purple for black, grey for any other karma.
  static QColor karmaColor(std::string_view karma);

  // --- Where things are, in the dialog's own coordinates ---
  QRectF panelRect() const;
  // Null while the tile lies outside the list's view.
  QRectF tileRect(int index) const;
  // Empty without a way back.
  QRectF backButtonRect() const;
  QRectF confirmButtonRect() const;
  double scrollOffset() const { return _scroll; }
  double maxScrollOffset() const;

  // --- What taps do ---
  void _toggleSelection(int index);
  // Runs only with the choice complete: the cards go from the highest index down, their ids are
  // reported, the dialog closes and answers true.
  void _confirmDiscard();
  // Closes and answers false; the hand stays as it was.
  void _goBack();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The buttons in the panel's own coordinates.
  QRectF designBackRect() const;
  QRectF designConfirmRect() const;
  void relayout() override;
  void finish(bool discarded);
  void scrollBy(double delta);
  QRectF listRect() const;
  double buttonsTop() const;
  QRectF designTileRect(int index) const;
  int tileAt(QPointF point) const;

  void paintHeader(QPainter& painter) const;
  void paintCounter(QPainter& painter) const;
  void paintList(QPainter& painter) const;
  void paintTile(QPainter& painter, const QRectF& rect, int index) const;
  void paintButtons(QPainter& painter) const;

  PlayerState& _player;
  OnConfirm _onConfirm;
  OnDiscarded _onDiscarded;
  bool _mayGoBack = true;
  Completer<> _closed;
  std::vector<int> _selectedIndices;
  double _scroll = 0;
  bool _isClosed = false;
  bool _destroying = false;
  QTransform _transform;
  double _panelHeight = kHeight;  // the panel's height before any shrinking
};

}  // namespace zv
