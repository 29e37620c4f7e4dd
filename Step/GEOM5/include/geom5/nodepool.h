// Storage of the small nodes of rings and regions (vertices and polygons).
#pragma once

#include <cstddef>
#include <new>

namespace geom5 {

// A node of the given size, or null when memory is short.
void* NodeTake(std::size_t size) noexcept;
// Gives back a node of NodeTake with the same size.
void NodeGive(void* p, std::size_t size) noexcept;

// Base of a node class whose objects come from the free lists: `class X : public Pooled<X>`.
template <class T>
struct Pooled {
    static void* operator new(std::size_t n)
    {
        if (void* p = NodeTake(n)) return p;
        throw std::bad_alloc();
    }
    static void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return NodeTake(n); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p, std::size_t n) noexcept { NodeGive(p, n); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { NodeGive(p, sizeof(T)); }
    static void operator delete(void*, void*) noexcept {}
};

}  // namespace geom5
