/*
 * Builds the "Image" node's output, a secondary picture fitted to the main image, when OnSizeInfo
 * receives the main image size, output size, visible region and zoom. OnSizeInfo compares the
 * current rows with the values the output was last built with and reuses it when nothing changed.
 * Otherwise it resolves the file through the textures folders, then LoadTransformed flips, rotates
 * and crops the picture, and Fit places it in one of five ways and cuts out the visible region.
 * Process only reports the result. Missing files get a drawn placeholder, and RAW caches written
 * during loading are deleted with the node.
 */
#include "objects/compose/sources/GraphInput.h"

#include "flow/DrawTools.h"
#include "imaging/2PassScale.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"
#include "objects/compose/sources/SourceHosts.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Parallel.h"
#include "platform/files/Archive.h"
#include "platform/files/Paths.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

GF_REGISTER_NODE(NODE_INPUT, CGraphInput)

namespace
{
constexpr const char16_t* kNoFile = u"<file>";
constexpr const char16_t* kCropIdle = u"Edit Crop and Rotation";
constexpr const char16_t* kCropEditing = u"Finish and Apply";
constexpr int kResizeModeSmooth = 17;
// The rows that exist only in Size and Place mode. UpdateModeRows turns them into sliders, or into
// a combo for the align row, or back into placeholders.
constexpr int kRowsOfMode4[] = {CGraphInput::kRowSize, CGraphInput::kRowOffsetX, CGraphInput::kRowOffsetY,
                                CGraphInput::kRowAlign};

// Hands src's pixels over to dst without a copy.
void MovePixels(CQuickBitmap& dst, CQuickBitmap& src)
{
    // An invalid source frees dst, so dst never keeps stale pixels.
    if (!src.IsValid())
    {
        dst.Free();
        return;
    }
    BYTE* bits = src.m_pBits;
    const int w = src.m_nWidth, h = src.m_nHeight;
    // Clearing the source's pointer before Free leaves the buffer to dst.
    src.m_pBits = nullptr;
    src.Free();
    dst.Attach(bits, w, h);
}

int BandThreads(int rows, int width)
{
    return gf::BandsFor(rows, 16, double(rows) * width, 1 << 16);
}

// The file part of a name: the text after the last separator, the whole name
// when it has none or only at its start.
CString FilePart(const CString& name)
{
    // A separator at index 0 keeps the whole name. For example, "a/b.png" gives "b.png" and
    // "/b.png" stays "/b.png".
    const int slash = gf::LastPathSeparator(name);
    return slash > 0 ? name.Mid(slash + 1) : name;
}
} // namespace

namespace
{
constexpr NodeFrame kInputFrame{.category = CATEGORY_BUILDINGBLOCK,
                                .tags = u"file",
                                .inputs = 0,
                                .box = 0x31462F,
                                .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kInputRows[] = {
    {u"Image", TYPE_LABEL, 0, 0, 0},
    {kNoFile, TYPE_IMGFILE, 0, 0, 0},
    {u"Stretch|Fit Inside|Fit Outside|Tile|Size and Place", TYPE_ONEOFMANY, 2, 0, 4},
    {u"Tile Factor", TYPE_SLIDER, 1, 1, 10},
    {u"Background Color", TYPE_COLOR, 0, 0, 16777215},
    {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1, -5},
    {u"Size and Place", TYPE_LABEL, 0, 0, 0},
    {u"Size", TYPE_SLIDER, 25, 0, 100},
    {u"X offset", TYPE_SLIDER, 10, 0, 50},
    {u"Y offset", TYPE_SLIDER, 10, 0, 50},
    {u"Align Top Left|Align Top Right|Align Bottom Left|Align Bottom Right|Middle", TYPE_COMBO, 0, 0, 4},
    {kCropIdle, TYPE_PUSHBUTTON, 0, 0, 1},
    {u"Flip Horizontal", TYPE_CHECKBOX, 0, 0, 1},
    {u"Flip Vertical", TYPE_CHECKBOX, 0, 0, 1},
    {u"Relative path: put the image in 'textures' folder", TYPE_TEXT, 0, 0, 4},
};
} // namespace

CGraphInput::CGraphInput()
    : CGraphNode(u"Image",
                 u"Secondary Input Image. In order for all Secondary Images to work, the Main Image has to be "
                 u"defined first (either a file or empty canvas). All Secondary images will be resized accordingly "
                 u"to fit the main image.",
                 u"input2")
{
    ApplyFrame(*this, kInputFrame);
    AddRows(*this, kInputRows);
    // The fit row defaults to 2 (Fit Outside), so the Size and Place rows start hidden, matching
    // what UpdateModeRows would set.
    for (int row = kRowPlaceCaption; row <= kRowAlign; ++row)
        m_Params.SetType(row, TYPE_PLACEHOLDER);
}

CGraphInput::~CGraphInput()
{
    // These are the RAW cache files LoadTransformed recorded, including those from failed loads.
    for (const CString& file : m_TempFiles)
        DeleteRawCache(file);
}

void CGraphInput::SerializeData(CArchive& ar, int)
{
    // Crop data is read or written only when the crop row is the push button, with or without the
    // disabled flag added to its type.
    if (GetParamType(kRowCrop) % TYPE_DISABLED != TYPE_PUSHBUTTON)
        return;
    if (ar.IsStoring())
    {
        ar << m_dCropLeft << m_dCropRight << m_dCropTop << m_dCropBottom << m_dAngle;
        for (double v : m_dReserved)
            ar << v;
        // A trailing int is written and then skipped on reading, so stored and loaded layouts stay
        // the same size.
        ar << 0;
        return;
    }
    ar >> m_dCropLeft >> m_dCropRight >> m_dCropTop >> m_dCropBottom >> m_dAngle;
    for (double& v : m_dReserved)
        ar >> v;
    int ignored = 0;
    ar >> ignored;
    // A non-finite crop fraction or angle from a stored project resets the whole transform rather
    // than reaching the crop and rotate calls.
    for (double v : {m_dCropLeft, m_dCropRight, m_dCropTop, m_dCropBottom, m_dAngle})
    {
        if (!std::isfinite(v))
        {
            ResetTransform();
            break;
        }
    }
}

int CGraphInput::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    // The placeholder of a missing file is still returned as output, but the node shows an error.
    if (m_bMissing)
        m_nStatus = STATUS_ERROR;
    if (m_bmpOutput.IsValid())
        return 1;
    m_bmpOutput.Free();
    return 0;
}

void CGraphInput::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawSimple(dc, sx, sy, selectedId, z);
    // The tag is the file name without folder or extension, for example "stone" for
    // "textures/stone.png".
    CString tag = gf::PathRemoveExtension(FilePart(GetParamLabel(kRowFile)));
    int tagShift = 0;
    {
        // The icon is replaced by OnSizeInfo under the same lock, so it is read only while the
        // guard is held.
        const auto iconGuard = LockIcon();
        if (z > 1.0f && m_bmpIcon.IsValid())
        {
            using flowdraw::Scaled;
            const int iconW = m_bmpIcon.GetWidth(), iconH = m_bmpIcon.GetHeight();
            const CRect box = GetScreenRect(sx, sy, z);
            // The preview is centred horizontally and hangs half of its scaled height below the
            // node box.
            const int left = box.CenterPoint().x - Scaled(iconW / 2.0, z);
            const int top = box.bottom - static_cast<int>(iconH * z * 0.5);
            const CRect preview(left, top, left + Scaled(iconW, z), top + Scaled(iconH, z));
            CRect frame = preview;
            frame.InflateRect(Scaled(2, z), Scaled(2, z));
            {
                CBrush brush(0x303030);
                flowdraw::SavedDC saved(dc);
                dc->SelectObject(&brush);
                dc->SelectStockObject(NULL_PEN);
                dc->RoundRect(frame, CPoint(Scaled(10, z), Scaled(10, z)));
            }
            m_bmpIcon.Draw(dc, preview.left, preview.top, preview.Width(), preview.Height());
            // The tag is moved down by three quarters of the unscaled icon height so it clears the
            // preview.
            tagShift = static_cast<int>(0.75 * iconH);
        }
    }
    DrawTag(dc, tag, sx, sy + tagShift, 0x968984, 0, z);
}

int CGraphInput::OnButton(int param, int)
{
    if (param == kRowCrop)
        SendFrameRequest(this, kRequestCropEditing);
    return 1;
}

void CGraphInput::UpdateModeRows(int mode)
{
    // Outside mode 4 the rows are placeholders, which the editor does not show.
    const bool place = mode == kSizeAndPlace;
    for (int row : kRowsOfMode4)
        m_Params.SetType(row, place ? (row == kRowAlign ? TYPE_COMBO : TYPE_SLIDER) : TYPE_PLACEHOLDER);
    m_Params.SetType(kRowPlaceCaption, place ? TYPE_LABEL : TYPE_PLACEHOLDER);
    // The tile factor stays visible in every mode but can be changed only in Tile mode.
    m_Params.Enable(kRowTileFactor, mode == kTile);
}

int CGraphInput::OnParamChanged(int param)
{
    if (param == kRowFile)
        ResetTransform();
    else if (param == kRowFit)
        UpdateModeRows(static_cast<int>(GetParamValue(kRowFit)));
    return 0;
}

void CGraphInput::ResetTransform()
{
    m_dCropLeft = 0;
    m_dCropRight = 1;
    m_dCropTop = 0;
    m_dCropBottom = 1;
    m_dAngle = 0;
}

void CGraphInput::SetCropEditMode(int editing)
{
    m_Params.SetLabel(kRowCrop, editing ? kCropEditing : kCropIdle);
    if (editing)
    {
        // While editing, the file, fit, transparency, Size and Place and flip rows are locked.
        // Tile factor and background stay editable.
        for (int row : {1, 2, 5, 6, 7, 8, 9, 10, 12, 13})
            m_Params.Enable(row, FALSE);
        return;
    }
    for (int row : {1, 2, 5, 6, 12, 13})
        m_Params.Enable(row, TRUE);
    // Re-running the fit-row handler restores the mode-dependent rows, which the second list does
    // not touch.
    OnParamChanged(kRowFit);
}

int CGraphInput::FileExists(const CString& path)
{
    return gf::FileExists(path) ? 1 : 0;
}

CString CGraphInput::ResolveFileName() const
{
    CString name = GetParamLabel(kRowFile);
    if (name == kNoFile)
        name.Empty();
    if (name.IsEmpty() || FileExists(name))
        return name;
    const CString part = FilePart(name);
    // A name that does not exist is looked for by its file part, first in the program's "textures"
    // folder.
    name = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"textures")), part);
    if (FileExists(name))
        return name;
    // The per-user path is returned without checking it exists, so a missing file reports this
    // last location.
    return CUserData(CString(u"GlowFurnace"), 0).GetFilePath(CString(u"Textures"), part);
}

int CGraphInput::LoadOriginalImage(CQuickBitmap* bitmap)
{
    if (!bitmap)
        return 0;
    // Also the per-user Textures folder, where the output may have come from.
    const CString name = ResolveFileName();
    CISImageEx picture;
    // Passing no cache-name out-parameter means any RAW cache made here is not recorded for
    // deletion.
    if (name.IsEmpty() || LoadPictureFile(name, picture, nullptr) != 0)
        return 0;
    PictureToBitmap(picture, *bitmap);
    return bitmap->IsValid() ? 1 : 0;
}

void CGraphInput::MakeMissingImage(CQuickBitmap& out, int width, int height, const CString& name)
{
    // The image is created before the name check, so an empty name still yields an image of the
    // requested size, with no text.
    out.Create(width, height);
    if (!out.IsValid() || name.IsEmpty())
        return;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<BYTE> rgb(rowBytes * height, 0);
    LOGFONTW font;
    GetMenuFont(font);
    // GDI takes a negative height as the character height, so text scales with width: width 2000
    // gives 50, and widths below 200 use the floor of 5.
    font.lfHeight = -std::max(5, width / 40);
    font.lfWidth = 0;
    font.lfWeight = 400;
    const RECT rect = {0, 0, width, height};
    const CString text = CString(u"Missing: ") + name;
    // The text is drawn white on a zeroed RGB buffer, then converted to four channels.
    _is5_DrawSmoothTextOnRGB2(rgb.data(), width, height, UINT(rowBytes), text, &font, 2, &rect, 37, 0xFFFFFF, 4);
    out.SetFromRGB24(rgb.data(), width, height);
    BYTE* p = out.GetBits();
    // Brightness becomes alpha and the colour is inverted. A white text pixel (255) becomes opaque
    // black, and a black ground pixel becomes fully transparent white. Alpha is taken from byte 0
    // before that byte is inverted.
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += 4)
    {
        p[3] = p[0];
        p[0] = BYTE(255 - p[0]);
        p[1] = BYTE(255 - p[1]);
        p[2] = BYTE(255 - p[2]);
    }
}

void CGraphInput::ScaleBitmap(CQuickBitmap* bitmap, int width, int height, int fast)
{
    if (!bitmap || !bitmap->IsValid() || width <= 0 || height <= 0 ||
        (width == bitmap->GetWidth() && height == bitmap->GetHeight()))
        return;
    // The new pixels are held by an image of their own until they take the old ones'
    // place, so that a failed scale leaks nothing and leaves bitmap as it was.
    CQuickBitmap scaled;
    scaled.Create(width, height);
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // Buffers are four bytes per pixel, so each stride is the width times 4.
    if (fast)
        _is5_ResizeImage(bitmap->GetBits(), w, h, w * 4, scaled.GetBits(), width, height, width * 4, 4,
                         kResizeModeSmooth, 0);
    else
    {
        C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> scaler;
        scaler.Scale(bitmap->GetBits(), w, h, scaled.GetBits(), width, height);
    }
    // The old pixels go to scaled and are released when it leaves scope.
    bitmap->SwapPixels(scaled);
}

bool CGraphInput::OutputIsStale(int w, int h, double left, double top, double right, double bottom,
                                double scale) const
{
    const int mode = static_cast<int>(GetParamValue(kRowFit));
    if (mode != m_nBuiltFit)
        return true;
    // Only the mode's own rows count, so moving a hidden Size and Place slider does not rebuild a
    // Tile output.
    if (mode == kTile && GetParamValue(kRowTileFactor) != m_dBuiltTile)
        return true;
    if (mode == kSizeAndPlace &&
        (static_cast<int>(GetParamValue(kRowAlign)) != m_nBuiltAlign ||
         GetParamValue(kRowOffsetX) / 100 != m_dBuiltOffsetX || GetParamValue(kRowOffsetY) / 100 != m_dBuiltOffsetY ||
         GetParamValue(kRowSize) / 100 != m_dBuiltSize))
        return true;
    if (m_bmpOutput.GetWidth() != w || m_bmpOutput.GetHeight() != h)
        return true;
    if (left != m_dBuiltLeft || top != m_dBuiltTop || right != m_dBuiltRight || bottom != m_dBuiltBottom ||
        scale != m_dBuiltScale)
        return true;
    // After a missing file the stored path is empty, so the output is rebuilt on every broadcast
    // while the label is non-empty.
    if (m_strLoadedPath != GetParamLabel(kRowFile))
        return true;
    if (GetParamIsTRUE(kRowFlipH) != m_bBuiltFlipH || GetParamIsTRUE(kRowFlipV) != m_bBuiltFlipV)
        return true;
    // For the other modes, a background colour change alone does not trigger a rebuild.
    if ((m_nBuiltFit == kFitInside || m_nBuiltFit == kSizeAndPlace) &&
        static_cast<int>(GetParamValue(kRowBackground)) != m_nBuiltBackground)
        return true;
    return GetParamIsTRUE(kRowPreserveAlpha) != m_bBuiltPreserve;
}

void CGraphInput::StoreBuiltValues(double left, double top, double right, double bottom, double scale)
{
    // Stored before loading, because LoadTransformed and Fit read the flips and mode from these
    // built values, not from the rows.
    m_nBuiltFit = static_cast<int>(GetParamValue(kRowFit));
    m_dBuiltTile = std::max(1.0, GetParamValue(kRowTileFactor));
    m_nBuiltAlign = static_cast<int>(GetParamValue(kRowAlign));
    m_dBuiltOffsetX = GetParamValue(kRowOffsetX) / 100;
    m_dBuiltOffsetY = GetParamValue(kRowOffsetY) / 100;
    m_dBuiltSize = GetParamValue(kRowSize) / 100;
    m_bBuiltFlipH = GetParamIsTRUE(kRowFlipH);
    m_bBuiltFlipV = GetParamIsTRUE(kRowFlipV);
    m_nBuiltBackground = static_cast<int>(GetParamValue(kRowBackground));
    m_bBuiltPreserve = GetParamIsTRUE(kRowPreserveAlpha);
    m_dBuiltLeft = left;
    m_dBuiltTop = top;
    m_dBuiltRight = right;
    m_dBuiltBottom = bottom;
    m_dBuiltScale = scale;
}

int CGraphInput::LoadTransformed(const CString& path, CQuickBitmap& picture)
{
    CISImageEx image;
    CString made;
    int r = LoadPictureFile(path, image, &made);
    // The RAW cache name is recorded even when loading fails, so the destructor still deletes the
    // file.
    if (!made.IsEmpty())
        m_TempFiles.push_back(made);
    if (r != 0)
        return r;
    // Flips come first, then rotation, then crop, so crop fractions refer to the flipped and
    // rotated picture.
    if (m_bBuiltFlipH)
        image.Flip(1);
    if (m_bBuiltFlipV)
        image.Flip(2);
    if (m_dAngle != 0)
        r = RotatePictureFree(image, m_dAngle);
    if (r == 0 && (m_dCropLeft != 0 || m_dCropTop != 0 || m_dCropRight != 1 || m_dCropBottom != 1))
        r = image.CropFraction(m_dCropLeft, m_dCropTop, m_dCropRight, m_dCropBottom);
    if (r != 0)
        return r;
    PictureToBitmap(image, picture);
    // 5 reports a picture that converted to an empty bitmap.
    return picture.IsValid() ? 0 : 5;
}

void CGraphInput::Fit(CQuickBitmap& pic, int W, int H, int w, int h, double left, double top, double right,
                      double bottom, double s)
{
    const int mode = m_nBuiltFit;
    const BOOL transparent = m_bBuiltPreserve;
    const COLORREF back = static_cast<COLORREF>(m_nBuiltBackground);
    // At full size (output equal to main image) the slower two-pass scaler is used; any other size
    // takes the fast resize.
    const bool full = W == w && H == h;
    const int fast = full ? 0 : 1;
    int tw = w, th = h;
    if (!full)
    {
        // tw and th are the main image at zoom s, with its aspect kept. The two results agree
        // except for rounding, so the second branch only catches a th that truncation left below
        // H*s.
        const double ratio = double(W) / H;
        tw = static_cast<int>(W * s);
        th = static_cast<int>(W * s / ratio);
        if (th < H * s)
        {
            th = static_cast<int>(H * s);
            tw = static_cast<int>(ratio * H * s);
        }
    }
    const int pw = pic.GetWidth(), ph = pic.GetHeight();
    const double a = double(pw) / ph;

    if (mode == kTile)
    {
        const double t = std::max(1.0, GetParamValue(kRowTileFactor));
        // The tile is the picture at zoom s divided by the factor. For example, 800 px wide, s 0.5
        // and factor 4 give 100 px. Tiles are at least 2 px.
        const int tileW = std::max(2, static_cast<int>(pw * s / t));
        const int tileH = std::max(2, static_cast<int>(ph * s / t));
        ScaleBitmap(&pic, tileW, tileH, 1);
        m_bmpOutput.Create(w, h);
        const BYTE* tile = pic.GetBits();
        BYTE* out = m_bmpOutput.GetBits();
        gf::ParallelFor(h, BandThreads(h, w), [&](long long j0, long long j1) {
            for (long long j = j0; j < j1; ++j)
            {
                // Tiling starts at the output's first pixel whatever the visible region. Only
                // colour is copied, and alpha is forced to 255.
                const BYTE* row = tile + static_cast<size_t>(j % tileH) * tileW * 4;
                BYTE* d = out + static_cast<size_t>(j) * w * 4;
                for (int k = 0; k < w; ++k, d += 4)
                {
                    std::memcpy(d, row + (k % tileW) * 4, 3);
                    d[3] = 255;
                }
            }
        });
        return;
    }

    const bool region = !(left == 0 && top == 0 && right == 1 && bottom == 1);
    // Only zoomed views (not full) in single-picture modes try the region-only build; on false,
    // the whole canvas is built below.
    if (region && fast && mode != kSizeAndPlace && FitRegion(pic, w, h, tw, th, left, top, right, bottom))
        return;

    CQuickBitmap canvas;
    if (mode == kFitInside || mode == kFitOutside)
    {
        // J is the picture's height when scaled to the canvas width. For example, with tw 400, th
        // 300 and a square picture, J is 400. Fit Inside then scales by height to 300x300 because
        // 300 < 400, while Fit Outside scales by width to 400x400.
        const int J = static_cast<int>(tw / a);
        const bool byHeight = mode == kFitInside ? th < J : J < th;
        if (byHeight)
            ScaleBitmap(&pic, static_cast<int>(a * th), th, fast);
        else
            ScaleBitmap(&pic, tw, J, fast);
        if (pic.GetWidth() == tw && pic.GetHeight() == th)
            MovePixels(canvas, pic); // covers the canvas exactly
        else
            canvas.SetFromBGRACentered(tw, th, pic.GetBits(), pic.GetWidth(), pic.GetHeight(), back, transparent);
    }
    else if (mode == kSizeAndPlace)
    {
        canvas.Create(tw, th);
        canvas.Fill(back, transparent ? 0 : 255);
        // The picture width is the size fraction of the canvas width, with its aspect kept. For
        // example, 25% of 800 gives 200, and a 400x200 picture becomes 200x100.
        const int n = static_cast<int>(tw * m_dBuiltSize);
        ScaleBitmap(&pic, n, static_cast<int>(n / a), fast);
        const int sw = pic.GetWidth(), sh = pic.GetHeight();
        // Offsets are fractions of the canvas, 0 to 0.5 from the slider's 0 to 50.
        const double ox = tw * m_dBuiltOffsetX, oy = th * m_dBuiltOffsetY;
        const int align = m_nBuiltAlign;
        for (int j = 0; j < sh; ++j)
        {
            for (int k = 0; k < sw; ++k)
            {
                int x, y;
                // Align codes 0 and 1 place rows measured back from th - sh, and codes 2 and 3
                // from row 0. Codes 1 and 3 measure columns back from tw - n, and code 4 centres.
                switch (align)
                {
                case 1: x = int(k + tw - n - ox); y = int(th - sh + j - oy); break;
                case 2: x = int(k + ox); y = int(j + oy); break;
                case 3: x = int(k + tw - n - ox); y = int(j + oy); break;
                case 4: x = tw / 2 - n / 2 + k; y = th / 2 - sh / 2 + j; break;
                default: x = int(k + ox); y = int(th - sh + j - oy); break;
                }
                // Pixels falling off the canvas are dropped. All four bytes are copied, so the
                // picture's alpha replaces the background's.
                if (x >= 0 && x < tw && y >= 0 && y < th)
                    std::memcpy(canvas.GetBits() + (size_t(y) * tw + x) * 4, pic.GetBits() + (size_t(j) * sw + k) * 4,
                                4);
            }
        }
    }
    else
    {
        ScaleBitmap(&pic, tw, th, fast);
        MovePixels(canvas, pic);
    }

    if (!(left == 0 && top == 0 && right == 1 && bottom == 1) && canvas.IsValid())
    {
        // The region is in fractions of the canvas. Columns run from left to right. Rows start at
        // 1 - bottom, so for tw 800 with left 0.25 and right 0.75 the cut is columns 200 to 599.
        // Cuts are at least 10 px each way.
        const int x0 = static_cast<int>(left * tw);
        const int cw = std::max(10, static_cast<int>(tw * right) - x0);
        const int y0 = static_cast<int>((1 - bottom) * th);
        const int ch = std::max(10, static_cast<int>((1 - top) * th) - y0);
        CQuickBitmap cut;
        cut.Create(cw, ch);
        const int cwCanvas = canvas.GetWidth(), chCanvas = canvas.GetHeight();
        for (int j = 0; j < ch; ++j)
        {
            BYTE* d = cut.GetBits() + size_t(j) * cw * 4;
            for (int i = 0; i < cw; ++i, d += 4)
            {
                const int x = x0 + i, y = y0 + j;
                if (x >= 0 && x < cwCanvas && y >= 0 && y < chCanvas)
                    std::memcpy(d, canvas.GetBits() + (size_t(y) * cwCanvas + x) * 4, 4);
                else
                {
                    d[0] = 255;
                    d[1] = d[2] = d[3] = 0;
                }
            }
        }
        MovePixels(canvas, cut);
    }
    // Everything built at canvas scale is brought to the output size here.
    ScaleBitmap(&canvas, w, h, fast);
    MovePixels(m_bmpOutput, canvas);
}

bool CGraphInput::FitRegion(const CQuickBitmap& pic, int w, int h, int tw, int th, double left, double top,
                            double right, double bottom)
{
    // The picture's scaled size and its place on the tw x th canvas, as Fit makes them.
    const int mode = m_nBuiltFit;
    const int pw = pic.GetWidth(), ph = pic.GetHeight();
    if (tw <= 0 || th <= 0 || pw <= 0 || ph <= 0)
        return false;
    // Stretch uses the whole canvas, so sw and sh stay tw and th and the offsets below are 0.
    int sw = tw, sh = th;
    if (mode == kFitInside || mode == kFitOutside)
    {
        const double a = double(pw) / ph;
        const int J = static_cast<int>(tw / a);
        const bool byHeight = mode == kFitInside ? th < J : J < th;
        sw = byHeight ? static_cast<int>(a * th) : tw;
        sh = byHeight ? th : J;
    }
    if (sw <= 0 || sh <= 0)
        return false;
    const int ox = (tw - sw) / 2, oy = (th - sh) / 2;

    const int x0 = static_cast<int>(left * tw);
    const int cw = std::max(10, static_cast<int>(tw * right) - x0);
    const int y0 = static_cast<int>((1 - bottom) * th);
    const int ch = std::max(10, static_cast<int>((1 - top) * th) - y0);

    // The scaled picture's columns and rows the cut shows.
    const int i0 = std::max({0, -ox, x0 - ox}), i1 = std::min({sw, tw - ox, x0 + cw - ox});
    const int j0 = std::max({0, -oy, y0 - oy}), j1 = std::min({sh, th - oy, y0 + ch - oy});
    CQuickBitmap window;
    if (i1 > i0 && j1 > j0)
    {
        window.Create(i1 - i0, j1 - j0);
        // Only that window of the sw x sh scaled picture is rendered, so memory follows the cut
        // and not the zoomed canvas.
        if (!_is5_ResizeImageWindow(pic.GetBits(), pw, ph, pw * 4, window.GetBits(), sw, sh, i0, j0, i1 - i0,
                                    j1 - j0, (i1 - i0) * 4, 4, kResizeModeSmooth))
            return false;
    }
    CQuickBitmap background;
    background.Create(1, 1);
    // A one-pixel template of the background, with alpha 0 when transparency is preserved, for
    // canvas areas the picture does not cover.
    background.Fill(static_cast<COLORREF>(m_nBuiltBackground), m_bBuiltPreserve ? 0 : 255);

    CQuickBitmap cut;
    cut.Create(cw, ch);
    for (int j = 0; j < ch; ++j)
    {
        BYTE* d = cut.GetBits() + size_t(j) * cw * 4;
        const int y = y0 + j;
        for (int i = 0; i < cw; ++i, d += 4)
        {
            const int x = x0 + i;
            if (x < 0 || x >= tw || y < 0 || y >= th)
            {
                d[0] = 255;
                d[1] = d[2] = d[3] = 0;
            }
            else if (x - ox >= i0 && x - ox < i1 && y - oy >= j0 && y - oy < j1)
                std::memcpy(d, window.GetBits() + (size_t(y - oy - j0) * (i1 - i0) + (x - ox - i0)) * 4, 4);
            else
                std::memcpy(d, background.GetBits(), 4);
        }
    }
    ScaleBitmap(&cut, w, h, 1);
    MovePixels(m_bmpOutput, cut);
    return true;
}

int CGraphInput::OnSizeInfo(int W, int H, int w, int h, double left, double top, double right, double bottom,
                            double scale)
{
    // A zero size leaves the current output untouched and reports no output.
    if (!W || !H || !w || !h)
        return 0;
    m_bMissing = 0;
    if (m_bmpOutput.IsValid() && !OutputIsStale(w, h, left, top, right, bottom, scale))
        return 1;
    m_bmpOutput.Free();
    StoreBuiltValues(left, top, right, bottom, scale);
    {
        const auto iconGuard = LockIcon();
        m_bmpIcon.Free();
    }
    // The rows follow the built mode, so a mode taken from a loaded project also shows its rows.
    UpdateModeRows(m_nBuiltFit);

    const CString name = ResolveFileName();
    CQuickBitmap picture;
    if (name.IsEmpty() || LoadTransformed(name, picture) != 0)
    {
        MakeMissingImage(m_bmpOutput, w, h, name);
        // Process turns this flag into an error status, and IsImageFileMissing reports it.
        m_bMissing = 1;
        m_strLoadedPath.Empty();
        m_bOutputValid = m_bmpOutput.IsValid();
        return 0;
    }
    m_strLoadedPath = name;
    try
    {
        Fit(picture, W, H, w, h, left, top, right, bottom, scale);
    }
    catch (const CMemoryException&)
    {
        // A canvas too large to hold (a picture placed by size, zoomed far in): no output.
        m_bmpOutput.Free();
    }

    // Without Preserve Transparency, every output pixel is made opaque, including placeholders and
    // region fills.
    if (!m_bBuiltPreserve)
        m_bmpOutput.SetAlpha(255);
    if (!m_bmpOutput.IsValid())
    {
        m_bDirty = 1;
        m_bOutputValid = 0;
        m_nStatus = STATUS_ERROR;
        return 0;
    }
    // This returns at once when the built output is already w x h, as Fit and FitRegion make it.
    ScaleBitmap(&m_bmpOutput, w, h, 1);
    m_bOutputValid = 1;
    m_bDirty = 0;
    m_nStatus = STATUS_OK;
    CQuickBitmap icon;
    icon.FitFromBGRA(m_bmpOutput.GetBits(), w, h, 50);
    // A transparent output's icon is laid on a checkerboard so transparent areas show in the node
    // preview.
    if (m_bBuiltPreserve)
    {
        CQuickBitmap plain;
        MovePixels(plain, icon);
        icon.SetFromBGRAOnCheckerboard(plain.GetBits(), plain.GetWidth(), plain.GetHeight());
    }
    SetIconPicture(&icon);
    return 1;
}
