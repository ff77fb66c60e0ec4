/*
 * Fixes the vocabulary in which chains are described: how fast an effect is, what kind it is, what
 * opened a window and which points of a turn may open one. Each enum is paired with a constexpr
 * table that ties its values to their text names. An enumerator added to an enum therefore also
 * needs a row in its table and a higher count in the template argument.
 */
#pragma once

#include "core/text/enum_table.h"

namespace zv {

// How fast an effect is. Speed 2 and 3 are the fast effects that may answer in any window.
enum class SpellSpeed { speed1, speed2, speed3 };
// The count 3 is written by hand and has to follow the enum; each name repeats the spelling of its
// enumerator.
inline constexpr auto kSpellSpeedTable = makeEnumTable<SpellSpeed, 3>(
    "SpellSpeed", {{{SpellSpeed::speed1, "speed1"}, {SpellSpeed::speed2, "speed2"}, {SpellSpeed::speed3, "speed3"}}});

// The speed as players read it: 1, 2 or 3.
constexpr int spellSpeedNumber(SpellSpeed speed) { return static_cast<int>(speed) + 1; }
// Excludes speed1 instead of listing the fast speeds, so a speed added after speed3 would count as
// fast without a change here.
constexpr bool isFastSpeed(SpellSpeed speed) { return speed != SpellSpeed::speed1; }

// The kind of an effect, decided by its trigger keyword.
enum class EffectType { ignition, triggerMandatory, triggerOptional, quick, counter, continuous, passive };
// Of these seven kinds, ChainManager sorts only triggerMandatory into a window's mandatory list;
// the other six count as optional offers.
inline constexpr auto kEffectTypeTable =
    makeEnumTable<EffectType, 7>("EffectType", {{
                                                   {EffectType::ignition, "ignition"},
                                                   {EffectType::triggerMandatory, "triggerMandatory"},
                                                   {EffectType::triggerOptional, "triggerOptional"},
                                                   {EffectType::quick, "quick"},
                                                   {EffectType::counter, "counter"},
                                                   {EffectType::continuous, "continuous"},
                                                   {EffectType::passive, "passive"},
                                               }});

// What opened a response window.
enum class ResponseTrigger { phaseStart, phaseEnd, summon, attack, spell, damage, death };
inline constexpr auto kResponseTriggerTable =
    makeEnumTable<ResponseTrigger, 7>("ResponseTrigger", {{
                                                             {ResponseTrigger::phaseStart, "phaseStart"},
                                                             {ResponseTrigger::phaseEnd, "phaseEnd"},
                                                             {ResponseTrigger::summon, "summon"},
                                                             {ResponseTrigger::attack, "attack"},
                                                             {ResponseTrigger::spell, "spell"},
                                                             {ResponseTrigger::damage, "damage"},
                                                             {ResponseTrigger::death, "death"},
                                                         }});

// The points of a turn at which the turn loop may open a phase response window.
enum class PhaseResponsePoint {
  // The draw phase has only an end point, while the standby, main and end phases have a start and
  // an end each: 1 + 3 * 2 = 7, the count given to the table below.
  drawPhaseEnd,
  standbyPhaseStart,
  standbyPhaseEnd,
  mainPhaseStart,
  mainPhaseEnd,
  endPhaseStart,
  endPhaseEnd
};
inline constexpr auto kPhaseResponsePointTable = makeEnumTable<PhaseResponsePoint, 7>(
    "PhaseResponsePoint", {{
                              {PhaseResponsePoint::drawPhaseEnd, "drawPhaseEnd"},
                              {PhaseResponsePoint::standbyPhaseStart, "standbyPhaseStart"},
                              {PhaseResponsePoint::standbyPhaseEnd, "standbyPhaseEnd"},
                              {PhaseResponsePoint::mainPhaseStart, "mainPhaseStart"},
                              {PhaseResponsePoint::mainPhaseEnd, "mainPhaseEnd"},
                              {PhaseResponsePoint::endPhaseStart, "endPhaseStart"},
                              {PhaseResponsePoint::endPhaseEnd, "endPhaseEnd"},
                          }});

}  // namespace zv
