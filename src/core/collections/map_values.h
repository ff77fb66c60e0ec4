#pragma once

#include <cstddef>
#include <iterator>

namespace zv {

// A live view of a map's values in the map's own order, for range-for. It holds only a pointer to
// the map, so the map must outlive it and must not change while it is walked. (std::views::values
// would do, but not every standard library we build with accepts ordered maps there.)
template <typename Map>
class MapValues {
 public:
  class Iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = typename Map::mapped_type;

    Iterator() = default;
    explicit Iterator(typename Map::const_iterator at) : _at(at) {}

    const value_type& operator*() const { return _at->second; }
    const value_type* operator->() const { return &_at->second; }
    Iterator& operator++() {
      ++_at;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++_at;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a._at == b._at; }

   private:
    typename Map::const_iterator _at{};
  };

  explicit MapValues(const Map& map) : _map(&map) {}

  Iterator begin() const { return Iterator(_map->begin()); }
  Iterator end() const { return Iterator(_map->end()); }
  std::size_t size() const { return _map->size(); }
  bool empty() const { return _map->empty(); }

 private:
  const Map* _map;
};

template <typename Map>
MapValues<Map> mapValues(const Map& map) {
  return MapValues<Map>(map);
}

}  // namespace zv
