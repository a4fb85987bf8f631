// Large blocks of memory: aligned to large pages, and marked for them where the system has them.
#include "platform/memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorvel {

LargeBlock allocate_large_block(std::size_t size, bool large_pages) {
    if (!large_pages || size < large_page_size / 2) {
        constexpr std::size_t line = 64;
        return LargeBlock(static_cast<unsigned char*>(::operator new(size, std::align_val_t{line})),
                          LargeBlockDelete{line});
    }
    if (size > SIZE_MAX - large_page_size) throw std::bad_alloc();
    const std::size_t whole = (size + large_page_size - 1) / large_page_size * large_page_size;
    LargeBlock block(static_cast<unsigned char*>(::operator new(whole, std::align_val_t{large_page_size})));
#ifdef __linux__
    // Only a hint: without large pages the block works the same, one small page at a time.
    ::madvise(block.get(), whole, MADV_HUGEPAGE);
#endif
    return block;
}

}  // namespace quorvel
