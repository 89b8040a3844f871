#pragma once
// An allocator for the large tables a scan builds once and probes at random (hash slots, key
// arenas of 100k paths): blocks of 64 KiB and more are mapped on their own, rounded up to and
// aligned on 2 MiB, and marked for transparent huge pages. Filling 30 MB then costs a few
// dozen page faults instead of thousands, and random probes miss the TLB far less. A fresh
// page is what costs (about 13 µs per 4 KiB page under the virtual machines we run on, about
// 170 µs per 2 MiB page), so a table of 64 KiB already costs less in one huge page. Where the
// system does not give huge pages the block is an ordinary mapping, of which only the pages
// touched are ever backed; smaller blocks come from operator new.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace quillon {

namespace detail {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMappedBlock = size_t(64) << 10; // the smallest block mapped on its own

inline void *mapLargeBlock(size_t bytes)
{
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // One huge page more than needed, so an aligned start can be cut out of it.
    const size_t span = length + kHugePage;
    void *raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const uintptr_t end = start + span;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    ::madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE); // a hint: refusal is harmless
    return reinterpret_cast<void *>(aligned);
}

inline void unmapLargeBlock(void *p, size_t bytes)
{
    ::munmap(p, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}

} // namespace detail

template <typename T> struct LargeTableAllocator {
    using value_type = T;

    LargeTableAllocator() noexcept = default;
    template <typename U> LargeTableAllocator(const LargeTableAllocator<U> &) noexcept {}

    T *allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (bytes < detail::kMappedBlock)
            return static_cast<T *>(::operator new(bytes, std::align_val_t(alignof(T))));
        return static_cast<T *>(detail::mapLargeBlock(bytes));
    }

    void deallocate(T *p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < detail::kMappedBlock)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            detail::unmapLargeBlock(p, bytes);
    }

    template <typename U> bool operator==(const LargeTableAllocator<U> &) const noexcept { return true; }
};

} // namespace quillon
