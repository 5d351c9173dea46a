#pragma once
// VfboxHeader: the descriptive part of one virtual effect as a ".vfbox" file holds
// it: name, description, the look of its box, its thumbnail and its pass-key.

#include "imaging/QuickBitmap.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CISImageEx;

struct VfboxHeader
{
    CString name;
    CString description;
    COLORREF boxColor = 0x483D38;
    COLORREF textColor = 0x828282;
    int width = 100;
    int height = 100;
    // Empty when the effect has no icon.
    CQuickBitmap thumbnail;
    // Empty: unlocked.
    CString passKey;

    VfboxHeader() = default;
    VfboxHeader(const VfboxHeader&) = delete;
    VfboxHeader& operator=(const VfboxHeader&) = delete;
    void CopyFrom(const VfboxHeader& other);
};

// The effect player's quick look at a file of the current layout: its thumbnail
// (when it has one) into image and its name. Files of another layout, files that
// cannot be opened and damaged ones leave both as they were; TRUE when read.
BOOL ReadVfboxHeader(LPCTSTR path, CISImageEx& image, CString& name);
