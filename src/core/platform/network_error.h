#pragma once

#include <stdexcept>

namespace zv {

// A network operation that the platform refused: an address that does not parse, a port already
// bound, a refused or broken connection, a write on a closed socket. The text is the platform's
// reason and never carries an address's query, where an online seat key may travel.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zv
