#pragma once
// The error the imaging library's last file operation on this thread left.

#include "platform/imagelib/ImageLibCore.h"

namespace gf::imaging
{
// The last error, or `fallback` when the library set none.
inline UINT32 LastErrorOr(UINT32 fallback)
{
    const UINT32 e = _is5_GetLastError();
    return e ? e : fallback;
}
} // namespace gf::imaging
