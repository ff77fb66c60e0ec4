/*
 * Offers a live editor for the match screen's layout: a corner button, and an overlay that dims
 * the screen and holds a panel of presets, sliders and an aspect lock. The controls write straight
 * into the shared UISettings and keep no copy of their own. A settings notification comes back
 * through _onSettingsChanged(), which marks the changes unsaved and lets rebuild() push the
 * current values into the widgets. Writing to storage is separate: the Save button does it, and
 * the destructor does it for changes still unsaved on closing.
 */
#include "screens/match/widgets/ui_settings_overlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/async/scheduler.h"
#include "screens/settings/settings_views.h"
#include "screens/settings/ui_settings_screen.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

using settings_views::ToggleSwitch;
using settings_views::ValueSlider;

constexpr QRgb kLayoutGrey800 = 0xFF424242;
// The notice colours reach the snack bar through QColor(QRgb), which ignores the alpha byte, so a
// translucent value here would still come out opaque.
constexpr QRgb kLayoutNotice = 0xFF424242;
constexpr QRgb kLayoutFailure = 0xFFC62828;

QFont layoutFont(int size, bool bold = false) { return viewFont(size, bold); }

// One of the overlay's controls: the slider's label, colour, range, unit and setter.
struct LayoutSliderSpec {
  // Serves as the row's caption, as its object name and as the key setSlider() looks for, so it
  // has to be unique in the table.
  const char* label;
  QRgb color;
  double minimum;
  double maximum;
  std::string_view unit;
  bool highlighted;
  // Called with the slider's raw value, which is in the row's own unit: percent for most rows,
  // pixels for the action panel.
  void (UISettings::*setter)(double);
};

// The position of a row carries meaning. layoutSliderValue() and layoutSliderShown() switch on it,
// rebuild() picks the section by it, and _rows repeats the same order. A row that is moved or
// inserted needs all of these changed with it, as well as the two indices below.
constexpr std::array<LayoutSliderSpec, 8> kLayoutSliders{{
    {"Info Panel", 0xFF2196F3, UISettings::kMinSidePanelPercent, UISettings::kMaxSidePanelPercent, "%", false,
     &UISettings::setInfoPanelPercent},
    {"Game Board", 0xFF4CAF50, UISettings::kMinBoardPercent, UISettings::kMaxBoardPercent, "%", true,
     &UISettings::setBoardPercent},
    {"Player Panel", 0xFFF44336, UISettings::kMinSidePanelPercent, UISettings::kMaxSidePanelPercent, "%", false,
     &UISettings::setPlayerPanelPercent},
    {"Action Panel", 0xFFFF9800, UISettings::kMinActionPanelWidth, UISettings::kMaxActionPanelWidth, "px", false,
     &UISettings::setActionPanelWidth},
    {"Game Area", 0xFF009688, UISettings::kMinGameAreaPercent, UISettings::kMaxGameAreaPercent, "%", false,
     &UISettings::setGameAreaPercent},
    {"Hand Area", 0xFF9C27B0, UISettings::kMinHandAreaPercent, UISettings::kMaxHandAreaPercent, "%", false,
     &UISettings::setHandAreaPercent},
    {"Board Width", 0xFF81C784, UISettings::kMinBoardPercent, UISettings::kMaxBoardPercent, "%", false,
     &UISettings::setBoardWidthPercent},
    {"Board Height", 0xFF43A047, UISettings::kMinBoardPercent, UISettings::kMaxBoardPercent, "%", false,
     &UISettings::setBoardHeightPercent},
}};
// These two rows exist for setting the board's width and height apart, so they are shown only
// while the aspect lock is off. The first one also marks where rebuild() puts the lock switch.
constexpr std::size_t kBoardWidthSlider = 6;
constexpr std::size_t kBoardHeightSlider = 7;

constexpr std::array<UIPreset, 6> kLayoutPresets{UIPreset::balanced,     UIPreset::boardFocus,  UIPreset::cardFocus,
                                                 UIPreset::streamerMode, UIPreset::competitive, UIPreset::custom};

// Reads the current value behind a row of kLayoutSliders, the counterpart of that row's setter.
// The default branch answers for index 7 and would also answer for a row added later without a
// case.
double layoutSliderValue(const UISettings& settings, std::size_t index) {
  switch (index) {
    case 0:
      return settings.infoPanelPercent();
    case 1:
      // With the lock on, the board has one percentage and this row shows it. With the lock off,
      // the row shows the width, the same number as the Board Width row.
      return settings.lockAspectRatio() ? settings.boardPercent() : settings.boardWidthPercent();
    case 2:
      return settings.playerPanelPercent();
    case 3:
      return settings.actionPanelWidth();
    case 4:
      return settings.gameAreaPercent();
    case 5:
      return settings.handAreaPercent();
    case 6:
      return settings.boardWidthPercent();
    default:
      return settings.boardHeightPercent();
  }
}

// Rows 0 to 5 are shown whatever the lock says; rows 6 and 7 need it off.
bool layoutSliderShown(const UISettings& settings, std::size_t index) {
  return !(index == kBoardWidthSlider || index == kBoardHeightSlider) || !settings.lockAspectRatio();
}

// A slider row: the colour square, the label and the value chip over the slider.
class LayoutSliderRow final : public QWidget {
 public:
  // The layout leaves this strip free above the slider, and paintEvent() draws the square, the
  // label and the chip into it.
  static constexpr int kHeader = 22;

  LayoutSliderRow(const LayoutSliderSpec& spec, UISettings& settings, QWidget* parent) : QWidget(parent), _spec(spec) {
    setObjectName(QString::fromLatin1(spec.label));
    const QColor color = QColor::fromRgba(spec.color);
    // The real value arrives through showValue(), which rebuild() calls on the rows right after
    // making them.
    _slider = new ValueSlider(spec.minimum, spec.maximum, 0, color, spec.highlighted ? 6 : 3, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kHeader, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_slider);
    // The row changes nothing but the settings here; the new value returns to it through the
    // overlay's rebuild(). The settings are captured by reference and must outlive the row, while
    // the connection itself ends with the row.
    QObject::connect(_slider, &ValueSlider::moved, this,
                     [&settings, setter = spec.setter](double value) { (settings.*setter)(value); });
  }

  ValueSlider* slider() const { return _slider; }
  void showValue(double value) {
    _slider->setValue(value);
    // The chip is painted by the row and not by the slider, so the row needs a repaint of its own.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(_spec.color);
    const double middle = kHeader / 2.0;
    painter.fillRect(QRectF(2, middle - 5, 10, 10), color);
    const QString chip = UISettingsOverlay::valueText(_slider->value(), _spec.unit);
    const QFont chipFont = layoutFont(12, true);
    const double chipWidth = QFontMetricsF(chipFont).horizontalAdvance(chip) + 14;
    // The chip hugs the right edge and grows to the left with its text. In a row 300 px wide, a
    // text of 30 px gives a chip of 44 px starting at 254; the label below then has 254 - 24 = 230
    // px from x = 18 and ends 6 px before the chip.
    const QRectF chipBox(width() - chipWidth - 2, middle - 10, chipWidth, 20);
    QPainterPath chipPath;
    chipPath.addRoundedRect(chipBox, 4, 4);
    painter.fillPath(chipPath, withAlpha(color, 0.3));
    painter.setFont(chipFont);
    painter.setPen(Qt::white);
    drawBoxedText(painter, chipBox, Qt::AlignCenter, chip);
    painter.setFont(layoutFont(13, _spec.highlighted));
    drawBoxedText(painter, QRectF(18, 0, chipBox.left() - 24, kHeader), Qt::AlignLeft | Qt::AlignVCenter,
                  QString::fromLatin1(_spec.label));
  }

 private:
  LayoutSliderSpec _spec;
  ValueSlider* _slider;
};

// A preset chip: teal 700 with bold white text when selected.
class LayoutPresetChip final : public TapArea {
 public:
  LayoutPresetChip(UIPreset preset, QWidget* parent) : TapArea(parent), _preset(preset) {
    setObjectName(QStringLiteral("presetChip"));
    setCursor(Qt::PointingHandCursor);
  }
  UIPreset preset() const { return _preset; }
  void setSelected(bool selected) {
    _selected = selected;
    update();
  }
  QSize sizeHint() const override {
    // Uses the bold width in both states, so choosing a preset does not change a chip's size and
    // make the flow layout wrap differently.
    const double w = QFontMetricsF(layoutFont(12, true)).horizontalAdvance(UISettingsOverlay::presetLabel(_preset));
    return {static_cast<int>(std::ceil(w)) + 24, 30};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of 15 is half the hinted height of 30, which gives the chip fully round ends.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    painter.fillPath(path, _selected ? QColor::fromRgba(material::kTeal700) : QColor::fromRgba(kLayoutGrey800));
    painter.setFont(layoutFont(12, _selected));
    painter.setPen(_selected ? QColor(Qt::white) : QColor::fromRgba(material::kGrey300));
    drawBoxedText(painter, rect(), Qt::AlignCenter, UISettingsOverlay::presetLabel(_preset));
  }

 private:
  UIPreset _preset;
  bool _selected = false;
};

// A footer or header button: a filled or outlined rounded box with an icon and a label.
class LayoutButton final : public TapArea {
 public:
  // An empty label makes an icon-only button. A fully transparent fill or outline means that part
  // is not drawn, which is how the callers choose between filled, outlined and bare buttons.
  LayoutButton(std::string_view icon, QString label, QColor fill, QColor outline, QColor ink, QWidget* parent)
      : TapArea(parent), _icon(icon), _label(std::move(label)), _fill(fill), _outline(outline), _ink(ink) {
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    if (_label.isEmpty()) return {32, 32};
    const double w = QFontMetricsF(layoutFont(13, true)).horizontalAdvance(_label);
    // Of the extra 52 px, paintEvent() uses 32 on the left for the icon and 8 on the right; the
    // rest is slack for the text. A label of 40 px gives a button of 92 px.
    return {static_cast<int>(std::ceil(w)) + 52, 36};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    if (_fill.alpha() > 0) painter.fillPath(path, _fill);
    if (_outline.alpha() > 0) {
      painter.setPen(QPen(_outline, 1));
      painter.drawPath(path);
    }
    if (_label.isEmpty()) {
      IconFont::instance().paint(painter, _icon, box.center(), 20, _ink);
      return;
    }
    IconFont::instance().paint(painter, _icon, QPointF(box.left() + 20, box.center().y()), 18, _ink);
    painter.setFont(layoutFont(13, true));
    painter.setPen(_ink);
    drawBoxedText(painter, box.adjusted(32, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, _label);
  }

 private:
  // An owned copy, so the view passed to the constructor need not outlive the button.
  std::string _icon;
  QString _label;
  QColor _fill;
  QColor _outline;
  QColor _ink;
};

// A section: its title row over a rounded box of grey 800 at 30 %.
class LayoutSection final : public QWidget {
 public:
  LayoutSection(std::string_view icon, QString title, QWidget* parent)
      : QWidget(parent), _icon(icon), _title(std::move(title)) {
    // Uses the member because the title parameter has been moved from by now.
    setObjectName(_title);
    _rows = new QVBoxLayout(this);
    // The top margin has to clear what paintEvent() draws: the box starts at y = 26, and 34 leaves
    // 8 px inside it above the first row.
    _rows->setContentsMargins(12, 34, 12, 12);
    _rows->setSpacing(10);
  }
  // Callers add their widgets here; the section stacks them inside its painted box.
  QVBoxLayout* rows() const { return _rows; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    IconFont::instance().paint(painter, _icon, QPointF(10, 12), 18, QColor::fromRgba(material::kGrey400));
    painter.setFont(layoutFont(13, true));
    painter.setPen(QColor::fromRgba(material::kGrey300));
    drawBoxedText(painter, QRectF(26, 0, width() - 26, 24), Qt::AlignLeft | Qt::AlignVCenter, _title);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 26, width(), height() - 26), 8, 8);
    painter.fillPath(box, withAlpha(QColor::fromRgba(kLayoutGrey800), 0.3));
  }

 private:
  std::string _icon;
  QString _title;
  QVBoxLayout* _rows;
};

// An icon and a line of text.
class LayoutLabel final : public QWidget {
 public:
  // The label gives no size hint, so whoever places it has to reserve room for the text: the title
  // gets a minimum width, and the lock row a minimum height.
  LayoutLabel(std::string_view icon, QColor iconColor, QString text, int size, bool bold, QWidget* parent)
      : QWidget(parent), _icon(icon), _iconColor(iconColor), _text(std::move(text)), _size(size), _bold(bold) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    // Without an icon the text starts at the left edge instead of 30 px in; the aspect lock's
    // label is built that way.
    if (!_icon.empty()) {
      IconFont::instance().paint(painter, _icon, QPointF(11, height() / 2.0), 22, _iconColor);
      x = 30;
    }
    painter.setFont(layoutFont(_size, _bold));
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
  }

 private:
  std::string _icon;
  QColor _iconColor;
  QString _text;
  int _size;
  bool _bold;
};

// The panel's own look: grey 900 at 95 % with a grey 700 border.
class LayoutPanel final : public QWidget {
 public:
  explicit LayoutPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("uiLayoutPanel")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The border pen is 2 px wide and centred on the path, so an inset of 1 px keeps the whole
    // stroke inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    painter.fillPath(path, withAlpha(QColor::fromRgba(material::kGrey900), 0.95));
    painter.setPen(QPen(QColor::fromRgba(material::kGrey700), 2));
    painter.drawPath(path);
    // The rule under the header.
    painter.fillRect(QRectF(2, 56, width() - 4, 1), QColor::fromRgba(material::kGrey700));
  }
};

}  // namespace

// --- The corner button ------------------------------------------------------------------------------

UISettingsButton::UISettingsButton(std::function<void()> onTap, QWidget* parent)
    : TapArea(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("uiSettingsButton"));
  setToolTip(QStringLiteral("UI Layout Settings"));
  setCursor(Qt::PointingHandCursor);
  resize(kSize, kSize);
  connect(this, &TapArea::tapped, this, [this] {
    // The tap opens the overlay, which ends this button's layer: it runs once the tap has returned.
    QTimer::singleShot(0, this, [this] {
      // The timer is tied to the button, so the call is dropped if the button is destroyed before
      // the event loop gets to it. An unset callback makes the tap do nothing.
      if (_onTap) _onTap();
    });
  });
}

void UISettingsButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(path, withAlpha(Qt::black, 0.5));
  painter.setPen(QPen(QColor::fromRgba(material::kGrey700), 1));
  painter.drawPath(path);
  IconFont::instance().paint(painter, "tune", QRectF(rect()).center(), 20, QColor::fromRgba(material::kGrey400));
}

// --- The overlay --------------------------------------------------------------------------------------

UISettingsOverlay::UISettingsOverlay(UISettings& settings, Scheduler& scheduler, SnackBar* notices,
                                     std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), _settings(settings), _scheduler(scheduler), _notices(notices), _onClose(std::move(onClose)) {
  setObjectName(QStringLiteral("uiSettingsOverlay"));
  // The panel is not in a layout of the overlay; resizeEvent() places it by panelRect().
  _panel = new LayoutPanel(this);
  auto* column = new QVBoxLayout(_panel);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(0);

  // Header.
  auto* header = new QWidget(_panel);
  // Below the column's margin of 2, a height of 55 ends the header at y = 57, so the rule
  // LayoutPanel paints at y = 56 runs along its last pixel row. The two numbers have to change
  // together.
  header->setFixedHeight(55);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 10, 0);
  auto* title =
      new LayoutLabel("tune", QColor::fromRgba(material::kTeal300), QStringLiteral("UI Layout"), 17, true, header);
  title->setObjectName(QStringLiteral("uiLayoutTitle"));
  // Keeps room for the text, since LayoutLabel reports no size of its own.
  title->setMinimumWidth(140);
  headerRow->addWidget(title, 1);
  auto* closeButton =
      new LayoutButton("close", {}, Qt::transparent, Qt::transparent, withAlpha(Qt::white, 0.7), header);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setToolTip(QStringLiteral("Close"));
  closeButton->setFixedSize(32, 32);
  // Closing may destroy the overlay and this button with it, so the request waits until the tap
  // signal has returned.
  connect(closeButton, &TapArea::tapped, this, [this] { QTimer::singleShot(0, this, [this] { requestClose(); }); });
  headerRow->addWidget(closeButton);
  column->addWidget(header);
  column->addSpacing(2);

  // Content.
  _scroll = new QScrollArea(_panel);
  // The content takes the width of the viewport, which makes the preset chips wrap rather than run
  // out of sight; the horizontal scroll bar can therefore stay off.
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The stretch gives the scroll area all the height the header and the footer leave over.
  column->addWidget(_scroll, 1);

  // Footer.
  auto* footer = new QWidget(_panel);
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(16, 10, 16, 14);
  auto* resetButton = new LayoutButton("refresh", QStringLiteral("Reset"), Qt::transparent,
                                       QColor::fromRgba(0xFF757575), QColor::fromRgba(material::kGrey300), footer);
  resetButton->setObjectName(QStringLiteral("resetButton"));
  connect(resetButton, &TapArea::tapped, this, [this] { reset(); });
  auto* saveButton = new LayoutButton("save", QStringLiteral("Save"), QColor::fromRgba(material::kTeal700),
                                      Qt::transparent, Qt::white, footer);
  saveButton->setObjectName(QStringLiteral("saveButton"));
  // Spawned into _tasks, so that the destructor can cancel a save that is still waiting.
  connect(saveButton, &TapArea::tapped, this, [this] { _tasks.spawn(save(), "layout settings save"); });
  footerRow->addWidget(resetButton);
  footerRow->addStretch(1);
  footerRow->addWidget(saveButton);
  column->addWidget(footer);

  // Needs _scroll, which receives the content built here. The listener is added afterwards, so a
  // notification finds the widgets in place.
  rebuild();
  _listener = _settings.addListener([this] { _onSettingsChanged(); });
}

// The listener goes first, so no notification can reach a half-destroyed overlay. save() clears
// _changed only once its write has succeeded, so closing in the middle of a save starts another
// write here. That last write is spawned outside _tasks and gets the settings as a parameter: a
// coroutine copies its parameters into its frame, whereas a lambda's captures would die with the
// temporary lambda.
UISettingsOverlay::~UISettingsOverlay() {
  _listener.cancel();
  _tasks.cancelAll();
  // The settings outlive the overlay; the write finishes on its own after it has gone.
  if (_changed)
    spawn([](UISettings* settings) -> Task<void> { co_await settings->save(); }(&_settings),
          "layout settings save on close");
}

QString UISettingsOverlay::presetLabel(UIPreset preset) {
  switch (preset) {
    case UIPreset::balanced:
      return QStringLiteral("Balanced");
    case UIPreset::boardFocus:
      return QStringLiteral("Board Focus");
    case UIPreset::cardFocus:
      return QStringLiteral("Card Focus");
    case UIPreset::streamerMode:
      return QStringLiteral("Streamer Mode");
    case UIPreset::competitive:
      return QStringLiteral("Competitive");
    case UIPreset::custom:
      return QStringLiteral("Custom");
  }
  // Reached only by a value outside the enumeration. Leaving out a default label lets the compiler
  // warn when a new preset has no name.
  return {};
}

QString UISettingsOverlay::valueText(double value, std::string_view unit) {
  return UISettingsScreen::valueChipText(value, unit);
}

// Describes the sliders from the settings and the table, not from the widgets, and skips the rows
// the lock hides: six entries with the lock on, eight with it off.
std::vector<UISettingsOverlay::SliderView> UISettingsOverlay::sliders() const {
  std::vector<SliderView> shown;
  for (std::size_t i = 0; i < kLayoutSliders.size(); ++i) {
    if (!layoutSliderShown(_settings, i)) continue;
    const LayoutSliderSpec& spec = kLayoutSliders[i];
    const double value = layoutSliderValue(_settings, i);
    shown.push_back(SliderView{QString::fromLatin1(spec.label), value, spec.minimum, spec.maximum,
                               valueText(value, spec.unit), spec.highlighted});
  }
  return shown;
}

std::vector<QString> UISettingsOverlay::presetChips() const {
  std::vector<QString> labels;
  for (UIPreset preset : kLayoutPresets) labels.push_back(presetLabel(preset));
  return labels;
}

// Changes only the settings; the highlight moves when rebuild() compares each chip with the
// current preset.
void UISettingsOverlay::choosePreset(UIPreset preset) {
  // The custom chip has no action, and the selected one does nothing.
  if (preset == UIPreset::custom || preset == _settings.preset()) return;
  _settings.applyPreset(preset);
}

// Takes the same path as a drag, by calling the row's setter. An unknown label changes nothing,
// the value is not clamped to the row's range here, and a row hidden by the lock can still be set.
void UISettingsOverlay::setSlider(const QString& label, double value) {
  for (const LayoutSliderSpec& spec : kLayoutSliders) {
    if (label == QLatin1String(spec.label)) (_settings.*spec.setter)(value);
  }
}

void UISettingsOverlay::setAspectLock(bool on) { _settings.setLockAspectRatio(on); }

// Puts the defaults into the live settings but does not write them to storage; that is left to
// save() or to the destructor.
void UISettingsOverlay::reset() {
  _settings.reset();
  if (_notices != nullptr) _notices->showMessage(QStringLiteral("Reset to defaults"), QColor(kLayoutNotice), kNoticeMs);
}

Task<void> UISettingsOverlay::save() {
  // The overlay can be destroyed while the write is awaited. This guard lives in the coroutine's
  // frame and turns null in that case, so it has to be tested before any member is used again.
  QPointer<UISettingsOverlay> self(this);
  const bool saved = co_await _settings.save();
  if (self.isNull()) co_return;
  // A failed write keeps the changes unsaved, so closing the panel tries once more.
  if (!saved) {
    if (_notices != nullptr)
      _notices->showMessage(QStringLiteral("Failed to save settings"), QColor(kLayoutFailure), kNoticeMs);
    co_return;
  }
  _changed = false;
  if (_notices != nullptr) _notices->showMessage(QStringLiteral("Settings saved"), QColor(kLayoutNotice), kNoticeMs);
}

// Only asks the owner to close. It saves nothing itself, because the destructor takes care of
// unsaved changes.
void UISettingsOverlay::requestClose() {
  if (_onClose) _onClose();
}

// Places the panel at the right edge with the margin on its outer sides, narrowing it when the
// window is too small. Taking 360 for the width and 16 for the margin, a 1000 px overlay puts it
// at x = 624, while a 300 px one shrinks it to 268 px at x = 16. The lower bounds of zero prevent
// a negative size.
QRect UISettingsOverlay::panelRect() const {
  const int w = std::min(kPanelWidth, std::max(0, width() - 2 * kPanelMargin));
  return QRect(width() - kPanelMargin - w, kPanelMargin, w, std::max(0, height() - 2 * kPanelMargin));
}

void UISettingsOverlay::_onSettingsChanged() {
  // Any notification counts as an unsaved change, including one caused by code outside this
  // overlay.
  _changed = true;
  rebuild();
}

// The first call builds the content, and later calls skip to the loops at the end. Recreating the
// widgets on each change would destroy the slider under the user's finger, since its own movement
// is what triggers the call.
void UISettingsOverlay::rebuild() {
  // The sliders keep their widgets while a drag runs; only the rows the aspect lock shows or hides
  // and the values change.
  if (_content == nullptr) {
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    _content = new QWidget();
    _content->setObjectName(QStringLiteral("uiLayoutContent"));
    auto* sections = new QVBoxLayout(_content);
    sections->setContentsMargins(14, 12, 14, 12);
    sections->setSpacing(14);

    auto* presets = new LayoutSection("dashboard", QStringLiteral("Presets"), _content);
    auto* chipBox = new QWidget(presets);
    auto* chips = new FlowLayout(chipBox, 8, 8);
    for (UIPreset preset : kLayoutPresets) {
      auto* chip = new LayoutPresetChip(preset, chipBox);
      chips->addWidget(chip);
      _chips.push_back(chip);
      connect(chip, &TapArea::tapped, this, [this, preset] { choosePreset(preset); });
    }
    presets->rows()->addWidget(chipBox);
    sections->addWidget(presets);

    auto* horizontal = new LayoutSection("swap_horiz", QStringLiteral("Horizontal Layout"), _content);
    auto* vertical = new LayoutSection("swap_vert", QStringLiteral("Vertical Layout"), _content);
    auto* advanced = new LayoutSection("settings", QStringLiteral("Advanced"), _content);
    for (std::size_t i = 0; i < kLayoutSliders.size(); ++i) {
      // Rows 0 to 3 go to the horizontal section, 4 and 5 to the vertical one, 6 and 7 to the
      // advanced one.
      LayoutSection* section = i < 4 ? horizontal : i < 6 ? vertical : advanced;
      // Met once in the loop, just before the first advanced slider is added, so the lock switch
      // stands above the two rows it shows and hides.
      if (i == kBoardWidthSlider) {
        auto* lockRow = new QWidget(advanced);
        lockRow->setObjectName(QStringLiteral("lockRow"));
        auto* row = new QHBoxLayout(lockRow);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new LayoutLabel({}, {}, QStringLiteral("Lock Board Aspect Ratio"), 13, false, lockRow);
        label->setObjectName(QStringLiteral("lockLabel"));
        row->addWidget(label, 1);
        auto* toggle = new ToggleSwitch(QColor::fromRgba(material::kTeal300), lockRow);
        toggle->setObjectName(QStringLiteral("lockSwitch"));
        connect(toggle, &ToggleSwitch::changed, this, [this](bool wanted) { setAspectLock(wanted); });
        _lockSwitch = toggle;
        row->addWidget(toggle);
        // The label has no height of its own to offer, so the row sets a minimum.
        lockRow->setMinimumHeight(30);
        advanced->rows()->addWidget(lockRow);
      }
      auto* row = new LayoutSliderRow(kLayoutSliders[i], _settings, section);
      section->rows()->addWidget(row);
      // Rows hidden by the lock are stored too, so an index in _rows is also an index in
      // kLayoutSliders.
      _rows.push_back(row);
    }
    sections->addWidget(horizontal);
    sections->addWidget(vertical);
    sections->addWidget(advanced);
    sections->addStretch(1);
    // Called once the content has its layout and all its sections, as QScrollArea expects the
    // layout to be there before the widget is set.
    _scroll->setWidget(_content);
    settings_views::makeScrollAreaSeeThrough(*_scroll);
  }
  for (QWidget* chip : _chips) {
    // The cast holds because the loop above puts nothing but LayoutPresetChip objects into _chips;
    // the same goes for LayoutSliderRow in _rows.
    auto* presetChip = static_cast<LayoutPresetChip*>(chip);
    presetChip->setSelected(presetChip->preset() == _settings.preset());
  }
  for (std::size_t i = 0; i < _rows.size(); ++i) {
    auto* row = static_cast<LayoutSliderRow*>(_rows[i]);
    row->setVisible(layoutSliderShown(_settings, i));
    // Hidden rows are updated as well, so they are already right when the lock is released.
    row->showValue(layoutSliderValue(_settings, i));
  }
  // Makes the switch follow the settings, whether the lock was changed by a tap or by other code.
  if (_lockSwitch != nullptr) _lockSwitch->setOn(_settings.lockAspectRatio());
  update();
}

void UISettingsOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), withAlpha(Qt::black, 0.3));
}

void UISettingsOverlay::mousePressEvent(QMouseEvent* event) {
  // Qt passes a press that a child ignores up to its parent, so a press on an empty part of the
  // panel arrives here as well. The position test tells it from one on the veil.
  _pressedOnVeil = !panelRect().contains(event->position().toPoint());
  // Accepted in both cases, so the press does not travel on to the widget that hosts the overlay.
  event->accept();
}

void UISettingsOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Closes only if both press and release fall on the veil: a drag that starts in the panel and
  // ends outside it leaves the overlay open. The exchange stands first so that the flag is cleared
  // on every release, whatever the second test says.
  if (!std::exchange(_pressedOnVeil, false) || panelRect().contains(event->position().toPoint())) return;
  // Deferred because closing may destroy the overlay, which must not happen inside its own event
  // handler.
  QTimer::singleShot(0, this, [this] { requestClose(); });
}

void UISettingsOverlay::resizeEvent(QResizeEvent*) { _panel->setGeometry(panelRect()); }

}  // namespace zv
