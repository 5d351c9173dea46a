// Icons of commands.

#include "platform/toolkit/ImageManager.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Resource.h"

// Keeps one map from command ids to icons, each icon being a picture in an image list. Each
// SetIcons call cuts one bitmap into a new list, and the toolbar and resource overloads feed the
// HBITMAP overload. Draw looks a command up in that map.
CImageManager& CImageManager::Instance()
{
    static CImageManager manager;
    return manager;
}

BOOL CImageManager::SetIcons(HBITMAP bitmap, const UINT* commands, int count, CSize size)
{
    if (!bitmap || !commands || count <= 0 || size.cx <= 0 || size.cy <= 0)
        return FALSE;
    // The icons from one call share this list through shared_ptr, so the list lives while any of
    // them stays in the map.
    auto list = std::make_shared<CImageList>();
    if (!list->Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, count, 0))
        return FALSE;
    const int first = ImageList_AddMasked(list->GetSafeHandle(), bitmap, GetMaskColor());
    if (first < 0)
        return FALSE;
    const int pictures = list->GetImageCount();
    // The loop stops at the shorter of commands and pictures: a 48-pixel strip cut 16 wide gives
    // 3, so a fourth command gets none. A command already mapped is replaced.
    for (int i = 0; i < count && first + i < pictures; ++i)
        if (commands[i])
            m_icons[commands[i]] = Icon{list, first + i};
    return TRUE;
}

BOOL CImageManager::SetIcons(UINT bitmapId, const UINT* commands, int count, CSize size)
{
    HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId));
    if (!bitmap)
        return FALSE;
    const BOOL ok = SetIcons(bitmap, commands, count, size);
    // The image list holds its own copy of the pictures, so the loaded bitmap can be freed here.
    DeleteObject(bitmap);
    return ok;
}

BOOL CImageManager::SetIcons(UINT toolBarId)
{
    const ToolBarTemplate* t = gf::ui::FindToolBarTemplate(toolBarId);
    if (!t)
        return FALSE;
    std::vector<UINT> commands;
    // Zero ids are separators with no picture in the strip, so they are dropped to keep commands
    // aligned with pictures.
    for (UINT id : t->items)
        if (id)
            commands.push_back(id);
    return SetIcons(toolBarId, commands.data(), static_cast<int>(commands.size()), CSize(t->width, t->height));
}

BOOL CImageManager::Draw(UINT command, HDC dc, int x, int y, BOOL enabled, COLORREF face) const
{
    auto it = m_icons.find(command);
    if (it == m_icons.end() || !dc)
        return FALSE;
    ImageList_Draw(it->second.list->GetSafeHandle(), it->second.index, dc, x, y, ILD_TRANSPARENT);
    if (!enabled)
    {
        // Faded: every other pixel takes the face colour.
        int cx = 0, cy = 0;
        ImageList_GetIconSize(it->second.list->GetSafeHandle(), &cx, &cy);
        // Odd rows start one pixel in, so the painted pixels form a checkerboard.
        for (int j = 0; j < cy; ++j)
            for (int i = (j & 1); i < cx; i += 2)
                SetPixelV(dc, x + i, y + j, face);
    }
    return TRUE;
}

void CImageManager::RemoveAll()
{
    m_icons.clear();
}
