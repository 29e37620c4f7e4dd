#include "geom5/nodepool.h"

#include <cstdlib>
#include <mutex>
#include <new>

// Clipping makes and drops vertices and polygons by the thousand per call; each thread keeps
// the nodes it dropped on a free list per size and hands them out again. The blocks the nodes
// are cut from are never given back while the process runs: a node freed on another thread
// than the one that made it then simply joins that thread's list. Under the address sanitizer
// every node goes to the heap, so that a use after free is still caught.

#if defined(__SANITIZE_ADDRESS__)
#define GEOM5_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEOM5_PLAIN_HEAP 1
#endif
#endif

#ifndef GEOM5_PLAIN_HEAP

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 16;  // nodes up to 256 bytes
constexpr std::size_t kBlock = 64 * 1024;

struct FreeNode {
    FreeNode* next;
};

struct Block {
    Block* next;
};

// Every block ever taken, so that they stay reachable to the end.
Block* g_blocks = nullptr;
std::mutex g_blockLock;

struct ThreadLists {
    FreeNode* free[kClasses];
    char* cursor;  // unused rest of this thread's current block
    char* end;
};

// Initial-exec: the lists are read on every node, and the library is loaded with the program.
thread_local ThreadLists t_lists __attribute__((tls_model("initial-exec"))) = {};

void* Carve(ThreadLists& lists, std::size_t size)
{
    if (static_cast<std::size_t>(lists.end - lists.cursor) < size) {
        void* raw = std::malloc(kBlock);
        if (!raw) return nullptr;
        auto* b = static_cast<Block*>(raw);
        {
            std::lock_guard<std::mutex> lock(g_blockLock);
            b->next = g_blocks;
            g_blocks = b;
        }
        // The rest of the old block is left unused: at most one node's size.
        lists.cursor = static_cast<char*>(raw) + kGrain;
        lists.end = static_cast<char*>(raw) + kBlock;
    }
    void* p = lists.cursor;
    lists.cursor += size;
    return p;
}

}  // namespace

namespace geom5 {

void* NodeTake(std::size_t size) noexcept
{
    const std::size_t c = (size + kGrain - 1) / kGrain;
    if (c == 0 || c > kClasses) return ::operator new(size, std::nothrow);
    ThreadLists& lists = t_lists;
    if (FreeNode* n = lists.free[c - 1]) {
        lists.free[c - 1] = n->next;
        return n;
    }
    return Carve(lists, c * kGrain);
}

void NodeGive(void* p, std::size_t size) noexcept
{
    if (!p) return;
    const std::size_t c = (size + kGrain - 1) / kGrain;
    if (c == 0 || c > kClasses) {
        ::operator delete(p);
        return;
    }
    ThreadLists& lists = t_lists;
    auto* n = static_cast<FreeNode*>(p);
    n->next = lists.free[c - 1];
    lists.free[c - 1] = n;
}

}  // namespace geom5

#else

namespace geom5 {

void* NodeTake(std::size_t size) noexcept { return ::operator new(size, std::nothrow); }
void NodeGive(void* p, std::size_t) noexcept { ::operator delete(p); }

}  // namespace geom5

#endif
