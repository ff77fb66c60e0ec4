/*
 * Turns what acts on a unit into rows of small painted chips grouped under titled boxes. The
 * sorting functions split the unit's effects by the prefix of their source id and add display-only
 * buffs for the Gold-scaling bonus; the text functions then derive labels and tooltips from the
 * game data, and the chip constructors lay those out as icons and labels. A section first calls
 * `frame` with its number of entries, which builds the box and the chip area, and then `addChip`
 * once per entry. Texts and widgets are made once in the constructors and keep no link to the
 * unit, so a changed unit needs new sections.
 */
#include "screens/match/widgets/info_panel/buff_sections.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "services/qt/qt_text.h"
#include "widgets/flow_layout.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

// The colon is part of the match, so a source id that merely begins with the letters "aura" does
// not count as aura-made.
constexpr std::string_view kBuffSectionsAuraPrefix = "aura:";
constexpr std::string_view kBuffSectionsGoldKeyword = "gold_scaling_atk";
constexpr int kBuffSectionsChipRadius = 4;

// The green of buffs and the red of debuffs, at the shades the chips use.
struct BuffSectionsChipTheme {
  // Tints the stacks badge; the chip's own fill takes the same green or red directly from the
  // material colours.
  QRgb base;
  // The duration in brackets.
  QRgb shade300;
  // The effect's name.
  QRgb shade200;
  // The lightest shade, for the text on the badge, which lies on a stronger tint than the chip.
  QRgb shade100;
};

constexpr BuffSectionsChipTheme kBuffSectionsBuffTheme{material::kGreen, material::kGreen300, material::kGreen200,
                                                       material::kGreen100};
constexpr BuffSectionsChipTheme kBuffSectionsDebuffTheme{material::kRed, material::kRed300, material::kRed200,
                                                         material::kRed100};

// `fromRgba` keeps the alpha byte of the value, which the plain QColor constructor from a QRgb
// would drop.
QColor buffSectionsColor(QRgb value) { return QColor::fromRgba(value); }

// "+2", "-1": a negative number carries its own sign.
QString buffSectionsSigned(int value) { return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value); }

// The non-zero entries as "<sign><value> <key><suffix>", the key capitalised or as stored.
QStringList buffSectionsModifierParts(const StatMap& modifiers, bool capitalised, const QString& suffix) {
  QStringList parts;
  for (const auto& [key, value] : modifiers) {
    // Zero entries are left out, so a map holding only zeros gives an empty list and the callers
    // drop the whole line. With the suffix " ATK" and capitalising on, {fire: 2, ice: 0} gives
    // just "+2 Fire ATK".
    if (value == 0) continue;
    parts.push_back(buffSectionsSigned(value) + QLatin1Char(' ') + (capitalised ? capitalize(key) : toQString(key)) +
                    suffix);
  }
  return parts;
}

std::string_view buffSectionsCategoryIcon(BuffDebuffCategory category) {
  switch (category) {
    case BuffDebuffCategory::physical:
      return "fitness_center";
    case BuffDebuffCategory::spiritual:
      return "auto_awesome";
    case BuffDebuffCategory::magical:
      return "auto_fix_high";
    case BuffDebuffCategory::poison:
      return "science";
    case BuffDebuffCategory::disease:
      return "coronavirus";
    case BuffDebuffCategory::curse:
      return "local_fire_department";
  }
  // The switch names each category without a default, so a compiler can warn when a new one lacks
  // an icon; a value outside the cases falls back to the physical icon.
  return "fitness_center";
}

std::string_view buffSectionsShieldIcon(ShieldType type) {
  switch (type) {
    case ShieldType::decaying:
      return "trending_down";
    case ShieldType::timed:
      return "timer";
    case ShieldType::permanent:
      return "all_inclusive";
  }
  // The same fallback as in `shieldTypeLabel`: an unlisted type looks and reads as permanent.
  return "all_inclusive";
}

// Constructing the layout with the chip as parent installs it, so this is to be called once per
// chip. Spacing is 0 because the constructors add each gap by hand just before an optional part; a
// part that is absent then leaves no gap behind.
QHBoxLayout* buffSectionsChipRow(QWidget* chip) {
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(0);
  return row;
}

// The object name is the handle by which a part can be found among the chip's children.
QLabel* buffSectionsText(const QString& text, int size, QFont::Weight weight, QRgb color, QWidget* parent,
                         const char* name) {
  auto* label = infoPanelLabel(text, infoPanelFont(size, weight), buffSectionsColor(color), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The small "x<stacks>" badge of a chip.
QWidget* buffSectionsStackBadge(int stacks, const BuffSectionsChipTheme& theme, QWidget* parent) {
  auto* badge = new InfoPanelBox(withAlpha(buffSectionsColor(theme.base), 0.4), 3, parent);
  badge->setObjectName(QStringLiteral("stacks"));
  auto* layout = new QHBoxLayout(badge);
  layout->setContentsMargins(3, 1, 3, 1);
  layout->addWidget(
      buffSectionsText(QStringLiteral("x%1").arg(stacks), 8, QFont::Bold, theme.shade100, badge, "stacksText"));
  return badge;
}

bool buffSectionsHasNamed(const std::vector<BuffDebuffInstance>& effects, std::string_view name) {
  return std::any_of(effects.begin(), effects.end(), [name](const BuffDebuffInstance& e) { return e.name == name; });
}

// Copies the effects whose aura-made state equals `auraMade`, in list order. Called with true and
// with false on the same list, it puts each effect in exactly one of the two results, so nothing
// shows twice or gets lost.
std::vector<BuffDebuffInstance> buffSectionsFiltered(const std::vector<BuffDebuffInstance>& list, bool auraMade) {
  std::vector<BuffDebuffInstance> out;
  for (const BuffDebuffInstance& effect : list) {
    if (isAuraMade(effect) == auraMade) out.push_back(effect);
  }
  return out;
}

}  // namespace

// --- Sorting a unit's effects ---------------------------------------------------------------------

bool isAuraMade(const BuffDebuffInstance& effect) {
  // The first test guards the dereference: an effect without a source id counts as not aura-made
  // and goes to the ordinary sections.
  return effect.sourceCardId && effect.sourceCardId->starts_with(kBuffSectionsAuraPrefix);
}

std::vector<BuffDebuffInstance> getAuraBuffs(const UnitOnBoard& unit) { return buffSectionsFiltered(unit.buffs, true); }

std::vector<BuffDebuffInstance> getAuraDebuffs(const UnitOnBoard& unit) {
  return buffSectionsFiltered(unit.debuffs, true);
}

std::vector<BuffDebuffInstance> getNonAuraBuffs(const UnitOnBoard& unit) {
  return buffSectionsFiltered(unit.buffs, false);
}

std::vector<BuffDebuffInstance> getNonAuraDebuffs(const UnitOnBoard& unit) {
  return buffSectionsFiltered(unit.debuffs, false);
}

// Looks at the instances and at the summed aura bonus, since a bonus can exist without an instance
// in the lists. When this is true, `AuraEffectsSection` has at least one entry: `auraSummaryTexts`
// leaves a bonus out only if an aura buff of the matching name is listed instead.
bool hasAuraEffects(const UnitOnBoard& unit) {
  const UnitBonus& aura = unit.bonuses[BonusSource::aura];
  return std::any_of(unit.buffs.begin(), unit.buffs.end(), isAuraMade) ||
         std::any_of(unit.debuffs.begin(), unit.debuffs.end(), isAuraMade) || aura.heal >= 1 ||
         aura.damageReduction >= 1;
}

// Expresses each bonus as stacks of +1 ATK rather than as one modifier. A bonus of 3 for the
// manifest "fire" gives a buff with 3 stacks and the modifier {fire: 1}, so its chip carries the
// badge "x3" and its tooltip reads "Stacks: 3" and "ATK Mods: +1 fire".
std::vector<BuffDebuffInstance> synthesizeDerivedBuffs(const UnitOnBoard& unit) {
  std::vector<BuffDebuffInstance> derived;
  for (const auto& [manifest, bonus] : unit.bonuses[BonusSource::goldScaling].manifestAtk) {
    if (bonus <= 0) continue;
    BuffDebuffInstance buff;
    // Instance id and manifest together keep the ids apart when a unit has bonuses for several
    // manifests; the chip's object name is built from this id.
    buff.id = "derived_gold_scaling_" + unit.instanceId + "_" + manifest;
    buff.type = BuffDebuffType::buff;
    buff.category = BuffDebuffCategory::physical;
    buff.name = "Hoarder's Greed";
    // The text names 3 Gold whatever the card's rate: it reads as the usual rate, deliberately.
    buff.description = "+1 " + manifest + " ATK per stack (1 stack per 3 Gold).";
    buff.sourceCardId = "passive:gold_scaling";
    // Without a card the source stays empty, and the tooltip then has no "Source:" line.
    buff.sourceName = unit.card ? std::optional<std::string>(unit.card->name) : std::nullopt;
    buff.durationMode = DurationMode::permanent;
    buff.stacks = bonus;
    if (unit.card) {
      // Searches the card for the passive that grants this manifest's bonus, only to read its cap.
      // The first match ends the search even when it names no cap.
      for (const CardEffect& effect : unit.card->effects) {
        // The map must be known to exist and to be an object before the lookups below; the order
        // of these tests ensures that.
        if (effect.trigger != "passive" || effect.effect != kBuffSectionsGoldKeyword || !effect.valueMap ||
            !effect.valueMap->is_object())
          continue;
        // A card may scale several manifests through separate effects, so the effect must name the
        // same manifest as the bonus, or the chip would show another one's cap.
        const auto named = effect.valueMap->find("manifest");
        if (named == effect.valueMap->end() || !named->is_string() || named->get<std::string>() != manifest) continue;
        // Without its own cap the default of 5 is not shown.
        const auto cap = effect.valueMap->find("max_atk_bonus");
        // Any JSON number is accepted and cut to a whole one, so 8 and 8.0 both give a cap of 8.
        // With 3 stacks the tooltip then reads "Stacks: 3/8".
        if (cap != effect.valueMap->end() && cap->is_number()) buff.maxStacks = static_cast<int>(cap->get<double>());
        break;
      }
    }
    buff.canBeDispelled = false;
    buff.visibleToEnemy = true;
    buff.appliedTurn = 0;
    buff.appliedBattlePhase = 0;
    // The modifier is per stack, in line with the description; writing the whole bonus here as
    // well would state it twice, next to the stacks.
    buff.manifestAtkModifiers = StatMap{{manifest, 1}};
    derived.push_back(std::move(buff));
  }
  return derived;
}

std::vector<BuffDebuffInstance> getDisplayBuffs(const UnitOnBoard& unit) {
  std::vector<BuffDebuffInstance> shown = getNonAuraBuffs(unit);
  for (BuffDebuffInstance& buff : synthesizeDerivedBuffs(unit)) shown.push_back(std::move(buff));
  return shown;
}

// --- Texts of the chips ---------------------------------------------------------------------------

std::optional<QString> buffDurationLabel(const BuffDebuffInstance& effect) {
  // An end-of-turn buff ends with the turn whether or not it carries a count (Iron Skin, Rally):
  // without its mark it would read as lasting for good.
  if (effect.durationMode == DurationMode::endOfTurn) return QStringLiteral("EOT");
  // From here on a count is present. An effect that lasts until an action but carries no count
  // therefore gets no label rather than "ACT".
  if (effect.durationMode == DurationMode::permanent || !effect.remainingDuration) return std::nullopt;
  const int left = *effect.remainingDuration;
  switch (effect.durationMode) {
    case DurationMode::turnBased:
    case DurationMode::stacking:
      return QStringLiteral("%1T").arg(left);
    case DurationMode::battleBased:
      // The last battle phase is marked as the end of the cycle: 2 left reads "2B", 1 left reads
      // "EOC".
      return left == 1 ? QStringLiteral("EOC") : QStringLiteral("%1B").arg(left);
    case DurationMode::untilAction:
      return QStringLiteral("ACT");
    // Both modes have already returned above; they are listed so that the switch covers each mode
    // without a default.
    case DurationMode::endOfTurn:
    case DurationMode::permanent:
      break;
  }
  return std::nullopt;
}

// The long form for the tooltip. The special wordings are settled first, and the rest share one
// pattern: a turn-based effect gives "Duration: 3 (turns)", "Duration: 1 (turn)", or "Duration: ?
// (turns)" when it has no count.
QString buffDurationLine(const BuffDebuffInstance& effect) {
  if (effect.durationMode == DurationMode::permanent) return QStringLiteral("Duration: Permanent");
  // An empty optional does not equal 1, so a battle-based effect without a count passes on and
  // reads "? (battle phases)".
  if (effect.durationMode == DurationMode::battleBased && effect.remainingDuration == 1)
    return QStringLiteral("Duration: End of Cycle");
  // With a count the general pattern applies instead, so a count of 1 gives "Duration: 1 (end of
  // turn)".
  if (effect.durationMode == DurationMode::endOfTurn && !effect.remainingDuration)
    return QStringLiteral("Duration: End of Turn");
  QString words;
  switch (effect.durationMode) {
    case DurationMode::turnBased:
      words = effect.remainingDuration == 1 ? QStringLiteral("turn") : QStringLiteral("turns");
      break;
    case DurationMode::battleBased:
      words = effect.remainingDuration == 1 ? QStringLiteral("battle phase") : QStringLiteral("battle phases");
      break;
    case DurationMode::endOfTurn:
      words = QStringLiteral("end of turn");
      break;
    case DurationMode::untilAction:
      words = QStringLiteral("until action");
      break;
    case DurationMode::stacking:
      words = QStringLiteral("stacking");
      break;
    case DurationMode::permanent:
      break;
  }
  const QString left = effect.remainingDuration ? QString::number(*effect.remainingDuration) : QStringLiteral("?");
  return QStringLiteral("Duration: %1 (%2)").arg(left, words);
}

// Lines without content are skipped; the name and the duration line are always there, as first and
// last.
QString buffTooltip(const BuffDebuffInstance& effect) {
  QStringList lines{toQString(effect.name)};
  if (effect.description && !effect.description->empty()) lines.push_back(toQString(*effect.description));
  if (effect.sourceName) lines.push_back(QStringLiteral("Source: ") + toQString(*effect.sourceName));
  if (effect.stacks > 1) {
    QString stacks = QStringLiteral("Stacks: %1").arg(effect.stacks);
    // The cap appears only beside a shown stack count, so a single stack shows neither.
    if (effect.maxStacks) stacks += QStringLiteral("/%1").arg(*effect.maxStacks);
    lines.push_back(stacks);
  }
  // Damage over time is given as the total of all stacks: 2 damage at 3 stacks reads "DOT:
  // 6/turn". The modifier lines below are listed as stored, without multiplying by the stacks.
  if (effect.dotDamage && *effect.dotDamage > 0)
    lines.push_back(QStringLiteral("DOT: %1/turn").arg(*effect.dotDamage * effect.stacks));
  // Stat keys are capitalised here, while the manifest keys in the two lists below keep their
  // stored spelling.
  if (const QStringList stats = buffSectionsModifierParts(effect.statModifiers, true, {}); !stats.isEmpty())
    lines.push_back(QStringLiteral("Stats: ") + stats.join(QStringLiteral(", ")));
  if (const QStringList atk = buffSectionsModifierParts(effect.manifestAtkModifiers, false, {}); !atk.isEmpty())
    lines.push_back(QStringLiteral("ATK Mods: ") + atk.join(QStringLiteral(", ")));
  if (const QStringList def = buffSectionsModifierParts(effect.manifestDefModifiers, false, {}); !def.isEmpty())
    lines.push_back(QStringLiteral("DEF Mods: ") + def.join(QStringLiteral(", ")));
  lines.push_back(buffDurationLine(effect));
  return lines.join(QLatin1Char('\n'));
}

// Tries the sources from most to least exact. Modifiers are joined in the order ATK, DEF, stats,
// for example "+1 Fire ATK, +2 Fire DEF"; only when all three maps yield nothing is the
// description read, and the name is the last resort.
QString auraBuffLabel(const BuffDebuffInstance& effect) {
  QStringList parts = buffSectionsModifierParts(effect.manifestAtkModifiers, true, QStringLiteral(" ATK"));
  parts += buffSectionsModifierParts(effect.manifestDefModifiers, true, QStringLiteral(" DEF"));
  parts += buffSectionsModifierParts(effect.statModifiers, true, {});
  if (!parts.isEmpty()) return parts.join(QStringLiteral(", "));
  const QString description = effect.description ? toQString(*effect.description) : QString();
  // An aura heal is no modifier, so its amount is recovered from the text: "+2 HP per turn"
  // becomes "+2 HP/turn". This depends on the wording of the description; if that changes, the
  // label falls back to the name.
  if (description.startsWith(QLatin1Char('+')) && description.contains(QStringLiteral("HP per turn"))) {
    // Static, so the pattern is built on first use and shared by later calls.
    static const QRegularExpression heal(QStringLiteral("\\+(\\d+) HP"));
    if (const QRegularExpressionMatch found = heal.match(description); found.hasMatch())
      return QStringLiteral("+%1 HP/turn").arg(found.captured(1));
  }
  // The same for damage reduction: "-1 damage taken" becomes "-1 DMG taken". A text that speaks of
  // damage taken without a "-<number> damage" in it still ends at the name.
  if (description.contains(QStringLiteral("damage taken"))) {
    static const QRegularExpression reduction(QStringLiteral("-(\\d+) damage"));
    if (const QRegularExpressionMatch found = reduction.match(description); found.hasMatch())
      return QStringLiteral("-%1 DMG taken").arg(found.captured(1));
  }
  return toQString(effect.name);
}

QString auraBuffTooltip(const BuffDebuffInstance& effect) {
  QString tooltip = toQString(effect.name) + QLatin1Char('\n');
  if (effect.sourceName) tooltip += QStringLiteral("From: ") + toQString(*effect.sourceName);
  return tooltip;
}

std::vector<QString> auraSummaryTexts(const UnitOnBoard& unit) {
  const UnitBonus& aura = unit.bonuses[BonusSource::aura];
  const std::vector<BuffDebuffInstance> auraBuffs = getAuraBuffs(unit);
  std::vector<QString> texts;
  // The heal is listed as a total only if no aura buff already shows it. The name is compared
  // exactly, so renaming that buff elsewhere would make the heal appear twice, as a total and as a
  // chip. A buff of this name that no aura made does not hide the total.
  if (aura.heal > 0 && !buffSectionsHasNamed(auraBuffs, "Healing Aura"))
    texts.push_back(QStringLiteral("+%1 HP/turn").arg(aura.heal));
  if (aura.damageReduction > 0 && !buffSectionsHasNamed(auraBuffs, "Protection Aura"))
    texts.push_back(QStringLiteral("-%1 DMG taken").arg(aura.damageReduction));
  return texts;
}

QString shieldTypeLabel(ShieldType type) {
  switch (type) {
    case ShieldType::decaying:
      return QStringLiteral("Decaying");
    case ShieldType::timed:
      return QStringLiteral("Timed");
    case ShieldType::permanent:
      return QStringLiteral("Permanent");
  }
  return QStringLiteral("Permanent");
}

std::optional<QString> shieldDurationLabel(const ShieldInstance& shield) {
  // A permanent shield shows no count even if one is stored.
  if (shield.type == ShieldType::permanent || !shield.remainingDuration) return std::nullopt;
  return QStringLiteral("%1T").arg(*shield.remainingDuration);
}

// For a shield with 3 of 5 points the first line reads "Shield: 3/5".
QString shieldTooltip(const ShieldInstance& shield) {
  QStringList lines{QStringLiteral("Shield: %1/%2").arg(shield.currentValue).arg(shield.maxValue),
                    QStringLiteral("Type: ") + shieldTypeLabel(shield.type)};
  // An empty filter is treated like none; otherwise the line would read "Blocks: " with nothing
  // after it. `_ShieldChip` uses the same test for its filter icon, so icon and line appear
  // together.
  if (shield.manifestFilter && !shield.manifestFilter->empty()) {
    QStringList blocked;
    for (const std::string& manifest : *shield.manifestFilter) blocked.push_back(capitalize(manifest));
    lines.push_back(QStringLiteral("Blocks: ") + blocked.join(QStringLiteral(", ")));
  }
  // A shield made without a name is named by what it is.
  lines.push_back(QStringLiteral("Source: ") + toQString(shield.displayName.value_or("Shield")));
  return lines.join(QLatin1Char('\n'));
}

// --- Chips ----------------------------------------------------------------------------------------

_BuffChipFrame::_BuffChipFrame(QColor fill, QColor border, QWidget* parent)
    : QWidget(parent), _fill(fill), _border(border) {
  // Fixed in both directions, the chip stays at the size its row of parts asks for and is not
  // stretched by the layout around it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void _BuffChipFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(_border, 1));
  painter.setBrush(_fill);
  // A pen 1 wide is centred on its path, so the rectangle is drawn in by half a pixel on each
  // side. On a chip 60 wide the path runs from 0.5 to 59.5 and the stroke fills 0 to 60, neither
  // clipped nor blurred over two pixels.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBuffSectionsChipRadius,
                          kBuffSectionsChipRadius);
}

// Two colour codes meet here: the fill tells buff from debuff, while border and icon tell the
// category.
_BuffDebuffChip::_BuffDebuffChip(const BuffDebuffInstance& effect, bool isBuff, QWidget* parent)
    : _BuffChipFrame(withAlpha(buffSectionsColor(isBuff ? material::kGreen : material::kRed), 0.2),
                     withAlpha(getCategoryColor(effect.category), 0.6), parent) {
  setObjectName(QStringLiteral("buffChip_") + toQString(effect.id));
  setToolTip(buffTooltip(effect));
  const BuffSectionsChipTheme& theme = isBuff ? kBuffSectionsBuffTheme : kBuffSectionsDebuffTheme;
  QHBoxLayout* row = buffSectionsChipRow(this);
  row->addWidget(infoPanelIcon(buffSectionsCategoryIcon(effect.category), 12, getCategoryColor(effect.category), this));
  row->addSpacing(4);
  row->addWidget(buffSectionsText(toQString(effect.name), 9, QFont::Bold, theme.shade200, this, "name"));
  // One stack is the normal case and gets no badge.
  if (effect.stacks > 1) {
    row->addSpacing(3);
    row->addWidget(buffSectionsStackBadge(effect.stacks, theme, this));
  }
  if (const std::optional<QString> duration = buffDurationLabel(effect)) {
    row->addSpacing(3);
    row->addWidget(buffSectionsText(QLatin1Char('(') + *duration + QLatin1Char(')'), 8, QFont::Normal, theme.shade300,
                                    this, "duration"));
  }
  // The flame only signals that there is damage over time; the amount stands in the tooltip.
  if (effect.dotDamage && *effect.dotDamage > 0) {
    row->addSpacing(3);
    QLabel* fire = infoPanelIcon("whatshot", 10, buffSectionsColor(material::kOrange300), this);
    fire->setObjectName(QStringLiteral("dotIcon"));
    row->addWidget(fire);
  }
}

// A total belongs to no single effect, so it has no id to put in its object name, and each such
// chip bears the same one.
_AuraChip::_AuraChip(const QString& text, QWidget* parent)
    : _BuffChipFrame(withAlpha(buffSectionsColor(material::kPurple), 0.2),
                     withAlpha(buffSectionsColor(material::kPurple), 0.4), parent) {
  setObjectName(QStringLiteral("auraSummaryChip"));
  buffSectionsChipRow(this)->addWidget(buffSectionsText(text, 9, QFont::Bold, material::kPurple300, this, "label"));
}

_AuraBuffChip::_AuraBuffChip(const BuffDebuffInstance& effect, bool isBuff, QWidget* parent)
    : _BuffChipFrame(withAlpha(buffSectionsColor(material::kPurple), 0.2),
                     withAlpha(buffSectionsColor(material::kPurple), 0.4), parent) {
  setObjectName(QStringLiteral("auraChip_") + toQString(effect.id));
  setToolTip(auraBuffTooltip(effect));
  QHBoxLayout* row = buffSectionsChipRow(this);
  // The arrow alone tells a buff from a debuff, since both use the same purple.
  row->addWidget(
      infoPanelIcon(isBuff ? "arrow_upward" : "arrow_downward", 10, buffSectionsColor(material::kPurple300), this));
  row->addSpacing(3);
  const QString label = auraBuffLabel(effect);
  QLabel* text = buffSectionsText(label, 9, QFont::Bold, material::kPurple300, this, "label");
  // The chip holds at most 150 of content; a longer label is cut with an ellipsis.
  const int room = kMaxContentWidth - 10 - 3;
  // The room is 150 less the icon of 10 and the gap of 3, so 137 for the text. The label is
  // created first with the full text because the cut must be measured in the label's own font.
  text->setText(QFontMetrics(text->font()).elidedText(label, Qt::ElideRight, room));
  // Keeps the full label available after the cut; the tooltip gives only the name and the source.
  text->setAccessibleName(label);
  row->addWidget(text);
}

_ShieldChip::_ShieldChip(const ShieldInstance& shield, QWidget* parent)
    : _BuffChipFrame(withAlpha(buffSectionsColor(material::kCyan), 0.2),
                     withAlpha(buffSectionsColor(material::kCyan), 0.5), parent) {
  setObjectName(QStringLiteral("shieldChip_") + toQString(shield.id));
  setToolTip(shieldTooltip(shield));
  QHBoxLayout* row = buffSectionsChipRow(this);
  row->addWidget(infoPanelIcon(buffSectionsShieldIcon(shield.type), 12, buffSectionsColor(material::kCyan300), this));
  row->addSpacing(4);
  row->addWidget(buffSectionsText(QStringLiteral("%1/%2").arg(shield.currentValue).arg(shield.maxValue), 10,
                                  QFont::Bold, material::kCyan200, this, "points"));
  if (const std::optional<QString> duration = shieldDurationLabel(shield)) {
    row->addSpacing(3);
    row->addWidget(buffSectionsText(QLatin1Char('(') + *duration + QLatin1Char(')'), 8, QFont::Normal,
                                    material::kCyan300, this, "duration"));
  }
  // Tells at a glance that the shield is limited to certain manifests; which ones is left to the
  // tooltip.
  if (shield.manifestFilter && !shield.manifestFilter->empty()) {
    row->addSpacing(3);
    QLabel* filter = infoPanelIcon("filter_alt", 10, buffSectionsColor(material::kCyan400), this);
    filter->setObjectName(QStringLiteral("filterIcon"));
    row->addWidget(filter);
  }
}

// --- Sections -------------------------------------------------------------------------------------

_BuffSectionFrame::_BuffSectionFrame(const QString& name, QWidget* parent) : QWidget(parent) { setObjectName(name); }

// Installs a layout on the section itself, so it is to be called once, from the section's
// constructor and before any `addChip`. The `count` given must equal the number of chips added
// afterwards, as it is both the number in the header and the answer of `isEmpty`.
QWidget* _BuffSectionFrame::frame(const Theme& theme, std::string_view icon, const QString& title, int count) {
  _count = count;
  // An empty section gets no layout, box or chip area, and `_chips` stays null.
  if (count == 0) return nullptr;
  const QColor base = buffSectionsColor(theme.base);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new InfoPanelBox(withAlpha(base, 0.1), 6, this, withAlpha(base, 0.3), 1);
  box->setObjectName(QStringLiteral("box"));
  outer->addWidget(box);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(4);
  header->addWidget(infoPanelIcon(icon, 14, buffSectionsColor(theme.shade300), box));
  auto* heading =
      infoPanelLabel(title, infoPanelFont(10, QFont::Bold, false, 1), buffSectionsColor(theme.shade300), box);
  heading->setObjectName(QStringLiteral("title"));
  header->addWidget(heading);
  // The stretch takes up the free width and pushes the count to the right edge.
  header->addStretch(1);
  header->addWidget(buffSectionsText(QString::number(count), 10, QFont::Normal, theme.shade200, box, "count"));
  column->addLayout(header);
  _chips = new QWidget(box);
  _chips->setObjectName(QStringLiteral("chips"));
  // The layout belongs to `_chips`; `addChip` and `chips` reach it through `_chips->layout()`, so
  // no pointer to it is kept.
  new FlowLayout(_chips, 4, 4);
  column->addWidget(_chips);
  return _chips;
}

// Needs a `frame` call with a count above 0 before it, since `_chips` is null otherwise.
void _BuffSectionFrame::addChip(QWidget* chip) { _chips->layout()->addWidget(chip); }

QList<QWidget*> _BuffSectionFrame::chips() const {
  QList<QWidget*> out;
  // The section was empty and has no chip area.
  if (_chips == nullptr) return out;
  for (int i = 0; i < _chips->layout()->count(); ++i) {
    // A layout item may hold no widget, in which case `widget()` answers null and the item is
    // passed over.
    if (QWidget* chip = _chips->layout()->itemAt(i)->widget()) out.push_back(chip);
  }
  return out;
}

// Lists what it is given without sorting out aura effects, so the caller passes a list already
// split, such as that of `getDisplayBuffs`.
BuffsSection::BuffsSection(const std::vector<BuffDebuffInstance>& buffs, QWidget* parent)
    : _BuffSectionFrame(QStringLiteral("buffsSection"), parent) {
  QWidget* chips = frame({material::kGreen, material::kGreen300, material::kGreen200}, "arrow_upward",
                         QStringLiteral("BUFFS"), static_cast<int>(buffs.size()));
  // With an empty list `chips` is null, but then the loop does not run either, so no chip is made
  // without a parent. The other three sections rely on the same pairing of count and loop.
  for (const BuffDebuffInstance& buff : buffs) addChip(new _BuffDebuffChip(buff, true, chips));
}

DebuffsSection::DebuffsSection(const std::vector<BuffDebuffInstance>& debuffs, QWidget* parent)
    : _BuffSectionFrame(QStringLiteral("debuffsSection"), parent) {
  QWidget* chips = frame({material::kRed, material::kRed300, material::kRed200}, "arrow_downward",
                         QStringLiteral("DEBUFFS"), static_cast<int>(debuffs.size()));
  for (const BuffDebuffInstance& debuff : debuffs) addChip(new _BuffDebuffChip(debuff, false, chips));
}

AuraEffectsSection::AuraEffectsSection(const UnitOnBoard& unit, QWidget* parent)
    : _BuffSectionFrame(QStringLiteral("auraEffectsSection"), parent) {
  const std::vector<QString> totals = auraSummaryTexts(unit);
  const std::vector<BuffDebuffInstance> buffs = getAuraBuffs(unit);
  const std::vector<BuffDebuffInstance> debuffs = getAuraDebuffs(unit);
  // All three lists must be gathered before `frame`, which needs their sum: one total, two buffs
  // and no debuffs give 3. Leaving one out would give a wrong count, or no chip area at all for a
  // unit that has only entries of that kind.
  const auto count = static_cast<int>(totals.size() + buffs.size() + debuffs.size());
  QWidget* chips = frame({material::kPurple, material::kPurple300, material::kPurple200}, "blur_circular",
                         QStringLiteral("AURA EFFECTS"), count);
  for (const QString& text : totals) addChip(new _AuraChip(text, chips));
  for (const BuffDebuffInstance& buff : buffs) addChip(new _AuraBuffChip(buff, true, chips));
  for (const BuffDebuffInstance& debuff : debuffs) addChip(new _AuraBuffChip(debuff, false, chips));
}

ShieldsSection::ShieldsSection(const std::vector<ShieldInstance>& shields, QWidget* parent)
    : _BuffSectionFrame(QStringLiteral("shieldsSection"), parent) {
  QWidget* chips = frame({material::kCyan, material::kCyan300, material::kCyan200}, "shield", QStringLiteral("SHIELDS"),
                         static_cast<int>(shields.size()));
  // Each shield in the list gets a chip, including one whose points are down to 0.
  for (const ShieldInstance& shield : shields) addChip(new _ShieldChip(shield, chips));
}

}  // namespace zv
