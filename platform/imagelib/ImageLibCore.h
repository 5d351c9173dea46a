#pragma once
// The imaging library's shared state: the last error of the calling thread, and the
// blocks it hands out (global memory, released by the caller with GlobalFree).
// Every library operation sets the last error: 0 on success, one of the codes below
// on failure.

#include "platform/base/Memory.h"
#include "platform/base/Types.h"

// Error codes of the library. They start above the program's own result codes
// (0 success, 1 memory, 2 empty path or size, 5 unsupported) so that a caller can
// pass them on unchanged without being mistaken for its own codes.
enum : UINT32
{
    IS_ERR_OK = 0,
    IS_ERR_MEM = 100,          // out of memory, or a size too large to allocate
    IS_ERR_FILEOPEN = 101,     // the file could not be opened or created
    IS_ERR_FILEREAD = 102,     // a read failed or the data ended early
    IS_ERR_FILEWRITE = 103,    // a write failed
    IS_ERR_BADFILE = 104,      // damaged or not of the expected format
    IS_ERR_BADPARAM = 105,     // a null pointer, an impossible size or an unknown option
    IS_ERR_NOTSUPPORTED = 106, // a depth, variant or operation this library does not handle
    IS_ERR_NOPAGE = 107,       // the requested page does not exist
    IS_ERR_DEPTH = 108,        // the image depth does not fit the operation
    IS_ERR_ABORTED = 109       // a callback asked to stop
};

// The calling thread's last error; each thread has its own.
UINT32 _is5_GetLastError();
void _is5_SetLastError(UINT32 code);

// A hostile file must not make a reader allocate without bound: pixel blocks of
// more than this many bytes are refused with IS_ERR_MEM.
constexpr size_t kImageLibMaxBlockBytes = size_t(1) << 31;
