/*
 * Draws the equipment page over a world's champion loadout and writes the player's picks back into
 * that world. Construction shows the title bar and a progress ring and spawns the catalogue load;
 * when that resumes, the content is built from the catalogue and the loadout. A tap on a slot card
 * spawns a task that opens a bottom sheet, waits for its answer, changes the world and then builds
 * the content again, so cards and preview stay in step without updating one another. Crossing the
 * wide/narrow width also builds anew, while other resizes only move the parts. The tasks hold the
 * screen's pointer across their waits, so they are cancelled in its destructor.
 */
#include "screens/world/story_equipment_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "world/equipment_loadout.h"

namespace zv::world {

namespace {

constexpr int kEquipPagePadding = 16;
constexpr int kEquipCardGap = 8;
constexpr int kEquipRowRadius = 12;
constexpr int kEquipRowPadX = 16;
constexpr int kEquipTitlePx = 15;
constexpr int kEquipSubtitlePx = 12;
constexpr int kEquipHeadingPx = 17;
constexpr int kEquipStatPx = 14;
constexpr int kEquipStatLineHeight = 26;
constexpr QRgb kEquipWhite = 0xFFFFFFFF;
// These colours are 0xAARRGGBB and must be read with QColor::fromRgba, since the plain
// QColor(QRgb) constructor ignores alpha. Here 0x8A is 138 of 255, so the dim ink is white at
// about 54 %.
constexpr QRgb kEquipDim = 0x8AFFFFFF;
constexpr QRgb kEquipDivider = 0x1FFFFFFF;

// The length is passed on because a string_view need not end in a null character.
QString equipText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The pieces' icons are emoji: the colour emoji face first, the body face for anything else.
QFont equipEmojiFont(int pixelSize) {
  QFont font = weightedFont(pixelSize);
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  return font;
}

// The ink goes in through a copy of the label's palette, so the other colour roles stay as they
// were. Word wrap makes the label's height depend on the width its layout gives it.
QLabel* equipLabel(const QString& text, QFont font, QColor ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

QLabel* equipHeading(const QString& text, QWidget* parent) {
  QLabel* heading = equipLabel(text, weightedFont(kEquipHeadingPx, QFont::Bold), QColor::fromRgba(kEquipWhite), parent);
  heading->setObjectName(QStringLiteral("equipmentHeading"));
  return heading;
}

// A rounded chip in `color`: the loadout's bonuses in teal, the granted abilities in amber.
QLabel* equipChip(const QString& text, QRgb color, QWidget* parent) {
  auto* chip = new QLabel(text, parent);
  chip->setObjectName(QStringLiteral("equipmentChip"));
  chip->setFont(weightedFont(13, QFont::DemiBold));
  const QColor ink = QColor::fromRgba(color);
  // HexArgb keeps the alpha in the style sheet's colours; the default name() writes only the RGB
  // digits and would turn the faint background and border solid.
  chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 13px;"
                                     " padding: 4px 10px; }")
                          .arg(ink.name(QColor::HexArgb), withAlpha(ink, 0.16).name(QColor::HexArgb),
                               withAlpha(ink, 0.55).name(QColor::HexArgb)));
  return chip;
}

// The column in a scroll area of its own, on the page's colour.
QScrollArea* equipScrolling(QWidget* column, QWidget* parent) {
  // Takes over `column`, which may come without a parent: setWidget makes it a child of the scroll
  // area.
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The column follows the viewport's width, which lets the labels wrap. With the horizontal bar
  // off, anything that still came out wider could not be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette page = scroll->palette();
  page.setColor(QPalette::Window, QColor::fromRgba(StoryEquipmentScreen::kPageColor));
  scroll->setPalette(page);
  // The viewport and the column both cover the scroll area, so they need the page colour and the
  // background fill as well; otherwise the default window colour could show through.
  scroll->viewport()->setPalette(page);
  scroll->viewport()->setAutoFillBackground(true);
  column->setPalette(page);
  column->setAutoFillBackground(true);
  scroll->setWidget(column);
  return scroll;
}

// The line is a plain widget filled with its own Window colour. That colour is set explicitly, so
// it holds even when a parent's palette is changed later, as happens to the column in the narrow
// layout.
QWidget* equipDivider(bool vertical, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("equipmentDivider"));
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kEquipDivider));
  line->setPalette(palette);
  if (vertical) {
    line->setFixedWidth(1);
  } else {
    line->setFixedHeight(1);
  }
  return line;
}

// The title bar: a back arrow and "Equipment — The Fool".
class EquipmentTitleBar final : public QWidget {
 public:
  explicit EquipmentTitleBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("equipmentTitleBar")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), QColor::fromRgba(StoryEquipmentScreen::kBarColor));
    painter.setFont(weightedFont(19, QFont::DemiBold));
    painter.setPen(QColor::fromRgba(kEquipWhite));
    // The text starts at 64, clear of the back button, which layoutParts places from x = 8 to 52.
    // Taking 80 off the width leaves 16 free on the right.
    drawBoxedText(painter, QRectF(64, 0, width() - 80, height()), Qt::AlignVCenter | Qt::AlignLeft,
                  QStringLiteral("Equipment — The Fool"));
  }
};

// A child of the title bar, so it paints on top of the bar's fill. The hover state is not stored:
// painting asks underMouse(), and entering or leaving only requests a repaint. In the 44 px square
// that layoutParts gives it, the hover disc is 36 px across.
class EquipmentBackButton final : public TapArea {
 public:
  explicit EquipmentBackButton(QWidget* parent) : TapArea(parent) {
    setObjectName(QStringLiteral("equipmentBack"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(255, 255, 255, 24));
      painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
    }
    IconFont::instance().paint(painter, "arrow_back", QRectF(rect()).center(), 24, QColor::fromRgba(kEquipWhite));
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
};

}  // namespace

// The look is fixed for the row's lifetime; a change in the loadout gets new rows instead. The
// object name is a default that the slot cards and the sheet's rows replace with their own.
EquipmentRow::EquipmentRow(EquipmentRowLook look, QWidget* parent) : TapArea(parent), _look(std::move(look)) {
  setObjectName(QStringLiteral("equipmentRow"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EquipmentRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF box = QRectF(rect());
  // With neither a fill nor the pointer over it, the row paints no background and whatever lies
  // beneath shows, which is what the sheet's rows rely on.
  if (_look.fill || _hovered) {
    QColor fill = _look.fill.value_or(QColor(0, 0, 0, 0));
    // A filled card brightens by 18 % under the pointer, and an unfilled row gets a faint white
    // wash. The transparent fallback above is never painted, since without a fill this branch is
    // reached only when hovered.
    if (_hovered) fill = _look.fill ? fill.lighter(118) : QColor(255, 255, 255, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, kEquipRowRadius, kEquipRowRadius);
  }
  const QPointF iconCentre(kEquipRowPadX + 20, box.center().y());
  // The emoji wins if both glyphs are set. With neither, the leading space stays empty and the
  // text still starts at the same x, so titles line up from row to row.
  if (!_look.emoji.isEmpty()) {
    painter.setFont(equipEmojiFont(_look.iconSize));
    painter.setPen(QColor::fromRgba(kEquipWhite));
    drawBoxedText(painter, QRectF(iconCentre.x() - 22, 0, 44, height()), Qt::AlignCenter, _look.emoji);
  } else if (!_look.icon.empty()) {
    IconFont::instance().paint(painter, _look.icon, iconCentre, _look.iconSize, _look.iconColor);
  }
  const double textLeft = kEquipRowPadX + 56;
  const double trailing = _look.trailingIcon.empty() ? kEquipRowPadX : kEquipRowPadX + 36;
  // A 320 px row with a trailing icon leaves 320 - 72 - 52 = 196 px for the text, and 232 px
  // without one. Below 124 px the first sum would go negative, hence the floor at zero.
  const double textWidth = std::max(0.0, box.width() - textLeft - trailing);
  const QFont titleFont = weightedFont(kEquipTitlePx, QFont::DemiBold);
  const QFont subtitleFont = weightedFont(kEquipSubtitlePx);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  const bool hasSubtitle = !_look.subtitle.isEmpty();
  // Title and subtitle are centred as one block with 3 px between them. With line heights of 20
  // and 16 the block is 39, so in a 68 px row the title starts at 14.5 and the subtitle at 37.5; a
  // title alone would start at 24.
  const double block = titleMetrics.height() + (hasSubtitle ? 3 + subtitleMetrics.height() : 0);
  double top = (box.height() - block) / 2;
  painter.setFont(titleFont);
  painter.setPen(_look.titleInk);
  // Elided to the measured width, so a long name ends in an ellipsis rather than running under the
  // trailing icon.
  drawBoxedText(painter, QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_look.title, Qt::ElideRight, textWidth));
  if (hasSubtitle) {
    top += titleMetrics.height() + 3;
    painter.setFont(subtitleFont);
    painter.setPen(QColor::fromRgba(kEquipDim));
    drawBoxedText(painter, QRectF(textLeft, top, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  subtitleMetrics.elidedText(_look.subtitle, Qt::ElideRight, textWidth));
  }
  if (!_look.trailingIcon.empty()) {
    IconFont::instance().paint(painter, _look.trailingIcon, QPointF(box.width() - kEquipRowPadX - 12, box.center().y()),
                               22, _look.trailingColor);
  }
}

void EquipmentRow::enterEvent(QEnterEvent*) {
  _hovered = true;
  update();
}

void EquipmentRow::leaveEvent(QEvent*) {
  _hovered = false;
  update();
}

// The strings arrive ready to draw. An empty `bonus` means there is nothing to add after the base
// value.
EquipmentStatLine::EquipmentStatLine(QString label, QString base, QString bonus, QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _base(std::move(base)), _bonus(std::move(bonus)) {
  setObjectName(QStringLiteral("equipmentStatLine"));
  setFixedHeight(kEquipStatLineHeight);
}

QSize EquipmentStatLine::sizeHint() const { return {260, kEquipStatLineHeight}; }

void EquipmentStatLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = weightedFont(kEquipStatPx);
  const QFont bold = weightedFont(kEquipStatPx, QFont::Bold);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(kEquipDim));
  drawBoxedText(painter, QRectF(0, 0, kLabelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
  painter.setPen(QColor::fromRgba(kEquipWhite));
  // Measured with the regular font that draws the base value, because the bonus starts exactly
  // where that value ends. No gap is added here, so any space between the two has to be part of
  // the bonus text.
  const double baseWidth = QFontMetricsF(font).horizontalAdvance(_base);
  drawBoxedText(painter, QRectF(kLabelWidth, 0, baseWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, _base);
  if (!_bonus.isEmpty()) {
    painter.setFont(bold);
    painter.setPen(QColor::fromRgba(material::kTeal200));
    drawBoxedText(painter, QRectF(kLabelWidth + baseWidth, 0, width() - kLabelWidth - baseWidth, height()),
                  Qt::AlignLeft | Qt::AlignVCenter, _bonus);
  }
}

// Keeps references to `context` and `world`, so both must outlive the screen. The title bar, back
// button and ring have to exist before the first rebuild(), which places them without null checks.
StoryEquipmentScreen::StoryEquipmentScreen(ScreenContext& context, WorldState& world, CardRef champion, QWidget* parent)
    : QWidget(parent), _context(context), _world(world), _champion(std::move(champion)) {
  setObjectName(QStringLiteral("storyEquipmentScreen"));
  // Tells Qt not to clear the background first, which holds only as long as paintEvent fills the
  // whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  _titleBar = new EquipmentTitleBar(this);
  _back = new EquipmentBackButton(_titleBar);
  connect(_back, &TapArea::tapped, this, [this] {
    // Looked up at the tap rather than at construction, when the screen need not be under a
    // navigator yet. If none is found, the tap does nothing.
    if (Navigator* navigator = findNavigator(this)) navigator->pop();
  });
  _ring = new ProgressRing(_context.frames, 36, QColor::fromRgba(material::kTeal200), this);
  // This may not be the final width, as the parent usually sizes the screen later; resizeEvent
  // corrects the choice if it falls on the other side of the limit.
  _wide = width() >= kWideFrom;
  rebuild();
  // Spawned last, so that the load finds every part in place even if it finishes without waiting.
  _tasks.spawn(load(), "equipment catalogue");
}

// Runs while all members still exist, so a waiting task is stopped before the catalogue, the world
// reference or the widgets it would touch on resuming are gone.
StoryEquipmentScreen::~StoryEquipmentScreen() { _tasks.cancelAll(); }

Task<void> StoryEquipmentScreen::load() {
  EquipmentCatalog catalog = co_await loadEquipmentCatalog();
  _catalog = std::move(catalog);
  // Must be cleared before rebuild(), which reads it to choose between the ring and the content.
  _loading = false;
  rebuild();
}

// Throws the content away and builds it from the current catalogue, loadout and width, so callers
// change state first and call this afterwards. While loading it builds nothing and only shows the
// ring. Scroll positions are lost with the old content.
void StoryEquipmentScreen::rebuild() {
  // These point into the content about to go. Emptying them first keeps the accessors from handing
  // out dying widgets, and leaves them empty or null while loading.
  _slotCards.clear();
  _slotsColumn = nullptr;
  _previewColumn = nullptr;
  if (_content != nullptr) {
    // Hidden at once so old and new content never show together, but deleted later, from the event
    // loop, so a widget whose event is still being handled is not destroyed under it.
    _content->hide();
    _content->deleteLater();
    _content = nullptr;
  }
  _ring->setVisible(_loading);
  if (!_loading) {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("equipmentContent"));
    if (_wide) {
      auto* row = new QHBoxLayout(_content);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      // The stretch factors share the width 3 to 2 beside the 1 px divider: at 1001 px that is
      // about 600 for the slots and 400 for the preview, each scrolling by itself.
      row->addWidget(equipScrolling(buildSlots(), _content), 3);
      row->addWidget(equipDivider(true, _content));
      row->addWidget(equipScrolling(buildPreview(), _content), 2);
    } else {
      // In the narrow layout both parts go into one column and scroll together. The column starts
      // without a parent and is adopted by the scroll area below.
      auto* column = new QWidget();
      auto* stack = new QVBoxLayout(column);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(0);
      stack->addWidget(buildSlots());
      stack->addWidget(equipDivider(false, column));
      stack->addWidget(buildPreview());
      stack->addStretch(1);
      auto* whole = new QVBoxLayout(_content);
      whole->setContentsMargins(0, 0, 0, 0);
      whole->addWidget(equipScrolling(column, _content));
    }
    // Laid out at its size before it shows, so no scroll bar stands up for a passing height.
    layoutParts();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    _content->show();
  }
  // Also serves the loading state, where no content was built but the title bar and the ring still
  // need their places.
  layoutParts();
  update();
}

// Returns a column without a parent; the caller must hand it to a layout or a scroll area, which
// then owns it.
QWidget* StoryEquipmentScreen::buildSlots() {
  auto* column = new QWidget();
  column->setObjectName(QStringLiteral("equipmentSlots"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(kEquipPagePadding, kEquipPagePadding, kEquipPagePadding, kEquipPagePadding);
  layout->setSpacing(kEquipCardGap);
  layout->addWidget(equipHeading(QStringLiteral("Slots"), column));
  // The index is the key into the loadout as well as the position in `_slotCards`, so card i
  // stands for slot i and the order must not change.
  for (int index = 0; index < EquipmentSlots::kSlotCount; ++index) {
    EquipmentRow* card = slotCard(index, column);
    _slotCards.push_back(card);
    layout->addWidget(card);
  }
  // Takes up spare height, so the cards stay at the top when the viewport is taller than they are.
  layout->addStretch(1);
  _slotsColumn = column;
  return column;
}

EquipmentRow* StoryEquipmentScreen::slotCard(int index, QWidget* parent) {
  // An empty result gives the "Empty" card with the slot's own icon and kind. The edit icon and
  // the tap are the same in both cases.
  const std::optional<EquipmentDef> piece = equipment_loadout::equippedIn(_world.championLoadout, _catalog, index);
  EquipmentRowLook look{
      .trailingIcon = "edit",
      .trailingColor = QColor::fromRgba(kEquipDim),
      .fill = QColor::fromRgba(kCardColor),
  };
  if (piece) {
    look.emoji = QString::fromStdString(piece->icon);
    look.title = QString::fromStdString(piece->name);
    look.titleInk = QColor::fromRgba(kEquipWhite);
    look.subtitle = QString::fromStdString(piece->modsSummary());
  } else {
    look.emoji = equipText(equipment_loadout::emptySlotIcon(index));
    look.title = QStringLiteral("Empty");
    look.titleInk = QColor::fromRgba(kEquipDim);
    look.subtitle =
        QString::fromStdString(equipment_text::cap(EquipmentSlots::kindOfSlot(index))) + QStringLiteral(" slot");
  }
  auto* card = new EquipmentRow(std::move(look), parent);
  card->setObjectName(QStringLiteral("equipmentSlot%1").arg(index));
  // Captures the index by value, as the loop that made the card is long over by the tap. The task
  // belongs to the screen's scope and not to the card, so it survives the rebuild that deletes the
  // card at its end.
  connect(card, &TapArea::tapped, this, [this, index] { _tasks.spawn(pickForSlot(index), "equipment slot"); });
  return card;
}

// Like buildSlots(), returns a column that its caller must adopt. It only reads the world; new
// values appear when rebuild() calls it again.
QWidget* StoryEquipmentScreen::buildPreview() {
  auto* column = new QWidget();
  column->setObjectName(QStringLiteral("equipmentPreview"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(kEquipPagePadding, kEquipPagePadding, kEquipPagePadding, kEquipPagePadding);
  layout->setSpacing(kEquipCardGap);
  layout->addWidget(equipHeading(QStringLiteral("The Fool"), column));
  // Summed once and used for both the stat lines and the bonus chips, so the two sections agree.
  const auto mods = equipment_loadout::summedMods(_world.championLoadout, _catalog);
  for (const equipment_loadout::BaseLine& line : equipment_loadout::baseLines(_champion.get(), mods)) {
    layout->addWidget(new EquipmentStatLine(QString::fromStdString(line.label), QString::number(line.base),
                                            QString::fromStdString(equipment_loadout::bonusText(line)), column));
  }
  layout->addSpacing(kEquipCardGap);
  layout->addWidget(equipHeading(QStringLiteral("Loadout Bonuses"), column));
  if (mods.empty()) {
    QLabel* none = equipLabel(QStringLiteral("No equipment equipped."), weightedFont(kEquipStatPx),
                              QColor::fromRgba(kEquipDim), column);
    none->setObjectName(QStringLiteral("equipmentNoBonuses"));
    layout->addWidget(none);
  } else {
    // The chips get a widget of their own to carry the flow layout, since the column's vertical
    // layout would put one chip on each line.
    auto* chips = new QWidget(column);
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [key, amount] : mods)
      flow->addWidget(
          equipChip(QString::fromStdString(equipment_loadout::modChipText(key, amount)), material::kTeal200, chips));
    layout->addWidget(chips);
  }
  const std::vector<std::string> abilities = equipment_loadout::grantedAbilities(_world.championLoadout, _catalog);
  // Without abilities the heading is left out too, unlike the bonuses, which keep their heading
  // and show a message.
  if (!abilities.empty()) {
    layout->addSpacing(kEquipCardGap);
    layout->addWidget(equipHeading(QStringLiteral("Granted Abilities"), column));
    auto* chips = new QWidget(column);
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const std::string& ability : abilities)
      flow->addWidget(
          equipChip(QString::fromStdString(equipment_text::prettyAbility(ability)), material::kAmber300, chips));
    layout->addWidget(chips);
  }
  layout->addStretch(1);
  _previewColumn = column;
  return column;
}

// Builds the sheet's rows but changes nothing itself: a tap passes either a piece's id or
// kUnequipAnswer to `choose`, and pickForSlot() acts on it. The body has no parent and goes to the
// sheet.
QWidget* StoryEquipmentScreen::sheetBody(int index, const std::function<void(std::string)>& choose) const {
  const std::string_view kind = EquipmentSlots::kindOfSlot(index);
  const std::vector<EquipmentDef> fitting = equipment_loadout::ownedForSlot(_world, _catalog, kind, index);
  const auto current = _world.championLoadout.find(index);
  // Read straight from the loadout and not through the catalogue, so the "Unequip" row depends
  // only on the slot having an entry.
  const std::optional<std::string> worn =
      current == _world.championLoadout.end() ? std::nullopt : std::optional<std::string>(current->second);

  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("equipmentSheet"));
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(2);
  QLabel* title = equipLabel(QString::fromStdString(equipment_text::cap(kind)) + QStringLiteral(" slot"),
                             weightedFont(kEquipHeadingPx, QFont::Bold), QColor::fromRgba(kEquipWhite), body);
  title->setObjectName(QStringLiteral("equipmentSheetTitle"));
  title->setContentsMargins(kEquipRowPadX, 8, kEquipRowPadX, 8);
  layout->addWidget(title);
  if (worn) {
    auto* unequip = new EquipmentRow(
        EquipmentRowLook{
            .icon = "remove_circle_outline",
            .iconColor = QColor::fromRgba(material::kRedAccent),
            .iconSize = 24,
            .title = QStringLiteral("Unequip"),
            .titleInk = QColor::fromRgba(material::kRedAccent),
        },
        body);
    unequip->setObjectName(QStringLiteral("equipmentUnequip"));
    // `choose` is copied into the handler because the parameter is a reference that may be gone
    // once this method returns. With `body` as the context object, the connection ends when the
    // sheet's body is destroyed.
    connect(unequip, &TapArea::tapped, body, [choose] { choose(std::string(kUnequipAnswer)); });
    layout->addWidget(unequip);
  }
  // The "Unequip" row above does not depend on this list, so both it and this message can appear.
  if (fitting.empty()) {
    QLabel* none = equipLabel(QStringLiteral("No owned equipment fits this slot."), weightedFont(kEquipStatPx),
                              QColor::fromRgba(kEquipDim), body);
    none->setObjectName(QStringLiteral("equipmentSheetEmpty"));
    none->setContentsMargins(kEquipRowPadX, 12, kEquipRowPadX, 16);
    layout->addWidget(none);
  }
  for (const EquipmentDef& piece : fitting) {
    // An empty `worn` compares unequal to any id, so no row gets the check mark when the slot is
    // empty.
    const bool isWorn = worn == piece.id;
    auto* row = new EquipmentRow(
        EquipmentRowLook{
            .emoji = QString::fromStdString(piece.icon),
            .iconSize = 24,
            .title = QString::fromStdString(piece.name),
            .titleInk = QColor::fromRgba(kEquipWhite),
            .subtitle = QString::fromStdString(piece.modsSummary()),
            .trailingIcon = isWorn ? "check_circle" : "",
            .trailingColor = QColor::fromRgba(material::kGreen),
        },
        body);
    row->setObjectName(QStringLiteral("equipmentChoice"));
    // Copied for the handler, since `piece` refers into a local vector that ends with this method.
    const std::string id = piece.id;
    connect(row, &TapArea::tapped, body, [choose, id] { choose(id); });
    layout->addWidget(row);
  }
  return body;
}

// A coroutine: everything after the co_await runs once the sheet has been answered, possibly much
// later. It uses the screen again there, so it should be spawned in a scope that ends before the
// screen does, as the slot cards do with `_tasks`.
Task<void> StoryEquipmentScreen::pickForSlot(int index) {
  DialogLook look;
  look.background = QColor::fromRgba(kBarColor);
  const Future<std::optional<std::string>> answered = BottomSheet::ask<std::string>(
      this, [this, index](std::function<void(std::string)> choose) { return sheetBody(index, choose); }, look);
  const std::optional<std::string> answer = co_await answered;
  // A dismissed sheet leaves the slot as it was.
  if (!answer) co_return;
  // The answer is one string for both cases, so no piece's id may equal kUnequipAnswer; it would
  // empty the slot instead of filling it. Choosing the piece already worn simply equips it again.
  if (*answer == kUnequipAnswer) {
    _world.unequipGear(index);
  } else {
    _world.equipGear(index, *answer);
  }
  // Comes after the change to the world, as the new cards, stat lines and chips are all read from
  // the loadout.
  rebuild();
}

// Places the parts by hand, as the screen has no layout of its own. It creates nothing, so it can
// run on each resize.
void StoryEquipmentScreen::layoutParts() {
  _titleBar->setGeometry(0, 0, width(), kTitleBarHeight);
  _back->setGeometry(8, (kTitleBarHeight - 44) / 2, 44, 44);
  const QSize ring = _ring->sizeHint();
  // Centres the ring in the area below the title bar. A 36 by 36 ring on a 900 by 700 screen lands
  // at x = 432 and y = 56 + (700 - 56 - 36) / 2 = 360.
  _ring->setGeometry((width() - ring.width()) / 2, kTitleBarHeight + (height() - kTitleBarHeight - ring.height()) / 2,
                     ring.width(), ring.height());
  // The floor at zero covers a screen shorter than the title bar, where the height left would be
  // negative.
  if (_content != nullptr) _content->setGeometry(0, kTitleBarHeight, width(), std::max(0, height() - kTitleBarHeight));
}

void StoryEquipmentScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kPageColor));
}

void StoryEquipmentScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= kWideFrom;
  // Only a change of side costs a rebuild: going from 639 to 640 builds the two columns, while 700
  // to 800 just moves the parts and keeps the scroll positions.
  if (wide != _wide) {
    _wide = wide;
    rebuild();
  } else {
    layoutParts();
  }
}

}  // namespace zv::world
