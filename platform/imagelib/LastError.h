#pragma once
// Return helpers of the library's operations: each sets the calling thread's last
// error (ImageLibCore.h) and gives the value the operation returns. Not for callers.

#include "platform/base/Types.h"
#include "platform/imagelib/ImageLibCore.h"

namespace gf::imagelib
{
// Sets the last error and returns null / 0 / FALSE for the common failure returns.
inline BYTE* FailBits(UINT32 code)
{
    _is5_SetLastError(code);
    return nullptr;
}
inline UINT32 Fail(UINT32 code)
{
    _is5_SetLastError(code);
    return 0;
}

// Sets IS_ERR_OK and returns TRUE.
inline BOOL Ok()
{
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}
} // namespace gf::imagelib
