/*
 * Keeps a hand-drawn 8-bit mask plane, m_Plane, and outputs it as a grey image at the requested
 * output size, optionally cut to the visible view region. Process resamples the plane into the
 * cached m_Scaled only when the output size changes or OnSizeInfo has flagged a new view. Loading,
 * RestoreMaskPlane and EndMaskEditing free that cache so it is rebuilt. The Edit Mask button or a
 * double-click raises a frame request; BeginMaskEditing then opens an editor window on a
 * background or Image object's picture, and EndMaskEditing takes the drawn mask back unless
 * cancelled. The plane is stored in the archive as an 8-bit grey GIF.
 */
#include "objects/compose/compositing/GraphMask.h"

#include "flow/ArchiveLimits.h"
#include "flow/GraphMaster.h"
#include "objects/compose/sources/GraphInput.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Memory.h"
#include "platform/files/Archive.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Wnd.h"

#include <cstring>
#include <vector>

GF_REGISTER_NODE(NODE_MASK, CGraphMask)

namespace
{
constexpr const char16_t* kEditMask = u"Edit Mask";
constexpr const char16_t* kFinishEditing = u"Finish Editing";
constexpr int kResizeModeNearest = 18;
// No GIF holds more than this many pixels per byte of data: every LZW code
// takes at least 9 bits and stands for at most 4096 pixels.
constexpr long long kMaxGifPixelsPerByte = 4096;
// This is the format tag SerializeData writes first. 0 means no plane, this value means the source
// id follows, and any other positive value means a header without the source id.
constexpr int kStoredWithSource = 2;

// Palette entry i is grey level i in every component, so GIF pixel indices are the grey values
// themselves.
struct GreyPalette
{
    RGBQUAD entries[256];
    GreyPalette()
    {
        for (int i = 0; i < 256; ++i)
            entries[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), BYTE(i)};
    }
};
const GreyPalette s_grey;

// An 8-bit plane resampled into dst: a copy at the same size, nearest
// neighbour otherwise; nothing for an empty source or a size below 1.
void ScalePlane(const CQuickBitmap8& src, CQuickBitmap8& dst, int w, int h)
{
    // In these cases dst is left untouched, not cleared.
    if (!src.IsValid() || w <= 0 || h <= 0)
        return;
    if (src.GetWidth() == w && src.GetHeight() == h)
    {
        dst.CopyFrom(&src);
        return;
    }
    CQuickBitmap8 scaled;
    scaled.Create(w, h);
    _is5_ResizeImage(src.GetData(), src.GetWidth(), src.GetHeight(), src.GetWidth(), scaled.GetData(), w, h, w, 1,
                     kResizeModeNearest, 0);
    dst.CopyFrom(&scaled);
}

// The part of the plane scaled to sw x sh (nearest neighbour, as ScalePlane scales it) that
// lies at (x0, y0) in the scaled plane, written into cut (its size gives the part's);
// what lies beyond the scaled plane is 255. Only the pixels of the part are looked at, so
// a view zoomed far in costs no more than one at fit.
void CutScaledPlane(const CQuickBitmap8& plane, int sw, int sh, int x0, int y0, CQuickBitmap8& cut)
{
    const int cw = cut.GetWidth(), ch = cut.GetHeight();
    const int pw = plane.GetWidth(), ph = plane.GetHeight();
    const bool scaled = plane.IsValid() && sw > 0 && sh > 0;
    // Columns outside the scaled width keep -1 and read as 255 below.
    std::vector<int> columns(static_cast<size_t>(cw), -1);
    for (int i = 0; i < cw; ++i)
    {
        // Each column maps to the source column under its centre, floor((2x + 1) x pw / (2 x sw));
        // with pw 100, sw 300 and x 4 this gives 900 / 600 = 1. The 64-bit arithmetic keeps the
        // products from overflowing.
        const long long x = static_cast<long long>(x0) + i;
        if (scaled && x >= 0 && x < sw)
            columns[static_cast<size_t>(i)] = static_cast<int>((2 * x + 1) * pw / (2 * static_cast<long long>(sw)));
    }
    for (int j = 0; j < ch; ++j)
    {
        BYTE* d = cut.GetData() + static_cast<size_t>(j) * cw;
        const long long y = static_cast<long long>(y0) + j;
        // Rows outside the scaled plane become 255, and so does every row when the plane is empty
        // or the scale is zero.
        if (!scaled || y < 0 || y >= sh)
        {
            std::memset(d, 255, static_cast<size_t>(cw));
            continue;
        }
        // Rows use the same centre rule as columns, so one row pointer serves the whole output
        // row.
        const BYTE* s = plane.GetData() + static_cast<size_t>((2 * y + 1) * ph / (2 * static_cast<long long>(sh))) * pw;
        for (int i = 0; i < cw; ++i)
            d[i] = columns[static_cast<size_t>(i)] >= 0 ? s[columns[static_cast<size_t>(i)]] : 255;
    }
}

void SendRequest(CWnd* window, WPARAM wParam, int code)
{
    // Nothing is sent without a live window; SendMessage waits until the window has handled the
    // request.
    if (window && window->GetSafeHwnd())
        ::SendMessage(window->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, wParam, code);
}

CString FilePart(const CString& name)
{
    // The label keeps only the part after the last path separator, and a name without one is kept
    // whole.
    const int slash = gf::LastPathSeparator(name);
    return slash >= 0 ? name.Mid(slash + 1) : name;
}
} // namespace

// Returns an empty vector for an invalid plane or any failure of the image library, so callers
// only need to test empty().
std::vector<BYTE> EncodeMaskGif(const CQuickBitmap8& plane)
{
    std::vector<BYTE> data;
    if (!plane.IsValid())
        return data;
    const int w = plane.GetWidth(), h = plane.GetHeight();
    // A growing destination: a noisy mask may not compress below w x h bytes.
    HISDEST dest = _is5_OpenMemoryDest(nullptr, UINT32(w) * UINT32(h), 0);
    if (!dest)
        return data;
    // The plane is written at 8 bits per pixel with the grey palette, one index per pixel.
    if (_is5_WriteGIF(dest, plane.GetData(), w, h, w, 0, -1, 8, s_grey.entries, 0))
    {
        UINT32 length = 0;
        const BYTE* bytes = _is5_GetMemoryDestBuffer(dest, &length);
        if (bytes && length)
            data.assign(bytes, bytes + length);
    }
    // The data is kept only when the value returned by closing matches the number of bytes copied.
    if (_is5_CloseDest(dest) != data.size())
        data.clear();
    return data;
}

namespace
{
constexpr NodeFrame kMaskFrame{.category = CATEGORY_BUILDINGBLOCK, .inputs = 0, .width = 70, .height = 60};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMaskRows[] = {
    {kEditMask, TYPE_PUSHBUTTON, 0, 0, 1},       {u"Brush Size", TYPE_SLIDER, 100, 4, 200},
    {u"Brush Softness", TYPE_SLIDER, 0, 0, 100}, {u"Brush Opacity", TYPE_SLIDER, 100, 0, 100},
    {u"Main Image", TYPE_COMBO, 0, 0, 0},
};
} // namespace

CGraphMask::CGraphMask()
    : CGraphNode(u"Mask",
                 u"Allows you to draw a mask. You can use it as a Mask for Groups with Mask or an alpha channel "
                 u"using Merge Alpha Object.",
                 u"mask")
{
    ApplyFrame(*this, kMaskFrame);
    AddRows(*this, kMaskRows);
    // The brush rows and the source row start disabled; BeginMaskEditing enables them for the
    // editing session and EndMaskEditing disables them again.
    for (int row = kRowBrushSize; row <= kRowSource; ++row)
        m_Params.Enable(row, FALSE);
    m_Brush.SetSoftness(0);
    m_Brush.SetOpacity(100);
    m_Brush.SetSize(100);
    m_Brush.BuildRound();
}

CGraphMask::~CGraphMask() = default;

// Snapshots keep the plane in the document across undo, so they write and read no pixel data here.
void CGraphMask::SerializeData(CArchive& ar, int snapshot)
{
    if (snapshot)
    {
        // The document keeps the plane across undo; a load still resets the cache and brush.
        if (ar.IsLoading())
        {
            m_Scaled.Free();
            UpdateBrush();
        }
        return;
    }
    if (ar.IsStoring())
    {
        if (!m_Plane.IsValid())
        {
            // A single 0 marks a node without a plane.
            ar << 0;
            return;
        }
        const std::vector<BYTE> gif = EncodeMaskGif(m_Plane);
        // Throwing here keeps a header from being written without the GIF data it announces.
        if (gif.empty())
            AfxThrowArchiveException(CArchiveException::genericException);
        const int w = m_Plane.GetWidth(), h = m_Plane.GetHeight();
        // The header holds the format tag, source id, width, height, area and GIF length in that
        // order, and the load below reads them back in the same order.
        ar << kStoredWithSource << m_nSourceId << w << h << w * h << static_cast<int>(gif.size());
        ar.Write(gif.data(), static_cast<UINT>(gif.size()));
        return;
    }

    int stored = 0;
    ar >> stored;
    // A stored 0 reads nothing more and keeps m_Plane as it is. A tag other than kStoredWithSource
    // reads the header without a source id.
    if (stored < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    if (stored > 0)
    {
        if (stored == kStoredWithSource)
            ar >> m_nSourceId;
        int w = 0, h = 0, area = 0, length = 0;
        ar >> w >> h >> area >> length;
        // The data must be there and could decode to the stored size.
        if (w <= 0 || h <= 0 || length <= 0 || static_cast<ULONGLONG>(length) > gf::ArchiveBytesLeft(ar) ||
            static_cast<long long>(w) * h > length * kMaxGifPixelsPerByte)
            AfxThrowArchiveException(CArchiveException::badIndex);
        std::vector<BYTE> gif(static_cast<size_t>(length));
        if (ar.Read(gif.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
            AfxThrowArchiveException(CArchiveException::endOfFile);
        // The plane is white before decoding, so a GIF that cannot be opened, has other dimensions
        // or fails to decode loads as an all-white mask without an error.
        m_Plane.Create(w, h);
        m_Plane.FillWhite();
        if (HISSRC source = _is5_OpenMemorySource(gif.data(), static_cast<UINT32>(gif.size())))
        {
            UINT32 gw = 0, gh = 0, bpp = 0;
            const BOOL dims = _is5_GetGIFDims(source, &gw, &gh, &bpp);
            _is5_Seek(source, 0, 0);
            // Only a picture of the stored size is decoded at all.
            if (dims && gw == UINT32(w) && gh == UINT32(h))
            {
                RGBQUAD palette[256];
                INT32 transparent = -1;
                UINT32 dw = 0, dh = 0;
                if (BYTE* pixels = _is5_ReadGIF(source, &dw, &dh, &transparent, palette, 0))
                {
                    if (dw == UINT32(w) && dh == UINT32(h))
                        std::memcpy(m_Plane.GetData(), pixels, static_cast<size_t>(w) * h);
                    GlobalFree(pixels);
                }
            }
            _is5_CloseSource(source);
        }
    }
    // Any load drops the cached resample and rebuilds the brush from the loaded slider values.
    m_Scaled.Free();
    UpdateBrush();
}

void CGraphMask::CopyMaskPlane(CQuickBitmap8& copy) const
{
    copy.CopyFrom(&m_Plane);
}

// An invalid plane given back frees m_Plane, and the cache is dropped either way so the next
// Process rebuilds from the new plane.
void CGraphMask::RestoreMaskPlane(const CQuickBitmap8& plane)
{
    if (plane.IsValid())
        m_Plane.CopyFrom(&plane);
    else
        m_Plane.Free();
    m_Scaled.Free();
}

void CGraphMask::UpdateBrush()
{
    // The brush is rebuilt once all three settings are in place; the constructor builds the same
    // defaults of softness 0, opacity 100 and size 100.
    m_Brush.SetSoftness(GetParamValue(kRowBrushSoftness));
    m_Brush.SetOpacity(static_cast<int>(GetParamValue(kRowBrushOpacity)));
    m_Brush.SetSize(static_cast<int>(GetParamValue(kRowBrushSize)));
    m_Brush.Rebuild();
}

int CGraphMask::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                           double r2, double r3, double scale)
{
    // Any zero size is refused without storing anything.
    if (!refWidth || !refHeight || !imageWidth || !imageHeight)
        return 0;
    // A different view region, scale or full size marks the cache stale even when the output size
    // stays the same, such as after panning at one zoom.
    if (r0 != m_Size.m_dLeft || r1 != m_Size.m_dTop || r2 != m_Size.m_dRight || r3 != m_Size.m_dBottom ||
        scale != m_Size.m_dScale || refWidth != m_Size.m_nFullWidth || refHeight != m_Size.m_nFullHeight)
        m_bChanged = 1;
    return m_Size.Store(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale);
}

void CGraphMask::RebuildScaled(int w, int h)
{
    // A region other than the whole image (0, 0, 1, 1) cuts the visible part out of the plane as
    // seen at m_dScale, then fits that cut to the output.
    if (!(m_Size.m_dLeft == 0 && m_Size.m_dTop == 0 && m_Size.m_dRight == 1 && m_Size.m_dBottom == 1))
    {
        const int sw = static_cast<int>(m_Plane.GetWidth() * m_Size.m_dScale);
        const int sh = static_cast<int>(m_Plane.GetHeight() * m_Size.m_dScale);
        const int x0 = static_cast<int>(sw * m_Size.m_dLeft + 0.5);
        const int cw = std::max(10, static_cast<int>(sw * m_Size.m_dRight + 0.5) - x0);
        // Vertical fractions count from the bottom: with top 0.25, bottom 0.75 and sh 400, y0 is
        // 100 and ch is 300 - 100 = 200. Each side of the cut is at least 10 pixels, and parts
        // beyond the plane read as 255.
        const int y0 = static_cast<int>((1 - m_Size.m_dBottom) * sh);
        const int ch = std::max(10, static_cast<int>((1 - m_Size.m_dTop) * sh) - y0);
        CQuickBitmap8 cut;
        cut.Create(cw, ch);
        CutScaledPlane(m_Plane, sw, sh, x0, y0, cut);
        ScalePlane(cut, m_Scaled, w, h);
    }
    else
        ScalePlane(m_Plane, m_Scaled, w, h);

    CQuickBitmap8 small;
    // The icon is 100 pixels tall with the output's aspect ratio and is made from the whole plane,
    // not the cut.
    const int iconW = static_cast<int>(static_cast<double>(w) / h * 100);
    ScalePlane(m_Plane, small, iconW, 100);
    if (small.IsValid())
    {
        CQuickBitmap icon;
        icon.SetFromGray8(small.GetData(), small.GetWidth(), small.GetHeight());
        icon.ExpandToAspect(1);
        SetIconPicture(&icon);
    }
    m_bChanged = 0;
}

int CGraphMask::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    if (!m_Plane.IsValid())
    {
        // A node with no plane drawn yet outputs a plain fill instead of a grey image.
        m_bmpOutput.Fill(0, 255);
        return 1;
    }
    // The cache is rebuilt only for a new output size or a view flagged by OnSizeInfo.
    if (m_Scaled.GetWidth() != w || m_Scaled.GetHeight() != h || m_bChanged)
        RebuildScaled(w, h);
    // ScalePlane leaves m_Scaled untouched for a zero size, so a cache whose size still does not
    // match falls back to the same fill.
    if (m_Scaled.GetWidth() != w || m_Scaled.GetHeight() != h)
    {
        m_bmpOutput.Fill(0, 255);
        return 1;
    }
    m_bmpOutput.SetFromGray8(m_Scaled.GetData(), w, h);
    return 1;
}

void CGraphMask::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // Until a mask exists the node draws as a normal titled box; afterwards the mask picture fills
    // the box in place of the title.
    if (!m_Plane.IsValid())
    {
        m_bShowTitle = 1;
        CGraphNode::Draw(dc, sx, sy, selectedId, z);
        return;
    }
    m_bShowTitle = 0;
    DrawPlainBox(dc, sx, sy, m_clrBox, m_clrText, z);
    {
        // The icon lock is held only while the icon is drawn.
        const auto iconGuard = LockIcon();
        if (m_bmpIcon.IsValid())
        {
            CRect box = GetScreenRect(sx, sy, z);
            const int inset = static_cast<int>(2 * z);
            box.DeflateRect(inset, inset);
            m_bmpIcon.Draw(dc, box.left, box.top, box.Width(), box.Height());
        }
    }
    DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

int CGraphMask::OnDoubleClick(CPoint)
{
    // The same request as the "Edit Mask" button: the object itself, through the frame.
    if (!m_bPlayer && !m_pEditor)
        BuildSourceList();
    SendFrameRequest(this, kRequestMaskEditing);
    return 0;
}

int CGraphMask::OnButton(int param, int)
{
    // Player mode is handled by OnButtonWithWnd; here only the Edit row reacts.
    if (m_bPlayer || param != kRowEdit)
        return 1;
    if (!m_pEditor)
        BuildSourceList();
    SendFrameRequest(this, kRequestMaskEditing);
    return 1;
}

int CGraphMask::OnButtonWithWnd(int param, int, CWnd* parent)
{
    // Any call marks the node as running in player mode, even for other rows, which makes OnButton
    // ignore later presses and OnDoubleClick skip the source list.
    m_bPlayer = 1;
    if (param != kRowEdit)
        return 1;
    // In player mode the brush starts at size 30 on the main image, and the request goes straight
    // to the given window with the node pointer as WPARAM.
    SetParamValue(kRowBrushSize, 30);
    m_nSourceId = kMainImageSource;
    UpdateBrush();
    SendRequest(parent, reinterpret_cast<WPARAM>(this), kRequestMaskEditing);
    return 1;
}

int CGraphMask::OnParamChanged(int param)
{
    // The three brush rows rebuild the brush at once, so the brush the editor was given uses the
    // new settings.
    if (param >= kRowBrushSize && param <= kRowBrushOpacity)
        UpdateBrush();
    else if (param == kRowSource)
    {
        const int index = static_cast<int>(GetParamValue(kRowSource));
        // The combo index selects from m_SourceIds as built by BuildSourceList, and an
        // out-of-range index keeps the old id. The editor's picture is then swapped with keepMask
        // true, so strokes already drawn stay.
        if (index >= 0 && index < static_cast<int>(m_SourceIds.size()))
            m_nSourceId = m_SourceIds[static_cast<size_t>(index)];
        if (m_pBackground && m_pEditor)
            ShowSource(true);
    }
    return 0;
}

void CGraphMask::BuildSourceList()
{
    CString label(u"Source: Main Image");
    // Entry 0 is always the main image, and each Image object follows in the master's node order,
    // labelled with its file name.
    m_SourceIds.assign(1, kMainImageSource);
    int current = 0;
    if (CGraphMaster* master = GetMaster())
    {
        for (CGraphNode* node : master->m_Nodes)
        {
            if (!node || node->m_nType != NODE_INPUT)
                continue;
            if (node->m_nID == m_nSourceId)
                current = static_cast<int>(m_SourceIds.size());
            m_SourceIds.push_back(node->m_nID);
            label += CString(u"|Source: ") + FilePart(node->GetParamLabel(CGraphInput::kRowFile));
        }
    }
    // A stored id that matches no Image object falls back to the main image.
    if (current == 0)
        m_nSourceId = kMainImageSource;
    // SetAt rewrites the row, so the enabled state read before it is put back after it; the row's
    // maximum is the last list index.
    const bool enabled = m_Params.IsEnabled(kRowSource);
    m_Params.SetAt(kRowSource, label, current, 0, static_cast<double>(m_SourceIds.size() - 1), TYPE_COMBO);
    m_Params.Enable(kRowSource, enabled);
}

void CGraphMask::ShowSource(bool keepMask)
{
    CGraphNode* source = nullptr;
    if (m_nSourceId != kMainImageSource && GetMaster())
        source = GetMaster()->FindNode(m_nSourceId);
    // The main image, a missing node or a node that is no longer an Image object all show the
    // background.
    if (!source || source->m_nType != NODE_INPUT)
    {
        if (keepMask)
            m_pEditor->SetImage(m_pBackground);
        else
            m_pEditor->SetImageAndMask(m_pBackground, &m_Plane);
        return;
    }
    // The Image object's picture built at the background's size, its own output kept.
    CQuickBitmap saved;
    // The Image object's output and valid flag are saved, and its output is freed and rebuilt
    // through OnSizeInfo at the background's size with the full view at scale 1. The editor is
    // given that picture before the saved output and flag are put back. An empty saved output is
    // freed again.
    saved.CopyFrom(&source->m_bmpOutput);
    const int savedValid = source->m_bOutputValid;
    source->m_bmpOutput.Free();
    const int bw = m_pBackground->GetWidth(), bh = m_pBackground->GetHeight();
    source->OnSizeInfo(bw, bh, bw, bh, 0, 0, 1, 1, 1.0);
    if (keepMask)
        m_pEditor->SetImage(&source->m_bmpOutput);
    else
        m_pEditor->SetImageAndMask(&source->m_bmpOutput, &m_Plane);
    source->m_bmpOutput.CopyFrom(&saved);
    if (!saved.IsValid())
        source->m_bmpOutput.Free();
    source->m_bOutputValid = savedValid;
}

IMaskWindow* CGraphMask::BeginMaskEditing(CWnd* parent, const CQuickBitmap* background)
{
    // A second call returns the open editor and changes nothing else.
    if (m_pEditor)
        return m_pEditor.get();
    IMaskEditorHost* host = GetMaskEditorHost();
    // With no host or no valid background, editing stays closed and nullptr is returned.
    if (!host || !background || !background->IsValid())
        return nullptr;
    m_pEditor.reset(host->CreateMaskWindow());
    if (!m_pEditor)
        return nullptr;
    // m_pBackground is only a pointer, so the caller's background must stay alive until
    // EndMaskEditing clears it.
    m_pBackground = background;
    m_Params.SetLabel(kRowEdit, kFinishEditing);
    for (int row = kRowBrushSize; row <= kRowSource; ++row)
        m_Params.Enable(row, TRUE);
    // ShowSource(false) gives the editor both the picture and the current plane before the brush
    // and the view are set up.
    ShowSource(false);
    m_pEditor->SetBrush(this, &m_Brush);
    m_pEditor->CreateOverView(parent);
    return m_pEditor.get();
}

void CGraphMask::EndMaskEditing(int cancel)
{
    // Cancelling keeps m_Plane as it was; otherwise the editor writes its mask into it before
    // being destroyed.
    if (m_pEditor && !cancel)
        m_pEditor->GetMask(&m_Plane);
    m_pEditor.reset();
    m_pBackground = nullptr;
    m_Params.SetLabel(kRowEdit, kEditMask);
    for (int row = kRowBrushSize; row <= kRowSource; ++row)
        m_Params.Enable(row, FALSE);
    // Dropping the cache makes the next Process rebuild the output from the edited plane.
    m_Scaled.Free();
}
