/*
 * Builds each id from the freshly raised counter, so a new sequence gives "unit_1" and then
 * "card_2".
 */
#include "core/text/id_sequence.h"

namespace zv {

std::string IdSequence::next(std::string_view prefix) {
  ++_count;
  std::string id;
  const std::string number = std::to_string(_count);
  id.reserve(prefix.size() + 1 + number.size());
  id.append(prefix).append("_").append(number);
  return id;
}

}  // namespace zv
