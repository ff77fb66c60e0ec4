#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

#include "core/async/scheduler.h"

namespace zv {

// A short message on a bar along the bottom of a screen, shown for a while and then gone; a long
// one wraps onto more lines instead of being cut. A new message first clears the one showing. It only informs: clicks
// pass through it to the screen.
class SnackBar final : public QWidget {
 public:
  static constexpr std::int64_t kDurationMs = 2000;
  static constexpr int kMargin = 16;
  static constexpr int kMaxWidth = 640;

  // Lies over `host`, on the host's bottom edge; the scheduler times how long a message stays.
  SnackBar(QWidget* host, Scheduler& scheduler);
  SnackBar(const SnackBar&) = delete;  // its timer points at it
  SnackBar& operator=(const SnackBar&) = delete;
  ~SnackBar() override;

  void showMessage(const QString& text, QColor background = QColor(0xFF323232), std::int64_t durationMs = kDurationMs);
  void dismiss();

  bool isShowing() const { return isVisible(); }
  const QString& text() const { return _text; }
  QColor background() const { return _background; }

  // The message as the bar writes it: wrapped to its width, the last line shortened with an
  // ellipsis when even three lines cannot hold it.
  QStringList shownLines() const;

  // One line of the whole message.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  QPointer<QWidget> _host;
  Scheduler& _scheduler;
  QString _text;
  QColor _background;
  Timer _hide;
};

}  // namespace zv
