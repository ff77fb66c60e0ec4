/*
 * Builds the hub for play on the local network and keeps its widgets in step with a LanModeState.
 * Input handlers only pass the player's choices to that state; its onChanged callback runs
 * _rebuild, which copies the state into the widgets and ends in _layoutBody, which places them by
 * hand. The tile, chip and header widgets paint themselves from the values handed to them and
 * report taps by signal. Host and Join push a new screen over the hub with a copy of the current
 * choices. The widgets have to exist before onChanged is set, and the destructor closes the state
 * before any member goes.
 */
#include "screens/online/lan_mode_screen.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <utility>

#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/online/lan_host_screen.h"
#include "screens/online/lan_join_screen.h"
#include "screens/online/lan_views.h"
#include "services/qt/qt_text.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"

namespace zv {

namespace {

// The accent of whatever is chosen. The style sheets below repeat it by hand as #81D4FA and
// rgba(129,212,250), so a new colour has to be changed there too.
constexpr QRgb kLanChosenBorder = 0xFF81D4FA;
// Extra data on each deck row, written by _fillDeckList and read by LanDeckDelegate. The roles
// start at UserRole + 1 because addItem keeps the deck id in UserRole itself.
constexpr int kLanDeckRoleCount = Qt::UserRole + 1;
constexpr int kLanDeckRoleComplete = Qt::UserRole + 2;

// The deck list's rows: the name cut with an ellipsis, then the card count and its mark, green from
// 60 cards on and orange below.
class LanDeckDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws the whole row without the base class, working from the right edge to the left: mark,
  // count, then the name in what remains. The row's own icon is therefore not drawn here.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if ((option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) != 0)
      painter->fillRect(option.rect, QColor(255, 255, 255, 28));
    const QRectF box = QRectF(option.rect).adjusted(10, 0, -10, 0);
    const bool complete = index.data(kLanDeckRoleComplete).toBool();
    const QColor mark = QColor::fromRgba(complete ? material::kGreen400 : material::kOrange400);
    const QFontMetricsF metrics(option.font);
    const double iconSize = metrics.height();
    // The right end of the free room, moved left after each part. With a right edge of 200, a 16
    // px icon and a 20 px count, the icon covers 184 to 200, the count 158 to 178, and the name
    // must end at 148.
    double right = box.right();
    IconFont::instance().paint(*painter, complete ? "check_circle" : "warning",
                               QPointF(right - iconSize / 2, box.center().y()), iconSize, mark);
    right -= iconSize + 6;
    const QString count = index.data(kLanDeckRoleCount).toString();
    const double countWidth = metrics.horizontalAdvance(count);
    painter->setFont(option.font);
    painter->setPen(mark);
    drawBoxedText(*painter, QRectF(right - countWidth, box.top(), countWidth, box.height()), Qt::AlignVCenter, count);
    right -= countWidth + 10;
    painter->setPen(Qt::white);
    drawBoxedText(*painter, QRectF(box.left(), box.top(), right - box.left(), box.height()),
                  Qt::AlignVCenter | Qt::AlignLeft,
                  metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, right - box.left()));
    // The painter belongs to the list view and serves the next rows too, so pen, font and render
    // hint must not leak out.
    painter->restore();
  }
  // Keeps the base width but sets the height to one text line plus 12 px, cut to a whole number: a
  // 16.8 px line gives 28.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(static_cast<int>(QFontMetricsF(option.font).height() + 12));
    return size;
  }
};

// The side chips from left to right.
constexpr std::array<PlayerSide, 3> kLanChipSides{PlayerSide::random, PlayerSide::sun, PlayerSide::moon};

// Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11. A plain cast would cut it
// to 10.
int lanPx(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

namespace lan_mode_views {

RadioTile::RadioTile(QString title, QWidget* parent) : QWidget(parent), _title(std::move(title)) {
  setCursor(Qt::PointingHandCursor);
}

// Only stores the mark and asks for a repaint. It emits nothing, so _rebuild can call it without
// setting off another change.
void RadioTile::setSelected(bool selected) {
  _selected = selected;
  update();
}

void RadioTile::setSubtitle(QString subtitle) {
  _subtitle = std::move(subtitle);
  update();
}

// Uses a flag of its own instead of QWidget::setEnabled, so the child widgets keep their enabled
// state. Mouse events still arrive, and mouseReleaseEvent drops them by this flag.
void RadioTile::setTileEnabled(bool enabled) {
  _enabled = enabled;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void RadioTile::setSizes(double title, double subtitle, double icon) {
  _titleSize = title;
  _subtitleSize = subtitle;
  _iconSize = icon;
  update();
}

// A tap counts on release and only inside the tile, so pressing and then dragging off cancels it.
void RadioTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && _enabled && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void RadioTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity holds for this painter only; a child widget paints itself and is not dimmed by it.
  if (!_enabled) painter.setOpacity(0.5);
  const QColor accent = QColor::fromRgba(kLanChosenBorder);
  paintRoundedBox(painter, QRectF(rect()), 8, _selected ? withAlpha(accent, 0.10) : QColor(255, 255, 255, 8),
                  _selected ? withAlpha(accent, 0.7) : QColor(255, 255, 255, 30), 1);
  // Half an icon of margin on both sides of the mark. For a 22 px icon the inset is 11, the mark
  // is centred at x 22 and the text starts at 44.
  const double inset = 0.5 * _iconSize;
  IconFont::instance().paint(painter, _selected ? "radio_button_checked" : "radio_button_unchecked",
                             QPointF(inset + _iconSize / 2, height() / 2.0), _iconSize,
                             _selected ? accent : QColor::fromRgba(material::kGrey400));
  const double left = inset * 2 + _iconSize;
  // A child at the end (the deck list) takes the room to the right of the text.
  double right = width() - inset;
  // Hidden children take no room, so the text gets the full width back once the list and the
  // spinner are hidden. The leftmost visible child sets the limit.
  for (const QObject* child : children())
    if (const auto* widget = qobject_cast<const QWidget*>(child); widget != nullptr && widget->isVisible())
      right = std::min<double>(right, widget->geometry().left() - inset);
  const double room = std::max(0.0, right - left);
  const QFont titleFont = weightedFont(_titleSize, QFont::DemiBold);
  const QFont subtitleFont = weightedFont(_subtitleSize);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  const bool twoLines = !_subtitle.isEmpty();
  // The lines are centred as one block. An 18 px title and a 14 px subtitle make 34, so in a 60 px
  // tile the title starts at 13 and the subtitle at 33; without a subtitle the title starts at 21.
  const double block = titleMetrics.height() + (twoLines ? subtitleMetrics.height() + 2 : 0);
  double y = (height() - block) / 2;
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(left, y, room, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_title, Qt::ElideRight, room));
  if (twoLines) {
    y += titleMetrics.height() + 2;
    painter.setFont(subtitleFont);
    painter.setPen(QColor::fromRgba(lan_views::kLanMuted));
    drawBoxedText(painter, QRectF(left, y, room, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, room));
  }
}

SideChip::SideChip(QString label, std::string icon, QColor color, QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _icon(std::move(icon)), _color(color) {
  setCursor(Qt::PointingHandCursor);
}

void SideChip::setChosen(bool chosen) {
  _chosen = chosen;
  update();
}

void SideChip::setSizes(double icon, double text) {
  _iconSize = icon;
  _textSize = text;
  update();
}

void SideChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void SideChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor chosenBorder = QColor::fromRgba(kLanChosenBorder);
  const bool hover = underMouse();
  paintRoundedBox(painter, QRectF(rect()), 10,
                  _chosen ? withAlpha(_color, 0.18) : QColor(255, 255, 255, hover ? 20 : 8),
                  _chosen ? chosenBorder : QColor(255, 255, 255, hover ? 70 : 40), _chosen ? 2.5 : 1);
  const QFont font = weightedFont(_textSize, _chosen ? QFont::Bold : QFont::Normal);
  const QFontMetricsF metrics(font);
  // Icon, 4 px gap and label are centred together. A 24 px icon over a 16 px label makes 44, so in
  // an 80 px chip the icon starts at 18 and the label at 46.
  const double block = _iconSize + 4 + metrics.height();
  const double top = (height() - block) / 2;
  IconFont::instance().paint(painter, _icon, QPointF(width() / 2.0, top + _iconSize / 2), _iconSize,
                             _chosen ? _color : QColor::fromRgba(material::kGrey));
  painter.setFont(font);
  painter.setPen(_chosen ? QColor(Qt::white) : QColor::fromRgba(material::kGrey400));
  // Leaves 4 px at each side; a chip narrower than 8 px gets no label room instead of a negative
  // width.
  const double room = std::max(0.0, width() - 8.0);
  drawBoxedText(painter, QRectF(4, top + _iconSize + 4, room, metrics.height()), Qt::AlignCenter,
                metrics.elidedText(_label, Qt::ElideRight, room));
}

SectionHeader::SectionHeader(QString title, std::string icon, QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _icon(std::move(icon)) {}

void SectionHeader::setTextSize(double pixels) {
  _textSize = pixels;
  update();
}

void SectionHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = QColor::fromRgba(material::kBlue200);
  // The icon follows the text size: 12 px text gives a 16.8 px icon and a title starting at 24.8.
  const double icon = _textSize * 1.4;
  IconFont::instance().paint(painter, _icon, QPointF(icon / 2, height() / 2.0), icon, ink);
  QFont font = weightedFont(_textSize, QFont::Bold);
  // Set before the metrics are taken below, so that the cut with an ellipsis counts the extra 1.2
  // px per letter.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  painter.setFont(font);
  painter.setPen(ink);
  const double left = icon + 8;
  const double room = std::max(0.0, width() - left);
  // Capitals are made only while painting; title() still returns the text as it was given.
  drawBoxedText(painter, QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(font).elidedText(_title.toUpper(), Qt::ElideRight, room));
}

}  // namespace lan_mode_views

LanModeScreen::LanModeScreen(ScreenContext& context, NetworkSources& network, LanModeSources sources, QWidget* parent)
    : QWidget(parent), _context(context), _network(network), _state(std::move(sources)) {
  setObjectName(QStringLiteral("lanModeScreen"));
  lan_views::paintGround(*this);
  _titleBar = new lan_views::TitleBar(QStringLiteral("LAN Play"), kTitleBarHeight, this);
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { back(); });
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("lanModeBody"));

  _headerIcon = new QLabel(_body);
  _title = lan_views::label(_body, QStringLiteral("LAN Play"), 20, Qt::white, true);
  _subtitle = lan_views::label(_body, QStringLiteral("Play with others on your local network"), 12,
                               QColor::fromRgba(lan_views::kLanMuted));
  _name = new QLineEdit(_body);
  _name->setObjectName(QStringLiteral("lanNameField"));
  _name->setText(toQString(_state.nameText()));
  _name->setPlaceholderText(QStringLiteral("Your name"));
  // The person icon sits inside the field, before the text.
  QLabel* person = lan_views::iconLabel(_name, "person", 18, QColor::fromRgba(lan_views::kLanMuted));
  person->setObjectName(QStringLiteral("lanNameIcon"));
  // Lets a click on the icon fall through to the field, which then takes the focus as usual.
  person->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Keeps the text clear of the 18 px icon, which _layoutBody puts at x 10.
  _name->setTextMargins(22, 0, 0, 0);
  _name->setStyleSheet(
      QStringLiteral("QLineEdit { background: rgba(255,255,255,0.06); color: white; border: 1px solid "
                     "rgba(255,255,255,0.25); border-radius: 8px; padding: 0 8px; }"
                     "QLineEdit:focus { border: 1px solid #81D4FA; }"));
  // Connected after the first setText, so filling the field from the state is not written back to
  // it.
  connect(_name, &QLineEdit::textChanged, this, [this](const QString& text) { _state.setNameText(toStdString(text)); });

  _deckPanel = new lan_views::Panel(_body);
  _deckPanel->setObjectName(QStringLiteral("lanDeckPanel"));
  _deckHeader = new lan_mode_views::SectionHeader(QStringLiteral("Your Deck"), "style", _deckPanel);
  _randomTile = new lan_mode_views::RadioTile(QStringLiteral("Random Deck"), _deckPanel);
  _randomTile->setObjectName(QStringLiteral("lanRandomDeckTile"));
  _randomTile->setSubtitle(QStringLiteral("Auto-generated"));
  _savedTile = new lan_mode_views::RadioTile(QStringLiteral("Saved Deck"), _deckPanel);
  _savedTile->setObjectName(QStringLiteral("lanSavedDeckTile"));
  // A child of the saved tile: its position is in tile coordinates, and the tile's paintEvent
  // finds it among its children and shortens the text.
  _deckList = new QComboBox(_savedTile);
  _deckList->setObjectName(QStringLiteral("lanDeckList"));
  _deckList->setPlaceholderText(QStringLiteral("Select deck..."));
  _deckList->setItemDelegate(new LanDeckDelegate(_deckList));
  _deckList->setStyleSheet(
      QStringLiteral("QComboBox { background: rgba(0,0,0,0.35); color: white; border: 1px solid "
                     "rgba(129,212,250,0.6); border-radius: 6px; padding: 2px 8px; }"
                     "QComboBox::drop-down { border: none; width: 18px; }"
                     "QComboBox QAbstractItemView { background: #1E1D27; color: white; border: 1px "
                     "solid rgba(129,212,250,0.6); }"));
  _deckList->hide();
  _deckSpinner = new ProgressRing(context.frames, 18, QColor::fromRgba(ProgressRing::kDefaultColor), _savedTile);
  _deckSpinner->hide();
  // The tiles do not mark themselves when tapped. The marks are set in _rebuild from the state, so
  // the two can't both end up selected.
  connect(_randomTile, &lan_mode_views::RadioTile::tapped, this, [this] { _state.chooseRandomDeck(); });
  connect(_savedTile, &lan_mode_views::RadioTile::tapped, this, [this] { _state.chooseSavedDeck(); });
  // The activated signal comes from a pick by the player and not from setCurrentIndex, so
  // refilling the list never counts as a choice.
  connect(_deckList, &QComboBox::activated, this, [this](int index) {
    const QVariant id = _deckList->itemData(index);
    // A row without an id, or an index outside the list, yields an invalid QVariant and is
    // ignored.
    if (!id.isValid()) return;
    _tasks.spawn(_state.pickDeck(id.toLongLong()), "lan hub: deck");
  });

  _sidePanel = new lan_views::Panel(_body);
  _sidePanel->setObjectName(QStringLiteral("lanSidePanel"));
  _sideHeader = new lan_mode_views::SectionHeader(QStringLiteral("Your Side (Host Only)"), "flag", _sidePanel);
  _sideNote = lan_views::label(_sidePanel, QStringLiteral("Only applies when hosting"), 12,
                               QColor::fromRgba(lan_views::kLanMuted));
  // Must keep the order of kLanChipSides, since one index reads both: entry 1 is "Sun (1st)" here
  // and PlayerSide::sun there.
  const struct {
    const char* label;
    const char* icon;
    QRgb color;
  } chips[] = {{"Random", "casino", material::kGrey300},
               {"Sun (1st)", "wb_sunny", material::kAmber},
               {"Moon (2nd)", "nightlight_round", material::kLightBlue300}};
  for (std::size_t i = 0; i < _chips.size(); ++i) {
    _chips[i] = new lan_mode_views::SideChip(QString::fromUtf8(chips[i].label), chips[i].icon,
                                             QColor::fromRgba(chips[i].color), _sidePanel);
    // Copied into the handler, which runs long after this loop has ended.
    const PlayerSide side = kLanChipSides[i];
    connect(_chips[i], &lan_mode_views::SideChip::tapped, this, [this, side] { _state.chooseSide(side); });
  }

  _hostButton = new HostPanelButton(QStringLiteral("Host Game"), "cell_tower", QColor::fromRgba(material::kGreen700),
                                    HostPanelButton::Style::filled, _body);
  _hostButton->setObjectName(QStringLiteral("lanHostButton"));
  _joinButton = new HostPanelButton(QStringLiteral("Join Game"), "search", QColor::fromRgba(material::kBlue700),
                                    HostPanelButton::Style::filled, _body);
  _joinButton->setObjectName(QStringLiteral("lanJoinButton"));
  connect(_hostButton, &TapArea::tapped, this, [this] { navigateHost(); });
  connect(_joinButton, &TapArea::tapped, this, [this] { navigateJoin(); });

  // Set only now because _rebuild uses nearly every widget made above without a null check.
  _state.onChanged = [this] { _rebuild(); };
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings, [this] { _layoutBody(); });
  _rebuild();
  // Started last, so that any change the loading reports finds a finished screen that has already
  // been drawn up once from the initial state.
  _tasks.spawn(_state.loadSetupData(), "lan hub: decks");
}

// Clearing _mounted first turns a late onChanged, even one raised by close(), into a no-op. The
// members then go in reverse order, _tasks before _state, and the child widgets last, in QWidget's
// destructor.
LanModeScreen::~LanModeScreen() {
  _mounted = false;
  _state.close();
}

// Each call of the factory makes a new hub with the default sources. It holds both arguments by
// reference, so they must outlive the table's use of it.
void LanModeScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  routes.add(std::string(kRoute), [&context, &network] { return std::make_unique<LanModeScreen>(context, network); });
}

// Does nothing when the hub is not inside a navigator.
void LanModeScreen::navigateHost() {
  Navigator* navigator = findNavigator(this);
  if (navigator == nullptr) return;
  // Local references let the builder below capture the two objects themselves and not `this`, so
  // it doesn't depend on the hub when it runs.
  ScreenContext& context = _context;
  NetworkSources& network = _network;
  // Taken at the moment of the tap and captured by value; later edits in the hub don't reach the
  // screen that was opened.
  const LanPlayerChoice choice = _state.hostChoice();
  navigator->pushRoute(std::make_unique<StandardPageRoute>(
      RouteSettings{}, [&context, &network, choice](const RouteArgument&) -> std::unique_ptr<QWidget> {
        return std::make_unique<LanHostScreen>(context, network, choice);
      }));
}

// Works like navigateHost, but takes the state's joinChoice and opens the join screen. The choice
// is again a copy from the moment of the tap.
void LanModeScreen::navigateJoin() {
  Navigator* navigator = findNavigator(this);
  if (navigator == nullptr) return;
  ScreenContext& context = _context;
  NetworkSources& network = _network;
  const LanPlayerChoice choice = _state.joinChoice();
  navigator->pushRoute(std::make_unique<StandardPageRoute>(
      RouteSettings{}, [&context, &network, choice](const RouteArgument&) -> std::unique_ptr<QWidget> {
        return std::make_unique<LanJoinScreen>(context, network, choice);
      }));
}

void LanModeScreen::back() { backOrFallback(this, kMainMenuRoute); }

void LanModeScreen::resizeEvent(QResizeEvent*) { _layoutBody(); }

// The one way from state to widgets. It can run any number of times, since it overwrites what it
// shows and changes nothing in the state.
void LanModeScreen::_rebuild() {
  if (!_mounted) return;
  const bool random = _state.useRandomDeck();
  _randomTile->setSelected(random);
  _savedTile->setSelected(!random);
  _savedTile->setTileEnabled(_state.savedDeckEnabled());
  const bool listShown = !random;
  _savedTile->setSubtitle(!_state.savedDeckEnabled() ? QStringLiteral("No saved decks") : QString());
  // Spinner and list exclude each other: with the saved deck chosen the spinner shows while decks
  // load and the list afterwards; with the random deck neither shows.
  _deckSpinner->setVisible(listShown && _state.decksLoading());
  _deckList->setVisible(listShown && !_state.decksLoading());
  if (listShown) _fillDeckList();
  for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setChosen(kLanChipSides[i] == _state.hostSide());
  _layoutBody();
  update();
}

void LanModeScreen::_fillDeckList() {
  // Clearing, adding and selecting would otherwise emit currentIndexChanged for changes the player
  // did not make.
  const QSignalBlocker quiet(_deckList);
  _deckList->clear();
  // Stays -1 when the selected deck is not among the entries; the box then shows its "Select
  // deck..." placeholder.
  int chosen = -1;
  for (const LanDeckEntry& entry : _state.deckEntries()) {
    _deckList->addItem(toQString(entry.name), QVariant::fromValue<qlonglong>(entry.deckId));
    const int row = _deckList->count() - 1;
    // Stored as text, ready for the delegate to measure and draw.
    _deckList->setItemData(row, QString::number(entry.totalCards), kLanDeckRoleCount);
    _deckList->setItemData(row, entry.complete, kLanDeckRoleComplete);
    // This icon is for the closed box. The open rows get the same mark from LanDeckDelegate, so
    // symbols and colours must be kept alike in both places.
    _deckList->setItemIcon(row, QIcon(IconFont::instance().pixmap(
                                    entry.complete ? "check_circle" : "warning", 16,
                                    QColor::fromRgba(entry.complete ? material::kGreen400 : material::kOrange400))));
    if (_state.selectedDeckId() == entry.deckId) chosen = row;
  }
  _deckList->setCurrentIndex(chosen);
}

// Places everything from the current size: header on top, buttons at the bottom, panels in the
// room between. The panels must get their geometry before their contents, which are measured from
// the panels' new widths and heights.
void LanModeScreen::_layoutBody() {
  const int w = width();
  const int bodyHeight = std::max(0, height() - kTitleBarHeight);
  _titleBar->setGeometry(0, 0, w, kTitleBarHeight);
  _body->setGeometry(0, kTitleBarHeight, w, bodyHeight);
  _layout = LanModeLayout::forBody(w, bodyHeight);
  const LanModeLayout& L = _layout;
  const int p = lanPx(L.padding);
  const int gap = lanPx(L.gap);

  // Header row.
  const int icon = lanPx(L.headerIcon);
  _headerIcon->setPixmap(IconFont::instance().pixmap("lan", icon, QColor::fromRgba(material::kBlue200)));
  _title->setFont(weightedFont(L.title, QFont::Bold));
  _subtitle->setFont(weightedFont(L.subtitle));
  const int titleHeight = lanPx(QFontMetricsF(_title->font()).height()) + 2;
  const int subtitleHeight = lanPx(QFontMetricsF(_subtitle->font()).height()) + 4;
  const int nameHeight = lanPx(L.nameHeight);
  // The tallest of icon, text block and name field sets the row's height, and each of them is
  // centred in it.
  const int headerHeight = std::max({icon, titleHeight + subtitleHeight, nameHeight});
  const int nameWidth = lanPx(L.nameWidth);
  _name->setFont(weightedFont(L.tileTitle));
  _name->setGeometry(w - p - nameWidth, p + (headerHeight - nameHeight) / 2, nameWidth, nameHeight);
  if (auto* person = _name->findChild<QLabel*>(QStringLiteral("lanNameIcon")); person != nullptr)
    person->move(10, (nameHeight - person->height()) / 2);
  _headerIcon->setGeometry(p, p + (headerHeight - icon) / 2, icon, icon);
  const int textLeft = p + icon + gap;
  // What remains between icon and name field. With width 800, padding 16, icon 32, gap 12 and a
  // 200 px field, the text starts at 60 and is 512 wide, ending 12 px before the field at 584.
  const int textWidth = std::max(0, w - p - nameWidth - gap - textLeft);
  const int textTop = p + (headerHeight - titleHeight - subtitleHeight) / 2;
  _title->setGeometry(textLeft, textTop, textWidth, titleHeight);
  _subtitle->setGeometry(textLeft, textTop + titleHeight, textWidth, subtitleHeight);
  // Cut from the full sentence each time, not from the label's present text, so a wider window
  // brings the lost words back.
  _subtitle->setText(QFontMetricsF(_subtitle->font())
                         .elidedText(QStringLiteral("Play with others on your local network"), Qt::ElideRight,
                                     std::max(0, textWidth - 6)));

  // Action buttons at the bottom.
  const int buttonHeight = lanPx(L.buttonHeight);
  // One row or two: 48 px buttons with a gap of 12 take 48 side by side and 108 stacked.
  const int buttonsHeight = L.buttonsSideBySide ? buttonHeight : 2 * buttonHeight + gap;
  const int buttonsTop = bodyHeight - p - buttonsHeight;
  for (HostPanelButton* button : {_hostButton, _joinButton}) {
    button->setTextSize(L.buttonText);
    button->setIconSize(L.buttonText * 1.3);
  }
  const int inner = std::max(0, w - 2 * p);
  if (L.buttonsSideBySide) {
    const int half = (inner - gap) / 2;
    _hostButton->setGeometry(p, buttonsTop, half, buttonHeight);
    // The second button takes the odd pixel: an inner width of 761 with a gap of 12 gives 374 and
    // 375, so the row ends exactly at the padding.
    _joinButton->setGeometry(p + half + gap, buttonsTop, inner - half - gap, buttonHeight);
  } else {
    _hostButton->setGeometry(p, buttonsTop, inner, buttonHeight);
    _joinButton->setGeometry(p, buttonsTop + buttonHeight + gap, inner, buttonHeight);
  }

  // The two panels between.
  const int areaTop = p + headerHeight + gap;
  const int areaHeight = std::max(0, buttonsTop - gap - areaTop);
  if (L.wide) {
    // The deck panel gets three fifths and the side panel the rest. Multiplying before the integer
    // division keeps the precision: inner 800 and gap 10 give 474 and 316.
    const int deckWidth = (inner - gap) * 3 / 5;
    _deckPanel->setGeometry(p, areaTop, deckWidth, areaHeight);
    _sidePanel->setGeometry(p + deckWidth + gap, areaTop, inner - deckWidth - gap, areaHeight);
  } else {
    const int deckHeight = (areaHeight - gap) * 3 / 5;
    _deckPanel->setGeometry(p, areaTop, inner, deckHeight);
    _sidePanel->setGeometry(p, areaTop + deckHeight + gap, inner, areaHeight - deckHeight - gap);
  }

  // Inside the deck panel.
  const int sectionHeight = lanPx(L.sectionText * 1.8);
  const int panelInner = std::max(0, _deckPanel->width() - 2 * p);
  _deckHeader->setTextSize(L.sectionText);
  _deckHeader->setGeometry(p, p, panelInner, sectionHeight);
  // High enough for two text lines with padding, or for the radio mark if that is larger. Title
  // 15, subtitle 12, gap 8 and icon 22 give the larger of 49 and 30.
  const int tileHeight = std::max(lanPx(L.tileTitle + L.tileSubtitle + 2 * L.gap + 6), lanPx(L.radioIcon + L.gap));
  const int tileGap = std::max(4, gap / 2);
  for (lan_mode_views::RadioTile* tile : {_randomTile, _savedTile})
    tile->setSizes(L.tileTitle, L.tileSubtitle, L.radioIcon);
  _randomTile->setGeometry(p, p + sectionHeight + gap, panelInner, tileHeight);
  _savedTile->setGeometry(p, p + sectionHeight + gap + tileHeight + tileGap, panelInner, tileHeight);
  // The list leaves the tile's title its whole width.
  const double titleRoom =
      L.radioIcon * 3 +
      QFontMetricsF(weightedFont(L.tileTitle, QFont::DemiBold)).horizontalAdvance(_savedTile->title());
  // The three icon widths in titleRoom are the tile's margins: two before the text, half before
  // the list and half after it. With 400 px inside, a 22 px icon and a 90 px title, 244 px remain,
  // below the limit of 280 at scale 1.
  const int listWidth = std::min(lanPx(280 * L.scale), std::max(0, panelInner - lanPx(titleRoom)));
  const int listHeight = std::min(tileHeight - 8, lanPx(L.tileTitle * 2.1));
  _deckList->setFont(weightedFont(L.tileSubtitle + 1));
  _deckList->setGeometry(panelInner - listWidth - lanPx(L.radioIcon * 0.5), (tileHeight - listHeight) / 2, listWidth,
                         listHeight);
  // The 18 is the size the ring was built with; change both together.
  _deckSpinner->move(panelInner - 18 - lanPx(L.radioIcon), (tileHeight - 18) / 2);

  // Inside the side panel.
  const int sideInner = std::max(0, _sidePanel->width() - 2 * p);
  _sideHeader->setTextSize(L.sectionText);
  _sideHeader->setGeometry(p, p, sideInner, sectionHeight);
  _sideNote->setFont(weightedFont(L.tileSubtitle));
  const int noteHeight = lanPx(QFontMetricsF(_sideNote->font()).height()) + 4;
  _sideNote->setGeometry(p, p + sectionHeight + tileGap, sideInner, noteHeight);
  const int chipTop = p + sectionHeight + tileGap + noteHeight + gap;
  // Chips take their natural height, or less when the panel is too short, down to 0, so they stay
  // above the bottom padding.
  const int chipHeight =
      std::min(std::max(0, _sidePanel->height() - chipTop - p), lanPx(L.chipIcon + L.chipText * 1.5 + 2 * L.gap + 8));
  // Three chips and two gaps. The division drops a remainder: 300 px with gaps of 10 gives chips
  // of 93 and leaves 1 px free at the right.
  const int chipWidth = (sideInner - 2 * gap) / 3;
  for (std::size_t i = 0; i < _chips.size(); ++i) {
    _chips[i]->setSizes(L.chipIcon, L.chipText);
    _chips[i]->setGeometry(p + static_cast<int>(i) * (chipWidth + gap), chipTop, chipWidth, chipHeight);
  }
  // The tile's text room depends on where the list and spinner are and whether they show, so it
  // must be painted again after they change, even if its own size did not.
  _savedTile->update();
}

}  // namespace zv
