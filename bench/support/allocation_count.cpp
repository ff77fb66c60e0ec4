// The benchmark program's own global operator new and delete: the library's, counting each block
// handed out on the calling thread, so that a benchmark can say how many allocations its work took.
#include "bench/support/allocation_count.h"

#include <cstdlib>
#include <new>

namespace zv::bench {
namespace {

thread_local std::uint64_t allocations = 0;

void* allocate(std::size_t size) {
  ++allocations;
  // A request for nothing still gets a block of its own.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

std::uint64_t allocationsOnThisThread() { return allocations; }

}  // namespace zv::bench

void* operator new(std::size_t size) { return zv::bench::allocate(size); }
void* operator new[](std::size_t size) { return zv::bench::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return zv::bench::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return zv::bench::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
