// Host memory for scheme tables and page buffers: a buffer the host cannot
// give ends the job with the usual memory error instead of a null buffer
// being written later.
#pragma once
#include <cstddef>
#include <cstring>

#include "ProgAPI.h"

inline void* SchemeHostAlloc(FlashProgAPI* api, std::size_t bytes, const char* file, int line)
{
    void* p = api->MemAlloc(bytes);
    if (!p) api->ExceptionThrow(553, line, file, "No enough memory allocated");
    return p;
}

// The same, every byte set to `fill`, as T*.
template <class T>
inline T* SchemeHostAllocFilled(FlashProgAPI* api, std::size_t bytes, int fill, const char* file, int line)
{
    void* p = SchemeHostAlloc(api, bytes, file, line);
    std::memset(p, fill, bytes);
    return static_cast<T*>(p);
}

// Returns a buffer to the host and forgets it.
template <class T>
inline void SchemeHostFree(FlashProgAPI* api, T*& p)
{
    if (p) api->MemFree(p);
    p = nullptr;
}
