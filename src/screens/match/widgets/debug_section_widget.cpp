/*
 * Builds a compact panel for a running match: two action buttons, a line of hand and deck counts,
 * an animation speed slider and a text dump of whatever is hovered. Match data is pulled:
 * refresh() swaps the button actions and rereads counts and dump, which otherwise keep their last
 * text. Speed has no copy here: a drag writes the process-wide AnimationConfig, and the chip and
 * slider read it back when its listener runs. The static functions at the end turn state into
 * numbers, colours and text without touching a widget, so slider and section share them.
 */
#include "screens/match/widgets/debug_section_widget.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "config/animation_config.h"
#include "config/app_mode_config.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/board_cell.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Starts from the platform's fixed-pitch font and then names a family over it. The size is in
// pixels, so it does not vary with the screen's DPI.
QFont monospaceFont(int pixelSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setFamily(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(pixelSize);
  return font;
}

// Returns a label without a parent; the layout it is added to hands it to the widget that owns
// that layout.
QLabel* sectionLabel(const QString& text, const QFont& font, const QColor& color) {
  auto* label = new QLabel(text);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  // Left to itself, QLabel guesses whether a text is rich text. Card texts pass through here too,
  // and one containing markup must appear as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A sign in one colour: the emoji's shape filled with the colour, since a colour glyph ignores the
// pen it is drawn with.
QPixmap tintedSign(const QString& sign, int pixelSize, const QColor& color) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixelSize);
  const QFontMetricsF metrics(font);
  const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  const QSizeF size(std::ceil(metrics.horizontalAdvance(sign)), std::ceil(metrics.height()));
  // The image holds physical pixels while the painter keeps logical ones: an 18 × 17 sign at ratio
  // 2 gets a 36 × 34 image, and the device pixel ratio set next maps one onto the other.
  QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // A new QImage has undefined contents, and the tint below relies on alpha being zero wherever
  // the glyph is not.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QPointF(0, metrics.ascent()), sign);
  // SourceIn paints the new colour only as strongly as the alpha already there, so the fill takes
  // the glyph's outline, soft edges included, and leaves the rest clear.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRectF(QPointF(0, 0), size), color);
  painter.end();
  return QPixmap::fromImage(std::move(image));
}

const char* boolText(bool value) { return value ? "true" : "false"; }

template <typename T>
std::string optionalText(const std::optional<T>& value) {
  return value ? fmt::format("{}", *value) : "null";
}

std::string joined(const std::vector<std::string>& parts) {
  if (parts.empty()) return "none";
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// The speed block: the label and chip row, the slider and its three end labels, in a framed box.
class SpeedBlock final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is one pixel wide and centred on its path, so the half-pixel inset below keeps
    // it sharp and inside the widget.
    painter.setPen(QPen(withAlpha(QColor::fromRgba(material::kOrange900), 0.5), 1));
    painter.setBrush(withAlpha(Qt::black, 0.26));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
};

// The dump's scroll area asks for no height of its own: it takes what the section has left, down
// to nothing in a short section, and scrolls.
class DumpScrollArea final : public QScrollArea {
 public:
  QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace

// --- Mini buttons --------------------------------------------------------------------------------

MiniDebugButton::MiniDebugButton(QString label, QWidget* parent) : TapArea(parent), _label(std::move(label)) {
  setFixedHeight(20);
  setTappable(false);
  // The connection is made once and looks the action up at each tap, so setAction() can replace it
  // without reconnecting.
  connect(this, &TapArea::tapped, this, [this] {
    if (_action) _action();
  });
}

// The action is stored first because everything after it, and the next paint, derives from whether
// one is set. An empty function makes the button inert again.
void MiniDebugButton::setAction(std::function<void()> action) {
  _action = std::move(action);
  setTappable(static_cast<bool>(_action));
  setCursor(_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

QColor MiniDebugButton::fillColor() const {
  return QColor::fromRgba(_action ? material::kOrange900 : material::kGrey800);
}

QSize MiniDebugButton::sizeHint() const {
  // Uses the same font as paintEvent(), rounds up so the text is not cut, and leaves 7 px on
  // either side: a 24.3 px label gives 25 + 14 = 39.
  return {static_cast<int>(std::ceil(QFontMetricsF(viewFont(10, true)).horizontalAdvance(_label))) + 14, 20};
}

void MiniDebugButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillColor());
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  painter.setFont(viewFont(10, true));
  painter.setPen(_action ? QColor(Qt::white) : withAlpha(Qt::white, 0.38));
  drawBoxedText(painter, rect(), Qt::AlignCenter, _label);
}

// --- The speed slider ----------------------------------------------------------------------------

DebugSpeedSlider::DebugSpeedSlider(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("speedSlider"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
}

// Not rounded to a stop, so a multiplier set elsewhere can place the thumb between two ticks.
double DebugSpeedSlider::position() const {
  return DebugSectionWidget::_multiplierToSlider(AnimationConfig::instance().speedMultiplier());
}

void DebugSpeedSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragTo(event->position().x());
  event->accept();
}

void DebugSpeedSlider::mouseMoveEvent(QMouseEvent* event) {
  // A move event reports no button of its own, so the held ones have to be asked for with
  // buttons().
  if (!event->buttons().testFlag(Qt::LeftButton)) return;
  dragTo(event->position().x());
}

// Turns a widget x into a stop and writes it. At width 160 the track is 144 px from x = 8: x = 70
// gives 62 / 144 = 0.431, times 12 is 5.17, so stop 5 of 12, or 0.417. The clamp matters because a
// drag keeps reporting positions after the pointer has left the widget.
void DebugSpeedSlider::dragTo(double x) {
  const double raw = std::clamp((x - trackLeft()) / trackWidth(), 0.0, 1.0);
  const double stop = std::round(raw * kDebugSpeedDivisions) / kDebugSpeedDivisions;
  AnimationConfig::instance().setSpeedMultiplier(DebugSectionWidget::_sliderToMultiplier(stop));
}

void DebugSpeedSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = position();
  const double y = height() / 2.0;
  const double thumbX = trackLeft() + s * trackWidth();
  const QColor active = DebugSectionWidget::_getSpeedColor(AnimationConfig::instance().speedMultiplier());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(material::kGrey700));
  // The layers go grey track, coloured part up to the thumb, ticks, thumb. The 8 px margin at each
  // end leaves room for the thumb's 6 px radius.
  painter.drawRoundedRect(QRectF(trackLeft(), y - 2, trackWidth(), 4), 2, 2);
  painter.setBrush(active);
  painter.drawRoundedRect(QRectF(trackLeft(), y - 2, thumbX - trackLeft(), 4), 2, 2);
  // The stops, as small ticks on the track.
  painter.setBrush(withAlpha(Qt::white, 0.35));
  // Twelve divisions have thirteen edges, hence the inclusive bound.
  for (int i = 0; i <= kDebugSpeedDivisions; ++i) {
    const double tick = trackLeft() + trackWidth() * i / kDebugSpeedDivisions;
    painter.drawEllipse(QPointF(tick, y), 1, 1);
  }
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(thumbX, y), 6, 6);
}

// --- The section ---------------------------------------------------------------------------------

DebugSectionWidget::DebugSectionWidget(MatchGameplayState& gameplayState, std::function<void()> onDrawCard,
                                       std::function<void()> onAddFlow, QWidget* parent)
    : QWidget(parent), _gameplayState(gameplayState) {
  setObjectName(QStringLiteral("debugSection"));
  setMaximumHeight(kMaxHeight);
  // Tight enough that the whole section, with some of the dump, fits the 160 px the host gives it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 6);
  column->setSpacing(4);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  auto* wrench = new QLabel;
  wrench->setObjectName(QStringLiteral("debugWrench"));
  wrench->setPixmap(tintedSign(QStringLiteral("\U0001F527"), 14, QColor::fromRgba(material::kOrange300)));
  header->addWidget(wrench);
  header->addStretch(1);
  _draw = new MiniDebugButton(QStringLiteral("Draw"));
  _draw->setObjectName(QStringLiteral("debugDrawButton"));
  _addFlow = new MiniDebugButton(QStringLiteral("+F"));
  _addFlow->setObjectName(QStringLiteral("debugAddFlowButton"));
  header->addWidget(_draw);
  header->addWidget(_addFlow);
  column->addLayout(header);

  _playerLine = sectionLabel(QString(), monospaceFont(10), withAlpha(Qt::white, 0.6));
  _playerLine->setObjectName(QStringLiteral("debugPlayerLine"));
  column->addWidget(_playerLine);

  _speedBlock = new SpeedBlock;
  auto* speed = new QVBoxLayout(_speedBlock);
  speed->setContentsMargins(8, 4, 8, 3);
  speed->setSpacing(0);
  auto* speedRow = new QHBoxLayout;
  speedRow->setSpacing(4);
  auto* gauge = new QLabel;
  gauge->setPixmap(IconFont::instance().pixmap("speed", 14, QColor::fromRgba(material::kOrange)));
  speedRow->addWidget(gauge);
  speedRow->addWidget(sectionLabel(QStringLiteral("Speed"), viewFont(11, true), QColor::fromRgba(material::kOrange)));
  speedRow->addStretch(1);
  _speedChip = sectionLabel(QString(), viewFont(10, true), Qt::white);
  _speedChip->setObjectName(QStringLiteral("speedChip"));
  _speedChip->setContentsMargins(6, 1, 6, 1);
  // Lets the chip fill itself with its palette's Window colour, which is the role
  // _onAnimationConfigChanged() sets.
  _speedChip->setAutoFillBackground(true);
  speedRow->addWidget(_speedChip);
  speed->addLayout(speedRow);
  _slider = new DebugSpeedSlider;
  speed->addWidget(_slider);
  auto* ends = new QHBoxLayout;
  ends->addWidget(sectionLabel(QStringLiteral("16x"), viewFont(9), QColor::fromRgba(material::kGreen)));
  ends->addStretch(1);
  ends->addWidget(sectionLabel(QStringLiteral("1x"), viewFont(9), withAlpha(Qt::white, 0.54)));
  ends->addStretch(1);
  ends->addWidget(sectionLabel(QStringLiteral("0.5x"), viewFont(9), QColor::fromRgba(material::kRed)));
  speed->addLayout(ends);
  column->addWidget(_speedBlock);

  _info = sectionLabel(QString(), monospaceFont(10), withAlpha(Qt::white, 0.7));
  _info->setObjectName(QStringLiteral("debugInfo"));
  _info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _info->setContentsMargins(6, 4, 6, 4);
  _info->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Long lines wrap in the narrow panel rather than scroll sideways.
  _info->setWordWrap(true);
  _infoScroll = new DumpScrollArea;
  _infoScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _infoScroll->setObjectName(QStringLiteral("debugInfoScroll"));
  _infoScroll->setFrameShape(QFrame::NoFrame);
  // Keeps the dump as wide as the viewport, which is what gives word wrap a width to break at.
  _infoScroll->setWidgetResizable(true);
  // The section paints the box behind the dump; the scroll area, its viewport and the dump stay
  // clear. The scroll area turns its widget's background filling on, so it is turned off after:
  // a label that fills but has no background of its own counts as opaque, and a window then
  // repaints a changed dump over the old one without the box beneath.
  _infoScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  _infoScroll->viewport()->setAutoFillBackground(false);
  _infoScroll->setWidget(_info);
  _info->setAutoFillBackground(false);
  column->addWidget(_infoScroll, 1);

  // The callback uses the chip and the slider, so it is registered only once both exist.
  _speedListener = AnimationConfig::instance().addListener([this] { _onAnimationConfigChanged(); });
  // Comes last because it writes into the labels and buttons created above, which are empty or
  // inert until then.
  refresh(std::move(onDrawCard), std::move(onAddFlow));
}

// The configuration is process-wide and the callback captures this section, so the subscription
// has to end with it.
DebugSectionWidget::~DebugSectionWidget() { _speedListener.cancel(); }

void DebugSectionWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A section too short for everything gives up the count line before the speed block.
  _playerLine->setVisible(true);
  // The line was shown again first because a layout leaves hidden widgets out of its minimum size.
  // Measured while hidden, the section would seem to fit, and the line could not be judged afresh
  // when the height changes. The dump counts for nothing here, as its minimum height is zero.
  if (layout()->minimumSize().height() > height()) _playerLine->setVisible(false);
}

// Both actions are replaced on each call, so passing an empty one disables its button rather than
// keeping the earlier action.
void DebugSectionWidget::refresh(std::function<void()> onDrawCard, std::function<void()> onAddFlow) {
  _draw->setAction(std::move(onDrawCard));
  _addFlow->setAction(std::move(onAddFlow));
  readMatch();
  _onAnimationConfigChanged();
}

void DebugSectionWidget::readMatch() {
  _playerLine->setText(playerLineText());
  _info->setText(infoText());
}

QString DebugSectionWidget::playerLineText() const {
  const GameState* state = _gameplayState.gameManager.gameState.get();
  return state != nullptr ? toQString(_buildPlayerStatsText(*state, _gameplayState.humanPlayer)) : QString();
}

QString DebugSectionWidget::infoText() const {
  return toQString(_buildDebugInfo(_gameplayState, AppModeConfig::isDebug()));
}

QString DebugSectionWidget::speedChipText() const { return toQString(AnimationConfig::instance().speedLabel()); }

// Runs on a speed change and at the end of refresh(). The slider needs only a repaint, since it
// reads the multiplier while painting.
void DebugSectionWidget::_onAnimationConfigChanged() {
  const QColor color = _getSpeedColor(AnimationConfig::instance().speedMultiplier());
  QPalette palette = _speedChip->palette();
  palette.setColor(QPalette::Window, color);
  _speedChip->setPalette(palette);
  _speedChip->setText(speedChipText());
  _slider->update();
}

void DebugSectionWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(material::kOrange800), 1));
  painter.setBrush(withAlpha(Qt::black, 0.54));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(Qt::black, 0.38));
  // The section paints before its children, so this box ends up beneath the transparent dump. The
  // scroll area's geometry is already in the section's coordinates.
  painter.drawRoundedRect(QRectF(_infoScroll->geometry()), 4, 4);
}

// --- The numbers and texts -----------------------------------------------------------------------

double DebugSectionWidget::_sliderToMultiplier(double position) {
  // Positions 0 to 1 give exponents -4 to 1. Position 0 yields 2^-4 = 0.0625, which the end label
  // calls 16x, and position 1 yields 2, labelled 0.5x: a smaller multiplier means faster
  // animation. Position 0.5 gives 2^-1.5, about 0.354.
  const double exponent = 5.0 * position - 4.0;
  double multiplier = 0;
  // Doubling keeps whole powers exact whatever pow() would round to. Exponents 2 and 3 need a
  // position above 1, which dragTo() never passes.
  if (exponent == 0.0 || exponent == 1.0 || exponent == 2.0 || exponent == 3.0) {
    multiplier = 1.0;
    for (int i = 0; i < static_cast<int>(exponent); ++i) multiplier *= 2.0;
  } else {
    multiplier = std::pow(2.0, exponent);
  }
  return std::clamp(multiplier, AnimationConfig::kMinMultiplier, AnimationConfig::kMaxMultiplier);
}

double DebugSectionWidget::_multiplierToSlider(double multiplier) {
  if (multiplier <= AnimationConfig::kMinMultiplier) return 0.0;
  if (multiplier >= AnimationConfig::kMaxMultiplier) return 1.0;
  return std::clamp((std::log2(multiplier) + 4.0) / 5.0, 0.0, 1.0);
}

// The bounds are inclusive and tested in rising order, so the first match wins: 0.25 is green 600,
// 1.0 is orange, and anything above 1.5 keeps the initial red.
QColor DebugSectionWidget::_getSpeedColor(double m) {
  QRgb color = 0xFFE53935;  // red 600
  if (m <= 0.125) {
    color = 0xFF2E7D32;  // green 800
  } else if (m <= 0.25) {
    color = 0xFF43A047;  // green 600
  } else if (m <= 0.5) {
    color = 0xFF7CB342;  // light green 600
  } else if (m <= 0.75) {
    color = 0xFFC0CA33;  // lime 600
  } else if (m <= 1.25) {
    color = 0xFFFB8C00;  // orange 600
  } else if (m <= 1.5) {
    color = 0xFFF4511E;  // deep orange 600
  }
  return QColor::fromRgba(color);
}

// Player one comes first whichever side is human, so a human playing second reads "AI: 6h 39d |
// You: 5h 40d".
std::string DebugSectionWidget::_buildPlayerStatsText(const GameState& state, Player humanPlayer) {
  const auto side = [&](Player player) {
    const PlayerState& stats = state.getPlayerState(player);
    return fmt::format("{}: {}h {}d", player == humanPlayer ? "You" : "AI", stats.hand.size(), stats.deck.size());
  };
  return side(Player::player1) + " | " + side(Player::player2);
}

std::string DebugSectionWidget::_buildDebugInfo(const MatchGameplayState& gameplayState, bool showHidden) {
  // A hovered card ends the function inside this block, so tile and unit are not looked at and
  // showHidden has no effect on it.
  if (const CardRef card = gameplayState.hoveredCard()) {
    std::string text = "=== CARD ===\n";
    text += fmt::format("Name: {}\nID: {}\nCost: {}\nKarma: {}\n", card->name, card->id, card->cost, card->karma);
    text += "Type: " + card->type + (card->subtype ? " (" + *card->subtype + ")" : "") + "\n";
    text += "Rarity: " + card->rarity + "\n";
    if (card->stats) {
      const CardStats& stats = *card->stats;
      text += fmt::format("\n=== STATS ===\nHP: {}\nATK: {}\nDEF: {}\nSpeed: {}\nMove: {}\n", stats.hp,
                          optionalText(stats.atk), optionalText(stats.def), optionalText(stats.speed),
                          optionalText(stats.move));
    }
    if (!card->description.empty()) text += "\n=== DESCRIPTION ===\n" + card->description;
    if (!card->effects.empty()) {
      text += "\n\n=== EFFECTS ===\n";
      int number = 1;
      for (const CardEffect& effect : card->effects) {
        text += fmt::format("{}. {}\n   Trigger: {}\n", number++, effect.description, effect.trigger);
        // The condition is dumped as JSON on a single line, and a null one is left out entirely.
        if (!effect.condition.is_null()) text += "   Condition: " + effect.condition.dump() + "\n";
      }
    }
    if (card->flavorText && !card->flavorText->empty()) text += "\n=== FLAVOR ===\n" + *card->flavorText;
    return text;
  }

  const GameState* state = gameplayState.gameManager.gameState.get();
  // The hint covers both nothing hovered and no game state to look the cell up in.
  if (!gameplayState.hoveredPosition || state == nullptr) return "Hover over a tile or card";
  const Position cell = *gameplayState.hoveredPosition;
  const Tile* tile = state->getTile(cell);
  // Outside the developer build the dump knows what the human side knows.
  const std::optional<Player> viewer = showHidden ? std::nullopt : std::optional<Player>(gameplayState.humanPlayer);
  std::string text = fmt::format("=== TILE ===\nPosition: ({}, {})\n", cell.row, cell.col);
  if (tile == nullptr) {
    text += "Type: null\nHighlighted: false\nEffects: null\nTraps: none";
  } else {
    text += fmt::format("Type: {}\nHighlighted: {}\nEffects: {}\n", kTileTypeTable.name(tile->type),
                        boolText(tile->isHighlighted), joined(tile->effects));
    std::vector<std::string> traps;
    for (const TileTrap& trap : tile->traps) {
      // Without a viewer nothing is skipped. For viewer player1, a trap of player2 is listed only
      // once revealed, while player1's own are listed either way.
      if (viewer && trap.owner != *viewer && !trap.isRevealed) continue;
      traps.push_back(fmt::format("{} ({})", trap.cardName, kTrapTypeTable.name(trap.trapType)));
    }
    text += "Traps: " + joined(traps);
  }
  UnitRef unit = state->unitAt(cell);
  // For a limited viewer the real unit is replaced by the one the board cell would show. If that
  // is empty, the whole unit block is left out, so the dump gives no hint of a hidden unit.
  if (unit && viewer) unit = boardCellSight(*state, viewer, cell, unit).shownUnit;
  if (unit) {
    const UnitOnBoard& u = *unit;
    // A unit may lack a card or an owner: the name is then empty, the second HP figure 0 and the
    // owner "neutral".
    text += fmt::format("\n\n=== UNIT ===\nName: {}\nID: {}\nOwner: {}\nCategory: {}\nZ-Index: {}\n",
                        u.card ? u.card->name : std::string(), u.instanceId,
                        u.owner ? kPlayerTable.name(*u.owner) : std::string_view("neutral"),
                        kUnitCategoryTable.name(u.category), u.zIndex);
    // HP pairs the unit's present value with the one on its card, so a unit at 3 whose card says 5
    // reads "3/5".
    text += fmt::format("HP: {}/{}\nATK: {} | DEF: {}\nSpeed: {} | Move: {}\nVision: {}\n", u.hp,
                        u.card && u.card->stats ? u.card->stats->hp : 0, u.atk, u.def, u.speed, u.move, u.visionRange);
    text += fmt::format("HasMoved: {} | HasAttacked: {}\nTapped: {}\nBlocksMove: {} | BlocksVision: {}\nStatus: {}",
                        boolText(u.hasMoved), boolText(u.hasAttacked), boolText(u.isTapped), boolText(u.blocksMovement),
                        boolText(u.blocksVision), joined(u.statuses));
  }
  return text;
}

}  // namespace zv
