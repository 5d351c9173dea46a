/*
 * Stores and returns the calling thread's most recent library error code.
 */
#include "platform/imagelib/ImageLibCore.h"

namespace
{
// Starts at IS_ERR_OK, so a thread that has called nothing reads success.
thread_local UINT32 t_lastError = IS_ERR_OK;
} // namespace

UINT32 _is5_GetLastError()
{
    return t_lastError;
}

void _is5_SetLastError(UINT32 code)
{
    t_lastError = code;
}
