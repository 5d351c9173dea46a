#pragma once
// One listed entry of the folder thumbnail browser: a folder, a drive root, a
// special folder, an up entry (the current folder followed by "..") or an image file.

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct BrowserEntry
{
    CString m_strPath;
    BYTE m_bFolder = 0; // 1 for folders, drives, special folders and up entries
};
