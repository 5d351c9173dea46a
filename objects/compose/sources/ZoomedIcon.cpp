/*
 * Draws an object's icon scaled by the zoom inside its box, and builds that icon from an image
 * with its aspect ratio kept. The icon lock is held for the whole draw.
 */
#include "objects/compose/sources/ZoomedIcon.h"

#include "flow/GraphNode.h"
#include "objects/common/BitmapResize.h"

void DrawZoomedIcon(CGraphNode& node, CDC* dc, int sx, int sy, float z)
{
    const auto lock = node.LockIcon();
    if (z <= 1 || !node.m_bmpIcon.IsValid())
        return;
    const CRect box = node.GetScreenRect(sx, sy, z);
    const int iw = node.m_bmpIcon.GetWidth(), ih = node.m_bmpIcon.GetHeight();
    // The title bar is 18 units high at zoom 1. The icon is centred vertically in the rest of the
    // box.
    const int title = static_cast<int>(18 * z);
    const int left = static_cast<int>(box.left + box.Width() / 2 - (iw / 2) * z);
    const int top = static_cast<int>(box.top + title + (box.Height() - title) / 2 - (ih / 2) * z);
    node.m_bmpIcon.Draw(dc, left, top, static_cast<int>(iw * z), static_cast<int>(ih * z));
}

void MakeAspectIcon(CGraphNode& node, const CQuickBitmap& image, bool alphaAsGray)
{
    const double aspect = static_cast<double>(image.GetWidth()) / image.GetHeight();
    // k is the width at 40 rows. A 3:2 image gives 60 columns and stays 60 x 40; a 2:1 image would
    // give 80, so it becomes 64 x 32 instead.
    const int k = static_cast<int>(aspect * 40);
    CQuickBitmap icon;
    if (k <= 64)
        CopyBitmapResized(&icon, &image, k, 40);
    else
        CopyBitmapResized(&icon, &image, 64, static_cast<int>(64 / aspect));
    if (alphaAsGray)
        icon.AlphaToGray();
    node.SetIconPicture(&icon);
}
