/*
 * Shows one card enlarged in a panel over its parent, with buttons to close it and, if the host
 * wants one, to add the card to a deck. The constructor builds the header, the scrolling body and
 * the footer once from the card; after that only the footer changes, through refreshFooter().
 * layOut() fits the panel to its content and to the parent, and runs again when the parent is
 * resized or the overlay is shown. Closing and adding are callbacks of the host: the overlay does
 * not hide itself. Static tables turn the card's words into colours, icons and labels.
 */
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "game/deck/deck_draft.h"
#include "models/card_cost.h"
#include "models/effect_display_names.h"
#include "screens/deck_builder/widgets/deck_builder_look.h"
#include "services/qt/qt_text.h"
#include "utils/zodiac_utils.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"

namespace zv {

namespace {

constexpr QRgb kPreviewPanelFill = material::kGrey900;
constexpr int kPreviewPanelRadius = 16;
constexpr int kPreviewSide = 16;  // the panel's inner side margin
constexpr int kPreviewGap = 12;   // between the body's elements
constexpr int kPreviewTitlePx = 12;
constexpr int kPreviewTextPx = 13;
constexpr int kPreviewChipPx = 11;
// Printed as the maximum on hero cards; it is fixed here and not read from the card.
constexpr int kPreviewMaxLevel = 5;
// Shown as VIS when the card's stats give no vision range, whereas a missing speed or move shows
// as 0.
constexpr int kPreviewVisionDefault = 5;

QColor previewColor(QRgb rgb) { return QColor::fromRgba(rgb); }

// The label is made without a parent; the layout it is added to gives it one. The icon is rendered
// at a fixed ratio of 2 rather than at the screen's own, because no widget is at hand to ask.
QLabel* previewIcon(std::string_view name, int size, const QColor& color) {
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("icon_") + toQString(name));
  label->setPixmap(IconFont::instance().pixmap(name, size, color, 2.0));
  label->setFixedSize(size, size);
  return label;
}

// The height a part wants at `width`: by its words' wrapping when its layout knows it.
int previewHeightAt(const QWidget* part, int width) {
  // Qt answers -1 when a widget's height does not depend on its width, and then the size hint is
  // the best figure available.
  const int byWidth = part->heightForWidth(width);
  return byWidth >= 0 ? byWidth : part->sizeHint().height();
}

QString previewUpper(std::string_view text) { return toQString(text).toUpper(); }

// Works byte by byte, which is enough for comparing with plain English words. The cast to unsigned
// char is required, since tolower() is undefined for the negative values a char can hold.
std::string previewLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A rounded box of one colour with an optional outline, painted under its children.
class PreviewPlate final : public QWidget {
 public:
  PreviewPlate(QColor fill, QColor border, double radius = 8) : _fill(fill), _border(border), _radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A border with zero alpha means no outline at all.
    painter.setPen(_border.alpha() > 0 ? QPen(_border, 1) : QPen(Qt::NoPen));
    painter.setBrush(_fill);
    // Moving the edge in by half a pixel puts the 1 px outline on whole pixels instead of smearing
    // it over two, and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  }

 private:
  QColor _fill;
  QColor _border;
  double _radius;
};

// A box in one colour: the colour faint inside, outlined at half strength.
PreviewPlate* previewTintedBox(const QColor& color) {
  return new PreviewPlate(withAlpha(color, 0.12), withAlpha(color, 0.5));
}

// The card panel: dark grey, rounded, outlined in the karma colour. Clicks on it stay on it.
class PreviewPanelFrame final : public QWidget {
 public:
  explicit PreviewPanelFrame(QColor karma) : _karma(karma) {
    setObjectName(QStringLiteral("panel"));
    // Qt does not fill the background first, so the overlay's backdrop and glow stay visible
    // outside the rounded corners.
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen draws half its width on either side of the path, so insetting by half the border keeps
    // the whole outline inside the widget.
    const double inset = CardPreviewOverlay::kBorderWidth / 2.0;
    painter.setPen(QPen(_karma, CardPreviewOverlay::kBorderWidth));
    painter.setBrush(previewColor(kPreviewPanelFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kPreviewPanelRadius,
                            kPreviewPanelRadius);
  }
  // Mouse events a widget does not accept travel on to its parent. Accepting them here keeps a
  // click on an empty part of the panel from reaching the overlay's backdrop handling.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

 private:
  QColor _karma;
};

// The cost in a circle of the karma colour.
class PreviewCostCircle final : public QWidget {
 public:
  PreviewCostCircle(std::int64_t cost, QColor karma) : _cost(cost), _karma(karma) {
    setObjectName(QStringLiteral("costCircle"));
    setAccessibleName(QString::number(cost));
    setFixedSize(44, 44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_karma, 2));
    painter.setBrush(withAlpha(_karma, 0.3));
    // The 2 px pen reaches 1 px beyond the path, so an inset of 1.5 leaves half a pixel free for
    // the smoothed edge.
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setFont(viewFont(19, true));
    painter.setPen(Qt::white);
    drawBoxedText(painter, rect(), Qt::AlignCenter, QString::number(_cost));
  }

 private:
  std::int64_t _cost;
  QColor _karma;
};

// The art: the picture fitted inside the panel, centred, its corners rounded, with the temporary
// art tag in its top right corner and the artist's tag in its bottom right corner.
class PreviewArtPanel final : public QWidget {
 public:
  // The image must not be null, because shownRect() divides by its width and height;
  // buildArtSection() uses the fallback in that case. The tags are children created only when
  // needed, and they get their places in resizeEvent(), once the panel's size is known.
  PreviewArtPanel(QImage image, QColor karma, bool isTemp, const std::optional<QString>& artist)
      : _image(std::move(image)), _karma(karma) {
    setObjectName(QStringLiteral("artImage"));
    setFixedHeight(CardPreviewOverlay::kArtHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (isTemp) {
      _tempTag =
          new DeckBuilderChip("", QStringLiteral("TEMP ART"),
                              ChipLook{.fill = previewColor(material::kOrange), .text = Qt::white, .textPx = 11}, this);
      _tempTag->setObjectName(QStringLiteral("tempArtTag"));
    }
    if (artist) {
      _artistTag = new DeckBuilderChip(
          "", QStringLiteral("\U0001F3A8 ") + *artist,
          ChipLook{.fill = withAlpha(Qt::black, 0.6), .text = withAlpha(Qt::white, 0.9), .textPx = 11, .bold = false},
          this);
      _artistTag->setObjectName(QStringLiteral("artistTag"));
    }
  }

  // Scales by the tighter of the two directions, so the whole picture fits without being cropped.
  // A 300 by 600 picture in a panel 400 by 300 gets min(1.33, 0.5) = 0.5 and is shown 150 by 300,
  // starting 125 px from the left. Small pictures are enlarged by the same rule.
  QRectF shownRect() const {
    const double scale = std::min(width() / double(_image.width()), height() / double(_image.height()));
    const QSizeF shown(_image.width() * scale, _image.height() * scale);
    return {(width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height()};
  }

 protected:
  // The tags sit in the corners of the picture, not of the panel, so they have to move whenever
  // the fitted rectangle does.
  void resizeEvent(QResizeEvent*) override {
    const QRect shown = shownRect().toAlignedRect();
    constexpr int kInset = 6;
    if (_tempTag != nullptr) {
      const QSize size = _tempTag->sizeHint();
      // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1.
      // With the picture from 125 to 274 and a tag 60 wide, x is 274 - 6 - 60 + 1 = 209, which
      // leaves exactly 6 px free to its right.
      _tempTag->setGeometry(shown.right() - kInset - size.width() + 1, shown.top() + kInset, size.width(),
                            size.height());
    }
    if (_artistTag != nullptr) {
      const QSize size = _artistTag->sizeHint();
      _artistTag->setGeometry(shown.right() - kInset - size.width() + 1, shown.bottom() - kInset - size.height() + 1,
                              size.width(), size.height());
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(_karma, 0.08));
    // The faint tint fills the whole panel and so must be drawn before the clip is set; it remains
    // visible beside a picture that does not fill the panel.
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    const QRectF shown = shownRect();
    QPainterPath rounded;
    rounded.addRoundedRect(shown, 10, 10);
    painter.setClipPath(rounded);
    painter.drawImage(shown, _image);
  }

 private:
  QImage _image;
  QColor _karma;
  DeckBuilderChip* _tempTag = nullptr;
  DeckBuilderChip* _artistTag = nullptr;
};

// A square slot of an item slot row, its kind's icon in its colour.
class PreviewSlotIcon final : public QWidget {
 public:
  explicit PreviewSlotIcon(const std::string& slotType) : _slotType(slotType) {
    setObjectName(QStringLiteral("slotIcon"));
    setToolTip(CardPreviewOverlay::slotTooltip(slotType));
    setAccessibleName(toQString(slotType));
    setFixedSize(36, 36);
  }
  std::string_view icon() const { return CardPreviewOverlay::_getSlotTypeIcon(_slotType); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = CardPreviewOverlay::_getSlotTypeColor(_slotType);
    painter.setPen(QPen(withAlpha(color, 0.7), 1.5));
    painter.setBrush(withAlpha(color, 0.18));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    IconFont::instance().paint(painter, icon(), QRectF(rect()).center(), 20, color);
  }

 private:
  std::string _slotType;
};

// A section's title in capitals.
QLabel* previewTitle(const QString& text, const QColor& color = withAlpha(Qt::white, 0.7)) {
  auto* title = plainLabel(text, kPreviewTitlePx, color, true);
  title->setObjectName(QStringLiteral("title"));
  return title;
}

// One labelled number of the stats: an icon, "LABEL:" and the value.
QWidget* previewStatItem(std::string_view icon, const QString& label, const QString& value) {
  auto* item = new QWidget;
  // The label becomes part of the object name, as in "statHP", so each item can be found on its
  // own.
  item->setObjectName(QStringLiteral("stat") + label);
  item->setAccessibleName(label + QStringLiteral(": ") + value);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(previewIcon(icon, 16, withAlpha(Qt::white, 0.6)));
  row->addWidget(plainLabel(label + QLatin1Char(':'), kPreviewTextPx, withAlpha(Qt::white, 0.6)));
  auto* number = plainLabel(value, kPreviewTextPx + 1, Qt::white, true);
  // The number carries the same name in each item and has to be looked up inside its own item.
  number->setObjectName(QStringLiteral("value"));
  row->addWidget(number);
  return item;
}

// An icon and a line in one colour.
QWidget* previewIconLine(std::string_view icon, const QString& text, const QColor& color) {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(previewIcon(icon, 16, color));
  row->addWidget(plainLabel(text, kPreviewTextPx - 1, color, true), 1);
  return line;
}

// A chip of the stats: filled faintly and outlined in its colour, its text in capitals.
DeckBuilderChip* previewInfoChip(const QColor& color, std::string_view icon, const QString& text) {
  // The text is lightened by 35% against the outline, so that it stands out on a fill of the same
  // colour.
  return new DeckBuilderChip(icon, text,
                             ChipLook{.fill = withAlpha(color, 0.2),
                                      .border = withAlpha(color, 0.7),
                                      .text = color.lighter(135),
                                      .textPx = kPreviewChipPx,
                                      .pill = true});
}

// A wrapping row of chips under a title.
QWidget* previewChipBlock(const QString& objectName, QLabel* title) {
  // Makes the empty block that previewAddChip() fills. The title is optional: null leaves the
  // chips alone in the column. The inner widget's name, "chips", is the link between the two
  // functions, so they have to change together.
  auto* block = new QWidget;
  block->setObjectName(objectName);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (title != nullptr) column->addWidget(title);
  auto* chips = new QWidget(block);
  chips->setObjectName(QStringLiteral("chips"));
  new FlowLayout(chips, 6, 6);
  column->addWidget(chips);
  return block;
}

void previewAddChip(QWidget* block, QWidget* chip) {
  // The block must come from previewChipBlock(), since the result of the search is used without a
  // check for null.
  auto* chips = block->findChild<QWidget*>(QStringLiteral("chips"));
  chip->setParent(chips);
  chips->layout()->addWidget(chip);
}

// A string is shown as written, because dump() would put quotation marks around it. Other values
// appear as their JSON text, so the number 2 reads "2".
QString previewEffectCost(const Json& cost) {
  if (cost.is_string()) return toQString(cost.get<std::string>());
  return toQString(cost.dump());
}

// The colours are written with their alpha; without it a faint fill, such as the Close button's
// white at 8%, would turn solid. The hover fill is derived from the normal one, 15% lighter.
QString previewButtonCss(const QColor& fill, const QColor& text) {
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 0 16px; }"
             "QPushButton:hover { background: %3; }")
      .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb), fill.lighter(115).name(QColor::HexArgb));
}

}  // namespace

// --- Tables ---------------------------------------------------------------------------------------

QColor CardPreviewOverlay::_getKarmaColor(std::string_view karma) { return DeckBuilderLook::karmaColor(karma); }

// Only "white" and "black" have symbols of their own; any other word, an empty one included, gets
// the scales.
QString CardPreviewOverlay::_getKarmaSymbol(std::string_view karma) {
  if (karma == "white") return QStringLiteral("\u2600\uFE0F");
  if (karma == "black") return QStringLiteral("\U0001F319");
  return QStringLiteral("\u2696\uFE0F");
}

// "item" and "equipment" are one kind to the player. A type unknown here still gets a badge, with
// its own name in capitals. _getTypeColor() and _getTypeIcon() group the types the same way, so a
// new type needs an entry in all three to look complete.
QString CardPreviewOverlay::_getTypeLabel(std::string_view type) {
  if (type == "unit") return QStringLiteral("UNIT");
  if (type == "spell") return QStringLiteral("SPELL");
  if (type == "zephyn_socket") return QStringLiteral("SOCKET");
  if (type == "item" || type == "equipment") return QStringLiteral("ITEM");
  return previewUpper(type);
}

QColor CardPreviewOverlay::_getTypeColor(std::string_view type) {
  if (type == "unit") return previewColor(material::kBlue300);
  if (type == "spell") return previewColor(material::kPurple300);
  if (type == "zephyn_socket") return previewColor(material::kCyan300);
  if (type == "item" || type == "equipment") return previewColor(material::kBrown300);
  return previewColor(material::kGrey300);
}

QString CardPreviewOverlay::_formatSubtype(std::string_view subtype) {
  QString out = toQString(subtype);
  // Only the first letter changes: "weapon" becomes "Weapon". The check is needed because an empty
  // string has no first character to write to.
  if (!out.isEmpty()) out[0] = out[0].toUpper();
  return out;
}

QString CardPreviewOverlay::_getSuitSymbol(std::string_view suit) { return DeckBuilderLook::suitSymbol(suit); }

// The views returned by this and the other icon tables point at string literals, so callers may
// keep them for as long as they like.
std::string_view CardPreviewOverlay::_getTypeIcon(std::string_view type) {
  if (type == "unit") return "person";
  if (type == "spell") return "auto_fix_high";
  if (type == "zephyn_socket") return "electric_bolt";
  if (type == "item" || type == "equipment") return "inventory_2";
  return "help_outline";
}

std::string_view CardPreviewOverlay::_getMaterialIcon(std::string_view material) {
  if (material == "wood") return "park";
  if (material == "stone") return "terrain";
  if (material == "arcane") return "auto_fix_high";
  if (material == "metal") return "hardware";
  return "category";
}

// Metal has an icon of its own but no colour entry, so it shares the grey of an unknown material.
QColor CardPreviewOverlay::_getMaterialColor(std::string_view material) {
  if (material == "wood") return previewColor(material::kBrown);
  if (material == "stone") return previewColor(material::kBlueGrey);
  if (material == "arcane") return previewColor(material::kPurple);
  return previewColor(material::kGrey);
}

// These symbols are text characters, not names from the icon font, because they are placed inside
// the chip's text. An unknown manifest gets a question mark.
QString CardPreviewOverlay::_getManifestIcon(std::string_view manifest) {
  if (manifest == "slash") return QStringLiteral("\u2694\uFE0F");
  if (manifest == "stab") return QStringLiteral("\U0001F5E1\uFE0F");
  if (manifest == "crush") return QStringLiteral("\U0001F528");
  if (manifest == "fire") return QStringLiteral("\U0001F525");
  if (manifest == "shock") return QStringLiteral("\u26A1");
  if (manifest == "magic") return QStringLiteral("\u2728");
  if (manifest == "psychic") return QStringLiteral("\U0001F9E0");
  if (manifest == "void") return QStringLiteral("\U0001F300");
  if (manifest == "poison") return QStringLiteral("\u2620\uFE0F");
  return QStringLiteral("\u2753");
}

std::string_view CardPreviewOverlay::_getSlotTypeIcon(std::string_view slotType) {
  if (slotType == "weapon") return "gavel";
  if (slotType == "armor") return "shield";
  if (slotType == "accessory") return "diamond";
  if (slotType == "consumable") return "local_drink";
  // The icon font has no outlined set; its filled box stands in for the outlined one.
  return "inventory_2";
}

// A slot of type "any", which the item slot row uses for slots without a stated type, takes the
// last colour here and the last icon in _getSlotTypeIcon().
QColor CardPreviewOverlay::_getSlotTypeColor(std::string_view slotType) {
  if (slotType == "weapon") return previewColor(material::kOrange);
  if (slotType == "armor") return previewColor(material::kBlue);
  if (slotType == "accessory") return previewColor(material::kPurple);
  if (slotType == "consumable") return previewColor(material::kGreen);
  return previewColor(material::kBrown300);
}

// An unknown kind of cost gets the warning sign here and yellow in castCostColor(), so it still
// shows up as a cost.
std::string_view CardPreviewOverlay::castCostIcon(std::string_view costType) {
  if (costType == "sacrifice_units") return "group_remove";
  if (costType == "discard_cards") return "delete_outline";
  if (costType == "pay_hp") return "favorite";
  return "warning";
}

QColor CardPreviewOverlay::castCostColor(std::string_view costType) {
  if (costType == "sacrifice_units") return previewColor(material::kRed);
  if (costType == "discard_cards") return previewColor(material::kOrange);
  if (costType == "pay_hp") return previewColor(material::kPink);
  return previewColor(material::kYellow);
}

std::optional<QString> CardPreviewOverlay::subtypeBadgeText(const CardModel& card) {
  // For an item the slot it goes into says more than its subtype, so it wins. An item with an
  // empty or missing slot type falls through to the subtype, and a card with neither gets no
  // badge.
  if (card.isItem() && card.itemConfig && card.itemConfig->slotType && !card.itemConfig->slotType->empty())
    return _formatSubtype(*card.itemConfig->slotType);
  if (card.subtype && !card.subtype->empty()) return _formatSubtype(*card.subtype);
  return std::nullopt;
}

// A missing rank equals none of the words, so it ends at "?" like an unknown one.
QString CardPreviewOverlay::heroRankWord(const std::optional<std::string>& rank) {
  if (rank == "jack") return QStringLiteral("Jack");
  if (rank == "queen") return QStringLiteral("Queen");
  if (rank == "king") return QStringLiteral("King");
  return QStringLiteral("?");
}

// Only manifests listed as basic attacks have a range; for others the chip leaves it out. The
// range comes from the manifest's own attack configuration first, then from the card's general
// attack range, and is 1 if neither is given. With only "slash" listed, no configuration and no
// attack range, "slash" gives 1 and "fire" gives none.
std::optional<std::int64_t> CardPreviewOverlay::manifestRange(const CardStats& stats, std::string_view manifest) {
  const auto& basic = stats.basicAttackManifests;
  if (std::find(basic.begin(), basic.end(), manifest) == basic.end()) return std::nullopt;
  if (const auto config = stats.getAttackConfig(manifest)) return config->range;
  return stats.attackRange.value_or(1);
}

QString CardPreviewOverlay::slotTooltip(std::string_view slotType) {
  if (slotType == "any") return QStringLiteral("Any");
  return _formatSubtype(slotType);
}

// --- Opening, closing and the frame ---------------------------------------------------------------

CardPreviewOverlay::CardPreviewOverlay(CardRef card, const DeckDraft* deckDraft, std::function<void()> onClose,
                                       std::function<void()> onAddToDeck, QWidget* parent)
    : QWidget(parent),
      _card(std::move(card)),
      _deckDraft(deckDraft),
      _onClose(std::move(onClose)),
      _onAddToDeck(std::move(onAddToDeck)),
      _karma(_getKarmaColor(_card->karma)) {
  // The card must not be null: the karma colour has already been read from it, through _card,
  // because the parameter was moved from.
  setObjectName(QStringLiteral("cardPreviewOverlay"));
  setFocusPolicy(Qt::StrongFocus);
  // The overlay covers its parent without being in a layout, so it has to watch the parent's
  // resize events to keep up with its size.
  if (parent != nullptr) parent->installEventFilter(this);

  _panel = new PreviewPanelFrame(_karma);
  _panel->setParent(this);
  auto* column = new QVBoxLayout(_panel);
  column->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  column->setSpacing(0);
  _header = buildHeader();
  column->addWidget(_header);

  _body = new QScrollArea(_panel);
  _body->setObjectName(QStringLiteral("body"));
  _body->setFrameShape(QFrame::NoFrame);
  _body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content follows the viewport's width, which is what makes the long texts wrap instead of
  // running out of the panel.
  _body->setWidgetResizable(true);
  QPalette clear = _body->palette();
  // Both roles are cleared so that the panel's own fill shows through the scroll area.
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  _body->setPalette(clear);
  _body->viewport()->setAutoFillBackground(false);
  _body->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
                     "QScrollBar::handle:vertical { background: rgba(255,255,255,0.28); border-radius: 3px; "
                     "min-height: 32px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
  _content = buildBody();
  _content->setAutoFillBackground(false);
  _body->setWidget(_content);
  column->addWidget(_body, 1);

  _footer = buildFooter();
  column->addWidget(_footer);
  // The order matters: refreshFooter() works on the footer's layout and add button, and layOut()
  // measures header, body and footer, so all three must be in place. The count label must be there
  // before measuring, because it takes part in the footer's height.
  refreshFooter();
  layOut();
  setFocus(Qt::OtherFocusReason);
}

// The draft is kept as a pointer, not copied, so it must stay valid until it is replaced here;
// null means there is no deck. The overlay does not watch the draft, so this call is also what
// brings a changed count to the footer.
void CardPreviewOverlay::setDeckDraft(const DeckDraft* deckDraft) {
  _deckDraft = deckDraft;
  refreshFooter();
  // A click on a footer button can take the keyboard focus; taking it back sends Escape to
  // keyPressEvent() again.
  setFocus(Qt::OtherFocusReason);
}

std::int64_t CardPreviewOverlay::inDeckCount() const {
  return _deckDraft != nullptr ? _deckDraft->getCardCount(_card->id) : 0;
}

// Without a deck the count is 0 and this fixed limit applies, so a host that supplies its own add
// action still gets a sensible answer from canAdd().
std::int64_t CardPreviewOverlay::copyLimit() const {
  return _deckDraft != nullptr ? DeckDraft::copyLimit(*_card) : kLimitWithoutDeck;
}

// Without an add callback this is false whatever the count. The limit itself is excluded: with 3
// copies of 3 in the deck nothing more can be added, with 2 of 3 one more can.
bool CardPreviewOverlay::canAdd() const { return _onAddToDeck && inDeckCount() < copyLimit(); }

void CardPreviewOverlay::requestClose() {
  // The host decides what closing means; without a callback, Escape, the backdrop and the close
  // buttons have no effect.
  if (_onClose) _onClose();
}

// Sizes the panel in two passes. The first adds up the heights that header, body and footer want
// at the panel's inner width and caps the sum at the room available. The second activates the
// layout, measures the body again at the width it really got, and grows the panel if something is
// still cut off. What does not fit even then is scrolled, while header and footer stay in view.
void CardPreviewOverlay::layOut() {
  if (QWidget* host = parentWidget()) setGeometry(host->rect());
  // The floor of 160 wins over the margins, so in a very narrow parent the panel gets closer to
  // the edges rather than shrinking to nothing.
  const int width = std::max(160, std::min(kMaxPanelWidth, this->width() - 2 * kMargin));
  const int inner = width - 2 * kBorderWidth;
  const int wanted = previewHeightAt(_header, inner) + previewHeightAt(_content, inner) +
                     previewHeightAt(_footer, inner) + 2 * kBorderWidth;
  // The room is the overlay's height without its margins, at least 160, and capped by the panel's
  // maximum height.
  const int room = std::min(kMaxPanelHeight, std::max(160, height() - 2 * kMargin));
  int height = std::min(wanted, room);
  _panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
  // Laid out, the body knows the width its words wrap at; a panel that still has room grows until
  // nothing needs scrolling.
  _panel->layout()->activate();
  // Positive when the content needs more height than the viewport shows. Content of 520 in a
  // viewport of 480 makes the panel 40 px higher, or less if the room runs out first. Growing
  // changes the top edge too, as the panel stays centred.
  const int missing = previewHeightAt(_content, _body->viewport()->width()) - _body->viewport()->height();
  if (missing > 0 && height < room) {
    height = std::min(room, height + missing);
    _panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
  }
  // The glow is painted by the overlay around the panel's rectangle, so moving the panel calls for
  // a repaint of the overlay itself.
  update();
}

bool CardPreviewOverlay::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and goes on to the parent as usual.
  if (watched == parentWidget() && event->type() == QEvent::Resize) layOut();
  return QWidget::eventFilter(watched, event);
}

void CardPreviewOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Repeats the constructor's layout and focus request now that the overlay is visible, in case
  // the parent's size or the fonts' measures differ from those at construction.
  layOut();
  setFocus(Qt::OtherFocusReason);
}

void CardPreviewOverlay::keyPressEvent(QKeyEvent* event) {
  // Each key that arrives is accepted, even one that does nothing, so that keys pressed during the
  // preview do not travel on to the parent.
  event->accept();
  if (event->key() == Qt::Key_Escape) requestClose();
}

void CardPreviewOverlay::mousePressEvent(QMouseEvent* event) {
  // Only the backdrop reaches here: the panel keeps its own clicks.
  event->accept();
  // Remembers where the press began: only one that starts on the backdrop with the left button may
  // close the overlay on release. A press on the panel dragged outwards therefore does not close
  // it.
  _backdropPressed = event->button() == Qt::LeftButton && !_panel->geometry().contains(event->position().toPoint());
}

void CardPreviewOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // The release must also be on the backdrop and inside the overlay, so a player can change their
  // mind by moving onto the panel or off the widget before letting go.
  const bool tap = _backdropPressed && event->button() == Qt::LeftButton &&
                   !_panel->geometry().contains(event->position().toPoint()) &&
                   rect().contains(event->position().toPoint());
  // Cleared before requestClose(), so that each press can close at most once and no member needs
  // writing after the host's callback has run.
  _backdropPressed = false;
  if (tap) requestClose();
}

void CardPreviewOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), withAlpha(Qt::black, kBackdropOpacity));
  // Children are painted after their parent, so the panel covers the middle of this glow and only
  // the part around it is seen.
  paintBoxShadow(painter, QRectF(_panel->geometry()), kPreviewPanelRadius, {withAlpha(_karma, kGlowOpacity), 4, 24});
}

// --- Header ---------------------------------------------------------------------------------------

QWidget* CardPreviewOverlay::buildHeader() {
  // Lays out one row: the cost circle, then the name above a wrapping line of badges, then the
  // close button. The middle takes the spare width, and the outer two are aligned to the top, so
  // they stay put when a long name or many badges make the header taller.
  const CardModel& card = *_card;
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kPreviewSide, 14, 10, 12);
  row->setSpacing(12);
  row->addWidget(new PreviewCostCircle(printedCost(card), _karma), 0, Qt::AlignTop);

  auto* titles = new QVBoxLayout;
  titles->setSpacing(6);
  auto* name = plainLabel(toQString(card.name), 19, Qt::white, true, false, true);
  name->setObjectName(QStringLiteral("nameLabel"));
  titles->addWidget(name);
  auto* badges = new QWidget(header);
  badges->setObjectName(QStringLiteral("badges"));
  auto* flow = new FlowLayout(badges, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  const QColor typeColor = _getTypeColor(card.type);
  auto* type = new DeckBuilderChip(
      "", _getTypeLabel(card.type),
      ChipLook{.fill = withAlpha(typeColor, 0.2), .border = typeColor, .text = typeColor, .textPx = kPreviewChipPx},
      badges);
  type->setObjectName(QStringLiteral("typeBadge"));
  flow->addWidget(type);
  // Cards without a slot type or a subtype simply skip this badge; the wrapping layout leaves no
  // gap for it.
  if (const auto subtype = subtypeBadgeText(card)) {
    auto* badge = new DeckBuilderChip("", *subtype,
                                      ChipLook{.fill = withAlpha(Qt::white, 0.08),
                                               .border = withAlpha(Qt::white, 0.3),
                                               .text = withAlpha(Qt::white, 0.85),
                                               .textPx = kPreviewChipPx,
                                               .bold = false},
                                      badges);
    badge->setObjectName(QStringLiteral("subtypeBadge"));
    flow->addWidget(badge);
  }
  auto* karma = new DeckBuilderChip(
      "", _getKarmaSymbol(card.karma) + QLatin1Char(' ') + previewUpper(card.karma),
      ChipLook{
          .fill = withAlpha(_karma, 0.15), .border = withAlpha(_karma, 0.6), .text = _karma, .textPx = kPreviewChipPx},
      badges);
  karma->setObjectName(QStringLiteral("karmaBadge"));
  flow->addWidget(karma);
  // The suit is part of the stats, so a card without stats cannot have one; both levels are
  // checked before the value is read.
  if (card.stats && card.stats->suit) {
    const QColor suitColor = DeckBuilderLook::suitColor(*card.stats->suit);
    auto* suit = new DeckBuilderChip("", _getSuitSymbol(*card.stats->suit),
                                     ChipLook{.fill = withAlpha(suitColor, 0.15),
                                              .border = withAlpha(suitColor, 0.6),
                                              .text = suitColor,
                                              .textPx = kPreviewChipPx + 3,
                                              .padY = 1},
                                     badges);
    suit->setObjectName(QStringLiteral("suitBadge"));
    flow->addWidget(suit);
  }
  titles->addWidget(badges);
  row->addLayout(titles, 1);

  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setIcon(QIcon(IconFont::instance().pixmap("close", 22, withAlpha(Qt::white, 0.75), 2.0)));
  close->setIconSize(QSize(22, 22));
  close->setFixedSize(34, 34);
  close->setCursor(Qt::PointingHandCursor);
  close->setToolTip(QStringLiteral("Close"));
  close->setStyleSheet(
      QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 17px; }"
                     "QToolButton:hover { background: rgba(255,255,255,0.12); }"));
  connect(close, &QToolButton::clicked, this, [this] { requestClose(); });
  row->addWidget(close, 0, Qt::AlignTop);
  return header;
}

// --- Body -----------------------------------------------------------------------------------------

QWidget* CardPreviewOverlay::buildBody() {
  // Stacks the sections from top to bottom. The art section is always there, with a fallback when
  // there is no picture, and the others appear only when the card has something for them, so no
  // empty gaps or titles are left. The widget returned has no parent yet: the scroll area takes it
  // over in setWidget().
  const CardModel& card = *_card;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("content"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(kPreviewSide, 4, kPreviewSide, kPreviewSide);
  layout->setSpacing(kPreviewGap);

  layout->addWidget(buildArtSection());
  if (!card.description.empty()) {
    auto* description =
        plainLabel(toQString(card.description), kPreviewTextPx + 1, withAlpha(Qt::white, 0.87), false, false, true);
    description->setObjectName(QStringLiteral("description"));
    layout->addWidget(description);
  }
  if (card.flavorText && !card.flavorText->empty()) {
    auto* flavor =
        plainLabel(toQString(*card.flavorText), kPreviewTextPx, withAlpha(Qt::white, 0.55), false, true, true);
    flavor->setObjectName(QStringLiteral("flavorText"));
    layout->addWidget(flavor);
  }
  // These checks are also the preconditions of the two builders, which read the cast cost and the
  // stats without looking again. A cost that is present but free is left out.
  if (card.castCost && !card.castCost->isFreeCost()) layout->addWidget(buildCastCostSection());
  if (card.stats) layout->addWidget(buildStatsSection());
  if (!card.effects.empty()) layout->addWidget(buildEffectsSection());
  if (card.isSocket()) layout->addWidget(buildSocketSection());
  return content;
}

// Stands in for the picture with the icon of the card's type in the karma colour, so the panel
// still says what kind of card it shows.
QWidget* CardPreviewOverlay::buildFallback() {
  auto* fallback = new PreviewPlate(withAlpha(_karma, 0.1), withAlpha(_karma, 0.35), 10);
  fallback->setObjectName(QStringLiteral("artFallback"));
  fallback->setFixedHeight(kFallbackHeight);
  auto* column = new QVBoxLayout(fallback);
  column->setSpacing(6);
  column->addStretch(1);
  auto* icon = previewIcon(_getTypeIcon(_card->type), 48, withAlpha(_karma, 0.8));
  icon->setObjectName(QStringLiteral("fallbackIcon"));
  // An icon drawn as a picture has no text, so its name is kept as the accessible name.
  icon->setAccessibleName(toQString(_getTypeIcon(_card->type)));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addWidget(plainLabel(QStringLiteral("No portrait"), kPreviewTextPx - 1, withAlpha(Qt::white, 0.5)), 0,
                    Qt::AlignHCenter);
  column->addStretch(1);
  return fallback;
}

QWidget* CardPreviewOverlay::buildArtSection() {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("artSection"));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  const std::optional<CardIllustration>& art = _card->art;
  // The image path is the asset key as written; the art store refuses one that leaves the assets.
  const QImage image = art ? CardArtImages::instance().assetImage(art->imagePath) : QImage();
  // One check covers both a card without art and a picture that could not be had, because a
  // missing art entry also yields a null image. Past this point the art entry is therefore sure to
  // exist.
  if (image.isNull()) {
    layout->addWidget(buildFallback());
    return section;
  }
  std::optional<QString> artist;
  // An empty artist name counts as none, since otherwise the tag would show its palette symbol
  // with nothing after it.
  if (art->artist && !art->artist->empty()) artist = toQString(*art->artist);
  layout->addWidget(new PreviewArtPanel(image, _karma, art->isTemp, artist));
  return section;
}

QWidget* CardPreviewOverlay::buildCastCostSection() {
  // Relies on buildBody() having checked that the cast cost is there. Icon and colour both come
  // from the kind of cost, the colour also tinting the box and its title.
  const CastCost& cost = *_card->castCost;
  const QColor color = castCostColor(cost.type);
  auto* box = previewTintedBox(color);
  box->setObjectName(QStringLiteral("castCostSection"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(previewIcon(castCostIcon(cost.type), 24, color), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(previewTitle(QStringLiteral("CAST COST"), color));
  auto* text = plainLabel(toQString(cost.displayString()), kPreviewTextPx + 1, Qt::white, true, false, true);
  text->setObjectName(QStringLiteral("castCostText"));
  texts->addWidget(text);
  row->addLayout(texts, 1);
  return box;
}

// Builds the block of numbers and properties, read from the card's stats, which buildBody() has
// checked for. Only the title and the line of HP, SPD, MOV and VIS are unconditional; the chips,
// notes and boxes around them are added case by case. The checks are independent, so one card can
// show several: a hero unit gets both a level box and a hero box.
QWidget* CardPreviewOverlay::buildStatsSection() {
  const CardModel& card = *_card;
  const CardStats& stats = *card.stats;
  auto* section = new PreviewPlate(withAlpha(Qt::black, 0.3), withAlpha(Qt::white, 0.08), 10);
  section->setObjectName(QStringLiteral("statsSection"));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(12, 10, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(previewTitle(QStringLiteral("STATS")));

  if (stats.isStructure) {
    auto* block = previewChipBlock(QStringLiteral("structureChips"), nullptr);
    // Falls back to the general word when the card does not say what kind of structure it is.
    previewAddChip(block, previewInfoChip(previewColor(material::kBrown), "account_balance",
                                          card.subtype ? previewUpper(*card.subtype) : QStringLiteral("STRUCTURE")));
    if (card.material)
      previewAddChip(block, previewInfoChip(_getMaterialColor(*card.material), _getMaterialIcon(*card.material),
                                            previewUpper(*card.material)));
    if (stats.highVision > 0)
      previewAddChip(block, previewInfoChip(previewColor(material::kTeal), "cell_tower", QStringLiteral("TOWER")));
    layout->addWidget(block);
  }

  if (card.hasUnitSubtypes()) {
    // The kind of building is already told by the structure chips.
    std::vector<QString> shown;
    for (const std::string& subtype : *card.unitSubtypes) {
      // Compared in lower case, so "Tower" and "tower" are both skipped, while the chip is made
      // from the original word. Subtypes "Tower" and "Archer" leave the single chip "ARCHER".
      const std::string lower = previewLower(subtype);
      if (lower == "structure" || lower == "tower" || lower == "castle" || lower == "building") continue;
      shown.push_back(previewUpper(subtype));
    }
    // If each subtype was skipped no block is made, as an empty one would still take up the
    // layout's spacing.
    if (!shown.empty()) {
      auto* block = previewChipBlock(QStringLiteral("unitSubtypeChips"), nullptr);
      for (const QString& text : shown)
        previewAddChip(block, previewInfoChip(previewColor(material::kBlueGrey300), "", text));
      layout->addWidget(block);
    }
  }

  auto* items = new QWidget(section);
  items->setObjectName(QStringLiteral("statItems"));
  auto* itemFlow = new FlowLayout(items, 18, 6);
  itemFlow->setContentsMargins(0, 0, 0, 0);
  // These four are shown on any card with stats, in this order. Optional values that are missing
  // appear as 0 for speed and move and as 5 for vision, so the line has the same items for each
  // card.
  itemFlow->addWidget(previewStatItem("favorite", QStringLiteral("HP"), QString::number(stats.hp)));
  itemFlow->addWidget(previewStatItem("speed", QStringLiteral("SPD"), QString::number(stats.speed.value_or(0))));
  itemFlow->addWidget(
      previewStatItem("directions_walk", QStringLiteral("MOV"), QString::number(stats.move.value_or(0))));
  itemFlow->addWidget(previewStatItem("visibility", QStringLiteral("VIS"),
                                      QString::number(stats.visionRange.value_or(kPreviewVisionDefault))));
  layout->addWidget(items);

  if (stats.movementTerrain && !stats.movementTerrain->empty()) {
    auto* line = previewIconLine("water", QStringLiteral("Water Movement Only"), previewColor(material::kCyan300));
    line->setObjectName(QStringLiteral("waterMovement"));
    layout->addWidget(line);
  }
  if (stats.hasPlacementTerrain()) {
    auto* line = previewIconLine("anchor", QStringLiteral("Must be placed on water (requires builder)"),
                                 previewColor(material::kBlue300));
    line->setObjectName(QStringLiteral("waterPlacement"));
    layout->addWidget(line);
  }

  const auto manifestChip = [](const QString& manifest, std::int64_t value, bool attack,
                               std::optional<std::int64_t> range) {
    // A "slash" of 3 with a range of 2 reads "slash: 3 (Range 2)" after its symbol. The manifest's
    // name is shown as the data spells it, not in capitals. Attack chips are red and defence chips
    // blue, and defence passes no range, so the part in brackets is dropped.
    QString text = _getManifestIcon(toStdString(manifest)) + QLatin1Char(' ') + manifest + QStringLiteral(": ") +
                   QString::number(value);
    if (range) text += QStringLiteral(" (Range %1)").arg(*range);
    const QColor color = previewColor(attack ? material::kRed : material::kBlue);
    return new DeckBuilderChip("", text,
                               ChipLook{.fill = withAlpha(color, 0.15),
                                        .border = withAlpha(color, 0.6),
                                        .text = color.lighter(140),
                                        .textPx = kPreviewChipPx + 1,
                                        .bold = false,
                                        .cornerRadius = 6});
  };
  // The list is fetched once and tested in the same statement; a card without attack values gets
  // neither the title nor the block.
  if (const auto attacks = stats.manifestAtk(); !attacks.empty()) {
    auto* block = previewChipBlock(QStringLiteral("attackManifests"),
                                   previewTitle(QStringLiteral("ATTACK MANIFESTS"), previewColor(material::kRed)));
    for (const auto& [manifest, value] : attacks)
      previewAddChip(block, manifestChip(toQString(manifest), value, true, manifestRange(stats, manifest)));
    layout->addWidget(block);
  }
  if (const auto defences = stats.manifestDef(); !defences.empty()) {
    auto* block = previewChipBlock(QStringLiteral("defenseManifests"),
                                   previewTitle(QStringLiteral("DEFENSE MANIFESTS"), previewColor(material::kBlue)));
    for (const auto& [manifest, value] : defences)
      previewAddChip(block, manifestChip(toQString(manifest), value, false, std::nullopt));
    layout->addWidget(block);
  }

  if (stats.isHeroUnit && stats.zodiacSign) {
    // A sign that the zodiac data does not know gives no result, and the badge is left out rather
    // than shown half empty.
    if (const auto sign = ZodiacUtils::getData(*stats.zodiacSign)) {
      const QColor color = QColor::fromRgba(sign->color);
      auto* badge = previewTintedBox(color);
      badge->setObjectName(QStringLiteral("zodiacBadge"));
      auto* row = new QHBoxLayout(badge);
      row->setContentsMargins(12, 8, 12, 8);
      row->setSpacing(12);
      auto* symbol = plainLabel(toQString(sign->symbol), 30, color);
      symbol->setObjectName(QStringLiteral("zodiacSymbol"));
      row->addWidget(symbol, 0, Qt::AlignVCenter);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      auto* name = plainLabel(toQString(sign->name), kPreviewTextPx + 2, color, true);
      name->setObjectName(QStringLiteral("zodiacName"));
      texts->addWidget(name);
      auto* element = plainLabel(_formatSubtype(kZodiacElementTable.name(sign->element)), kPreviewTextPx - 1, color);
      element->setObjectName(QStringLiteral("zodiacElement"));
      texts->addWidget(element);
      row->addLayout(texts, 1);
      layout->addWidget(badge);
    }
  }

  if (card.isUnit()) {
    const bool hero = stats.isHeroUnit;
    const QColor color = previewColor(hero ? material::kAmber : material::kTeal);
    // A unit that states no level counts as level 1. For a hero the same number is labelled as the
    // starting level and the maximum is added beside it, as a hero can rise; other units get a
    // plain "Level: 1".
    const std::int64_t level = stats.level.value_or(1);
    auto* box = previewTintedBox(color);
    box->setObjectName(QStringLiteral("levelBox"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(previewIcon(hero ? "military_tech" : "star_border", 20, color));
    auto* text =
        plainLabel((hero ? QStringLiteral("Starting Level: ") : QStringLiteral("Level: ")) + QString::number(level),
                   kPreviewTextPx, color.lighter(125), true);
    text->setObjectName(QStringLiteral("levelText"));
    row->addWidget(text, 1);
    if (hero) {
      auto* max =
          plainLabel(QStringLiteral("Max Level: %1").arg(kPreviewMaxLevel), kPreviewTextPx - 1, withAlpha(color, 0.85));
      max->setObjectName(QStringLiteral("maxLevel"));
      row->addWidget(max);
    }
    layout->addWidget(box);
  }

  // This asks only for the hero flag, not for the card being a unit, so it does not depend on the
  // level box above it.
  if (stats.isHeroUnit) {
    const QColor color = previewColor(material::kAmber);
    auto* box = previewTintedBox(color);
    box->setObjectName(QStringLiteral("heroBox"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(previewIcon("star", 20, color));
    auto* text = plainLabel(QStringLiteral("Hero Unit (") + heroRankWord(stats.heroRank) + QLatin1Char(')'),
                            kPreviewTextPx, color.lighter(125), true);
    text->setObjectName(QStringLiteral("heroText"));
    row->addWidget(text, 1);
    row->addWidget(plainLabel(QStringLiteral("Can level up"), kPreviewTextPx - 1, withAlpha(color, 0.85)));
    layout->addWidget(box);
  }

  // The number of slots decides how many icons appear, not the list of slot types. With 3 slots
  // and the single type "weapon" the row shows one weapon slot and two "any" slots; types beyond
  // the number of slots are not shown.
  if (stats.itemSlots > 0) {
    const QColor color = previewColor(material::kBrown300);
    auto* box = previewTintedBox(color);
    box->setObjectName(QStringLiteral("itemSlots"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(previewIcon("inventory", 20, color));
    auto* text =
        plainLabel(QStringLiteral("Item Slots: %1").arg(stats.itemSlots), kPreviewTextPx, color.lighter(125), true);
    text->setObjectName(QStringLiteral("itemSlotsText"));
    head->addWidget(text, 1);
    column->addLayout(head);
    auto* slots = new QWidget(box);
    slots->setObjectName(QStringLiteral("slotIcons"));
    auto* flow = new FlowLayout(slots, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (std::int64_t i = 0; i < stats.itemSlots; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // The list of types may be shorter than the number of slots, so the index is checked before
      // it is read.
      const std::string slot = at < stats.itemSlotTypes.size() ? stats.itemSlotTypes[at] : std::string("any");
      auto* icon = new PreviewSlotIcon(slot);
      icon->setParent(slots);
      flow->addWidget(icon);
    }
    column->addWidget(slots);
    layout->addWidget(box);
  }
  return section;
}

QWidget* CardPreviewOverlay::buildEffectsSection() {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("effectsSection"));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(previewTitle(QStringLiteral("EFFECTS")));
  int index = 0;
  // One box per effect, in the card's order: the trigger on the left, the cost, if there is one,
  // pushed to the right by the stretch, and the description below. The boxes are named "effect0",
  // "effect1" and so on, while the widgets inside repeat the same names in each box and must be
  // looked up within it.
  for (const CardEffect& effect : _card->effects) {
    auto* box = new PreviewPlate(withAlpha(Qt::white, 0.05), withAlpha(Qt::white, 0.1), 8);
    box->setObjectName(QStringLiteral("effect%1").arg(index++));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* trigger = new DeckBuilderChip("", previewUpper(triggerDisplayName(effect.trigger)),
                                        ChipLook{.fill = previewColor(material::kDeepPurple900),
                                                 .border = previewColor(material::kDeepPurple300),
                                                 .text = Qt::white,
                                                 .textPx = kPreviewChipPx - 1},
                                        box);
    trigger->setObjectName(QStringLiteral("trigger"));
    top->addWidget(trigger);
    top->addStretch(1);
    // A null value means the effect has no cost. Any other value is printed, so a cost of 0 still
    // reads "Cost: 0".
    if (!effect.cost.is_null()) {
      auto* cost = plainLabel(QStringLiteral("Cost: ") + previewEffectCost(effect.cost), kPreviewTextPx - 1,
                              previewColor(material::kAmber300), true);
      cost->setObjectName(QStringLiteral("effectCost"));
      top->addWidget(cost);
    }
    column->addLayout(top);
    auto* description =
        plainLabel(toQString(effect.description), kPreviewTextPx, withAlpha(Qt::white, 0.8), false, false, true);
    description->setObjectName(QStringLiteral("effectDescription"));
    column->addWidget(description);
    layout->addWidget(box);
  }
  return section;
}

QWidget* CardPreviewOverlay::buildSocketSection() {
  // Only a configuration that says so makes a trigger socket; without one a socket is continuous.
  const bool oneShot = _card->socketConfig && _card->socketConfig->oneShot;
  // The one-shot flag picks the icon, the title and the sentence together; the colour is the same
  // for both kinds.
  const QColor color = previewColor(material::kCyan);
  auto* box = previewTintedBox(color);
  box->setObjectName(QStringLiteral("socketSection"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(previewIcon(oneShot ? "flash_on" : "loop", 24, color), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = plainLabel(oneShot ? QStringLiteral("Trigger Socket") : QStringLiteral("Continuous Socket"),
                           kPreviewTextPx + 1, color.lighter(130), true);
  title->setObjectName(QStringLiteral("socketTitle"));
  texts->addWidget(title);
  auto* line = plainLabel(oneShot ? QStringLiteral("Activates once when condition is met")
                                  : QStringLiteral("Provides ongoing effect while socketed"),
                          kPreviewTextPx - 1, withAlpha(Qt::white, 0.7), false, false, true);
  line->setObjectName(QStringLiteral("socketLine"));
  texts->addWidget(line);
  row->addLayout(texts, 1);
  return box;
}

// --- Footer ---------------------------------------------------------------------------------------

QWidget* CardPreviewOverlay::buildFooter() {
  // Builds only the parts that do not depend on the deck. The count label is left to
  // refreshFooter(), and the add button is created only when the host gave an add callback;
  // otherwise _add stays null, which refreshFooter() checks for.
  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("footer"));
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(kPreviewSide, 10, kPreviewSide, 14);
  row->setSpacing(10);
  // The count ("In deck: n / limit") goes first once there is a deck to count in.
  row->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), footer);
  close->setObjectName(QStringLiteral("closeFooterButton"));
  close->setFont(viewFont(14, true));
  close->setMinimumHeight(40);
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(previewButtonCss(withAlpha(Qt::white, 0.08), withAlpha(Qt::white, 0.85)));
  connect(close, &QPushButton::clicked, this, [this] { requestClose(); });
  row->addWidget(close);
  if (_onAddToDeck) {
    _add = new QPushButton(QStringLiteral("Add to Deck"), footer);
    _add->setObjectName(QStringLiteral("addToDeckButton"));
    _add->setFont(viewFont(14, true));
    _add->setMinimumHeight(40);
    _add->setIconSize(QSize(20, 20));
    connect(_add, &QPushButton::clicked, this, [this] {
      // The count is asked for again at the moment of the click, since the draft may have changed
      // after the button was last refreshed.
      if (canAdd()) _onAddToDeck();
    });
    row->addWidget(_add);
  }
  return footer;
}

// Brings the count and the add button in line with the current draft. It can be called repeatedly:
// the label is made the first time a draft is there and reused afterwards, hidden while the draft
// is null.
void CardPreviewOverlay::refreshFooter() {
  // Without a deck there is nothing to count against: the footer shows no count, and an add
  // button (the host's own action) counts against the usual limit.
  if (_deckDraft != nullptr && _inDeck == nullptr) {
    _inDeck = plainLabel(QString(), kPreviewTextPx + 1, withAlpha(Qt::white, 0.8), true);
    _inDeck->setObjectName(QStringLiteral("inDeck"));
    // The cast relies on buildFooter() giving the footer a QHBoxLayout. Position 0 is before the
    // stretch, so the count stands at the left edge while the buttons stay at the right.
    static_cast<QHBoxLayout*>(_footer->layout())->insertWidget(0, _inDeck);
  }
  if (_inDeck != nullptr) {
    _inDeck->setVisible(_deckDraft != nullptr);
    _inDeck->setText(QStringLiteral("In deck: %1 / %2").arg(inDeckCount()).arg(copyLimit()));
  }
  // There is no button to update when the host supplied no add callback.
  if (_add == nullptr) return;
  const bool enabled = canAdd();
  // At the limit the button stays in view, greyed, and does nothing.
  _add->setEnabled(enabled);
  _add->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const QColor fill = previewColor(enabled ? material::kGreen700 : material::kGrey700);
  const QColor ink = enabled ? QColor(Qt::white) : withAlpha(Qt::white, 0.5);
  _add->setIcon(QIcon(IconFont::instance().pixmap("add", 20, ink, 2.0)));
  // The disabled rule comes after the hover rule, so where both match the later one wins and a
  // greyed button does not lighten under the pointer.
  _add->setStyleSheet(previewButtonCss(fill, ink) +
                      QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
                          .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
}

}  // namespace zv
