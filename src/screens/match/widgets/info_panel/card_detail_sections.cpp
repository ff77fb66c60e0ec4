/*
 * Builds the stacked sections of a card's detail panel, from the portrait and name down to stats
 * and cast cost, as small Qt widgets. A section reads its card data once, in its constructor, and
 * fills itself with child widgets there; apart from the cast cost, it is sized by the panel scale
 * found through its parent at that moment. infoPanelLabel, infoPanelIcon and InfoPanelBox are the
 * shared pieces that the sections put together. Sections that may have nothing to show set _empty
 * and return before they make a layout, so the flag has to be consulted before such a widget is
 * placed. Painting is left to the boxes, the portrait and the slot icons, which draw from values
 * stored at construction.
 */
#include "screens/match/widgets/info_panel/card_detail_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/effect_display_names.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "services/qt/qt_text.h"
#include "utils/zodiac_utils.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/key_text.h"
#include "widgets/temp_art_overlay.h"

namespace zv {

namespace {

// These are 0xAARRGGBB values. The leading FF is the alpha byte and has to stay, because
// sectionsColor reads it: without it the colour would be fully transparent.
constexpr QRgb kSectionsLightCyan = 0xFF4DD0E1;
constexpr QRgb kSectionsLightOrange = 0xFFFFB74D;
constexpr QRgb kSectionsLightBrown = 0xFFA1887F;
constexpr QRgb kSectionsBrown = 0xFF795548;
constexpr QRgb kSectionsCyan = 0xFF00BCD4;
constexpr QRgb kSectionsBlueGrey = 0xFF607D8B;
constexpr QRgb kSectionsBlueGreyLight = 0xFFB0BEC5;

// fromRgba keeps the alpha byte, while the QColor constructor that takes a QRgb ignores it.
// 0xFF4DD0E1 becomes red 77, green 208, blue 225 with alpha 255.
QColor sectionsColor(QRgb value) { return QColor::fromRgba(value); }

QColor sectionsWhite(double alpha) { return withAlpha(Qt::white, alpha); }

QColor sectionsBlack(double alpha) { return withAlpha(Qt::black, alpha); }

// An icon beside a text that wraps when the panel is narrow, the pair in one colour.
QWidget* sectionsIconLine(std::string_view icon, const QString& text, const QColor& color, const InfoPanelSizes& sizes,
                          QWidget* parent, const QString& name) {
  auto* line = new QWidget(parent);
  line->setObjectName(name);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(sizes.paddingPx(4));
  // Aligned to the top, so the icon stays beside the first line when the text wraps to several.
  // The text alone has a stretch factor and takes the rest of the width.
  layout->addWidget(infoPanelIcon(icon, sizes.sidePx(12), color, line), 0, Qt::AlignTop);
  layout->addWidget(infoPanelLabel(text, infoPanelFont(sizes.fontPx(10), QFont::Normal, true), color, line, true), 1);
  return line;
}

// The portrait's picture (or fallback icon), clipped to the box's inner corners.
class SectionsPortraitArt final : public QWidget {
 public:
  SectionsPortraitArt(const QImage& image, std::string_view icon, QColor color, int iconSize, double radius,
                      QWidget* parent)
      : QWidget(parent), _image(image), _icon(icon), _color(color), _iconSize(iconSize), _radius(radius) {
    setObjectName(QStringLiteral("portraitArt"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With no picture the icon is drawn in the middle and the method ends before the clip is set,
    // since a centred icon has no corners to cut.
    if (_image.isNull()) {
      IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), _iconSize, _color);
      return;
    }
    // The clip has to be set before the image is drawn. It rounds off the picture's corners, which
    // would otherwise paint square over the rounded frame of the portrait around it.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.setClipPath(corners);
    drawImageCover(painter, QRectF(rect()), _image);
  }

 private:
  QImage _image;
  // An owned copy of the name: painting happens long after the constructor's string_view argument
  // may have gone.
  std::string _icon;
  QColor _color;
  int _iconSize;
  double _radius;
};

// A chip of the karma and suit row: a leading glyph (an icon or the suit's symbol) and a word.
QWidget* sectionsKarmaSuitChip(const QString& name, const QColor& color, std::string_view icon, const QString& symbol,
                               const QString& text, const InfoPanelSizes& sizes, QWidget* parent) {
  // Fill and border are the chip's own colour at 0.2 and 0.5 opacity, so one colour argument tints
  // the whole chip, glyph and word included.
  auto* chip = new InfoPanelBox(withAlpha(color, 0.2), sizes.side(6), parent, withAlpha(color, 0.5), 1);
  chip->setObjectName(name);
  auto* layout = new QHBoxLayout(chip);
  const int pad = sizes.paddingPx(6);
  layout->setContentsMargins(pad, sizes.paddingPx(4), pad, sizes.paddingPx(4));
  layout->setSpacing(sizes.paddingPx(4));
  // This stretch and the equal one after the word share the spare width, which keeps glyph and
  // word together in the middle of the chip.
  layout->addStretch(1);
  // The icon name decides which lead is used, and symbol is read only when that name is empty.
  // KarmaSuitRow relies on this: it passes an icon with no symbol for karma, and an empty icon
  // name with a symbol for the suit.
  if (!icon.empty()) {
    layout->addWidget(infoPanelIcon(icon, sizes.iconPx(14), color, chip));
  } else {
    auto* lead = infoPanelLabel(symbol, infoPanelFont(sizes.fontPx(14)), color, chip);
    lead->setObjectName(QStringLiteral("symbol"));
    layout->addWidget(lead);
  }
  auto* word = infoPanelLabel(text, infoPanelFont(sizes.fontPx(10), QFont::Bold), color, chip);
  word->setObjectName(QStringLiteral("text"));
  layout->addWidget(word);
  layout->addStretch(1);
  return chip;
}

}  // namespace

// --- Shared pieces --------------------------------------------------------------------------------

InfoPanelBox::InfoPanelBox(QColor fill, double radius, QWidget* parent, QColor border, double borderWidth)
    : QWidget(parent), _fill(fill), _border(border), _radius(radius), _borderWidth(borderWidth) {}

// The box never changes its look: a repaint for what moved over it copies its last picture.
void InfoPanelBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  _picture.paint(painter, rect(), event->region(), [this](QPainter& onto) {
    onto.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline it draws, so half of it would fall outside the widget and be
    // cut off. Moving the outline in by half the width keeps all of it visible: with a border of 1
    // on a box 100 wide, the outline runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const double inset = _borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A border width of zero has to become NoPen, because Qt draws a pen of width 0 as a line one
    // pixel wide. A fully transparent border colour is treated as no border too.
    onto.setPen(_borderWidth > 0 && _border.alpha() > 0 ? QPen(_border, _borderWidth) : QPen(Qt::NoPen));
    onto.setBrush(_fill);
    onto.drawRoundedRect(box, _radius, _radius);
  });
}

// Makes the text labels used by the sections. The colour goes in through the palette's WindowText
// role, which QLabel uses for its text, so no style sheet is needed.
QLabel* infoPanelLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap,
                       Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  // QLabel guesses the format by default and would render text that looks like markup as rich
  // text. Plain text shows card names and descriptions character for character.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setAlignment(alignment);
  return label;
}

QLabel* infoPanelIcon(std::string_view name, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The default object name carries the icon's name, such as "icon:shield". A caller that wants
  // another name sets it afterwards, as AttackTypesDisplay does for its shield.
  label->setObjectName(QStringLiteral("icon:") + toQString(name));
  label->setPixmap(IconFont::instance().pixmap(name, size, color, 2.0));
  // The fixed square keeps layouts from stretching or squeezing the icon, whatever the size of its
  // pixmap.
  label->setFixedSize(size, size);
  return label;
}

// --- Portrait and name --------------------------------------------------------------------------

InfoPanelPortrait::InfoPanelPortrait(QColor color, std::string_view fallbackIcon, std::optional<CardIllustration> art,
                                     QWidget* parent)
    : QWidget(parent), _color(color), _icon(fallbackIcon), _scale(InfoPanelScaling::scaleOf(parent)) {
  setObjectName(QStringLiteral("portrait"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask heightForWidth() only when the size policy says so. Without this flag the portrait
  // would not follow its aspect ratio as the panel's width changes.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const InfoPanelSizes sizes{_scale};
  // The image has to be loaded before the art surface is made, because the surface takes it in its
  // constructor. With no illustration or an empty path _image stays null, and the surface paints
  // the fallback icon instead.
  if (art && !art->imagePath.empty()) _image = CardArtImages::instance().assetImage(art->imagePath);
  _tempStamp = art && art->isTemp;
  // The picture lies inside the frame, so its corners need a smaller radius than the outer ones:
  // an outer radius of 8 gives 6. The max keeps the radius from going negative when the scale is
  // very small.
  const double innerRadius = std::max(0.0, sizes.side(8) - 2);
  auto* surface = new SectionsPortraitArt(_image, _icon, _color, sizes.iconPx(64), innerRadius, this);
  // No layout holds _art. It is whatever wrap returns, and resizeEvent alone gives it its place.
  _art = TempArtOverlay::wrap(surface, _tempStamp, this);
}

int InfoPanelPortrait::heightForWidth(int width) const {
  const int natural = static_cast<int>(std::lround(static_cast<double>(width) / kAspectRatio));
  // In a low panel on screen the picture gives up height, down to half its own, before the rows
  // under it leave the view.
  const InfoPanelScaling* scaling = InfoPanelScaling::maybeOf(this);
  // Outside a scaling panel, or while that panel is not on screen, there is no useful panel height
  // to share, so the portrait asks for its full height.
  if (scaling == nullptr || !scaling->isVisible()) return natural;
  const int share = static_cast<int>(std::lround(kMostOfPanelHeight * scaling->height()));
  // The share of the panel is held between half the natural height and all of it. With a natural
  // height of 280, a share of 200 gives 200, a share of 100 gives 140 and a share of 400 gives
  // 280. The bounds are in order for any width from zero up, as std::clamp requires.
  return std::clamp(share, natural / 2, natural);
}

// Goes through heightForWidth for a width of 200, so the hint shrinks in a low panel just as the
// real height does.
QSize InfoPanelPortrait::sizeHint() const { return {200, heightForWidth(200)}; }

void InfoPanelPortrait::resizeEvent(QResizeEvent*) {
  // Rounded up to whole pixels so that the art does not cover the inner edge of the frame. At a
  // scale of 1.25 the frame is 2.5 wide and the art starts 3 pixels in.
  const int border = static_cast<int>(std::ceil(2 * _scale));
  _art->setGeometry(rect().adjusted(border, border, -border, -border));
}

void InfoPanelPortrait::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  _picture.paint(painter, rect(), event->region(), [this](QPainter& onto) {
    onto.setRenderHint(QPainter::Antialiasing);
    // The frame keeps its fractional width here, while resizeEvent rounds it up. Both start from 2
    // * _scale, so a change to one has to be made in the other.
    const double border = 2 * _scale;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    onto.setPen(QPen(_color, border));
    // The fallback icon paints no background of its own, so this tint is the ground it stands on.
    onto.setBrush(withAlpha(_color, 0.3));
    onto.drawRoundedRect(box, 8 * _scale, 8 * _scale);
  });
}

InfoPanelNameHeader::InfoPanelNameHeader(const QString& name, const QString& subtitle, QColor subtitleColor,
                                         bool italic, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("nameHeader"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  // Name and subtitle both wrap and are centred, so a long name makes the header taller instead of
  // wider.
  auto* layout = infoPanelColumn(this, 0, sizes.paddingPx(2));
  auto* title =
      infoPanelLabel(name, infoPanelFont(sizes.fontPx(16), QFont::Bold), Qt::white, this, true, Qt::AlignHCenter);
  title->setObjectName(QStringLiteral("name"));
  auto* below = infoPanelLabel(subtitle, infoPanelFont(sizes.fontPx(11), QFont::Normal, italic), subtitleColor, this,
                               true, Qt::AlignHCenter);
  below->setObjectName(QStringLiteral("subtitle"));
  layout->addWidget(title);
  layout->addWidget(below);
}

// --- Karma, suit, subtypes and terrain -----------------------------------------------------------

KarmaSuitRow::KarmaSuitRow(std::string_view karma, std::optional<std::string> suit, std::optional<QString> suitSymbol,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("karmaSuitRow"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(sectionsBlack(0.26), sizes.side(8), this, sectionsWhite(0.12), 1);
  outer->addWidget(box);
  auto* layout = new QHBoxLayout(box);
  const int pad = sizes.paddingPx(6);
  layout->setContentsMargins(pad, pad, pad, pad);
  layout->setSpacing(sizes.paddingPx(6));
  const QColor karmaColor = CardDetailDialog::karmaColor(karma);
  // The comparison is exact: only "white" gets the sun, and any other karma value gets the moon.
  // The word on the chip is the value itself in capitals.
  layout->addWidget(
      sectionsKarmaSuitChip(QStringLiteral("karmaChip"), karmaColor, karma == "white" ? "wb_sunny" : "nightlight_round",
                            {}, toQString(karma).toUpper(), sizes, box),
      1);
  // A missing suit and an empty one are treated alike. Each chip has a stretch factor of 1, so two
  // chips share the row evenly and the karma chip alone fills it.
  if (suit && !suit->empty()) {
    // The empty icon name makes the chip lead with the suit's symbol. A suit that comes without a
    // symbol shows "?" in its place.
    layout->addWidget(
        sectionsKarmaSuitChip(QStringLiteral("suitChip"), getSuitColor(*suit), "",
                              suitSymbol.value_or(QStringLiteral("?")), toQString(*suit).toUpper(), sizes, box),
        1);
  }
}

UnitSubtypesDisplay::UnitSubtypesDisplay(const std::vector<std::string>& subtypes, QWidget* parent)
    : QWidget(parent), _empty(subtypes.empty()) {
  setObjectName(QStringLiteral("unitSubtypes"));
  // Returning here leaves the widget with no layout and no children; _empty is what tells the
  // owner to leave it out.
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  // Chips run on from left to right and wrap to a new line when the width is used up, so any
  // number of subtypes fits a narrow panel.
  auto* layout = new FlowLayout(this, sizes.paddingPx(6), sizes.paddingPx(4));
  layout->setAlignment(Qt::AlignHCenter);
  const QColor blueGrey = sectionsColor(kSectionsBlueGrey);
  for (const std::string& subtype : subtypes) {
    auto* chip = new InfoPanelBox(withAlpha(blueGrey, 0.3), sizes.side(12), this, withAlpha(blueGrey, 0.5), 1);
    chip->setObjectName(QStringLiteral("subtypeChip"));
    auto* chipLayout = infoPanelColumn(chip);
    // Replaces the equal margins of infoPanelColumn with wide sides and a low top and bottom,
    // which gives the chip its pill shape.
    chipLayout->setContentsMargins(sizes.paddingPx(8), sizes.paddingPx(2), sizes.paddingPx(8), sizes.paddingPx(2));
    chipLayout->addWidget(infoPanelLabel(toQString(subtype).toUpper(),
                                         infoPanelFont(sizes.fontPx(9), QFont::DemiBold, false, 0.5),
                                         sectionsColor(kSectionsBlueGreyLight), chip, false, Qt::AlignCenter));
    layout->addWidget(chip);
  }
}

TerrainIndicators::TerrainIndicators(const CardStats& stats, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("terrainIndicators"));
  // A terrain field that is set but holds an empty string counts as no restriction, the same as
  // one that is not set.
  const bool water = stats.movementTerrain && !stats.movementTerrain->empty();
  const bool placement = stats.placementTerrain && !stats.placementTerrain->empty();
  _empty = !water && !placement;
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* layout = infoPanelColumn(this, 0, sizes.paddingPx(2));
  // The notes name no terrain: every water-bound unit reads the same.
  if (water) {
    layout->addWidget(sectionsIconLine("water", QStringLiteral("Water Movement Only"), QColor::fromRgba(0xFF4DD0E1),
                                       sizes, this, QStringLiteral("waterMovement")));
  }
  // Independent of the movement note: a card with both restrictions shows two lines, movement
  // first.
  if (placement) {
    layout->addWidget(sectionsIconLine("anchor", QStringLiteral("Must be placed on water (requires builder)"),
                                       QColor::fromRgba(0xFF64B5F6), sizes, this, QStringLiteral("waterPlacement")));
  }
}

// Takes no card data and has no empty state: once built it shows its line, so the caller decides
// whether the card calls for it.
NightVisionIndicator::NightVisionIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("nightVision"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* layout = infoPanelColumn(this);
  layout->addWidget(sectionsIconLine("nightlight_round", QStringLiteral("Night Vision"), QColor::fromRgba(0xFF7986CB),
                                     sizes, this, QStringLiteral("nightVisionLine")));
}

// --- Attacks and effects --------------------------------------------------------------------------

QString AttackTypesDisplay::entryText(std::string_view manifest, std::int64_t atk, std::int64_t range) {
  // A manifest "fire" with attack 3 and range 2 reads like "Fire (3⚔ Range 2)". The closing
  // bracket has to stay the last character, because the constructor cuts it off to fit the
  // retaliation shield in front of it.
  return QStringLiteral("%1 (%2⚔ Range %3)").arg(capitalize(manifest)).arg(atk).arg(range);
}

AttackTypesDisplay::AttackTypesDisplay(const std::vector<std::string>& manifests, const UnitOnBoard* unit,
                                       const CardStats* stats, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("attackTypes"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* layout = infoPanelColumn(this, 0, sizes.paddingPx(4));
  auto* header = infoPanelRow(sizes.paddingPx(4));
  header->addWidget(infoPanelIcon("gps_fixed", sizes.iconPx(12), sectionsColor(kSectionsLightOrange), this));
  header->addWidget(infoPanelLabel(QStringLiteral("Attacks:"), infoPanelFont(sizes.fontPx(10), QFont::Bold),
                                   sectionsWhite(0.54), this));
  header->addStretch(1);
  layout->addLayout(header);

  // The unit's own card speaks first; the stats given stand in for a card shown without a unit.
  const CardStats* unitStats = unit != nullptr && unit->card && unit->card->stats ? &*unit->card->stats : nullptr;
  // Ranges come from one source only. When the unit's card has stats, the stats passed in are not
  // consulted for range, even for a manifest the unit's card does not configure.
  const CardStats* rangeStats = unitStats != nullptr ? unitStats : stats;
  std::optional<std::string> retaliation = unitStats != nullptr ? unitStats->retaliateManifest : std::nullopt;
  // Unlike the range, retaliation falls back by value: if the unit's stats name no retaliating
  // manifest, the one in the given stats is used.
  if (!retaliation && stats != nullptr) retaliation = stats->retaliateManifest;
  // The printed attack values serve only when there is no unit. Without stats the map is empty and
  // lookups find nothing.
  const TextKeyedMap<std::int64_t> printedAtk = stats != nullptr ? stats->manifestAtk() : TextKeyedMap<std::int64_t>{};

  auto* entries = new QWidget(this);
  entries->setObjectName(QStringLiteral("attackEntries"));
  auto* flow = new FlowLayout(entries, sizes.paddingPx(8), sizes.paddingPx(4));
  const QFont font = infoPanelFont(sizes.fontPx(10), QFont::Medium);
  const QColor orange = sectionsColor(kSectionsLightOrange);
  for (const std::string& manifest : manifests) {
    // A unit on the board gives its effective attack, which may differ from the printed one.
    // Without a unit the printed value is used, and a manifest not found there shows 0.
    std::int64_t atk = 0;
    if (unit != nullptr) {
      atk = unit->getEffectiveManifestAtk(manifest);
    } else if (const auto it = printedAtk.find(manifest); it != printedAtk.end()) {
      atk = it->second;
    }
    // A manifest with no attack configuration, or a card with no stats at all, shows a range of 1.
    std::int64_t range = 1;
    if (rangeStats != nullptr) {
      if (const auto config = rangeStats->getAttackConfig(manifest)) range = config->range;
    }
    const QString text = entryText(manifest, atk, range);
    auto* entry = new QWidget(entries);
    entry->setObjectName(QStringLiteral("attack_") + toQString(manifest));
    // The accessible name holds the entry as one sentence, since the visible text is split over
    // two labels when the shield is shown.
    entry->setAccessibleName(text);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The text is cut before its last character and the bracket is put back after the icon: "Fire
    // (3⚔ Range 2)" becomes "Fire (3⚔ Range 2 ", the shield, then ")". The row's spacing of 0
    // makes the pieces read as one text. A retaliating manifest that is not in the manifests list
    // shows no shield.
    if (retaliation && *retaliation == manifest) {
      // The shield stands inside the brackets, after the range.
      row->addWidget(infoPanelLabel(text.left(text.size() - 1) + QLatin1Char(' '), font, orange, entry));
      QLabel* shield = infoPanelIcon("shield", sizes.iconPx(11), sectionsColor(kSectionsLightCyan), entry);
      shield->setObjectName(QStringLiteral("retaliateShield"));
      shield->setToolTip(QStringLiteral("Auto-retaliate"));
      row->addWidget(shield);
      row->addWidget(infoPanelLabel(QStringLiteral(")"), font, orange, entry));
    } else {
      row->addWidget(infoPanelLabel(text, font, orange, entry));
    }
    flow->addWidget(entry);
  }
  layout->addWidget(entries);
}

QString EffectsSection::headline(const CardEffect& effect) {
  // The empty result is a signal to the constructor, which then adds no headline label for this
  // effect.
  if (effect.trigger.empty() && effect.effect.empty()) return {};
  // The trigger reads as its display name; the keyword of a passive as the status it gives, any
  // other keyword as its words.
  QString line = toQString(triggerDisplayName(effect.trigger));
  // Only a passive's keyword is looked up as a status. If the lookup finds none, the keyword falls
  // through to keyText below, and an effect without a keyword keeps the trigger's name alone, with
  // no colon.
  const std::optional<std::string_view> status =
      effect.trigger == "passive" ? findStatusDisplayName(effect.effect) : std::nullopt;
  if (status) {
    line += QStringLiteral(": ") + toQString(*status);
  } else if (!effect.effect.empty()) {
    line += QStringLiteral(": ") + keyText(effect.effect);
  }
  return line;
}

EffectsSection::EffectsSection(const std::vector<CardEffect>& effects, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("effects"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* layout = infoPanelColumn(this, 0, sizes.paddingPx(4));
  layout->addWidget(
      infoPanelLabel(QStringLiteral("Effects:"), infoPanelFont(sizes.fontPx(10)), sectionsWhite(0.6), this));
  const QColor cyan = sectionsColor(kSectionsCyan);
  for (const CardEffect& effect : effects) {
    auto* box = new InfoPanelBox(sectionsBlack(0.26), sizes.side(4), this, withAlpha(cyan, 0.3), 1);
    box->setObjectName(QStringLiteral("effectBox"));
    const int pad = sizes.paddingPx(8);
    auto* inner = infoPanelColumn(box, pad, sizes.paddingPx(2));
    // Headline and description are each added only when they hold text, so an effect with just one
    // of them leaves no blank line in its box.
    if (const QString line = headline(effect); !line.isEmpty()) {
      auto* head = infoPanelLabel(line, infoPanelFont(sizes.fontPx(10), QFont::Bold), sectionsColor(kSectionsLightCyan),
                                  box, true);
      head->setObjectName(QStringLiteral("effectHeadline"));
      inner->addWidget(head);
    }
    if (!effect.description.empty()) {
      auto* text =
          infoPanelLabel(toQString(effect.description), infoPanelFont(sizes.fontPx(9)), sectionsWhite(0.7), box, true);
      text->setObjectName(QStringLiteral("effectDescription"));
      inner->addWidget(text);
    }
    layout->addWidget(box);
  }
}

DescriptionSection::DescriptionSection(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("description"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(sectionsBlack(0.26), sizes.side(4), this);
  outer->addWidget(box);
  auto* inner = infoPanelColumn(box, sizes.paddingPx(8));
  // Wrapping is on, so a long description grows downwards within the panel's width.
  auto* label = infoPanelLabel(text, infoPanelFont(sizes.fontPx(10)), sectionsWhite(0.7), box, true);
  label->setObjectName(QStringLiteral("text"));
  inner->addWidget(label);
}

FlavorTextSection::FlavorTextSection(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("flavorText"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(sectionsBlack(0.12), sizes.side(4), this, sectionsWhite(0.1), 1);
  outer->addWidget(box);
  auto* inner = infoPanelColumn(box, sizes.paddingPx(8));
  // The quotation marks are added here, so the flavour text is expected without them; marks
  // already in the text would be shown as well.
  auto* label = infoPanelLabel(QLatin1Char('"') + text + QLatin1Char('"'),
                               infoPanelFont(sizes.fontPx(10), QFont::Normal, true), sectionsWhite(0.6), box, true);
  label->setObjectName(QStringLiteral("text"));
  inner->addWidget(label);
}

// --- Level and zodiac -----------------------------------------------------------------------------

CardLevelDisplay::CardLevelDisplay(const CardStats& stats, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cardLevel"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  // This one flag selects the colour, the icon, the wording and whether the chip with the maximum
  // follows.
  const bool hero = stats.isHeroUnit;
  const QColor color = QColor::fromRgba(hero ? 0xFFFFC107 : 0xFF009688);
  // A card that states no level counts as level 1 and reads "Level: 1", or "Starting Level: 1" for
  // a hero.
  const std::int64_t level = stats.level.value_or(1);
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(withAlpha(color, 0.1), sizes.side(8), this, withAlpha(color, 0.3), 1);
  outer->addWidget(box);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(sizes.paddingPx(10), sizes.paddingPx(5), sizes.paddingPx(10), sizes.paddingPx(5));
  layout->setSpacing(sizes.paddingPx(6));
  layout->addWidget(infoPanelIcon(hero ? "military_tech" : "star", sizes.iconPx(16), color, box));
  auto* text =
      infoPanelLabel(hero ? QStringLiteral("Starting Level: %1").arg(level) : QStringLiteral("Level: %1").arg(level),
                     infoPanelFont(sizes.fontPx(11), QFont::Bold), color, box);
  text->setObjectName(QStringLiteral("text"));
  layout->addWidget(text);
  // The maximum is the shared constant kMaxHeroLevel, not a value of this card, so every hero
  // shows the same number.
  if (hero) {
    auto* chip = new InfoPanelBox(withAlpha(color, 0.2), sizes.side(4), box);
    chip->setObjectName(QStringLiteral("maxLevelChip"));
    auto* chipLayout = infoPanelColumn(chip);
    chipLayout->setContentsMargins(sizes.paddingPx(5), sizes.paddingPx(1), sizes.paddingPx(5), sizes.paddingPx(1));
    chipLayout->addWidget(infoPanelLabel(QStringLiteral("Max: %1").arg(kMaxHeroLevel),
                                         infoPanelFont(sizes.fontPx(9), QFont::DemiBold), color, chip));
    layout->addWidget(chip);
  }
}

ZodiacBadge::ZodiacBadge(std::string_view sign, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zodiacBadge"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  // Colour and symbol are looked up with the sign exactly as given; only the word shown beside
  // them is turned into capitals.
  const QColor color = QColor::fromRgba(ZodiacUtils::getColor(sign));
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(withAlpha(color, 0.15), sizes.side(8), this, withAlpha(color, 0.4), 1);
  outer->addWidget(box);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(sizes.paddingPx(10), sizes.paddingPx(4), sizes.paddingPx(10), sizes.paddingPx(4));
  layout->setSpacing(sizes.paddingPx(6));
  auto* symbol = infoPanelLabel(toQString(ZodiacUtils::getSymbol(sign)), infoPanelFont(sizes.fontPx(16)), color, box);
  symbol->setObjectName(QStringLiteral("symbol"));
  layout->addWidget(symbol);
  auto* name =
      infoPanelLabel(toQString(sign).toUpper(), infoPanelFont(sizes.fontPx(10), QFont::Bold, false, 1.2), color, box);
  name->setObjectName(QStringLiteral("sign"));
  layout->addWidget(name);
}

// --- Item slots -----------------------------------------------------------------------------------

_CardSlotIcon::_CardSlotIcon(std::string_view slotType, QWidget* parent) : QWidget(parent), _slotType(slotType) {
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  setObjectName(QStringLiteral("slot_") + toQString(slotType));
  // Sizes are worked out once here and stored, because paintEvent has no InfoPanelSizes at hand.
  // The fixed size makes the slot a square that FlowLayout cannot stretch.
  _side = sizes.sidePx(32);
  _iconSize = sizes.iconPx(16);
  _radius = sizes.side(6);
  setFixedSize(_side, _side);
  setToolTip(itemSlotLabel(slotType));
}

void _CardSlotIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ItemSlotStyle style = itemSlotStyle(_slotType);
  painter.setPen(QPen(withAlpha(style.color, 0.5), 1));
  painter.setBrush(sectionsBlack(0.26));
  // Half a pixel in on each side, so the one-pixel outline falls wholly inside the widget: on a
  // side of 32 it runs from 0.5 to 31.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  IconFont::instance().paint(painter, style.icon, QRectF(rect()).center(), _iconSize, style.color);
}

std::vector<std::string> CardItemSlotsPreview::slotTypes(const CardStats& stats) {
  std::vector<std::string> types;
  // itemSlots sets the length, not the list of types. Three slots with one listed type give that
  // type followed by "any" twice, while listed types beyond the count are dropped. A count of zero
  // or less gives an empty list.
  for (std::int64_t i = 0; i < stats.itemSlots; ++i) {
    const auto index = static_cast<std::size_t>(i);
    types.push_back(index < stats.itemSlotTypes.size() ? stats.itemSlotTypes[index] : std::string("any"));
  }
  return types;
}

CardItemSlotsPreview::CardItemSlotsPreview(const CardStats& stats, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cardItemSlots"));
  // The test matches slotTypes, which returns nothing for a count below 1, so a built preview has
  // at least one icon and its title shows the same number as there are icons.
  _empty = stats.itemSlots < 1;
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  const QColor brown = sectionsColor(kSectionsBrown);
  const QColor lightBrown = sectionsColor(kSectionsLightBrown);
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(withAlpha(brown, 0.1), sizes.side(6), this, withAlpha(brown, 0.3), 1);
  outer->addWidget(box);
  auto* layout = infoPanelColumn(box, sizes.paddingPx(8), sizes.paddingPx(6));
  auto* header = infoPanelRow(sizes.paddingPx(4));
  header->addWidget(infoPanelIcon("inventory_2", sizes.iconPx(14), lightBrown, box));
  auto* title = infoPanelLabel(QStringLiteral("Item Slots: %1").arg(stats.itemSlots),
                               infoPanelFont(sizes.fontPx(10), QFont::Bold), lightBrown, box);
  title->setObjectName(QStringLiteral("title"));
  header->addWidget(title);
  header->addStretch(1);
  layout->addLayout(header);
  auto* slots = new QWidget(box);
  slots->setObjectName(QStringLiteral("slots"));
  auto* flow = new FlowLayout(slots, sizes.paddingPx(6), sizes.paddingPx(6));
  for (const std::string& type : slotTypes(stats)) flow->addWidget(new _CardSlotIcon(type, slots));
  layout->addWidget(slots);
}

// --- Manifest rows --------------------------------------------------------------------------------

_ManifestRow::_ManifestRow(const QString& label, const TextKeyedMap<std::int64_t>& values, QColor color,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("manifestRow") + label);
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  // A row needs at least one value above zero. none_of is also true for an empty map, so a map
  // without entries makes the row empty as well.
  _empty = std::none_of(values.begin(), values.end(), [](const auto& entry) { return entry.second > 0; });
  if (_empty) return;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(sizes.paddingPx(6));
  auto* chip = new InfoPanelBox(withAlpha(color, 0.3), sizes.side(4), this);
  chip->setObjectName(QStringLiteral("label"));
  // The same fixed width for each label makes the entries of the ATK, DEF and EFF rows start at
  // one common left edge.
  chip->setFixedWidth(sizes.sidePx(32));
  auto* chipLayout = infoPanelColumn(chip);
  chipLayout->setContentsMargins(0, sizes.paddingPx(2), 0, sizes.paddingPx(2));
  chipLayout->addWidget(
      infoPanelLabel(label, infoPanelFont(sizes.fontPx(9), QFont::Bold), color, chip, false, Qt::AlignCenter));
  layout->addWidget(chip, 0, Qt::AlignTop);
  auto* entries = new QWidget(this);
  entries->setObjectName(QStringLiteral("entries"));
  auto* flow = new FlowLayout(entries, sizes.paddingPx(6), sizes.paddingPx(2));
  for (const auto& [key, value] : values) {
    // Values of zero or less are left out one by one: a row with 3 for one manifest and 0 for
    // another lists only the first.
    if (value <= 0) continue;
    auto* entry = infoPanelLabel(QStringLiteral("%1: %2").arg(capitalize(key)).arg(value),
                                 infoPanelFont(sizes.fontPx(10)), withAlpha(color, 0.9), entries);
    entry->setObjectName(QStringLiteral("entry_") + toQString(key));
    flow->addWidget(entry);
  }
  layout->addWidget(entries, 1);
}

CardManifestStats::CardManifestStats(const CardStats& stats, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cardManifestStats"));
  const TextKeyedMap<std::int64_t> atk = stats.manifestAtk();
  const TextKeyedMap<std::int64_t> def = stats.manifestDef();
  TextKeyedMap<std::int64_t> effectiveness;
  // Copied into the same map type as attack and defence, so that addRow can treat the three alike.
  for (const auto& [key, value] : stats.effectiveness()) effectiveness[key] = static_cast<std::int64_t>(value);
  _empty = atk.empty() && def.empty() && effectiveness.empty();
  if (_empty) return;
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* outer = infoPanelColumn(this);
  auto* box = new InfoPanelBox(sectionsBlack(0.26), sizes.side(6), this);
  outer->addWidget(box);
  auto* layout = infoPanelColumn(box, sizes.paddingPx(8), sizes.paddingPx(4));
  const auto addRow = [&](const QString& label, const TextKeyedMap<std::int64_t>& values, QRgb color) {
    if (values.empty()) return;
    auto* row = new _ManifestRow(label, values, QColor::fromRgba(color), box);
    // The row was made as a child of the box, so leaving it out of the layout would not be enough:
    // it would stay in the box as a stray widget. It can be deleted at once because it has not
    // been added to the layout yet.
    if (row->isEmpty()) {
      delete row;
      return;
    }
    layout->addWidget(row);
  };
  // The order of these calls is the order of the rows on screen. Each one builds its row at once,
  // or nothing when its map is empty or has no value above zero.
  addRow(QStringLiteral("ATK"), atk, 0xFFFF9800);
  addRow(QStringLiteral("DEF"), def, 0xFF2196F3);
  addRow(QStringLiteral("EFF"), effectiveness, 0xFF00BCD4);
}

// --- Cast cost ------------------------------------------------------------------------------------

QColor _CastCostSection::colorOf(std::string_view type) {
  if (type == "sacrifice_units") return QColor::fromRgba(0xFFF44336);
  if (type == "discard_cards") return QColor::fromRgba(0xFFFF9800);
  if (type == "pay_hp") return QColor::fromRgba(0xFFE91E63);
  return QColor::fromRgba(0xFFFFEB3B);
}

// The counterpart of colorOf: a type it does not list shows the "warning" icon.
std::string_view _CastCostSection::iconOf(std::string_view type) {
  if (type == "sacrifice_units") return "person_remove";
  if (type == "discard_cards") return "delete";
  if (type == "pay_hp") return "favorite";
  return "warning";
}

_CastCostSection::_CastCostSection(const CardModel& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("castCost"));
  // This check has to come before the cost is dereferenced below, since castCost may hold nothing.
  // A cost that counts as free is treated like none at all.
  _empty = !card.castCost || card.castCost->isFreeCost();
  if (_empty) return;
  const CastCost& cost = *card.castCost;
  const QColor color = colorOf(cost.type);
  auto* outer = infoPanelColumn(this);
  // The sizes in this section are plain numbers, not taken from InfoPanelScaling, so they stay the
  // same whatever the panel's scale.
  auto* box = new InfoPanelBox(withAlpha(color, 0.15), 6, this, withAlpha(color, 0.5), 1);
  // The alignment lets the box keep its own width in the middle of the column; without it the box
  // would stretch across the panel.
  outer->addWidget(box, 0, Qt::AlignHCenter);
  auto* layout = infoPanelColumn(box, 0, 3);
  layout->setContentsMargins(12, 6, 12, 6);
  auto* title = infoPanelRow(4);
  title->addStretch(1);
  title->addWidget(infoPanelIcon(iconOf(cost.type), 14, color, box));
  title->addWidget(infoPanelLabel(QStringLiteral("CAST COST"), infoPanelFont(9, QFont::Bold, false, 1), color, box));
  title->addStretch(1);
  layout->addLayout(title);
  auto* text = infoPanelLabel(toQString(cost.displayString()), infoPanelFont(10, QFont::Medium), withAlpha(color, 0.9),
                              box, true, Qt::AlignHCenter);
  text->setObjectName(QStringLiteral("text"));
  layout->addWidget(text);
}

}  // namespace zv
