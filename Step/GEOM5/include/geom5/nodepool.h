// Storage of the small nodes of rings and regions (vertices and polygons).
#pragma once

#include <cstddef>

namespace geom5 {

// A node of the given size, or null when memory is short.
void* NodeTake(std::size_t size) noexcept;
// Gives back a node of NodeTake with the same size.
void NodeGive(void* p, std::size_t size) noexcept;

}  // namespace geom5
