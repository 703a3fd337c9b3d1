/*
 * Maps private anonymous pages, owned through data_ and bytes_; a move hands both over and leaves
 * its source empty.
 */
#include "os/page_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

PageMemory::PageMemory(size_t bytes) : bytes_(bytes) {
    // mmap refuses a length of 0, so an empty block keeps a null pointer, which the destructor
    // skips.
    if (bytes == 0)
        return;
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    data_ = mapped;
    // Only advice: without huge pages the memory works all the same.
    if (bytes >= kHugePage)
        madvise(data_, bytes, MADV_HUGEPAGE);
}

PageMemory::~PageMemory() {
    if (data_ != nullptr)
        munmap(data_, bytes_);
}

PageMemory::PageMemory(PageMemory &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PageMemory &PageMemory::operator=(PageMemory &&other) noexcept {
    // Without this test a self-move would unmap the block and then keep its dead address.
    if (this != &other) {
        if (data_ != nullptr)
            munmap(data_, bytes_);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}
