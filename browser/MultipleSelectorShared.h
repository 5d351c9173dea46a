#pragma once
// Small helpers the selector's files share.

#include "platform/base/String.h"
#include "platform/base/Types.h"

namespace gf::selector
{
// Lower-cased copy.
inline CString SelectorLower(const CString& s)
{
    CString l = s;
    l.MakeLower();
    return l;
}

inline bool InRect(const RECT& r, POINT pt)
{
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}
} // namespace gf::selector
