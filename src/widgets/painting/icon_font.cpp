/*
 * Turns an icon name into a drawn glyph, either straight onto a painter or into a pixmap. The name
 * is found by binary search in a compile-time table, its code point becomes a one-character
 * string, and the font's metrics place that string about a centre point. The only state is the
 * family name the font file reports: while it is empty the font counts as not loaded, and painting
 * gives nothing. Loading registers the file with QFontDatabase, so the GUI application must exist
 * before the first use.
 */
#include "widgets/painting/icon_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The names the game's views, overlays and dialogs draw, with their code points in the font.
// Sorted by name for the lookup.
constexpr std::array kIconNames = std::to_array<IconName>({
    {"ac_unit", 0xEB3B},
    {"account_balance", 0xE84F},
    {"account_circle", 0xE853},
    {"add", 0xE145},
    {"add_circle", 0xE147},
    {"add_circle_outline", 0xE148},
    {"air", 0xEFD8},
    {"all_inclusive", 0xEB3D},
    {"anchor", 0xF1CD},
    {"architecture", 0xEA3B},
    {"arrow_back", 0xE5C4},
    {"arrow_downward", 0xE5DB},
    {"arrow_drop_down", 0xE5C5},
    {"arrow_forward", 0xE5C8},
    {"arrow_forward_ios", 0xE5E1},
    {"arrow_upward", 0xE5D8},
    {"aspect_ratio", 0xE85B},
    {"attach_money", 0xE227},
    {"auto_awesome", 0xE65F},
    {"auto_fix_high", 0xE663},
    {"auto_stories", 0xE666},
    {"backpack", 0xF19C},
    {"bar_chart", 0xE26B},
    {"beach_access", 0xEB3E},
    {"bedtime", 0xEF44},
    {"block", 0xE14B},
    {"blur_circular", 0xE3A2},
    {"bolt", 0xEA0B},
    {"book", 0xE865},
    {"bookmark", 0xE866},
    {"broken_image", 0xE3AD},
    {"bug_report", 0xE868},
    {"build", 0xE869},
    {"calendar_month", 0xEBCC},
    {"cancel", 0xE5C9},
    {"card_giftcard", 0xE8F6},
    {"casino", 0xEB40},
    {"castle", 0xEAB1},
    {"category", 0xE574},
    {"cell_tower", 0xEBBA},
    {"chat", 0xE0B7},
    {"check", 0xE5CA},
    {"check_box_outline_blank", 0xE835},
    {"check_circle", 0xE86C},
    {"checkroom", 0xF19E},
    {"chevron_left", 0xE5CB},
    {"chevron_right", 0xE5CC},
    {"clear", 0xE14C},
    {"clear_all", 0xE0B8},
    {"close", 0xE5CD},
    {"close_fullscreen", 0xF1CF},
    {"cloud", 0xE2BD},
    {"cloud_off", 0xE2C1},
    {"code", 0xE86F},
    {"computer", 0xE30A},
    {"construction", 0xEA3C},
    {"content_copy", 0xE14D},
    {"content_cut", 0xE14E},
    {"coronavirus", 0xF221},
    {"crisis_alert", 0xEBE9},
    {"dark_mode", 0xE51C},
    {"dashboard", 0xE871},
    {"delete", 0xE872},
    {"delete_forever", 0xE92B},
    {"delete_outline", 0xE92E},
    {"delete_sweep", 0xE16C},
    {"devices", 0xE1B1},
    {"diamond", 0xEAD5},
    {"directions_walk", 0xE536},
    {"dns", 0xE875},
    {"dry_cleaning", 0xEA58},
    {"edit", 0xE3C9},
    {"electric_bolt", 0xEC1C},
    {"email", 0xE0BE},
    {"emoji_events", 0xEA23},
    {"error", 0xE000},
    {"error_outline", 0xE001},
    {"event", 0xE878},
    {"exit_to_app", 0xE879},
    {"expand_more", 0xE5CF},
    {"face", 0xE87C},
    {"favorite", 0xE87D},
    {"favorite_border", 0xE87E},
    {"filter_alt", 0xEF4F},
    {"filter_alt_off", 0xEB32},
    {"fitness_center", 0xEB43},
    {"flag", 0xE153},
    {"flash_on", 0xE3E7},
    {"flutter_dash", 0xE00B},
    {"folder", 0xE2C7},
    {"folder_open", 0xE2C8},
    {"forum", 0xE0BF},
    {"front_hand", 0xE769},
    {"fullscreen", 0xE5D0},
    {"fullscreen_exit", 0xE5D1},
    {"gavel", 0xE90E},
    {"gps_fixed", 0xE1B3},
    {"grade", 0xE885},
    {"graphic_eq", 0xE1B8},
    {"grass", 0xF205},
    {"grid_on", 0xE3EC},
    {"grid_view", 0xE9B0},
    {"group", 0xE7EF},
    {"group_remove", 0xE7AD},
    {"handshake", 0xEBCB},
    {"hardware", 0xEA59},
    {"healing", 0xE3F3},
    {"help", 0xE887},
    {"help_outline", 0xE8FD},
    {"hide_image", 0xF022},
    {"high_quality", 0xE024},
    {"history", 0xE889},
    {"home", 0xE88A},
    {"hourglass_bottom", 0xEA5C},
    {"hourglass_empty", 0xE88B},
    {"ice_skating", 0xE50B},
    {"image", 0xE3F4},
    {"inbox", 0xE156},
    {"info", 0xE88E},
    {"info_outline", 0xE88F},
    {"inventory", 0xE179},
    {"inventory_2", 0xE1A1},
    {"keyboard", 0xE312},
    {"keyboard_arrow_down", 0xE313},
    {"lan", 0xEB2F},
    {"layers", 0xE53B},
    {"leaderboard", 0xF20C},
    {"library_add", 0xE02E},
    {"link", 0xE157},
    {"list", 0xE896},
    {"local_drink", 0xE544},
    {"local_fire_department", 0xEF55},
    {"local_florist", 0xE545},
    {"location_on", 0xE0C8},
    {"lock", 0xE897},
    {"lock_open", 0xE898},
    {"lock_outline", 0xE899},
    {"login", 0xEA77},
    {"logout", 0xE9BA},
    {"loop", 0xE028},
    {"mail", 0xE158},
    {"map", 0xE55B},
    {"meeting_room", 0xEB4F},
    {"memory", 0xE322},
    {"menu", 0xE5D2},
    {"menu_book", 0xEA19},
    {"military_tech", 0xEA3F},
    {"monetization_on", 0xE263},
    {"more_vert", 0xE5D4},
    {"mouse", 0xE323},
    {"music_note", 0xE405},
    {"music_off", 0xE440},
    {"my_location", 0xE55C},
    {"nightlight_round", 0xEF5E},
    {"offline_bolt", 0xE932},
    {"open_with", 0xE89F},
    {"paid", 0xF041},
    {"pan_tool", 0xE925},
    {"park", 0xEA63},
    {"pause", 0xE034},
    {"pause_circle_outline", 0xE036},
    {"people", 0xE7FB},
    {"person", 0xE7FD},
    {"person_add", 0xE7FE},
    {"person_remove", 0xEF66},
    {"pets", 0xE91D},
    {"place", 0xE55F},
    {"play_arrow", 0xE037},
    {"play_circle", 0xE1C4},
    {"play_circle_filled", 0xE038},
    {"power_off", 0xE646},
    {"power_settings_new", 0xE8AC},
    {"psychology", 0xEA4A},
    {"public", 0xE80B},
    {"radio_button_checked", 0xE837},
    {"radio_button_unchecked", 0xE836},
    {"record_voice_over", 0xE91F},
    {"refresh", 0xE5D5},
    {"remove", 0xE15B},
    {"remove_circle_outline", 0xE15D},
    {"remove_red_eye", 0xE417},
    {"replay", 0xE042},
    {"router", 0xE328},
    {"sailing", 0xE502},
    {"save", 0xE161},
    {"save_as", 0xEB60},
    {"savings", 0xE2EB},
    {"schedule", 0xE8B5},
    {"school", 0xE80C},
    {"science", 0xEA4B},
    {"search", 0xE8B6},
    {"search_off", 0xEA76},
    {"security", 0xE32A},
    {"self_improvement", 0xEA78},
    {"sentiment_satisfied", 0xE813},
    {"sentiment_very_dissatisfied", 0xE814},
    {"sentiment_very_satisfied", 0xE815},
    {"settings", 0xE8B8},
    {"shield", 0xE9E0},
    {"shopping_cart", 0xE8CC},
    {"shuffle", 0xE043},
    {"skip_next", 0xE044},
    {"smart_toy", 0xF06C},
    {"spa", 0xEB4C},
    {"speed", 0xE9E4},
    {"sports_esports", 0xEA28},
    {"sports_martial_arts", 0xEAE9},
    {"sports_mma", 0xEA2C},
    {"square", 0xEB36},
    {"star", 0xE838},
    {"star_border", 0xE83A},
    {"stars", 0xE8D0},
    {"stop", 0xE047},
    {"store", 0xE8D1},
    {"style", 0xE41D},
    {"swap_horiz", 0xE8D4},
    {"swap_vert", 0xE8D5},
    {"sync", 0xE627},
    {"terrain", 0xE564},
    {"timer", 0xE425},
    {"touch_app", 0xE913},
    {"trending_down", 0xE8E3},
    {"trending_up", 0xE8E5},
    {"tune", 0xE429},
    {"undo", 0xE166},
    {"videogame_asset", 0xE338},
    {"view_quilt", 0xE8F1},
    {"visibility", 0xE8F4},
    {"visibility_off", 0xE8F5},
    {"volume_off", 0xE04F},
    {"volume_up", 0xE050},
    {"wallpaper", 0xE1BC},
    {"warning", 0xE002},
    {"water", 0xF084},
    {"water_drop", 0xE798},
    {"waves", 0xE176},
    {"wb_sunny", 0xE430},
    {"whatshot", 0xE80E},
    {"wifi", 0xE63E},
    {"wifi_off", 0xE648},
});

// The binary search in codepoint() depends on this order, so an entry inserted out of place stops
// the build. The comparison goes by character code, where an underscore sorts before the
// lower-case letters: "check_circle" comes before "checkroom" because '_' (0x5F) is less than 'r'
// (0x72). A name that is a prefix of another comes first, as "add" does before "add_circle". Two
// equal names would pass this test, and the lookup would then answer the first of them.
static_assert(std::is_sorted(kIconNames.begin(), kIconNames.end(),
                             [](const IconName& a, const IconName& b) { return a.name < b.name; }));

}  // namespace

IconFont& IconFont::instance() {
  // The language runs this initialiser once, even when several threads arrive together. A failed
  // load is kept as well: later calls return the same unloaded font and do not try again.
  static IconFont font = loadFrom(AssetBundle::instance());
  return font;
}

// The span points into the constant table, so it stays valid for the whole run.
std::span<const IconName> IconFont::names() { return kIconNames; }

// Finds the first entry not less than `name`, which is a match only if it is equal. "adds" lands
// on "air", the entry after "add_circle_outline", and so answers nullopt; an empty name lands on
// "ac_unit" and fails the same way.
std::optional<char32_t> IconFont::codepoint(std::string_view name) {
  const auto it = std::lower_bound(kIconNames.begin(), kIconNames.end(), name,
                                   [](const IconName& entry, std::string_view key) { return entry.name < key; });
  // The end test must come first: a name that sorts after "wifi_off", such as "zoom", gives end(),
  // which must not be dereferenced.
  if (it == kIconNames.end() || it->name != name) return std::nullopt;
  return it->codepoint;
}

QString IconFont::glyph(std::string_view name) {
  const auto code = codepoint(name);
  if (!code) return {};
  // The array has no terminating zero, so the length of 1 has to be passed along with it.
  const char32_t text[] = {*code};
  return QString::fromUcs4(text, 1);
}

// Both failures return the font with its family still empty, which is what isLoaded() tests, so
// callers need no separate error path.
IconFont IconFont::loadFrom(const AssetBundle& assets) {
  IconFont font;
  const auto bytes = assets.loadBytes(kAssetPath);
  if (!bytes) {
    log::error("[IconFont] Icon font missing: {}", kAssetPath);
    return font;
  }
  // This constructor copies the bytes, so the font data does not depend on how long `bytes` lives.
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  const int id = QFontDatabase::addApplicationFontFromData(data);
  // Qt answers an id of -1 for data it cannot use. That becomes an empty list here, so a rejected
  // file and a file without families share the error below.
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    log::error("[IconFont] Icon font could not be read: {}", kAssetPath);
    return font;
  }
  // The family name is read from the file itself, so another font file can be put in without
  // naming its family in the code. The code points in the table would still have to match it.
  font._family = families.front();
  return font;
}

QFont IconFont::font(double pixelSize) const {
  QFont font(_family);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

bool IconFont::paint(QPainter& painter, std::string_view name, QPointF centre, double size, const QColor& color) const {
  const QString text = glyph(name);
  // The family must be checked as well as the name: with an empty family Qt would choose a default
  // font and draw whatever it has for that code point.
  if (text.isEmpty() || !isLoaded() || size <= 0) return false;
  const QFont iconFont = font(size);
  const QFontMetricsF metrics(iconFont);
  // The icons are drawn on an em square whose top is the ascent line; centre that square.
  const double advance = metrics.horizontalAdvance(text);
  // Uses the rounded size the font really has, not `size`, so that the square being centred is the
  // one drawn.
  const double em = iconFont.pixelSize();
  // drawText() wants the left end of the baseline, so half the advance is taken off x, and y goes
  // up half an em to the square's top and then down by the ascent. For a centre of (50, 50) with
  // advance, em and ascent all 24, the baseline starts at (38, 62).
  const QPointF baseline(centre.x() - advance / 2.0, centre.y() - em / 2.0 + metrics.ascent());
  painter.save();
  painter.setFont(iconFont);
  painter.setPen(color);
  if (drawsTextAsOutlines(painter, iconFont)) clearGlyphOffset(iconFont);
  painter.drawText(baseline, text);
  painter.restore();
  return true;
}

QPixmap IconFont::pixmap(std::string_view name, int size, const QColor& color, double devicePixelRatio) const {
  // Makes the same checks as paint() before creating anything, so a failure gives a null pixmap
  // instead of a blank one, and the result of paint() below can be ignored.
  if (glyph(name).isEmpty() || !isLoaded() || size <= 0) return {};
  // The pixmap is allocated in device pixels but drawn on in logical ones: a size of 24 at a ratio
  // of 1.5 allocates 36 by 36, and once the ratio is set the centre is still (12, 12). The ratio
  // must be set before the painter is opened.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap has undefined contents, so it has to be cleared before the icon is blended onto
  // it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint(painter, name, QPointF(size / 2.0, size / 2.0), size, color);
  return pixmap;
}

}  // namespace zv
