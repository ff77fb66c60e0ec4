/*
 * Checks the tables that turn effect words into enum values and back, and the word types that read
 * through them. A template walks each table in both directions, while the later tests compare a
 * word type with both its text and its value. Text that no table lists reads as `other`, but the
 * text itself is not lost.
 */
#include "models/effect_words.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "models/card_effect.h"

namespace zv {
namespace {

// Every value after `other` has exactly one word, the word reads back to that value, no two values
// share a word, and `other` has none: a value added without its word, or a word pasted twice,
// fails here.
template <typename E, std::size_t N>
void expectOneWordPerValue(const EnumTable<E, N>& table) {
  std::set<std::string_view> words;
  // The cast relies on the enum counting up without gaps from `other`, so the values that have
  // words are 1 through N, with N included.
  for (std::size_t i = 1; i <= N; ++i) {
    const auto value = static_cast<E>(i);
    const std::string_view word = table.name(value);
    ASSERT_FALSE(word.empty()) << table.enumName << " value " << i << " has no word";
    EXPECT_EQ(table.parse(word), value) << word;
    // The second member is false when an earlier value already put this word in the set.
    EXPECT_TRUE(words.insert(word).second) << word << " names two values";
  }
  EXPECT_TRUE(table.name(E::other).empty());
  EXPECT_FALSE(table.parse("other").has_value());
  EXPECT_FALSE(table.parse("").has_value());
}

TEST(EffectWords, EachTableMapsEveryValueToOneWordAndBack) {
  expectOneWordPerValue(kEffectTriggerTable);
  expectOneWordPerValue(kEffectKeywordTable);
  expectOneWordPerValue(kEffectTargetTable);
}

// Case, a leading space and a trailing underscore each make a different word; nothing is trimmed
// or folded before the lookup.
TEST(EffectWords, WordsAreReadExactly) {
  EXPECT_EQ(KeywordWord("heal").kind(), EffectKeyword::heal);
  EXPECT_EQ(KeywordWord("Heal").kind(), EffectKeyword::other);
  EXPECT_EQ(KeywordWord(" heal").kind(), EffectKeyword::other);
  EXPECT_EQ(TriggerWord("on_play").kind(), EffectTrigger::onPlay);
  EXPECT_EQ(TriggerWord("on_play_").kind(), EffectTrigger::other);
  EXPECT_EQ(TargetWord("self").kind(), EffectTarget::self);
}

TEST(EffectWords, AnEffectBuiltInCodeReadsItsWordsAsTheReaderWould) {
  CardEffect built{.trigger = "on_attack", .effect = "push_back", .target = "target_enemy_unit"};
  EXPECT_EQ(built, CardEffect::fromJson(
                       parseJson(R"({"trigger":"on_attack","effect":"push_back","target":"target_enemy_unit"})")));
  EXPECT_TRUE(built.trigger == EffectTrigger::onAttack);
  EXPECT_TRUE(built.target == EffectTarget::targetEnemyUnit);

  built.effect = "thorns";
  EXPECT_TRUE(built.effect == EffectKeyword::thorns) << "a word set again is read again";
  built.effect = std::string("made_up_here");
  EXPECT_TRUE(built.effect == EffectKeyword::other);
  EXPECT_FALSE(built.effect.listed());
  EXPECT_EQ(built.effect, "made_up_here") << "the word itself is kept as written";
  EXPECT_EQ(built.toJson()["effect"], "made_up_here");
}

}  // namespace
}  // namespace zv
