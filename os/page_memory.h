// Zeroed memory straight from the system, which hands it out a page at a time as it is first
// touched, so that what is never written costs nothing. Large blocks ask for huge pages,
// which spare scattered writes most of their address translations.
#pragma once

#include <cstddef>

class PageMemory {
public:
    // Throws std::bad_alloc when the system has no room.
    explicit PageMemory(size_t bytes);
    ~PageMemory();
    PageMemory(PageMemory &&other) noexcept;
    PageMemory &operator=(PageMemory &&other) noexcept;
    PageMemory(const PageMemory &) = delete;
    PageMemory &operator=(const PageMemory &) = delete;

    void *data() const { return data_; }
    size_t size() const { return bytes_; }

private:
    void *data_ = nullptr;
    size_t bytes_ = 0;
};
