#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zv {

// Write stamps: a number no other write in the process has, taken by every write of a shared value
// (SharedValue::write, assign). A value made gets a range of 2^32 stamps of its own, from a block
// of ranges its thread holds, so writers on many threads never wait on each other; each later
// write in place takes the next stamp of its value's range, and a value that used up its range
// takes a new one. A stamp is never 0. Only tells whether a value was written since a stamp was
// read: no rule reads stamps, so they never reach a match's result.
namespace write_stamps {
inline constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kBlock = kRange << 12;  // ranges a thread takes at once
inline std::atomic<std::uint64_t> nextBlock{kBlock};
struct Ranges {
  std::uint64_t next = 0;
  std::uint64_t end = 0;
};
inline thread_local Ranges ranges;
// The first stamp of a new range.
inline std::uint64_t fresh() {
  Ranges& own = ranges;
  if (own.next == own.end) {
    own.next = nextBlock.fetch_add(kBlock, std::memory_order_relaxed);
    own.end = own.next + kBlock;
  }
  const std::uint64_t first = own.next;
  own.next += kRange;
  return first;
}
// The stamp after `stamp`, in the same range while it lasts.
inline std::uint64_t next(std::uint64_t stamp) {
  const std::uint64_t after = stamp + 1;
  return (after & (kRange - 1)) != 0 ? after : fresh();
}
}  // namespace write_stamps

// A value that copies of its holder share until one of them writes: copying the holder is a count
// increment, and `write()` gives the writer its own value first when another holder still shares it.
// For the heavy, seldom written parts of a unit, which every clone of a match and every fog copy
// would otherwise copy in full.
//
// The contract: a reference from `write()` is the writer's own only until the holder is next copied.
// Write through it at once (or within the member function that took it); a reference kept while the
// holder is copied would write into the value the copy shares. Reads through `get()` never copy.
// Holders that share a value may live on different threads: the count is atomic, and a writer that
// finds itself the only holder sees every read the others made before they let go.
//
// Every write() and assign() gives the value a new write stamp (`stamp()`): a holder whose stamp is
// the one read earlier holds the very value it held then, unchanged, as long as references from
// write() were used at once.
template <typename T>
class SharedValue {
 public:
  SharedValue() = default;
  SharedValue(const SharedValue& other) noexcept : _box(other._box), _stamp(other._stamp) {
    if (_box != nullptr) _box->holders.fetch_add(1, std::memory_order_relaxed);
  }
  SharedValue(SharedValue&& other) noexcept
      : _box(std::exchange(other._box, nullptr)), _stamp(std::exchange(other._stamp, 0)) {}
  SharedValue& operator=(const SharedValue& other) noexcept {
    SharedValue copy(other);
    swap(copy);
    return *this;
  }
  SharedValue& operator=(SharedValue&& other) noexcept {
    SharedValue taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~SharedValue() { release(); }

  // Null until the first write.
  const T* get() const { return _box != nullptr ? &_box->value : nullptr; }
  // The holder's own value, made (default-constructed) on first use or copied from the shared one.
  T& write() {
    if (_box == nullptr) {
      _box = new Box{};
      _stamp = write_stamps::fresh();
    } else if (_box->holders.load(std::memory_order_acquire) != 1) {
      Box* own = new Box{.value = _box->value};
      release();
      _box = own;
      _stamp = write_stamps::fresh();
    } else {
      _stamp = write_stamps::next(_stamp);
    }
    return _box->value;
  }
  // Replaces the value without copying the one shared.
  void assign(T value) {
    if (_box != nullptr && _box->holders.load(std::memory_order_acquire) == 1) {
      _box->value = std::move(value);
      _stamp = write_stamps::next(_stamp);
      return;
    }
    release();
    _box = new Box{.value = std::move(value)};
    _stamp = write_stamps::fresh();
  }
  void reset() {
    release();
    _box = nullptr;
    _stamp = 0;
  }
  // Whether no other holder shares the value (true without a value).
  bool isOwn() const { return _box == nullptr || _box->holders.load(std::memory_order_acquire) == 1; }
  // The same value object, not merely an equal one.
  bool sharesWith(const SharedValue& other) const { return _box == other._box; }
  // The stamp of the last write of the value; 0 without a value. Every holder of a value keeps its
  // stamp beside the pointer (a write through any holder either is the only holder's or gives the
  // writer a value of its own), so reading it never reaches the shared value.
  std::uint64_t stamp() const { return _stamp; }

 private:
  struct Box {
    std::atomic<std::uint32_t> holders{1};
    T value{};
  };

  void swap(SharedValue& other) noexcept {
    std::swap(_box, other._box);
    std::swap(_stamp, other._stamp);
  }
  void release() {
    if (_box != nullptr && _box->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete _box;
  }

  Box* _box = nullptr;
  std::uint64_t _stamp = 0;
};

// What SharedVector and SharedMap have in common: the shared container, reading it without
// copying, and emptying it without copying one another holder shares.
template <typename Container>
class SharedContainer {
 public:
  using size_type = typename Container::size_type;
  using const_iterator = typename Container::const_iterator;

  // --- Reading: never copies ---------------------------------------------------------------------
  const Container& get() const {
    const Container* held = _held.get();
    return held != nullptr ? *held : kEmpty;
  }
  operator const Container&() const { return get(); }  // NOLINT(google-explicit-constructor)
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  const_iterator cbegin() const { return get().begin(); }
  const_iterator cend() const { return get().end(); }
  size_type size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  // Whether the container is the very one `other` holds.
  bool sharesWith(const SharedContainer& other) const { return _held.sharesWith(other._held); }
  // The stamp of the container's last write (SharedValue::stamp); 0 without a container.
  std::uint64_t stamp() const { return _held.stamp(); }

  // --- Writing: this holder's own container first --------------------------------------------------
  Container& write() { return _held.write(); }
  // Empty, without copying a container shared with another holder.
  void clear() {
    if (_held.isOwn())
      _held.write().clear();
    else
      _held.reset();
  }

 protected:
  void replaceWith(Container container) {
    if (container.empty())
      clear();
    else
      _held.assign(std::move(container));
  }

 private:
  static inline const Container kEmpty{};
  SharedValue<Container> _held;
};

// A list that copies of its holder share until one of them changes it, with the operations of
// std::vector that the rules use. Const access reads the shared list; every non-const access
// (begin, end, [], front, back, the conversion to std::vector&) first gives the holder its own list,
// so an iterator or reference taken that way writes only into this holder's list, until the holder
// is next copied (SharedValue's contract). insert and erase take positions from either kind of
// access.
template <typename T>
class SharedVector : public SharedContainer<std::vector<T>> {
  using Base = SharedContainer<std::vector<T>>;

 public:
  using Vector = std::vector<T>;
  using value_type = T;
  using typename Base::const_iterator;
  using typename Base::size_type;
  using difference_type = typename Vector::difference_type;
  using reference = T&;
  using const_reference = const T&;
  using iterator = typename Vector::iterator;

  SharedVector() = default;
  SharedVector(Vector list) { *this = std::move(list); }  // NOLINT(google-explicit-constructor)
  SharedVector& operator=(Vector list) {
    this->replaceWith(std::move(list));
    return *this;
  }

  // --- Reading: never copies ---------------------------------------------------------------------
  using Base::begin;
  using Base::end;
  using Base::get;
  const T& operator[](size_type index) const { return get()[index]; }
  const T& at(size_type index) const { return get().at(index); }
  const T& front() const { return get().front(); }
  const T& back() const { return get().back(); }

  // --- Writing: this holder's own list first -------------------------------------------------------
  using Base::write;
  operator Vector&() { return write(); }  // NOLINT(google-explicit-constructor)
  iterator begin() { return write().begin(); }
  iterator end() { return write().end(); }
  T& operator[](size_type index) { return write()[index]; }
  T& at(size_type index) { return write().at(index); }
  T& front() { return write().front(); }
  T& back() { return write().back(); }
  void push_back(const T& value) { write().push_back(value); }
  void push_back(T&& value) { write().push_back(std::move(value)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    return write().emplace_back(std::forward<Args>(args)...);
  }
  void pop_back() { write().pop_back(); }
  void reserve(size_type count) { write().reserve(count); }
  iterator insert(const_iterator position, T value) {
    const difference_type at = position - get().begin();
    Vector& own = write();
    return own.insert(own.begin() + at, std::move(value));
  }
  iterator erase(const_iterator position) { return erase(position, position + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const difference_type from = first - get().begin();
    const difference_type to = last - get().begin();
    Vector& own = write();
    return own.erase(own.begin() + from, own.begin() + to);
  }
  // Removes the elements the predicate picks; answers how many went. Copies nothing when none goes.
  template <typename Predicate>
  size_type eraseIf(Predicate picks) {
    if (std::none_of(get().begin(), get().end(), picks)) return 0;
    return std::erase_if(write(), picks);
  }

  friend bool operator==(const SharedVector& a, const SharedVector& b) { return a.sharesWith(b) || a.get() == b.get(); }
  friend bool operator==(const SharedVector& a, const Vector& b) { return a.get() == b; }
};

// A map or set that copies of its holder share until one of them changes it, with the operations
// of the tsl ordered maps that the rules use. Unlike SharedVector, reading never copies even on a
// holder that is not const: every reading operation is const and hands out const iterators and
// references only, and each change names itself (write(), operator[], insert, emplace, erase,
// clear). A reference into write()'s map is this holder's own until the holder is next copied
// (SharedValue's contract). Iteration order and equality are the map's own.
template <typename Map>
class SharedMap : public SharedContainer<Map> {
  using Base = SharedContainer<Map>;

 public:
  using key_type = typename Map::key_type;
  using value_type = typename Map::value_type;
  using typename Base::const_iterator;
  using typename Base::size_type;
  using iterator = const_iterator;

  SharedMap() = default;
  SharedMap(Map map) { *this = std::move(map); }  // NOLINT(google-explicit-constructor)
  SharedMap& operator=(Map map) {
    this->replaceWith(std::move(map));
    return *this;
  }

  // --- Reading: never copies ---------------------------------------------------------------------
  using Base::get;
  // Also a key with its precalculated hash.
  template <typename... Key>
  const_iterator find(const Key&... key) const {
    return get().find(key...);
  }
  template <typename Key>
  bool contains(const Key& key) const {
    return get().contains(key);
  }
  template <typename Key>
  size_type count(const Key& key) const {
    return get().count(key);
  }
  template <typename Key>
  decltype(auto) at(const Key& key) const {
    return get().at(key);
  }

  // --- Writing: this holder's own map first --------------------------------------------------------
  using Base::write;
  template <typename M = Map>
  typename M::mapped_type& operator[](const typename M::key_type& key) {
    return write()[key];
  }
  template <typename M = Map>
  typename M::mapped_type& operator[](typename M::key_type&& key) {
    return write()[std::move(key)];
  }
  auto insert(const value_type& value) { return write().insert(value); }
  auto insert(value_type&& value) { return write().insert(std::move(value)); }
  template <typename... Args>
  decltype(auto) emplace(Args&&... args) {
    return write().emplace(std::forward<Args>(args)...);
  }
  template <typename... Args>
  decltype(auto) insert_or_assign(Args&&... args) {
    return write().insert_or_assign(std::forward<Args>(args)...);
  }
  // Answers how many entries went (0 or 1). Copies nothing when the key is not there.
  template <typename Key>
  size_type erase(const Key& key) {
    if (!get().contains(key)) return 0;
    return write().erase(key);
  }

  friend bool operator==(const SharedMap& a, const SharedMap& b) { return a.sharesWith(b) || a.get() == b.get(); }
  friend bool operator==(const SharedMap& a, const Map& b) { return a.get() == b; }
};

}  // namespace zv
