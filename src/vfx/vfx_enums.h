/*
 * Defines the closed sets of values that describe effect layers, particle emitters and sounds, and
 * ties each value to the word that stands for it in JSON. Every enumeration has a table of value
 * and word pairs and a default constant. The record readers pass both to vfx_json::enumValue, and
 * the writers ask the same table for the word, so one table serves both directions. A new value
 * therefore needs an enumerator, a table row and a higher row count together. The words are part
 * of the file format: renaming one makes existing files fall back to the default.
 */
#pragma once

#include <string_view>

#include "core/text/enum_table.h"

namespace zv {

// How the effect painter draws a layer.
enum class VfxCategory { projectile, impact, aura, trail, screen, beam };

// The look a layer is authored for. Kept and written back; the painter draws by category.
enum class VfxStyle {
  // The enumerations are scoped, so a name may appear in several of them without a clash: trail is
  // both a style and a category, and each is looked up in its own table.
  fire,
  ice,
  lightning,
  holy,
  shadow,
  arcane,
  nature,
  blood,
  // Plain "void" is a C++ keyword and cannot be an enumerator; the JSON word carries the same
  // suffix, so "void" in a file is an unknown word and reads as custom.
  void_energy,
  slash,
  stab,
  crush,
  arrow,
  explosion,
  sparkle,
  smoke,
  mist,
  ripple,
  shatter,
  heal,
  buff,
  debuff,
  targeting,
  power,
  dust,
  trail,
  beacon,
  // Also the value that unknown style words end up as, so a layer with this style was not
  // necessarily written that way.
  custom,
};

// Kept with the layer and written back, but not read by the painter, so changing a layer's motion
// does not change how it is drawn.
enum class VfxMotion { none, linear, arc, homing, spiral, bounce, scatter, orbit, pulse, wave };

// Here screen is a way of mixing colours; it is unrelated to VfxCategory::screen, and a layer may
// use either without the other.
enum class VfxBlend { normal, additive, multiply, screen, overlay };

// The enumerators are in camel case because they match the JSON words letter for letter, unlike
// the snake case of void_energy.
enum class VfxEasing { linear, easeIn, easeOut, easeInOut, bounce, elastic, back };

// Where a particle emitter spawns its particles.
enum class VfxShape { point, circle, ring, cone, line, rectangle, cross, star, spiral };

// Sorts sounds, not layers. It shares the names projectile and impact with VfxCategory, but the
// two types do not convert into each other and their numeric values differ: impact is 1 there and
// 2 here.
enum class SfxCategory { cast, projectile, impact, ambient, voice, ui };

// The JSON words, compared exactly (case-sensitive); a word that names no value reads as the
// default given beside each table.
inline constexpr auto kVfxCategoryTable =
    makeEnumTable<VfxCategory, 6>("VfxCategory", {{{VfxCategory::projectile, "projectile"},
                                                   {VfxCategory::impact, "impact"},
                                                   {VfxCategory::aura, "aura"},
                                                   {VfxCategory::trail, "trail"},
                                                   {VfxCategory::screen, "screen"},
                                                   {VfxCategory::beam, "beam"}}});
// Serves both as the initialiser of VfxLayer::category and as the reader's fallback, so a missing
// key and an unknown word give the same layer. "Beam" with a capital matches no row, so that layer
// is drawn as an impact and would be written back as "impact".
inline constexpr VfxCategory kDefaultVfxCategory = VfxCategory::impact;

// The 28 is the number of rows, one for each style, and has to grow with them. Rows name their
// enumerator explicitly, so the pairing does not depend on the order in which the styles are
// declared.
inline constexpr auto kVfxStyleTable = makeEnumTable<VfxStyle, 28>("VfxStyle", {{{VfxStyle::fire, "fire"},
                                                                                 {VfxStyle::ice, "ice"},
                                                                                 {VfxStyle::lightning, "lightning"},
                                                                                 {VfxStyle::holy, "holy"},
                                                                                 {VfxStyle::shadow, "shadow"},
                                                                                 {VfxStyle::arcane, "arcane"},
                                                                                 {VfxStyle::nature, "nature"},
                                                                                 {VfxStyle::blood, "blood"},
                                                                                 {VfxStyle::void_energy, "void_energy"},
                                                                                 {VfxStyle::slash, "slash"},
                                                                                 {VfxStyle::stab, "stab"},
                                                                                 {VfxStyle::crush, "crush"},
                                                                                 {VfxStyle::arrow, "arrow"},
                                                                                 {VfxStyle::explosion, "explosion"},
                                                                                 {VfxStyle::sparkle, "sparkle"},
                                                                                 {VfxStyle::smoke, "smoke"},
                                                                                 {VfxStyle::mist, "mist"},
                                                                                 {VfxStyle::ripple, "ripple"},
                                                                                 {VfxStyle::shatter, "shatter"},
                                                                                 {VfxStyle::heal, "heal"},
                                                                                 {VfxStyle::buff, "buff"},
                                                                                 {VfxStyle::debuff, "debuff"},
                                                                                 {VfxStyle::targeting, "targeting"},
                                                                                 {VfxStyle::power, "power"},
                                                                                 {VfxStyle::dust, "dust"},
                                                                                 {VfxStyle::trail, "trail"},
                                                                                 {VfxStyle::beacon, "beacon"},
                                                                                 {VfxStyle::custom, "custom"}}});
// A style word such as "plasma" reads as custom and is written back as "custom"; the original word
// is not kept.
inline constexpr VfxStyle kDefaultVfxStyle = VfxStyle::custom;

// Ten rows for ten motions. Several words, such as "arc" and "homing", resemble projectile
// settings of the layer, but those are separate keys and are not derived from the motion.
inline constexpr auto kVfxMotionTable = makeEnumTable<VfxMotion, 10>("VfxMotion", {{{VfxMotion::none, "none"},
                                                                                    {VfxMotion::linear, "linear"},
                                                                                    {VfxMotion::arc, "arc"},
                                                                                    {VfxMotion::homing, "homing"},
                                                                                    {VfxMotion::spiral, "spiral"},
                                                                                    {VfxMotion::bounce, "bounce"},
                                                                                    {VfxMotion::scatter, "scatter"},
                                                                                    {VfxMotion::orbit, "orbit"},
                                                                                    {VfxMotion::pulse, "pulse"},
                                                                                    {VfxMotion::wave, "wave"}}});
// Without a motion key a layer reads as none, the same value its member starts with.
inline constexpr VfxMotion kDefaultVfxMotion = VfxMotion::none;

// The painter reads the blend, so a misspelt word here shows on screen: the layer is mixed with
// the default below.
inline constexpr auto kVfxBlendTable = makeEnumTable<VfxBlend, 5>("VfxBlend", {{{VfxBlend::normal, "normal"},
                                                                                {VfxBlend::additive, "additive"},
                                                                                {VfxBlend::multiply, "multiply"},
                                                                                {VfxBlend::screen, "screen"},
                                                                                {VfxBlend::overlay, "overlay"}}});
// The default is additive and not the first enumerator. A value-initialised VfxBlend{} is normal,
// so code that wants the default has to name this constant.
inline constexpr VfxBlend kDefaultVfxBlend = VfxBlend::additive;

// Exact comparison matters most for these mixed-case words: "easeIn" matches, but "easein" and
// "ease_in" do not and end up as easeOut.
inline constexpr auto kVfxEasingTable = makeEnumTable<VfxEasing, 7>("VfxEasing", {{{VfxEasing::linear, "linear"},
                                                                                   {VfxEasing::easeIn, "easeIn"},
                                                                                   {VfxEasing::easeOut, "easeOut"},
                                                                                   {VfxEasing::easeInOut, "easeInOut"},
                                                                                   {VfxEasing::bounce, "bounce"},
                                                                                   {VfxEasing::elastic, "elastic"},
                                                                                   {VfxEasing::back, "back"}}});
// The third enumerator, so VfxEasing{} gives linear and not this default.
inline constexpr VfxEasing kDefaultVfxEasing = VfxEasing::easeOut;

// Used by the particle settings under "emit_shape", both to read the word and to write it.
inline constexpr auto kVfxShapeTable = makeEnumTable<VfxShape, 9>("VfxShape", {{{VfxShape::point, "point"},
                                                                                {VfxShape::circle, "circle"},
                                                                                {VfxShape::ring, "ring"},
                                                                                {VfxShape::cone, "cone"},
                                                                                {VfxShape::line, "line"},
                                                                                {VfxShape::rectangle, "rectangle"},
                                                                                {VfxShape::cross, "cross"},
                                                                                {VfxShape::star, "star"},
                                                                                {VfxShape::spiral, "spiral"}}});
// VfxParticleConfig names VfxShape::point itself as its initialiser instead of using this
// constant. Changing only one would make an emitter built in code differ from one read without the
// key.
inline constexpr VfxShape kDefaultVfxShape = VfxShape::point;

// A separate table from the layer categories, so a word valid there, such as "aura", is unknown
// for a sound.
inline constexpr auto kSfxCategoryTable =
    makeEnumTable<SfxCategory, 6>("SfxCategory", {{{SfxCategory::cast, "cast"},
                                                   {SfxCategory::projectile, "projectile"},
                                                   {SfxCategory::impact, "impact"},
                                                   {SfxCategory::ambient, "ambient"},
                                                   {SfxCategory::voice, "voice"},
                                                   {SfxCategory::ui, "ui"}}});
// Has the same name as the layer default, impact, but is a value of its own type and can be
// changed independently of it.
inline constexpr SfxCategory kDefaultSfxCategory = SfxCategory::impact;

}  // namespace zv
