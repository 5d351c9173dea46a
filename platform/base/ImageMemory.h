#pragma once
// The one allocator for image pixels. A flow re-run at the same size (every preview after
// a slider move) frees and asks again for blocks of the very sizes it had: freed blocks are
// kept for a while and handed out again, so a run neither faults in fresh pages nor waits
// for the system to clear them. Large blocks lie on huge pages as AllocBlock gives them.
//
// Every block is one std::free could release, so a block of another origin (malloc) may
// be handed to FreeImageBlock, and a block from AllocImageBlock to std::free. Kept blocks
// are not counted by anybody's memory figures: to the program they are freed.
//
// Kept blocks go back to the system when they have not been wanted for a while (checked
// on every call), when keeping them would pass a limit, when an allocation fails (it is
// tried again once nothing is kept), or when TrimImageBlocks is called. Thread-safe.


#include <cstddef>
#include <cstdint>

namespace gf
{
// A block of at least `bytes` bytes (contents undefined), or null when none can be had
// even after every kept block went back to the system. Null for 0 bytes.
void* AllocImageBlock(size_t bytes);

// Gives back a block of `bytes` bytes (as asked from AllocImageBlock, or allocated with
// malloc with at least that size). Null does nothing.
void FreeImageBlock(void* block, size_t bytes);

// Returns every kept block, and the C heap's free pages, to the system.
void TrimImageBlocks();

// Bytes and blocks kept for reuse right now.
size_t KeptImageBytes();
size_t KeptImageBlocks();

// A block unused for this long goes back to the system at the next call.
constexpr uint64_t kImageBlockIdleMs = 10000;
// Blocks smaller than this go straight back to the C allocator, which keeps them cheaply.
constexpr size_t kSmallestKeptImageBlock = size_t(64) << 10;
// At most this many blocks are kept.
constexpr size_t kMaxKeptImageBlocks = 64;

namespace detail
{
// The most bytes kept at once on a machine of `physicalBytes` of memory (0: unknown).
size_t KeptImageBytesLimit(uint64_t physicalBytes);
} // namespace detail
} // namespace gf
