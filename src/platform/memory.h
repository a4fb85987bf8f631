// Large blocks of memory that a conversion fills whole.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace quorvel {

// The unit large blocks come in. Where the system offers pages this large, one page fault
// brings in a whole one: filling hundreds of megabytes then takes a few hundred faults
// instead of tens of thousands, which on some virtual machines cost more than the
// filling itself.
inline constexpr std::size_t large_page_size = std::size_t{2} << 20;

struct LargeBlockDelete {
    std::size_t alignment = large_page_size;
    void operator()(void* block) const { ::operator delete(block, std::align_val_t{alignment}); }
};
using LargeBlock = std::unique_ptr<unsigned char[], LargeBlockDelete>;

// At least size bytes, uninitialised; in whole large pages when large_pages is set and the
// block is at least half of one. Asking for large pages has the system find (and perhaps
// compact) a whole one at the first touch, which only pays for a block that will be filled:
// a short list keeps to small pages. Throws std::bad_alloc.
LargeBlock allocate_large_block(std::size_t size, bool large_pages = true);

}  // namespace quorvel
