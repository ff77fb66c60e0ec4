/*
 * Builds the page where the match screen's layout is tuned: a scaled picture on the left, and
 * preset chips, sliders and a lock switch on the right. Input handlers don't update the widgets
 * themselves. They write into the shared UISettings, whose listener marks the screen as changed
 * and runs refresh(), which copies the stored values back into the chips, rows and switch and
 * repaints the picture. The widgets must therefore exist before the listener is added or refresh()
 * runs. Changes reach storage through the save button or, if still unsaved, through a write
 * started when the screen is destroyed.
 */
#include "screens/settings/ui_settings_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "screens/settings/settings_views.h"
#include "services/management_log.h"
#include "widgets/flow_layout.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

using settings_views::ChoiceChip;
using settings_views::SectionCard;
using settings_views::SettingsTile;
using settings_views::TapPart;
using settings_views::ToggleSwitch;
using settings_views::ValueSlider;

constexpr QRgb kLayoutPreviewBorder = 0xFF757575;
constexpr QRgb kLayoutFailureRed = 0xFFC62828;

struct LayoutPresetChoice {
  UIPreset preset;
  const char* label;
  const char* description;  // null: none
};

// The order here is the order of the chips on screen, and refresh() pairs chip i with entry i, so
// both must be built from this one table. The size is written out, so a new entry needs the 6
// raised as well. A null description makes refresh() hide the description line, as happens for
// Custom.
constexpr std::array<LayoutPresetChoice, 6> kPresetChoices{{
    {UIPreset::balanced, "Balanced", "Default balanced layout"},
    {UIPreset::boardFocus, "Board Focus", "Maximized board for better visibility"},
    {UIPreset::cardFocus, "Card Focus", "Larger hand area for easier card reading"},
    {UIPreset::streamerMode, "Streamer Mode", "Larger player portraits for webcam overlay"},
    {UIPreset::competitive, "Competitive", "Minimal UI, maximum board and hand"},
    {UIPreset::custom, "Custom", nullptr},
}};

// Rounds half away from zero, so 12.5 reads "13". The picture shows whole figures while a slider's
// chip keeps one decimal: 33.3 is "33" in the picture and "33.3%" in the row.
QString layoutWholePercent(double value) { return QString::number(std::lround(value)); }

// The header line of a slider row (swatch, label and value chip) over its slider.
class LayoutSliderRowView final : public QWidget {
 public:
  // Height of the painted strip above the slider. The layout's top margin and sizeHint() both
  // reserve this plus 4, so the slider starts 30 px down and never covers the swatch, label or
  // chip.
  static constexpr int kHeaderHeight = 26;

  // The slider must not be null; the row becomes its parent and so owns it. The unit is kept as a
  // view, not a copy, so its text has to outlive the row, which holds for the string literals the
  // screen passes.
  LayoutSliderRowView(QString label, QColor color, std::string_view unit, bool highlighted, ValueSlider* slider,
                      QWidget* parent = nullptr)
      : QWidget(parent), _label(std::move(label)), _color(color), _unit(unit), _highlighted(highlighted) {
    setObjectName(QStringLiteral("sliderRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kHeaderHeight + 4, 0, 0);
    layout->setSpacing(0);
    slider->setParent(this);
    layout->addWidget(slider);
    _slider = slider;
  }

  // The value lives only in the slider. The chip is painted from it, so the row needs its own
  // update() to redraw the header along with the slider.
  void showValue(double value) {
    _slider->setValue(value);
    update();
  }

  QSize sizeHint() const override { return {320, kHeaderHeight + 4 + _slider->sizeHint().height()}; }
  QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = kHeaderHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawRoundedRect(QRectF(2, middle - 7, 14, 14), 3, 3);

    const QString chip = UISettingsScreen::valueChipText(_slider->value(), _unit);
    const QFont chipFont = settings_views::settingsFont(12.5, QFont::Bold);
    // The chip is measured before the label because it is right-aligned and grows with its text,
    // and the label gets what is left. In a 320 px row with 50 px of text the chip is 70 wide and
    // starts at 248, so the label has 216 px, from 26 to 242.
    const double chipWidth = QFontMetricsF(chipFont).horizontalAdvance(chip) + 20;
    const QRectF chipBox(width() - chipWidth - 2, middle - 11, chipWidth, 22);
    painter.setBrush(withAlpha(_color, 0.22));
    painter.setPen(QPen(withAlpha(_color, 0.7), 1));
    painter.drawRoundedRect(chipBox, 11, 11);
    painter.setFont(chipFont);
    painter.setPen(Qt::white);
    drawBoxedText(painter, chipBox, Qt::AlignCenter, chip);

    const QFont labelFont = settings_views::settingsFont(14, _highlighted ? QFont::Bold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(QColor::fromRgba(settings_views::kTitleInk));
    // The 32 is the label's left edge at 26 plus a gap of 6 before the chip. The lower bound of 0
    // keeps a very narrow row from passing a negative width on to the eliding and the drawing.
    const double labelWidth = std::max(0.0, chipBox.left() - 32);
    drawBoxedText(painter, QRectF(26, 0, labelWidth, kHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(labelFont).elidedText(_label, Qt::ElideRight, labelWidth));
  }

 private:
  QString _label;
  QColor _color;
  std::string_view _unit;
  bool _highlighted;
  ValueSlider* _slider = nullptr;
};

// A section's title line with its icon, and an optional grey subtitle under it.
class LayoutSectionHeading final : public QWidget {
 public:
  LayoutSectionHeading(std::string_view icon, QString title, QString subtitle, QWidget* parent = nullptr)
      : QWidget(parent), _icon(icon), _title(std::move(title)), _subtitle(std::move(subtitle)) {
    setObjectName(QStringLiteral("sectionHeading"));
  }

  QSize sizeHint() const override {
    const double title = QFontMetricsF(settings_views::settingsFont(16, QFont::Bold)).height();
    // The measurements mirror paintEvent(): a title line of at least 24 px, then a 4 px gap and
    // the subtitle if there is one, then 4 px of space. With font heights of 22 and 15 that is 24
    // + 19 + 4 = 47, or 28 without a subtitle. Change both places together or the subtitle gets
    // clipped.
    const double subtitle = _subtitle.isEmpty() ? 0 : QFontMetricsF(settings_views::settingsFont(12.5)).height() + 4;
    return {300, static_cast<int>(std::ceil(std::max(24.0, title) + subtitle + 4))};
  }
  // No minimum width, so a heading never forces the pane wider; a subtitle that does not fit is
  // elided when painted.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = settings_views::settingsFont(16, QFont::Bold);
    const double line = std::max(24.0, QFontMetricsF(titleFont).height());
    const QColor accent = QColor::fromRgba(settings_views::kAccent);
    // The icon is centred on the title line, not on the whole widget, so it stays beside the title
    // when a subtitle is present.
    IconFont::instance().paint(painter, _icon, {11, line / 2}, 22, accent);
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(settings_views::kTitleInk));
    drawBoxedText(painter, QRectF(32, 0, width() - 32, line), Qt::AlignLeft | Qt::AlignVCenter, _title);
    if (_subtitle.isEmpty()) return;
    const QFont subtitleFont = settings_views::settingsFont(12.5);
    painter.setFont(subtitleFont);
    painter.setPen(QColor::fromRgba(settings_views::kSubtitleInk));
    const QFontMetricsF metrics(subtitleFont);
    drawBoxedText(painter, QRectF(32, line + 4, width() - 32, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  metrics.elidedText(_subtitle, Qt::ElideRight, std::max(0, width() - 32)));
  }

 private:
  std::string _icon;
  QString _title;
  QString _subtitle;
};

// Shared by the measuring in fittingPanelLabel() and the drawing in the preview. If the two used
// different flags, a label could be judged to fit and then wrap differently when drawn.
constexpr int kPanelLabelFlags = Qt::AlignCenter | Qt::TextWordWrap;

// A narrow panel of the preview names itself as far as its room allows: its name and figure, else
// the figure, else the figure's number; the slider beside the preview gives the whole of it.
std::optional<QString> fittingPanelLabel(const QString& label, const QFont& font, const QRectF& room) {
  // Takes the last line, then the last word of it, which covers both label shapes: "Info\n20%" and
  // "Hand - 20%" each give "20%".
  const QString figure = label.section(QLatin1Char('\n'), -1).section(QLatin1Char(' '), -1);
  // Trailing characters are dropped until a digit ends the text, so "120px" becomes "120". A label
  // without digits ends up empty.
  QString number = figure;
  while (!number.isEmpty() && !number.back().isDigit()) number.chop(1);
  const QFontMetricsF metrics(font);
  // Goes from the fullest text to the shortest and returns the first that fits, so the order of
  // this list is the order of preference.
  for (const QString& candidate : {label, figure, number}) {
    // An empty text would fit in any room and be returned as a label, so it is passed over.
    if (candidate.isEmpty()) continue;
    const QRectF needed = metrics.boundingRect(room, kPanelLabelFlags, candidate);
    // The measured rectangle may be larger than the room it was given, which is how a misfit
    // shows. One pixel of slack keeps a label from being dropped over fractional font metrics.
    if (needed.width() <= room.width() + 1 && needed.height() <= room.height() + 1) return candidate;
  }
  return std::nullopt;
}

// The scaled picture of the match screen's layout.
class LayoutPreviewView final : public QWidget {
 public:
  // Holds a reference, so the settings must outlive this widget. Nothing is cached from them: an
  // update() is enough to show new values.
  LayoutPreviewView(const UISettings& settings, QWidget* parent = nullptr) : QWidget(parent), _settings(settings) {
    setObjectName(QStringLiteral("layoutPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  QSize sizeHint() const override { return {360, 240}; }
  QSize minimumSizeHint() const override { return {160, 120}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor::fromRgba(kLayoutPreviewBorder), 2));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(outer, 8, 8);
    const QRectF inner = outer.adjusted(3, 3, -3, -3);
    // The geometry is worked out afresh on each paint, in coordinates that start at 0,0 inside the
    // frame. A 360 by 240 widget leaves an inner area of 352 by 232 whose corner is at 4,4, and
    // the panels are moved there below.
    const LayoutPreview preview = LayoutPreview::of(_settings, inner.size());
    for (const LayoutPreviewPanel* panel : preview.panels()) {
      const QRectF box = panel->rect.translated(inner.topLeft());
      // A panel squeezed to nothing is left out, since insetting its box further would give a
      // negative size.
      if (box.width() <= 0 || box.height() <= 0) continue;
      painter.setPen(QPen(panel->color, 1));
      painter.setBrush(withAlpha(panel->color, 0.6));
      // A 1 px pen is centred on its path, so the half-pixel inset keeps the outline inside the
      // panel's box.
      painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
      // The board is recognised by its address, which works because panels() hands out pointers to
      // the members of this same preview object.
      const bool isBoard = panel == &preview.board;
      QFont font = settings_views::settingsFont(isBoard ? 12 : kSmallestTextPx, QFont::Bold);
      painter.setFont(font);
      painter.setPen(withAlpha(Qt::white, 0.9));
      const QRectF room = box.adjusted(1, 1, -1, -1);
      if (const std::optional<QString> label = fittingPanelLabel(panel->label, font, room))
        drawBoxedText(painter, room, kPanelLabelFlags, *label);
    }
  }

 private:
  const UISettings& _settings;
};

}  // namespace

// --- The preview's numbers ---------------------------------------------------------------------

LayoutPreview LayoutPreview::of(const UISettings& settings, QSizeF inner) {
  // Labels and weights are filled in first, then the rectangles. Info, board and players share the
  // top row by weight, the hand lies under them, and the actions strip runs down the right side at
  // full height.
  LayoutPreview preview;
  const double shownBoard = settings.boardPercent();
  preview.info = {QStringLiteral("Info\n%1%").arg(layoutWholePercent(settings.infoPanelPercent())),
                  QColor::fromRgba(layout_colors::kInfoPanel),
                  settings.infoPanelFlex(),
                  {}};
  preview.board = {QStringLiteral("Board\n%1%").arg(layoutWholePercent(shownBoard)),
                   QColor::fromRgba(layout_colors::kGameBoard),
                   static_cast<int>(std::lround(shownBoard * 10)),
                   {}};
  preview.players = {QStringLiteral("Players\n%1%").arg(layoutWholePercent(settings.playerPanelPercent())),
                     QColor::fromRgba(layout_colors::kPlayerPanel),
                     settings.playerPanelFlex(),
                     {}};
  preview.hand = {QStringLiteral("Hand - %1%").arg(layoutWholePercent(settings.handAreaPercent())),
                  QColor::fromRgba(layout_colors::kHandArea),
                  0,
                  {}};
  preview.actions = {QStringLiteral("Actions\n%1px").arg(layoutWholePercent(settings.actionPanelWidth())),
                     QColor::fromRgba(layout_colors::kActionPanel),
                     0,
                     {}};

  const double h = inner.height();
  // A panel width of 200 is drawn 40 wide, so 120 gives 120 / 200 * 40 = 24. This does not depend
  // on the size of the preview, unlike the other panels.
  preview.actionsWidth = settings.actionPanelWidth() / 200.0 * 40.0;
  // The gap is taken out of the game row, not the hand. With an inner height of 232 and a game
  // area of 75% the row is 174 - kGap high, the hand starts at 174 and keeps the remaining 58.
  preview.rowHeight = std::max(0.0, h * settings.gameAreaPercent() / 100.0 - kGap);
  const double columnWidth = std::max(0.0, inner.width() - kGap - preview.actionsWidth);
  const int totalWeight = preview.info.weight + preview.board.weight + preview.players.weight;
  // Two gaps separate the three panels, so they come off the width before it is shared out.
  const double shared = std::max(0.0, columnWidth - 2 * kGap);
  double x = 0;
  for (LayoutPreviewPanel* panel : {&preview.info, &preview.board, &preview.players}) {
    // Weights of 200, 600 and 200 over 300 px give 60, 180 and 60. The check avoids dividing by
    // zero when all three weights are 0; the panels then get no width and the painting skips them.
    const double w = totalWeight > 0 ? shared * panel->weight / totalWeight : 0;
    panel->rect = QRectF(x, 0, w, preview.rowHeight);
    x += w + kGap;
  }
  const double handTop = preview.rowHeight + kGap;
  // The hand gets whatever height is left under the game row. handAreaPercent() feeds only its
  // label, so the picture follows the game area's figure.
  preview.hand.rect = QRectF(0, handTop, columnWidth, std::max(0.0, h - handTop));
  preview.actions.rect = QRectF(columnWidth + kGap, 0, preview.actionsWidth, h);
  return preview;
}

// --- The screen --------------------------------------------------------------------------------

std::optional<QString> UISettingsScreen::presetDescription(UIPreset preset) {
  // A preset that is not in the table and one with a null description both give nullopt, and
  // refresh() hides the description line for either.
  for (const LayoutPresetChoice& choice : kPresetChoices)
    if (choice.preset == preset && choice.description != nullptr) return QString::fromUtf8(choice.description);
  return std::nullopt;
}

QString UISettingsScreen::valueChipText(double value, std::string_view unit) {
  // Pixels are shown whole and every other unit with one decimal: 120 with "px" gives "120px",
  // 33.333 with "%" gives "33.3%".
  const bool pixels = unit == "px";
  // The length is passed along because a string_view need not end in a null character.
  return QString::number(value, 'f', pixels ? 0 : 1) +
         QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
}

QString UISettingsScreen::SliderRow::chipText() const {
  // Goes through the same formatter as the row's painting, so this text matches the chip on
  // screen. A row without a slider gives an empty string.
  return slider == nullptr ? QString() : valueChipText(slider->value(), unit);
}

UISettingsScreen::UISettingsScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent), _scheduler(context.scheduler), _settings(context.settings) {
  setObjectName(QStringLiteral("uiSettingsScreen"));
  // Tells Qt not to clear the background first, so paintEvent() has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Must come before the listener and refresh(), which use the chips, rows, switch and preview
  // without checking for null.
  buildParts();
  _fullscreenAware = std::make_unique<FullscreenAware>(this, _settings);
  _listener = _settings.addListener([this] { onSettingsChanged(); });
  // Calls refresh() and not onSettingsChanged(), so that merely opening the screen does not count
  // as an unsaved change.
  refresh();
  mirrorToManagement(log::Level::Info, "UI Settings screen opened");
}

UISettingsScreen::~UISettingsScreen() {
  // The listener captures this, so it goes first: a later change to the settings must not call
  // into a screen that is being destroyed.
  _listener.cancel();
  // saveSettings() uses the screen's members after its await, so it must not resume once they are
  // gone. If such a save was still pending, _hasChanges has not been cleared yet and the block
  // below starts the write again.
  _tasks.cancelAll();
  // The settings outlive the screen; the write finishes on its own after the screen has gone.
  if (_hasChanges) {
    // The lambda takes the settings as a parameter because parameters are copied into the
    // coroutine's frame. A capture would live in the temporary lambda object, which is gone once
    // this statement ends, while the save may still be suspended. The task is also kept out of
    // _tasks, which belongs to the screen.
    spawn([](UISettings* settings) -> Task<void> { co_await settings->save(); }(&_settings),
          "UI settings save on close");
  }
  _fullscreenAware.reset();
}

double UISettingsScreen::shownBoardPercent() const { return _settings.boardPercent(); }

void UISettingsScreen::buildParts() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _topBar = new settings_views::TopBar(QStringLiteral("UI Layout Settings"), this);
  connect(_topBar->backButton(), &TapPart::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });
  _resetButton = _topBar->addIconAction("refresh", QStringLiteral("Reset to Default"));
  _resetButton->setObjectName(QStringLiteral("resetButton"));
  _saveButton = _topBar->addIconAction("save", QStringLiteral("Save Settings"));
  _saveButton->setObjectName(QStringLiteral("saveButton"));
  connect(_resetButton, &TapPart::tapped, this, &UISettingsScreen::resetToDefault);
  // The save runs in _tasks so that the destructor can cancel it together with the screen.
  connect(_saveButton, &TapPart::tapped, this, [this] { _tasks.spawn(saveSettings(), "UI settings save"); });
  layout->addWidget(_topBar);

  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("uiSettingsBody"));
  auto* panes = new QHBoxLayout(body);
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);
  // The stretch factors 4 and 5 share the width left beside the 1 px divider, so the controls get
  // slightly more than the preview.
  panes->addWidget(buildLeftPane(), 4);
  auto* divider = new QWidget(body);
  divider->setObjectName(QStringLiteral("paneDivider"));
  divider->setFixedWidth(1);
  // A plain QWidget does not paint its palette's Window colour by itself; without this the divider
  // would be invisible.
  divider->setAutoFillBackground(true);
  QPalette palette = divider->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(settings_views::kCardBorder));
  divider->setPalette(palette);
  panes->addWidget(divider);
  panes->addWidget(buildRightPane(), 5);
  layout->addWidget(body, 1);

  // Created after the top bar and the body, because later siblings start out above earlier ones in
  // Qt and the message has to appear over the page.
  _snackBar = new SnackBar(this, _scheduler);
}

QWidget* UISettingsScreen::buildLeftPane() {
  // Created without a parent; adding it to the pane layout in buildParts() gives it an owner.
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("previewPane"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(6);
  auto* heading = new QLabel(QStringLiteral("Live Preview"), pane);
  heading->setFont(settings_views::settingsFont(18, QFont::Bold));
  QPalette ink = heading->palette();
  ink.setColor(QPalette::WindowText, QColor::fromRgba(settings_views::kTitleInk));
  heading->setPalette(ink);
  column->addWidget(heading);
  auto* note = new QLabel(QStringLiteral("Shows how your game screen will look"), pane);
  note->setFont(settings_views::settingsFont(12.5));
  QPalette grey = note->palette();
  grey.setColor(QPalette::WindowText, QColor::fromRgba(settings_views::kSubtitleInk));
  note->setPalette(grey);
  column->addWidget(note);
  column->addSpacing(12);
  _preview = new LayoutPreviewView(_settings, pane);
  // The only stretching item in the column, so the picture takes all the height the two text lines
  // leave.
  column->addWidget(_preview, 1);
  return pane;
}

UISettingsScreen::SliderRow UISettingsScreen::makeSlider(const QString& label, QColor color, double minimum,
                                                         double maximum, std::string_view unit, bool highlighted,
                                                         void (UISettings::*setter)(double)) {
  // The 0 is only a starting value and may lie outside the range; the constructor's refresh() puts
  // in the stored one before the screen is used.
  auto* slider = new ValueSlider(minimum, maximum, 0, color, highlighted ? 6 : 4);
  auto* row = new LayoutSliderRowView(label, color, unit, highlighted, slider);
  // Moving a slider only calls its setter. The row's chip, the other sliders and the preview
  // follow through the settings listener, so values that the settings adjust in return show up as
  // well. The lambda copies the setter pointer and the settings' address, since this function's
  // parameters are gone by the time it runs.
  connect(slider, &ValueSlider::moved, this,
          [settings = &_settings, setter](double value) { (settings->*setter)(value); });
  return SliderRow{row, slider, label, unit, highlighted};
}

QWidget* UISettingsScreen::buildSection(std::string_view icon, const QString& title, const QString& subtitle,
                                        QWidget* body, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("layoutSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new LayoutSectionHeading(icon, title, subtitle, section));
  // Cards arrive here without a parent, and this makes the section own them.
  body->setParent(section);
  column->addWidget(body);
  return section;
}

QWidget* UISettingsScreen::buildRightPane() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("layoutControls"));
  // The page follows the width of the viewport, which is what lets the horizontal scroll bar stay
  // off and makes the chips wrap.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("layoutControlsContent"));
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 32);
  column->setSpacing(kSectionGap);

  // Presets.
  auto* presets = new SectionCard(nullptr, 16, 12);
  auto* chipHolder = new QWidget(presets);
  chipHolder->setObjectName(QStringLiteral("presetChips"));
  auto* chips = new FlowLayout(chipHolder, 8, 8);
  chips->setContentsMargins(0, 0, 0, 0);
  for (const LayoutPresetChoice& choice : kPresetChoices) {
    auto* chip = new ChoiceChip(QString::fromUtf8(choice.label), chipHolder);
    chips->addWidget(chip);
    // Appended in table order, which refresh() relies on when it matches chips to presets by
    // index.
    _chips.push_back(chip);
    const UIPreset preset = choice.preset;
    // The tapped chip does not select itself; refresh() does that once the settings report the new
    // preset. Leaving early for a selected chip avoids marking the settings as changed when
    // nothing was chosen.
    connect(chip, &TapPart::tapped, this, [this, chip, preset] {
      // Custom is where manual changes lead, never a choice of its own.
      if (preset == UIPreset::custom || chip->isSelected()) return;
      _settings.applyPreset(preset);
    });
  }
  presets->rows()->addWidget(chipHolder);
  _description = new QLabel(presets);
  _description->setObjectName(QStringLiteral("presetDescription"));
  _description->setFont(settings_views::settingsFont(13, QFont::Normal, true));
  _description->setWordWrap(true);
  QPalette grey = _description->palette();
  grey.setColor(QPalette::WindowText, QColor::fromRgba(settings_views::kSubtitleInk));
  _description->setPalette(grey);
  presets->rows()->addWidget(_description);
  column->addWidget(buildSection("dashboard", QStringLiteral("Presets"), QString(), presets, page));

  // Horizontal layout.
  using namespace layout_colors;
  auto* horizontal = new SectionCard(nullptr, 16, kSliderGap);
  // The index of a row is its link to a value: refresh() fills _rows[i] from the i-th entry of its
  // own list, so a row moved here must be moved there too.
  _rows[0] = makeSlider(QStringLiteral("Info Panel"), QColor::fromRgba(kInfoPanel), UISettings::kMinSidePanelPercent,
                        UISettings::kMaxSidePanelPercent, "%", false, &UISettings::setInfoPanelPercent);
  _rows[1] = makeSlider(QStringLiteral("Game Board"), QColor::fromRgba(kGameBoard), UISettings::kMinBoardPercent,
                        UISettings::kMaxBoardPercent, "%", true, &UISettings::setBoardPercent);
  _rows[2] =
      makeSlider(QStringLiteral("Player Panel"), QColor::fromRgba(kPlayerPanel), UISettings::kMinSidePanelPercent,
                 UISettings::kMaxSidePanelPercent, "%", false, &UISettings::setPlayerPanelPercent);
  _rows[3] =
      makeSlider(QStringLiteral("Action Panel"), QColor::fromRgba(kActionPanel), UISettings::kMinActionPanelWidth,
                 UISettings::kMaxActionPanelWidth, "px", false, &UISettings::setActionPanelWidth);
  for (int i = 0; i < 4; ++i) horizontal->rows()->addWidget(_rows[static_cast<std::size_t>(i)].row);
  column->addWidget(buildSection("swap_horiz", QStringLiteral("Horizontal Layout"),
                                 QStringLiteral("Adjust panel widths (balanced automatically)"), horizontal, page));

  // Vertical layout.
  auto* vertical = new SectionCard(nullptr, 16, kSliderGap);
  _rows[4] = makeSlider(QStringLiteral("Game Area"), QColor::fromRgba(kGameArea), UISettings::kMinGameAreaPercent,
                        UISettings::kMaxGameAreaPercent, "%", false, &UISettings::setGameAreaPercent);
  _rows[5] = makeSlider(QStringLiteral("Hand Area"), QColor::fromRgba(kHandArea), UISettings::kMinHandAreaPercent,
                        UISettings::kMaxHandAreaPercent, "%", false, &UISettings::setHandAreaPercent);
  vertical->rows()->addWidget(_rows[4].row);
  vertical->rows()->addWidget(_rows[5].row);
  column->addWidget(buildSection("swap_vert", QStringLiteral("Vertical Layout"),
                                 QStringLiteral("Adjust game area vs hand area heights"), vertical, page));

  // Advanced.
  // The switch row brings its own side padding; the sliders under it sit as far in as the other
  // sections' rows.
  auto* advanced = new SectionCard(nullptr, 0, kSliderGap);
  advanced->rows()->setContentsMargins(0, 6, 0, 0);
  _lockTile = new SettingsTile("lock", QStringLiteral("Lock Board Aspect Ratio"), QString());
  _lockSwitch = new ToggleSwitch(QColor::fromRgba(kGameBoard));
  _lockTile->setTrailing(_lockSwitch);
  // The switch reports the state it wants, while a tap on the tile inverts the stored one. Both
  // only write to the settings, and refresh() then sets the switch and the subtitle.
  connect(_lockSwitch, &ToggleSwitch::changed, this, [this](bool wanted) { _settings.setLockAspectRatio(wanted); });
  connect(_lockTile, &TapPart::tapped, this, [this] { _settings.setLockAspectRatio(!_settings.lockAspectRatio()); });
  advanced->rows()->addWidget(_lockTile);
  _rows[6] = makeSlider(QStringLiteral("Board Width"), QColor::fromRgba(kBoardWidth), UISettings::kMinBoardPercent,
                        UISettings::kMaxBoardPercent, "%", false, &UISettings::setBoardWidthPercent);
  _rows[7] = makeSlider(QStringLiteral("Board Height"), QColor::fromRgba(kBoardHeight), UISettings::kMinBoardPercent,
                        UISettings::kMaxBoardPercent, "%", false, &UISettings::setBoardHeightPercent);
  // Groups the two board shape sliders so that refresh() can show or hide them, padding included,
  // with one call.
  _boardShape = new QWidget(advanced);
  _boardShape->setObjectName(QStringLiteral("boardShapeRows"));
  auto* shapeRows = new QVBoxLayout(_boardShape);
  shapeRows->setContentsMargins(16, 0, 16, 16);
  shapeRows->setSpacing(kSliderGap);
  shapeRows->addWidget(_rows[6].row);
  shapeRows->addWidget(_rows[7].row);
  advanced->rows()->addWidget(_boardShape);
  column->addWidget(buildSection("tune", QStringLiteral("Advanced"), QString(), advanced, page));
  column->addStretch(1);
  scroll->setWidget(page);
  settings_views::makeScrollAreaSeeThrough(*scroll);
  return scroll;
}

// --- Showing the values ------------------------------------------------------------------------

void UISettingsScreen::onSettingsChanged() {
  // The listener does not say what changed or who changed it, so any notification while the screen
  // is open counts as unsaved.
  _hasChanges = true;
  refresh();
}

void UISettingsScreen::refresh() {
  // Everything is read from the settings again and nothing is written to them through their
  // setters, so this can be called at any time once the parts are built.
  const UIPreset current = _settings.preset();
  for (std::size_t i = 0; i < _chips.size() && i < kPresetChoices.size(); ++i)
    _chips[i]->setSelected(kPresetChoices[i].preset == current);
  const std::optional<QString> description = presetDescription(current);
  _description->setVisible(description.has_value());
  _description->setText(description.value_or(QString()));

  // Same order as the indices used in buildRightPane(). A swap here would show one setting's
  // figure on another's slider without any error.
  const std::array<double, 8> values{_settings.infoPanelPercent(),   shownBoardPercent(),
                                     _settings.playerPanelPercent(), _settings.actionPanelWidth(),
                                     _settings.gameAreaPercent(),    _settings.handAreaPercent(),
                                     _settings.boardWidthPercent(),  _settings.boardHeightPercent()};
  // The cast is unchecked and holds because makeSlider() creates each row as a
  // LayoutSliderRowView; a row of another type in _rows would be undefined behaviour.
  for (std::size_t i = 0; i < _rows.size(); ++i) static_cast<LayoutSliderRowView*>(_rows[i].row)->showValue(values[i]);

  const bool locked = _settings.lockAspectRatio();
  _lockSwitch->setOn(locked);
  _lockTile->setSubtitle(locked ? QStringLiteral("Board maintains square shape")
                                : QStringLiteral("Width and height can differ"));
  // Separate width and height apply only while the ratio is unlocked. The hidden rows still
  // received their values above, so they are current when shown again.
  _boardShape->setVisible(!locked);
  _preview->update();
  update();
}

void UISettingsScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor::fromRgba(settings_views::kScreenTop));
  sky.setColorAt(1, QColor::fromRgba(settings_views::kScreenBottom));
  // Covers the full rectangle, as WA_OpaquePaintEvent requires.
  painter.fillRect(rect(), sky);
}

// --- Actions -----------------------------------------------------------------------------------

void UISettingsScreen::resetToDefault() {
  _settings.reset();
  // Set here directly, so a reset is written on closing even if reset() found nothing to notify
  // about. The widgets themselves are updated only through the listener.
  _hasChanges = true;
  _snackBar->showMessage(QStringLiteral("Reset to default layout"), QColor(0xFF323232), kMessageMs);
}

Task<void> UISettingsScreen::saveSettings() {
  // The coroutine can be suspended here while the write runs, and everything after this line needs
  // the screen to be alive.
  const bool saved = co_await _settings.save();
  // "Saved" only when the keys were written; otherwise the changes stay unsaved, and closing the
  // screen tries once more.
  if (saved) {
    _hasChanges = false;
    _snackBar->showMessage(QStringLiteral("Settings saved"), QColor(0xFF323232), kMessageMs);
  } else {
    _snackBar->showMessage(QStringLiteral("Failed to save settings"), QColor::fromRgba(kLayoutFailureRed), kMessageMs);
  }
}

}  // namespace zv
