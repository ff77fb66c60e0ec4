#pragma once

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/ui_settings.h"
#include "core/async/virtual_scheduler.h"
#include "models/card_model.h"
#include "services/localization.h"
#include "widgets/frame_ticker.h"

class QLabel;
class QVBoxLayout;

namespace zv::screenshots {

// What a scene is built on: virtual time that the renderer moves on, its frame ticker, and
// settings of the scene's own.
struct SceneContext {
  VirtualScheduler& scheduler;
  FrameTicker& frames;
  UISettings& settings;
  QSize size;
};

// One picture: a fixture built at the page size, then drawn once virtual time reached `atMs`.
struct Scene {
  std::string name;
  std::function<std::unique_ptr<QWidget>(SceneContext&)> build;
  std::int64_t atMs = 0;
};

// A part of a scene that acts once the page is laid out (moves a pointer, selects a card), on the
// scene's clock.
class SceneActor {
 public:
  virtual ~SceneActor() = default;
  virtual void onLaidOut(SceneContext& context) = 0;
};

// A part that draws glyphs: it names any its fonts lack, which would show as empty boxes.
class GlyphUser {
 public:
  virtual ~GlyphUser() = default;
  virtual std::vector<std::string> missingGlyphs() const = 0;
};

// The review page every scene stands on: a title, a line saying what is shown, and the content.
class SheetPage : public QWidget {
 public:
  SheetPage(const QString& title, const QString& subtitle, QSize size);

  QVBoxLayout* body() const { return _body; }
  // 1 at 1080 lines, smaller on smaller pages.
  double scale() const { return _scale; }
  int px(double logical) const;
  // A text size: scaled like px, but never below what stays readable.
  int textPx(double logical) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _scale;
  QLabel* _subtitle;
  QVBoxLayout* _body;
};

// The sheets' text colours: headings and captions, and the notes under them.
inline const QColor kInk{0xFFE8E4D8};
inline const QColor kMuted{0xFF8C97A8};

// A caption in the sheet's style.
QLabel* makeCaption(const QString& text, int pixelSize, const QColor& color, bool bold = false);
// A section heading of a sheet.
QLabel* heading(const QString& text, const SheetPage& page);

// Marks a widget as drawn over others on purpose (glows, cursor layers), so the overlap check
// leaves it alone.
void markAsOverlay(QWidget* widget);

// Everything wrong with the page as laid out: text cut short (a widget smaller than it needs),
// parts reaching outside their parent, and siblings lying on one another.
std::vector<std::string> findLayoutProblems(QWidget& root);

// Counts the paint events every widget of the application receives while it lives.
class PaintCounter final : public QObject {
 public:
  PaintCounter();
  PaintCounter(const PaintCounter&) = delete;  // the application holds it as a filter
  PaintCounter& operator=(const PaintCounter&) = delete;
  ~PaintCounter() override;
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// What a scene costs once it has settled and is left alone, on its own virtual clock moved on in
// display frames: the process's CPU time per second of that clock, widget paints per second, and
// whether its frame ticker still runs.
struct IdleFigures {
  double cpuMsPerSecond = 0;
  double paintsPerSecond = 0;
  bool tickerRunning = false;
  std::size_t frameCallbacks = 0;
};
inline constexpr std::int64_t kIdleSettleMs = 3000;
inline constexpr std::int64_t kIdleMeasureMs = 2000;
IdleFigures idleScene(const Scene& scene, QSize size);

// A shipped card as the catalogue reads it; the tool stops when one is missing, since every
// picture after it would be wrong.
CardRef shippedCard(std::string_view id);
// Every shipped card file that reads as a card: the pool the match hosts' pictures play with.
std::vector<CardRef> shippedCardPool();

// The shipped texts, loaded once for every picture.
const Localization& shippedTexts();

// Builds, runs and draws one scene at one size; false, with the problems written to stderr, when
// the picture is not fit to review.
bool renderScene(const Scene& scene, QSize size, const QString& outputFolder);

}  // namespace zv::screenshots
