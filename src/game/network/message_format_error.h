#pragma once

#include <stdexcept>
#include <string>

namespace zv {

// The one error that a match message which cannot be read raises: a frame that is not JSON or not an
// object, an unknown "type", or a member that is missing, null where it is required, or of the wrong
// kind. `member()` names the member ("port", "position.row", "deck_card_ids[3]"; "type" for an unknown
// type; empty when the frame itself is unreadable). Receivers log the text and drop the frame; the
// link stays open.
class MessageFormatError : public std::runtime_error {
 public:
  MessageFormatError(const std::string& message, std::string member)
      : std::runtime_error(message), _member(std::move(member)) {}

  const std::string& member() const { return _member; }

 private:
  std::string _member;
};

}  // namespace zv
