#pragma once
// CImageManager: the icons of commands, shared by every bar and pop-up of the
// program (one per process, used on the UI thread). Icons come from picture
// strips: a toolbar resource's bitmap (one picture per command of the toolbar),
// or any bitmap with a list of commands, such as a strip of menu icons.

#include "platform/base/Geometry.h"
#include "platform/ui/ImageList.h"

#include <map>
#include <memory>
#include <vector>

class CImageManager
{
public:
    static CImageManager& Instance();

    // The pictures of bitmap resource bitmapId, cut size wide, become the icons of
    // commands in order (a 0 in commands skips a picture). FALSE when the bitmap is missing.
    BOOL SetIcons(UINT bitmapId, const UINT* commands, int count, CSize size = CSize(16, 15));
    // A toolbar resource: its bitmap's pictures for its commands (separators have none).
    BOOL SetIcons(UINT toolBarId);
    // A bitmap the caller keeps, cut size wide, with GetMaskColor() transparent.
    BOOL SetIcons(HBITMAP bitmap, const UINT* commands, int count, CSize size);
    BOOL HasIcon(UINT command) const { return m_icons.count(command) != 0; }
    // Draws the icon with its top-left at (x, y); a disabled icon is drawn faded
    // towards `face`. FALSE when the command has no icon.
    BOOL Draw(UINT command, HDC dc, int x, int y, BOOL enabled, COLORREF face = RGB(212, 208, 200)) const;
    // Transparent in the picture strips.
    static COLORREF GetMaskColor() { return RGB(255, 0, 255); }
    void RemoveAll();

private:
    struct Icon
    {
        std::shared_ptr<CImageList> list;
        int index;
    };
    std::map<UINT, Icon> m_icons;
};
