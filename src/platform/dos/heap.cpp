// The heap of the DOS program, between its data and its stack (com.ld), and
// operator new and delete over it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "finish.h"
#include "platform/platform.h"

// The linker's marks around the heap.
extern "C" char dos_heap_start[];
extern "C" char dos_heap_end[];

// Blocks in address order, each behind a header that gives its size and
// whether it is free. A block given back is only marked free; free blocks
// next to each other are joined later, while a request searches, and the
// first free block large enough is split for it.
struct HeapBlock {
    uint16_t size;  // of the whole block, header included
    uint16_t free;
};

static HeapBlock* heap_first;

static HeapBlock* heap_next(HeapBlock* b) {
    return reinterpret_cast<HeapBlock*>(reinterpret_cast<char*>(b) + b->size);
}

static HeapBlock* heap_top() { return reinterpret_cast<HeapBlock*>(dos_heap_end); }

// One free block at first, laid out at the first request.
static void heap_begin() {
    if (heap_first == nullptr) {
        heap_first = reinterpret_cast<HeapBlock*>(dos_heap_start);
        heap_first->size = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_heap_end) -
                                                 reinterpret_cast<uintptr_t>(dos_heap_start));
        heap_first->free = 1;
    }
}

static void* heap_take(size_t n) {
    heap_begin();
    if (n > 0xF000)
        return nullptr;
    size_t need = (n + sizeof(HeapBlock) + 3) & ~size_t{3};
    for (HeapBlock* b = heap_first; b < heap_top(); b = heap_next(b)) {
        if (!b->free)
            continue;
        while (heap_next(b) < heap_top() && heap_next(b)->free)
            b->size = static_cast<uint16_t>(b->size + heap_next(b)->size);
        if (b->size < need)
            continue;
        if (b->size - need >= sizeof(HeapBlock) + 8) {
            auto* rest = reinterpret_cast<HeapBlock*>(reinterpret_cast<char*>(b) + need);
            rest->size = static_cast<uint16_t>(b->size - need);
            rest->free = 1;
            b->size = static_cast<uint16_t>(need);
        }
        b->free = 0;
        return b + 1;
    }
    return nullptr;
}

size_t dos_heap_room() {
    heap_begin();
    size_t room = 0;
    for (HeapBlock* b = heap_first; b < heap_top(); b = heap_next(b)) {
        if (!b->free)
            continue;
        while (heap_next(b) < heap_top() && heap_next(b)->free)
            b->size = static_cast<uint16_t>(b->size + heap_next(b)->size);
        if (b->size - sizeof(HeapBlock) > room)
            room = b->size - sizeof(HeapBlock);
    }
    return room;
}

static void heap_give(void* p) {
    if (p != nullptr)
        (static_cast<HeapBlock*>(p) - 1)->free = 1;
}

// Memory that can't be had ends the run as the copy buffer's would.
void* operator new(size_t n) {
    void* p = heap_take(n);
    if (p == nullptr)
        plat_exit(status_no_memory);
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { heap_give(p); }
void operator delete[](void* p) noexcept { heap_give(p); }
void operator delete(void* p, size_t) noexcept { heap_give(p); }
void operator delete[](void* p, size_t) noexcept { heap_give(p); }
