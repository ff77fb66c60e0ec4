/*
 * Resolves a speaker id to the name and colour it is shown with. getMetadata is the base: it looks
 * the lower-cased id up in a fixed table and otherwise builds a white record named from the id's
 * spelling. formatSpeakerName and speakerColor both start from that record. White doubles as the
 * mark of an unknown speaker, so a table row given white would get the unknown speaker's grey.
 */
#include "game/story/stage/character_metadata.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/color/hsl.h"

namespace zv {

namespace {

constexpr double kSpeakerLightness = 0.35;

// The table is built on the first call and lives until the program ends, which is what lets
// knownSpeakers hand out a span over it. Row ids must be lower case, since getMetadata compares
// them with a lower-cased key.
const std::array<CharacterMetadata, 6>& speakerTable() {
  static const std::array<CharacterMetadata, 6> table = {
      CharacterMetadata{
          "eris", "Eris The Discord", 0xFFE91E63, {"neutral", "happy", "angry", "sad", "surprised", "smirk"}},
      CharacterMetadata{"empress", "The Empress III", 0xFF9C27B0, {"neutral", "serene", "concerned", "wise", "stern"}},
      CharacterMetadata{
          "fool", "Zephyr 0 - The Fool", 0xFFFFEB3B, {"neutral", "curious", "confused", "excited", "thoughtful"}},
      CharacterMetadata{
          "magician", "Cipher I - The Magician", 0xFF2196F3, {"neutral", "confident", "mysterious", "casting"}},
      CharacterMetadata{"narrator", "", 0xFF9E9E9E, {}},
      CharacterMetadata{"player", "You", 0xFF4CAF50, {}},
  };
  return table;
}

// Characters pass through unsigned char because std::tolower is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string lowerCasedSpeakerId(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

char upperLetter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lowerLetter(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Every blank-separated piece of `text` (empty pieces included, so runs of blanks stay as they
// are) rewritten by `word` and joined with single blanks again.
template <typename WordFn>
std::string mapWords(const std::string& text, WordFn word) {
  // Empty text still makes one pass with an empty piece, and so does each extra blank in a run, so
  // `word` must accept an empty string.
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    std::string piece = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    out += word(std::move(piece));
    if (blank == std::string::npos) break;
    out += ' ';
    start = blank + 1;
  }
  return out;
}

std::string underscoresAsBlanks(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

}  // namespace

CharacterMetadata CharacterMetadata::getMetadata(std::string_view id) {
  const std::string key = lowerCasedSpeakerId(id);
  for (const CharacterMetadata& row : speakerTable())
    if (row.id == key) return row;
  // The name is made from the id as written, not from the lower-cased key, because the capitals
  // mark where words are split.
  return CharacterMetadata{std::string(id), _formatCharacterName(id), kOpaqueWhite, {"neutral"}};
}

std::span<const CharacterMetadata> CharacterMetadata::knownSpeakers() { return speakerTable(); }

std::string CharacterMetadata::_formatCharacterName(std::string_view id) {
  std::string spaced;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // In "darkKnight" the blank goes in at the K, after a small k. A capital after another capital
    // or a digit gets none, so "ABTest" stays one word.
    if (i > 0 && std::islower(static_cast<unsigned char>(id[i - 1])) && std::isupper(static_cast<unsigned char>(id[i])))
      spaced += ' ';
    spaced += id[i];
  }
  return mapWords(underscoresAsBlanks(std::move(spaced)), [](std::string word) {
    if (!word.empty()) word[0] = upperLetter(word[0]);
    return word;
  });
}

std::string titleCaseWords(std::string_view text) {
  return mapWords(underscoresAsBlanks(std::string(text)), [](std::string word) {
    for (std::size_t i = 0; i < word.size(); ++i) word[i] = i == 0 ? upperLetter(word[i]) : lowerLetter(word[i]);
    return word;
  });
}

// An unknown id already has a name from getMetadata, so "darkKnight" returns "Dark Knight" here.
// Title case alone would lower the inner capital and give "Darkknight".
std::string formatSpeakerName(std::string_view speaker) {
  const CharacterMetadata metadata = CharacterMetadata::getMetadata(speaker);
  if (!metadata.displayName.empty()) return metadata.displayName;
  return titleCaseWords(speaker);
}

Argb speakerColor(std::string_view speaker) {
  const Argb color = CharacterMetadata::getMetadata(speaker).color;
  // This test must come before the lightness change, after which white could no longer be
  // recognised.
  if (color == kOpaqueWhite) return kUnknownSpeakerColor;
  return withLightness(color, kSpeakerLightness);
}

}  // namespace zv
