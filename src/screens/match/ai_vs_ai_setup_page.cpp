/*
 * Lays out the scrolling page where a spectator sets up a computer match, and draws its custom
 * parts: the cards, the list entries and the vision options. Data flows in a loop through the
 * page's owner. Input in a child widget becomes a signal, which the page re-emits with the side or
 * mode added, and the owner answers by passing the full set of choices to setChoices(). That call
 * updates the selectors, the speed, the auto-restart card, the vision options and the start
 * button, so the page must receive it once before its first showing and again after each change.
 */
#include "screens/match/ai_vs_ai_setup_page.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/settings/settings_views.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv {

namespace {

constexpr int kSetupColumnMaxWidth = 600;
constexpr QRgb kSetupCard = 0xFF1E1E24;
constexpr QRgb kSetupCardBorder = 0xFF34343C;
constexpr QRgb kSetupMutedInk = 0xFF9E9E9E;
constexpr double kSetupDimmedOpacity = 0.4;
// A role of its own keeps the archetype beside the name, which sits in the display role, so the
// delegate can fetch and style the two separately.
constexpr int kSetupRoleArchetype = Qt::UserRole + 1;
constexpr int kVisionOptionHeight = 44;

// Vertical centring is added to whatever alignment the caller passes. Word wrap starts on, so
// labels that must stay on one line switch it off after the call.
QLabel* setupLabel(QWidget* parent, const QFont& font, QColor ink, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

// A rounded box that holds one block of the page; `tint` colours it while its switch is on.
class SetupCard final : public QWidget {
 public:
  explicit SetupCard(QWidget* parent) : QWidget(parent) {}
  // An empty optional returns the card to its neutral colours.
  void setTint(std::optional<QColor> tint) {
    _tint = tint;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the widget. On a card 100 wide the
    // path runs from 0.5 to 99.5, so the stroke covers 0 to 100 and no edge is cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(_tint ? withAlpha(*_tint, 0.7) : QColor::fromRgba(kSetupCardBorder), 1));
    painter.setBrush(_tint ? withAlpha(*_tint, 0.15) : QColor::fromRgba(kSetupCard));
    painter.drawRoundedRect(box, 12, 12);
  }

 private:
  std::optional<QColor> _tint;
};

// A list entry: the character's name in bold and its archetype in small grey.
class PersonalityEntryDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws the entry without calling the base class, so the highlight for selected and hovered rows
  // has to be painted here as well.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view uses one painter for many entries, so font and pen changes must be undone before
    // returning.
    painter->save();
    if ((option.state & QStyle::State_Selected) != 0 || (option.state & QStyle::State_MouseOver) != 0)
      painter->fillRect(option.rect, QColor(255, 255, 255, 28));
    const QRectF box = QRectF(option.rect).adjusted(10, 0, -10, 0);
    const QFont name = weightedFont(14, QFont::Bold);
    const QFont archetype = weightedFont(11);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString kind = index.data(kSetupRoleArchetype).toString();
    // The name gets the room first and the archetype takes what is left. In a box 200 wide, a name
    // of 80 leaves the archetype starting 86 from the left with 114 to fill. A name needing 250 is
    // cut to 200 with an ellipsis, the archetype would start at 206, beyond the right edge, and it
    // is not drawn.
    const double nameWidth = std::min(box.width(), QFontMetricsF(name).horizontalAdvance(title));
    painter->setFont(name);
    painter->setPen(Qt::white);
    drawBoxedText(*painter, QRectF(box.left(), box.top(), nameWidth + 1, box.height()),
                  Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(name).elidedText(title, Qt::ElideRight, box.width()));
    const double left = box.left() + nameWidth + 6;
    if (left < box.right()) {
      painter->setFont(archetype);
      painter->setPen(QColor::fromRgba(kSetupMutedInk));
      drawBoxedText(*painter, QRectF(left, box.top(), box.right() - left, box.height()),
                    Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(archetype).elidedText(kind, Qt::ElideRight, box.right() - left));
    }
    painter->restore();
  }
  // Keeps the base width but takes the height from the bold name font plus 14 pixels of padding,
  // so a font height of 17 gives rows of 31.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(static_cast<int>(QFontMetricsF(weightedFont(14, QFont::Bold)).height() + 14));
    return size;
  }
};

// Only a pointer reaches fromUtf8, which reads up to the terminating zero, so the names in the
// table have to be zero-terminated.
QString archetypeText(const AIPersonality& personality) {
  return QStringLiteral("(%1)").arg(
      QString::fromUtf8(kCharacterArchetypeTable.name(personality.character.archetype).data()));
}

}  // namespace

// --- A vision option ------------------------------------------------------------------------------

AIvsAIVisionOption::AIvsAIVisionOption(QString label, QColor color, QWidget* parent)
    : TapArea(parent), _label(std::move(label)), _color(color) {
  setCursor(Qt::PointingHandCursor);
  // The label is painted by hand rather than held in a child widget, so it must be given to
  // assistive tools explicitly.
  setAccessibleName(_label);
  setMinimumHeight(kVisionOptionHeight);
}

// Repaints only when the flag really changes, which lets the page call this on all its options at
// every update.
void AIvsAIVisionOption::setChosen(bool chosen) {
  if (chosen == _chosen) return;
  _chosen = chosen;
  update();
}

// Measures with the bold font even while the option is not chosen, so choosing it neither changes
// the layout nor outgrows the box. A bold width of 61.3 plus 24 for padding is 85.3, rounded up to
// 86.
QSize AIvsAIVisionOption::sizeHint() const {
  const QFontMetricsF metrics(weightedFont(13, QFont::Bold));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_label) + 24)), kVisionOptionHeight};
}

// Equal to the preferred size, so a layout does not squeeze the option below the width of its bold
// label.
QSize AIvsAIVisionOption::minimumSizeHint() const { return sizeHint(); }

void AIvsAIVisionOption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the path, so the box shrinks by half its width on each side: 1.25 for
  // the chosen border of 2.5. The outer edge of the stroke then meets the widget's edge in both
  // states.
  const double border = _chosen ? 2.5 : 1.0;
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  const QColor grey = QColor::fromRgba(material::kGrey);
  painter.setPen(QPen(_chosen ? _color.lighter(130) : withAlpha(grey, 0.6), border));
  painter.setBrush(_chosen ? _color : withAlpha(grey, 0.12));
  painter.drawRoundedRect(box, 8, 8);
  painter.setFont(weightedFont(13, _chosen ? QFont::Bold : QFont::Normal));
  painter.setPen(_chosen ? QColor(Qt::white) : QColor(0xFFBDBDBD));
  drawBoxedText(painter, box, Qt::AlignCenter, _label);
}

// --- A personality selector -----------------------------------------------------------------------

AIvsAIPersonalitySelector::AIvsAIPersonalitySelector(QString title, QColor color, QWidget* parent)
    : QWidget(parent), _color(color) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = new QHBoxLayout();
  header->setSpacing(6);
  QLabel* heading = setupLabel(this, weightedFont(17, QFont::Bold), color);
  heading->setObjectName(QStringLiteral("selectorTitle"));
  heading->setText(title);
  header->addWidget(heading, 1);
  // Stays empty until setEntries() draws the icon in the colour that fits the random flag.
  _randomIcon = new QLabel(this);
  _randomIcon->setFixedSize(18, 18);
  header->addWidget(_randomIcon);
  _randomLabel = setupLabel(this, weightedFont(13, QFont::DemiBold), QColor::fromRgba(kSetupMutedInk));
  _randomLabel->setText(QStringLiteral("Random"));
  _randomLabel->setWordWrap(false);
  header->addWidget(_randomLabel);
  _random = new settings_views::ToggleSwitch(QColor::fromRgba(material::kAmber), this);
  _random->setObjectName(QStringLiteral("randomSwitch"));
  header->addWidget(_random);
  column->addLayout(header);

  _listBox = new QWidget(this);
  auto* listColumn = new QVBoxLayout(_listBox);
  listColumn->setContentsMargins(0, 0, 0, 0);
  _list = new QComboBox(_listBox);
  _list->setObjectName(QStringLiteral("personalityList"));
  _list->setFont(weightedFont(14, QFont::Bold));
  // The delegate draws the entries of the opened list. The closed box is painted by the combo box
  // itself and shows the name alone.
  _list->setItemDelegate(new PersonalityEntryDelegate(_list));
  _list->setMinimumHeight(40);
  // Applies the undimmed look once. setEntries() restyles only when the dimmed flag changes, so
  // without this call a side that starts out not random would keep the default style.
  _styleList();
  listColumn->addWidget(_list);
  column->addWidget(_listBox);

  _note = setupLabel(this, weightedFont(12), QColor::fromRgba(kSetupMutedInk));
  _note->setObjectName(QStringLiteral("selectorNote"));
  column->addWidget(_note);

  // The handler only reports the wish. Dimming the list and changing the note wait for the next
  // setEntries().
  connect(_random, &settings_views::ToggleSwitch::changed, this, [this](bool wanted) { Q_EMIT randomChanged(wanted); });
  // activated fires only when the user picks an entry, not when code sets the index, so showing a
  // choice does not report it back. Rows follow the order of _personalities, and the range check
  // covers a row that has no entry there.
  connect(_list, &QComboBox::activated, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(_personalities.size()))
      Q_EMIT personalityChosen(_personalities[static_cast<std::size_t>(row)]);
  });
}

// Brings the whole selector in line with the given values. Entries must not be null, since each is
// dereferenced for its name, but the choice may be: the list then shows no selection and, unless
// the side is random, the note is hidden.
void AIvsAIPersonalitySelector::setEntries(const std::vector<AIPersonalityRef>& personalities,
                                           const AIPersonalityRef& chosen, bool random) {
  // The rows are rebuilt only if the list differs, so a call that merely changes the choice or the
  // random flag leaves them alone.
  if (personalities != _personalities) {
    _personalities = personalities;
    // Clearing and refilling move the current index, as the first row added to an empty combo box
    // becomes current. The blocker hides these passing changes from listeners.
    const QSignalBlocker quiet(_list);
    _list->clear();
    for (const AIPersonalityRef& personality : _personalities) {
      _list->addItem(QString::fromStdString(personality->character.name));
      _list->setItemData(_list->count() - 1, archetypeText(*personality), kSetupRoleArchetype);
    }
  }
  const auto it = std::find(_personalities.begin(), _personalities.end(), chosen);
  {
    const QSignalBlocker quiet(_list);
    // An iterator's distance from the start is its row: the third personality gives 2. A choice
    // that is not in the list gives -1, which clears the selection.
    _list->setCurrentIndex(it == _personalities.end() ? -1 : static_cast<int>(it - _personalities.begin()));
  }
  _random->setOn(random);
  const QColor amber = QColor::fromRgba(material::kAmber);
  const QColor grey = QColor::fromRgba(kSetupMutedInk);
  _randomIcon->setPixmap(IconFont::instance().pixmap("shuffle", 18, random ? amber : grey));
  setLabelInk(_randomLabel, random ? amber : grey);
  // The choice stays selected while the side is random; the list just stops taking input, so
  // switching random off can show the same entry again.
  _list->setEnabled(!random);
  // Setting a style sheet makes Qt work out the widget's style again, so it is done only when the
  // dimmed state flips.
  if (_dimmed != random) {
    _dimmed = random;
    _styleList();
  }
  if (random) {
    _note->setFont(weightedFont(12, QFont::Normal, true));
    setLabelInk(_note, amber);
    _note->setText(QStringLiteral("Random personality each game"));
  } else {
    _note->setFont(weightedFont(12));
    setLabelInk(_note, grey);
    _note->setText(chosen != nullptr ? QString::fromStdString(chosen->character.lore.shortBio) : QString());
  }
  // Hiding an empty note also takes it out of the layout, so no blank line remains under the list.
  _note->setVisible(!_note->text().isEmpty());
}

QString AIvsAIPersonalitySelector::noteText() const { return _note->text(); }

// Tests both conditions because isEnabled() is also false while a parent widget is disabled, which
// alone does not mean the list was dimmed.
bool AIvsAIPersonalitySelector::isListDimmed() const { return !_list->isEnabled() && _dimmed; }

void AIvsAIPersonalitySelector::_styleList() {
  // Dimmed, every part of the list shows at the same fraction of its own opacity.
  const double opacity = _dimmed ? kSetupDimmedOpacity : 1.0;
  // Scales a colour's own alpha by the dimming factor and writes it as #AARRGGBB, a form Qt style
  // sheets accept. The background's 0.35 becomes 0.14 when dimmed, and the text's 1.0 becomes 0.4.
  const auto ink = [opacity](QColor color, double alpha) {
    return withAlpha(color, alpha * opacity).name(QColor::HexArgb);
  };
  // The last argument, the border of the opened list, skips the dimming: that list cannot be
  // opened while the box is disabled.
  _list->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; "
                                      "border-radius: 8px; padding: 4px 10px; }"
                                      "QComboBox::drop-down { border: none; width: 22px; }"
                                      "QComboBox QAbstractItemView { background: #1c1c24; color: white; border: 1px "
                                      "solid %4; selection-background-color: rgba(255,255,255,0.12); }")
                           .arg(ink(Qt::black, 0.35), ink(Qt::white, 1.0), ink(_color, 0.7),
                                withAlpha(_color, 0.7).name(QColor::HexArgb)));
}

// --- The page -------------------------------------------------------------------------------------

AIvsAISetupPage::AIvsAISetupPage(QWidget* parent) : QWidget(parent) {
  // Builds the page from top to bottom, each block being added to the column as it is created. No
  // choices are shown yet; those come with setChoices().
  setObjectName(QStringLiteral("aiVsAiSetupPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  // Lets the content follow the width of the view, so long labels wrap to the space there is.
  _scroll->setWidgetResizable(true);
  auto* content = new QWidget(_scroll);
  content->setObjectName(QStringLiteral("aiVsAiSetupContent"));
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(16, 16, 16, 24);
  auto* columnBox = new QWidget(content);
  columnBox->setMaximumWidth(kSetupColumnMaxWidth);
  // The column outweighs the side stretches by 100 to 1 until it reaches its maximum width, and
  // the sides then share the rest. A page 1000 wide has 968 inside the margins: the column takes
  // 600 and each side gets 184. On a narrow page the sides shrink to a few pixels.
  centre->addStretch(1);
  centre->addWidget(columnBox, 100);
  centre->addStretch(1);
  auto* column = new QVBoxLayout(columnBox);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  // The banner.
  auto* banner = new QHBoxLayout();
  QFont emoji = weightedFont(30);
  // The families are tried in order, so the second serves where the first is not installed.
  emoji.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  for (int i = 0; i < 3; ++i) {
    QLabel* part = i == 1 ? setupLabel(columnBox, weightedFont(26, QFont::Bold), Qt::white, Qt::AlignHCenter)
                          : setupLabel(columnBox, emoji, Qt::white, Qt::AlignHCenter);
    part->setWordWrap(false);
    part->setText(i == 1 ? QStringLiteral("AI vs AI Battle") : QStringLiteral("🤖"));
    if (i == 1) part->setObjectName(QStringLiteral("setupBanner"));
    banner->addWidget(part, i == 1 ? 0 : 0);
  }
  // Equal stretches at both ends centre the three banner parts, whatever their widths.
  banner->insertStretch(0, 1);
  banner->addStretch(1);
  column->addLayout(banner);

  // Each call appends one card to the column, so the order of the calls is the order on the page.
  // It returns the box, to be used as parent for the contents, and the layout that takes the rows.
  const auto card = [columnBox, column]() {
    auto* box = new SetupCard(columnBox);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(8);
    column->addWidget(box);
    return std::pair<SetupCard*, QVBoxLayout*>(box, rows);
  };

  auto [firstCard, firstRows] = card();
  _player1 =
      new AIvsAIPersonalitySelector(QStringLiteral("Player 1 (Blue)"), QColor::fromRgba(material::kBlue), firstCard);
  _player1->setObjectName(QStringLiteral("player1Selector"));
  firstRows->addWidget(_player1);

  QLabel* versus = setupLabel(columnBox, weightedFont(22, QFont::Black), QColor(0xFFE0E0E0), Qt::AlignHCenter);
  versus->setText(QStringLiteral("VS"));
  column->addWidget(versus);

  auto [secondCard, secondRows] = card();
  _player2 =
      new AIvsAIPersonalitySelector(QStringLiteral("Player 2 (Red)"), QColor::fromRgba(material::kRed), secondCard);
  _player2->setObjectName(QStringLiteral("player2Selector"));
  secondRows->addWidget(_player2);

  auto [speedCard, speedRows] = card();
  QLabel* speedTitle = setupLabel(speedCard, weightedFont(15, QFont::Bold), Qt::white);
  speedTitle->setText(QStringLiteral("Game Speed"));
  speedRows->addWidget(speedTitle);
  auto* track = new QHBoxLayout();
  QLabel* slow = setupLabel(speedCard, weightedFont(12), QColor::fromRgba(kSetupMutedInk));
  // The texts at both ends are fixed while the slider takes its range from kAIvsAISpeedStops, so a
  // change to the first or last stop has to be repeated here and at the other end.
  slow->setText(QStringLiteral("0.5x"));
  slow->setWordWrap(false);
  track->addWidget(slow);
  _speed = new settings_views::ValueSlider(kAIvsAISpeedStops.front(), kAIvsAISpeedStops.back(),
                                           static_cast<int>(kAIvsAISpeedStops.size()) - 1,
                                           QColor::fromRgba(material::kAmber), 4, speedCard);
  _speed->setObjectName(QStringLiteral("gameSpeedSlider"));
  track->addWidget(_speed, 1);
  QLabel* fast = setupLabel(speedCard, weightedFont(12), QColor::fromRgba(kSetupMutedInk));
  fast->setText(QStringLiteral("4x"));
  fast->setWordWrap(false);
  track->addWidget(fast);
  speedRows->addLayout(track);
  _speedValue =
      setupLabel(speedCard, weightedFont(14, QFont::Bold), QColor::fromRgba(material::kAmber), Qt::AlignHCenter);
  _speedValue->setObjectName(QStringLiteral("gameSpeedValue"));
  speedRows->addWidget(_speedValue);

  auto [restartCard, restartRows] = card();
  // Kept as a plain QWidget pointer because SetupCard is known only inside this source file;
  // setChoices() casts it back to set the tint.
  _autoRestartRow = restartCard;
  _autoRestartRow->setObjectName(QStringLiteral("autoRestartRow"));
  auto* restartLine = new QHBoxLayout();
  auto* restartTexts = new QVBoxLayout();
  restartTexts->setSpacing(2);
  QLabel* restartTitle = setupLabel(restartCard, weightedFont(15, QFont::Bold), Qt::white);
  restartTitle->setText(QStringLiteral("Auto-Restart"));
  restartTexts->addWidget(restartTitle);
  QLabel* restartNote = setupLabel(restartCard, weightedFont(12), QColor::fromRgba(kSetupMutedInk));
  restartNote->setText(QStringLiteral("Automatically start a new game after 10 seconds"));
  restartTexts->addWidget(restartNote);
  restartLine->addLayout(restartTexts, 1);
  _autoRestart = new settings_views::ToggleSwitch(QColor::fromRgba(material::kAmber), restartCard);
  _autoRestart->setObjectName(QStringLiteral("autoRestartSwitch"));
  restartLine->addWidget(_autoRestart, 0, Qt::AlignVCenter);
  restartRows->addLayout(restartLine);

  auto [visionCard, visionRows] = card();
  QLabel* visionTitle = setupLabel(visionCard, weightedFont(15, QFont::Bold), Qt::white);
  visionTitle->setText(QStringLiteral("Spectator Vision"));
  visionRows->addWidget(visionTitle);
  QLabel* visionNote = setupLabel(visionCard, weightedFont(12), QColor::fromRgba(kSetupMutedInk));
  visionNote->setText(QStringLiteral("Choose what you see during the game"));
  visionRows->addWidget(visionNote);
  auto* options = new QHBoxLayout();
  options->setSpacing(8);
  const std::array<std::pair<QString, QRgb>, 3> visions{{{QStringLiteral("Show All"), material::kGreen700},
                                                         {QStringLiteral("P1 Vision"), material::kBlue700},
                                                         {QStringLiteral("P2 Vision"), material::kRed700}}};
  // Runs parallel to the labels above: entry i of both arrays describes option i. setChoices()
  // repeats this order, so all three places must change together.
  const std::array<SpectatorVisionMode, 3> modes{SpectatorVisionMode::showAll, SpectatorVisionMode::player1Vision,
                                                 SpectatorVisionMode::player2Vision};
  for (std::size_t i = 0; i < visions.size(); ++i) {
    _vision[i] = new AIvsAIVisionOption(visions[i].first, QColor::fromRgba(visions[i].second), visionCard);
    options->addWidget(_vision[i], 1);
    // The mode is copied into the handler, because the array and the loop index are gone by the
    // time the option is tapped.
    connect(_vision[i], &TapArea::tapped, this, [this, mode = modes[i]] { Q_EMIT visionModeChosen(mode); });
  }
  visionRows->addLayout(options);

  _start = new HostPanelButton(QStringLiteral("START BATTLE"), "play_arrow", QColor::fromRgba(material::kGreen700),
                               HostPanelButton::Style::filled, columnBox);
  _start->setObjectName(QStringLiteral("startBattleButton"));
  _start->setTextSize(17);
  _start->setFixedHeight(54);
  column->addSpacing(6);
  column->addWidget(_start);
  // Takes up the spare height in a tall window, so the blocks stay together at the top.
  column->addStretch(1);

  _scroll->setWidget(content);
  outer->addWidget(_scroll);
  // Comes after setWidget(), which turns on background filling for the content; done earlier, a
  // change to that setting would be overwritten.
  settings_views::makeScrollAreaSeeThrough(*_scroll);

  // Both selectors emit the same signals without knowing their side, so the page adds the player
  // here.
  connect(_player1, &AIvsAIPersonalitySelector::personalityChosen, this,
          [this](AIPersonalityRef personality) { Q_EMIT personalityChosen(Player::player1, std::move(personality)); });
  connect(_player2, &AIvsAIPersonalitySelector::personalityChosen, this,
          [this](AIPersonalityRef personality) { Q_EMIT personalityChosen(Player::player2, std::move(personality)); });
  connect(_player1, &AIvsAIPersonalitySelector::randomChanged, this,
          [this](bool random) { Q_EMIT randomChanged(Player::player1, random); });
  connect(_player2, &AIvsAIPersonalitySelector::randomChanged, this,
          [this](bool random) { Q_EMIT randomChanged(Player::player2, random); });
  connect(_speed, &settings_views::ValueSlider::moved, this, [this](double speed) { Q_EMIT gameSpeedChanged(speed); });
  connect(_autoRestart, &settings_views::ToggleSwitch::changed, this,
          [this](bool wanted) { Q_EMIT autoRestartChanged(wanted); });
  connect(_start, &TapArea::tapped, this, [this] { Q_EMIT startRequested(); });
}

// Shows the given choices and keeps no copy of them. Since the handlers above only emit signals,
// the owner has to call this after each change for the speed text, the tint and the vision options
// to follow.
void AIvsAISetupPage::setChoices(const AIvsAIChoices& choices) {
  _player1->setEntries(choices.personalities, choices.player1, choices.randomPlayer1);
  _player2->setEntries(choices.personalities, choices.player2, choices.randomPlayer2);
  // The game speed goes to the slider as it is, without being mapped to a stop first.
  _speed->setValue(choices.gameSpeed);
  const QString speed = QString::fromStdString(ai_vs_ai::decimalText(choices.gameSpeed) + "x");
  _speedValue->setText(speed);
  _speed->setToolTip(speed);
  _autoRestart->setOn(choices.autoRestart);
  // The cast is valid because the constructor stores only a SetupCard in this field. Switching
  // auto-restart off passes an empty tint, which brings back the neutral card.
  static_cast<SetupCard*>(_autoRestartRow)
      ->setTint(choices.autoRestart ? std::optional<QColor>(QColor::fromRgba(material::kAmber)) : std::nullopt);
  const std::array<SpectatorVisionMode, 3> modes{SpectatorVisionMode::showAll, SpectatorVisionMode::player1Vision,
                                                 SpectatorVisionMode::player2Vision};
  // The three modes differ, so at most one option ends up chosen and the one chosen before is
  // cleared in the same pass.
  for (std::size_t i = 0; i < modes.size(); ++i) _vision[i]->setChosen(choices.visionMode == modes[i]);
  // Whether the match can start is decided by the choices themselves; the page only carries the
  // answer over to the button.
  _start->setButtonEnabled(choices.canStart());
}

QString AIvsAISetupPage::speedText() const { return _speedValue->text(); }

}  // namespace zv
