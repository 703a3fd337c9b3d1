#include "os/page_memory.h"

#include <windows.h>

#include <new>
#include <utility>

// Windows hands out large pages only to accounts with the lock-pages privilege, committed at
// once: ordinary committed pages keep the touched-on-demand behaviour that matters here.
PageMemory::PageMemory(size_t bytes) : bytes_(bytes) {
    if (bytes == 0)
        return;
    void *mapped = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapped == nullptr)
        throw std::bad_alloc();
    data_ = mapped;
}

PageMemory::~PageMemory() {
    if (data_ != nullptr)
        VirtualFree(data_, 0, MEM_RELEASE);
}

PageMemory::PageMemory(PageMemory &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PageMemory &PageMemory::operator=(PageMemory &&other) noexcept {
    if (this != &other) {
        if (data_ != nullptr)
            VirtualFree(data_, 0, MEM_RELEASE);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}
