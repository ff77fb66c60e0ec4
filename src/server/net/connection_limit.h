#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/log/log.h"

namespace zv::server {

// The address a connection comes from, as the handlers and the limits see it; empty when the
// socket has none any more. An IPv4 client reaching an IPv6 listener counts as itself.
inline std::string remoteAddressOf(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code error;
  const auto remote = socket.remote_endpoint(error);
  if (error) return {};
  auto address = remote.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

// How many connections the service may hold, in all and from one address. Every connection holds
// a file of the process, and a process past its file limit can open no further one, neither a
// socket nor a database file: the limits keep the service below it.
class ConnectionLimit {
 public:
  // One connection's place, given back when it goes.
  class Slot {
   public:
    Slot(const Slot&) = delete;  // one place, given back once
    Slot& operator=(const Slot&) = delete;
    Slot(Slot&& other) noexcept : _limit(std::move(other._limit)), _address(std::move(other._address)) {}
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
      if (_limit) _limit->_give(_address);
    }

   private:
    friend class ConnectionLimit;
    Slot(std::shared_ptr<ConnectionLimit> limit, std::string address)
        : _limit(std::move(limit)), _address(std::move(address)) {}
    std::shared_ptr<ConnectionLimit> _limit;
    std::string _address;
  };

  // 0 for either: no limit of that kind.
  static std::shared_ptr<ConnectionLimit> make(std::size_t total, std::size_t perAddress) {
    return std::shared_ptr<ConnectionLimit>(new ConnectionLimit(total, perAddress));
  }

  // A place for a connection from `address`; none when the service or the address holds its most.
  static std::optional<Slot> take(const std::shared_ptr<ConnectionLimit>& limit, const std::string& address) {
    std::lock_guard lock(limit->_mutex);
    std::size_t& fromAddress = limit->_byAddress[address];
    if ((limit->_total != 0 && limit->_held >= limit->_total) ||
        (limit->_perAddress != 0 && fromAddress >= limit->_perAddress)) {
      if (fromAddress == 0) limit->_byAddress.erase(address);
      return std::nullopt;
    }
    ++fromAddress;
    ++limit->_held;
    return Slot(limit, address);
  }

  std::size_t held() const {
    std::lock_guard lock(_mutex);
    return _held;
  }
  std::size_t total() const { return _total; }
  std::size_t perAddress() const { return _perAddress; }

 private:
  ConnectionLimit(std::size_t total, std::size_t perAddress) : _total(total), _perAddress(perAddress) {}
  void _give(const std::string& address) {
    std::lock_guard lock(_mutex);
    --_held;
    const auto found = _byAddress.find(address);
    if (found != _byAddress.end() && --found->second == 0) _byAddress.erase(found);
  }

  const std::size_t _total;
  const std::size_t _perAddress;
  mutable std::mutex _mutex;
  std::size_t _held = 0;
  std::map<std::string, std::size_t> _byAddress;
};

// Tells the log of the connections a listener turned away at its limit without a line for each:
// the first of a run at once, then how many followed, at most one line every ten seconds. Used by
// one listener's accept loop only.
class LimitRefusals {
 public:
  explicit LimitRefusals(std::string tag) : _tag(std::move(tag)) {}

  void noteRefusal() {
    const auto now = std::chrono::steady_clock::now();
    ++_unreported;
    if (_reported && now - *_reported < kReportEvery) return;
    log::warning("{} Turned away {} connection{} at its connection limit", _tag, _unreported,
                 _unreported == 1 ? "" : "s");
    _unreported = 0;
    _reported = now;
  }

 private:
  static constexpr std::chrono::seconds kReportEvery{10};
  std::string _tag;
  std::size_t _unreported = 0;
  std::optional<std::chrono::steady_clock::time_point> _reported;
};

// How the process's file limit is shared out: the game server's WebSockets, which stay open a
// whole match, get two thirds of what the files the service needs anyway (the database, its
// threads, the listeners, the card files at start) leave; the account service's calls, which
// come and go, the rest.
struct ConnectionBudget {
  std::size_t gameSockets = 0;
  std::size_t httpConnections = 0;
};

inline ConnectionBudget connectionBudget(std::size_t fileLimit, std::size_t filesKept) {
  constexpr std::size_t kFewest = 16;
  const std::size_t usable = fileLimit > filesKept + 2 * kFewest ? fileLimit - filesKept : 2 * kFewest;
  const std::size_t game = usable * 2 / 3;
  return ConnectionBudget{.gameSockets = game, .httpConnections = usable - game};
}

}  // namespace zv::server
