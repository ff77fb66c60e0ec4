/*
 * Renders scenes to PNG files, checks their layout and measures what they cost when left alone. A
 * scene is built on a virtual clock of its own, shown, laid out, and then its actors are called;
 * only after that does the clock move to the scene's time. Drawing adds text overflows to the
 * layout problems already found, while the idle measurement keeps stepping the clock and counts
 * paints and CPU time. The page style, the card loaders and the shared texts that the scenes build
 * on are here too.
 */
#include "screenshot_sheet.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/widget_text_fit.h"

namespace zv::screenshots {

namespace {

// Set by markAsOverlay and read by isOverlay; a widget that never had the property reads as false.
constexpr const char* kOverlayProperty = "zvScreenshotOverlay";
constexpr int kReferenceHeight = 1080;
// The PNG writer's quality that selects zlib's fastest compression level.
constexpr int kPngQuality = 80;

QString describe(const QWidget* widget) {
  QString name = widget->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(widget->metaObject()->className());
  if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr && !label->text().isEmpty())
    name += QStringLiteral(" \"%1\"").arg(label->text());
  return name;
}

// The content of a scroll area is meant to be larger than the window it scrolls in.
bool isScrolledContent(const QWidget* widget) {
  // Qt parents the content to the viewport and the viewport to the scroll area, so the area is
  // looked for two levels up.
  const QWidget* viewport = widget->parentWidget();
  if (viewport == nullptr) return false;
  const auto* area = qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
  return area != nullptr && area->viewport() == viewport;
}

// Widgets that let the mouse through count as overlays without being marked.
bool isOverlay(const QWidget* widget) {
  return widget->property(kOverlayProperty).toBool() || widget->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Checks one widget and then its visible children, depth first, adding to the same list. Being an
// overlay excuses a widget only from the bounds and overlap checks: its size, its glyphs and its
// children are still examined.
void checkWidget(const QWidget& root, const QWidget& widget, std::vector<std::string>& problems) {
  const QString who = describe(&widget);
  const QSize need = widget.minimumSizeHint();
  // A plain widget without a layout has an invalid hint and is passed over. A widget of 100x20
  // whose hint is 120x20 is reported for its width.
  if (need.isValid() && (need.width() > widget.width() || need.height() > widget.height())) {
    problems.push_back(QStringLiteral("%1 needs %2x%3 but has %4x%5")
                           .arg(who)
                           .arg(need.width())
                           .arg(need.height())
                           .arg(widget.width())
                           .arg(widget.height())
                           .toStdString());
  }
  if (&widget != &root && !isOverlay(&widget)) {
    const QWidget* parent = widget.parentWidget();
    // Geometry is given in the parent's coordinates, as the parent's rect is, so the two compare
    // without mapping.
    if (parent != nullptr && !isScrolledContent(&widget) && !parent->rect().contains(widget.geometry()))
      problems.push_back(QStringLiteral("%1 reaches outside %2").arg(who, describe(parent)).toStdString());
  }
  std::vector<const QWidget*> children;
  for (const QObject* child : widget.children()) {
    if (!child->isWidgetType()) continue;
    const auto* w = static_cast<const QWidget*>(child);
    // Hidden parts take no room in the picture, and a window's geometry is not relative to its
    // parent, so both are left out.
    if (w->isVisibleTo(&root) && !w->isWindow()) children.push_back(w);
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (isOverlay(children[i])) continue;
    // Starting at i + 1 compares each pair once and no widget with itself. Rectangles that only
    // touch at an edge do not intersect.
    for (std::size_t j = i + 1; j < children.size(); ++j) {
      if (isOverlay(children[j])) continue;
      if (children[i]->geometry().intersects(children[j]->geometry()))
        problems.push_back(
            QStringLiteral("%1 overlaps %2").arg(describe(children[i]), describe(children[j])).toStdString());
    }
  }
  if (const auto* glyphs = dynamic_cast<const GlyphUser*>(&widget))
    for (const auto& missing : glyphs->missingGlyphs())
      problems.push_back(QStringLiteral("%1 has no glyph for ").arg(who).toStdString() + missing);
  for (const QWidget* child : children) checkWidget(root, *child, problems);
}

// Lists a parent before its children. The list is complete before any actor runs, so widgets that
// an actor creates are not called, and an actor must not delete another one still waiting in it.
void collectActors(QWidget& widget, std::vector<SceneActor*>& actors) {
  if (auto* actor = dynamic_cast<SceneActor*>(&widget)) actors.push_back(actor);
  for (QObject* child : widget.children())
    if (child->isWidgetType()) collectActors(*static_cast<QWidget*>(child), actors);
}

}  // namespace

SheetPage::SheetPage(const QString& title, const QString& subtitle, QSize size)
    : _scale(static_cast<double>(size.height()) / kReferenceHeight) {
  setObjectName(QStringLiteral("sheetPage"));
  resize(size);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(px(56), px(40), px(56), px(40));
  layout->setSpacing(px(6));
  layout->addWidget(makeCaption(title, textPx(34), QColor(0xFFF5F1E6), true));
  _subtitle = makeCaption(subtitle, textPx(17), QColor(0xFF9AA7B8));
  layout->addWidget(_subtitle);
  layout->addSpacing(px(22));
  _body = new QVBoxLayout;
  _body->setSpacing(px(18));
  layout->addLayout(_body, 1);
}

// At 720 lines the scale is 2/3, so 56 becomes 37 and 6 becomes 4. The floor of 1 keeps thin gaps
// from vanishing, and it also turns 0 into 1.
int SheetPage::px(double logical) const { return std::max(1, static_cast<int>(std::lround(logical * _scale))); }

int SheetPage::textPx(double logical) const { return std::max(11, px(logical)); }

void SheetPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient sky(0, 0, width() * 0.3, height());
  sky.setColorAt(0.0, QColor(0xFF151B26));
  sky.setColorAt(1.0, QColor(0xFF0B0E14));
  painter.fillRect(rect(), sky);
  painter.setPen(QPen(QColor(0x55C9A86A), 1));
  // The rule is drawn in the gap left under the subtitle, so its offset must stay smaller than the
  // spacing added there in the constructor.
  const int rule = _subtitle->geometry().bottom() + px(11);
  painter.drawLine(px(56), rule, width() - px(56), rule);
}

// The label comes back without a parent; adding it to a widget's layout gives it one. The pixel
// size keeps the text independent of the screen's DPI.
QLabel* makeCaption(const QString& text, int pixelSize, const QColor& color, bool bold) {
  auto* label = new QLabel(text);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

void markAsOverlay(QWidget* widget) { widget->setProperty(kOverlayProperty, true); }

std::vector<std::string> findLayoutProblems(QWidget& root) {
  std::vector<std::string> problems;
  checkWidget(root, root, problems);
  return problems;
}

namespace {

// A scene built at a size and shown, its actors told it is laid out, on a clock of its own.
struct ShownScene {
  ShownScene(const Scene& scene, QSize size) : context{scheduler, frames, settings, size} {
    page = scene.build(context);
    page->resize(size);
    page->show();
    // Activating the layout now, instead of waiting for Qt's posted request, gives the actors
    // final geometry to work with.
    if (QLayout* layout = page->layout()) layout->activate();
    std::vector<SceneActor*> actors;
    collectActors(*page, actors);
    for (SceneActor* actor : actors) actor->onLaidOut(context);
  }

  // The order of these members matters: the context refers to the three before it, and destruction
  // runs backwards, so the page goes first, while its clock, ticker and settings still exist.
  VirtualScheduler scheduler;
  FrameTicker frames{scheduler};
  UISettings settings;
  SceneContext context;
  std::unique_ptr<QWidget> page;
};

}  // namespace

bool renderScene(const Scene& scene, QSize size, const QString& outputFolder) {
  ShownScene shown(scene, size);
  QWidget* page = shown.page.get();
  shown.scheduler.advanceTo(scene.atMs);

  const QString label =
      QStringLiteral("%1 at %2x%3").arg(QString::fromStdString(scene.name)).arg(size.width()).arg(size.height());
  auto problems = findLayoutProblems(*page);

  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  {
    // Texts the views write into boxes too small for them, as this picture draws them, and the
    // texts of Qt's own widgets that their widgets cut.
    TextOverflowWatch overflows;
    page->render(&image);
    reportWidgetTextOverflows(*page);
    for (const std::string& line : overflows.lines()) problems.push_back("text overflows its box: " + line);
  }
  for (const auto& problem : problems) std::cerr << label.toStdString() << ": " << problem << "\n";
  const QString folder = QStringLiteral("%1/%2x%3").arg(outputFolder).arg(size.width()).arg(size.height());
  QDir().mkpath(folder);
  const QString file = QStringLiteral("%1/%2.png").arg(folder, QString::fromStdString(scene.name));
  // Quality 80 is zlib's fastest level for a PNG: the same pixels, a file a quarter larger, and
  // written in about a third of the time the default level takes at these sizes.
  if (!image.save(file, nullptr, kPngQuality)) {
    std::cerr << label.toStdString() << ": could not write " << file.toStdString() << "\n";
    return false;
  }
  std::cout << "wrote " << file.toStdString() << "\n";
  // The picture is written even when problems were found, so they can be looked at; the result is
  // false all the same.
  return problems.empty();
}

namespace {

// User and system time of all the process's threads. 1 s and 250000 µs come to 1250 ms.
double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

PaintCounter::PaintCounter() { QApplication::instance()->installEventFilter(this); }

PaintCounter::~PaintCounter() { QApplication::instance()->removeEventFilter(this); }

// Returning false lets the event go on to its widget; true would stop the painting being counted.
bool PaintCounter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) ++paints;
  return false;
}

IdleFigures idleScene(const Scene& scene, QSize size) {
  ShownScene shown(scene, size);
  // The clock moves on a display frame at a time, Qt painting what each asks for.
  const auto run = [&shown](std::int64_t ms) {
    for (std::int64_t at = 0; at < ms; at += FrameTicker::kFrameIntervalMs) {
      shown.scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QCoreApplication::processEvents();
    }
  };
  shown.scheduler.advanceTo(scene.atMs);
  run(kIdleSettleMs);
  IdleFigures figures;
  // Created after the settling run, so only paints of the measured stretch count.
  PaintCounter counter;
  const double cpuBefore = processCpuMs();
  run(kIdleMeasureMs);
  // Scaled to one second of virtual time: 90 ms of CPU over the 2000 ms stretch gives 45.
  figures.cpuMsPerSecond = (processCpuMs() - cpuBefore) * 1000.0 / kIdleMeasureMs;
  figures.paintsPerSecond = counter.paints * 1000.0 / kIdleMeasureMs;
  figures.tickerRunning = shown.frames.isRunning();
  figures.frameCallbacks = shown.frames.callbackCount();
  return figures;
}

CardRef shippedCard(std::string_view id) {
  // The leading slash makes the whole file name match, so an id that is only the tail of a longer
  // one is not taken for it.
  const std::string suffix = "/" + std::string(id) + ".json";
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(suffix)) continue;
    if (const auto text = AssetBundle::instance().loadText(path))
      return makeCardRef(CardModel::fromJson(Json::parse(*text)));
  }
  std::cerr << "no shipped card " << id << "\n";
  std::exit(1);
}

std::vector<CardRef> shippedCardPool() {
  std::vector<CardRef> cards;
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    // The try stands inside the loop, so a file that fails to parse costs only its own card, where
    // shippedCard would let the exception through.
    try {
      if (const auto text = AssetBundle::instance().loadText(path))
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
    } catch (const std::exception&) {
    }
  }
  return cards;
}

QLabel* heading(const QString& text, const SheetPage& page) { return makeCaption(text, page.textPx(19), kInk, true); }

const Localization& shippedTexts() {
  // Loaded on the first call and kept until the program ends, so scenes may hold the reference.
  static const Localization texts = [] {
    Localization loaded;
    loaded.load(AssetBundle::instance());
    return loaded;
  }();
  return texts;
}

}  // namespace zv::screenshots
