// This test program's own operator new and delete: every allocation made on
// a thread while it is marked real-time is counted (platform/RealTimeThread).
// The memory itself comes from malloc, which the sanitizers still watch.
#include "platform/RealTimeThread.h"

#include <cstdlib>
#include <new>

namespace {

// Reports the allocation to NoteRealTimeAllocation before malloc runs, so a request that then
// fails is still counted; a zero size becomes 1 so a successful new of zero bytes gets its own
// non-null pointer rather than what malloc(0) may return.
void* Take(std::size_t size)
{
    NoteRealTimeAllocation();
    return std::malloc(size == 0 ? 1 : size);
}

void* TakeAligned(std::size_t size, std::align_val_t align)
{
    NoteRealTimeAllocation();
    // posix_memalign needs an alignment that is a power of two and a multiple of sizeof(void*), so
    // smaller ones are raised: 4 becomes 8 where pointers are 8 bytes.
    const std::size_t a = static_cast<std::size_t>(align);
    void* p = nullptr;
    // Any nonzero result from posix_memalign gives null, which the callers below treat as failure.
    return posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) == 0
               ? p
               : nullptr;
}

} // namespace

// The throwing forms turn a null from Take or TakeAligned into std::bad_alloc; the nothrow forms
// return that null unchanged.
void* operator new(std::size_t size)
{
    if (void* p = Take(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = Take(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Take(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = TakeAligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    if (void* p = TakeAligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return TakeAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return TakeAligned(size, align);
}

// Every delete form calls free, because every new form above gets its memory from malloc or
// posix_memalign. The size and alignment arguments are not needed and are ignored.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
