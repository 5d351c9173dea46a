#pragma once
// The program's own window messages. Every number here must be distinct: a
// window that handles two of them could not tell them apart.

#include "platform/base/Types.h"

#define WM_INPLACE_ENDEDIT 0x07F4
#define WM_INPLACE_SELECT 0x07F5
#define WM_INPLACE_CHANGE 0x07F6
#define WM_GRAPHNODE_REQUEST 0x07F7
#define WM_SCRIPT_TRACE 0x07FA
#define WM_DROP_OBJECT 0x0800
#define WM_PROCESS_PROGRESS 0x0801
#define WM_DROP_IMAGEFILE 0x0802

namespace gf::ui
{
inline constexpr UINT kAppMessages[] = {
    WM_INPLACE_ENDEDIT, WM_INPLACE_SELECT, WM_INPLACE_CHANGE,   WM_GRAPHNODE_REQUEST,
    WM_SCRIPT_TRACE,    WM_DROP_OBJECT,    WM_PROCESS_PROGRESS, WM_DROP_IMAGEFILE,
};

constexpr bool AllDistinct(const UINT* values, int count)
{
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (values[i] == values[j])
                return false;
    return true;
}

static_assert(AllDistinct(kAppMessages, static_cast<int>(sizeof(kAppMessages) / sizeof(kAppMessages[0]))),
              "two of the program's window messages share a number");
} // namespace gf::ui
