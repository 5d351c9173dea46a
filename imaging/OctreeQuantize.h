#pragma once
// Colour reduction with a compressed octree: the tree of the image's colours is built by
// halving the image rectangle and merging the trees of the halves, the cheapest leaves
// are pruned until at most `colours` remain, the leaf means become the palette and
// every pixel takes its nearest palette colour.

#include "platform/base/Types.h"

// Quantises a B,G,R,A buffer (4 bytes per pixel, rows 4 * w bytes) in place; only
// bytes 0 to 2 of each pixel change. Nothing happens when colours < 1 or the size is
// not positive. Raises CMemoryException, with the buffer untouched, when the tree's
// storage runs out.
void OctreeQuantize(BYTE* bgra, int w, int h, int colours);
