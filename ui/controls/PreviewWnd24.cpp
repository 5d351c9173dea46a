/*
 * Shows one 24-bit image of the imaging library in a child window that takes the place of a
 * placeholder control. LoadFile and SetBitmap both refill m_image and ask for a repaint only when
 * the window exists, so either can run before CreateOver. OnPaint fills the client area with
 * m_crBackground and centres the image on it. LoadFile passes the client size to the image before
 * loading and shrinks the result afterwards. SetBitmap scales against the fit size that CreateOver
 * recorded.
 */
#include "ui/controls/PreviewWnd24.h"

#include "imaging/QuickBitmap.h"
#include "platform/gdi/DC.h"
#include "ui/controls/PreviewWnd.h"

#include <algorithm>

namespace
{
// The program's own bilinear two-pass scaler among the resize modes.
constexpr int kPreview24BilinearResize = 20;
} // namespace

BEGIN_MESSAGE_MAP(CPreviewWnd24, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CPreviewWnd24::CreateOver(CWnd* dialog, CWnd* placeholder)
{
    // Without a placeholder there is no rectangle to take, so nothing is created and nothing is
    // hidden.
    if (!placeholder)
        return FALSE;
    if (!dialog)
    {
        // Without a dialog the placeholder is still hidden, as it is after a failed creation
        // below.
        placeholder->ShowWindow(SW_HIDE);
        return FALSE;
    }
    RECT r;
    // GetWindowRect gives screen coordinates; mapping both corners (the RECT read as two POINTs)
    // into the dialog gives the child coordinates CreateEx needs.
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    const BOOL created = CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, dialog, kId);
    if (created)
    {
        // The fit size is set only on success; after a failed creation it stays 0 x 0, and a
        // fitted SetBitmap then scales to nothing and empties the image.
        m_nFitWidth = r.right - r.left;
        m_nFitHeight = r.bottom - r.top;
        ShowWindow(SW_SHOW);
    }
    placeholder->ShowWindow(SW_HIDE);
    return created;
}

BOOL CPreviewWnd24::LoadFile(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    // ReverseFind finds the last dot, so "a.b.jpg" gives ".jpg"; a path with no dot gives an empty
    // extension.
    const int dot = path.ReverseFind(u'.');
    const CString extension = dot >= 0 ? path.Mid(dot) : CString();
    // Without a window the client size stays 0 x 0, which skips the shrink below.
    RECT client{};
    if (::IsWindow(m_hWnd))
        GetClientRect(&client);
    const int cw = client.right, ch = client.bottom;
    // A failed load must not leave the previous file's picture behind.
    m_image.Clear();
    m_image.SetPreviewSize(cw, ch);
    // A type of IMAGEFILE_AUTO is read through the file's embedded thumbnail; any other type goes
    // to the normal loader.
    const int type = CISImageEx::FileTypeFromExtension(extension);
    const int result = type == IMAGEFILE_AUTO ? CISImageEx::LoadRawThumbnail(&m_image, path)
                                              : m_image.Load(path, type, 0);
    // Success is judged by pixels, not by the loader's result: a nonzero result that still gives
    // an image returns TRUE but skips the shrink.
    if (m_image.IsEmpty())
        return FALSE;
    if (result == 0 && cw > 0 && ch > 0)
    {
        const int iw = m_image.m_nWidth, ih = m_image.m_nHeight;
        // s is the larger shrink ratio, so the result fits both ways: 4000 x 3000 into 400 x 200
        // gives s = max(10, 15) = 15 and 266 x 200.
        const float s = std::max(static_cast<float>(iw) / static_cast<float>(cw),
                                 static_cast<float>(ih) / static_cast<float>(ch));
        if (s > 0)
        {
            const int nw = std::max(1, static_cast<int>((1.0f / s) * static_cast<float>(iw)));
            const int nh = std::max(1, static_cast<int>((1.0f / s) * static_cast<float>(ih)));
            // Only shrinking: when s is below 1 both new sizes come out at least the image's own,
            // and the image is left as it is.
            if (nw < iw || nh < ih)
            {
                const SIZE size{nw, nh};
                m_image.Resize(&size, kPreview24BilinearResize, 0);
            }
        }
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
    return TRUE;
}

void CPreviewWnd24::SetBitmap(const CQuickBitmap* bitmap, BOOL fit)
{
    // Null or invalid input clears the image and still repaints.
    if (!bitmap || !bitmap->IsValid())
        m_image.Clear();
    else
    {
        int tw = bitmap->GetWidth(), th = bitmap->GetHeight();
        // Without fit, tw x th stay the bitmap's own size.
        if (fit)
            gf::PreviewFitSize(bitmap->GetWidth(), bitmap->GetHeight(), m_nFitWidth, m_nFitHeight, tw, th);
        CQuickBitmap scaled;
        const CQuickBitmap* source = bitmap;
        if (fit)
        {
            // The scaler's result is not checked here; a failed scale leaves scaled freed, which
            // the IsValid test below turns into an empty image.
            gf::ScalePreviewBitmap(*bitmap, scaled, tw, th);
            source = &scaled;
        }
        const SIZE size{tw, th};
        // A nonzero CreateSize result counts as failure; the image is then cleared rather than
        // left holding the previous picture.
        if (!source->IsValid() || m_image.CreateSize(&size, 24) != 0)
            m_image.Clear();
        else
        {
            // The conversion writes straight into m_image's bits at tw x th, the size just
            // created.
            source->ToRGB24(m_image.GetBits(), tw, th);
            if (!::IsWindow(m_hWnd))
                return;
        }
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CPreviewWnd24::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CDC dc;
    dc.Attach(hdc);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBackground);
    if (!m_image.IsEmpty())
    {
        // Each size is halved separately: a 400-pixel client and a 266-pixel image give x = 200 -
        // 133 = 67.
        const POINT at{client.right / 2 - m_image.m_nWidth / 2, client.bottom / 2 - m_image.m_nHeight / 2};
        m_image.Draw(&dc, &at, 0);
    }
    // Detach hands the HDC back so that EndPaint, not the CDC, ends its use.
    dc.Detach();
    ::EndPaint(m_hWnd, &ps);
}
