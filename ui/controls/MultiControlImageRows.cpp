// The parameter editor's image rows: the file row and the image list row, the
// folder they list, the file chooser and the ".tmb" thumbnails of the list.
#include "ui/controls/MultiControl.h"
#include "ui/controls/MultiControlShared.h"

#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "imaging/ThumbnailCache.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
// Draws and handles the image rows: TYPE_IMGFILE, a one-line file field, and TYPE_IMGFILEBROWSER,
// a scrolling list of the image folder's pictures over a name strip; each has a "..." file button.
// ResolveImageFile fills m_arrImageFiles, which the list's drawing, clicks, scrolling and
// selection all index. m_nFirstEntry is the list's scroll position. m_nFirstVisibleEntry is set by
// each paint and read by clicks, so a click maps through the last paint. Choosing a file checks
// it, may move m_strImageFolder, deletes its cached thumbnail and writes the path into the row.
// Thumbnail sizes follow m_nCellHeight.
constexpr COLORREF kMcButtonFace = 0x968984;
constexpr COLORREF kMcLight = 0x969696;
constexpr COLORREF kMcDark = 0x202020;
constexpr int kMcFileButton = 20;
constexpr int kMcNameStrip = 15;
constexpr int kMcListScrollBar = 10;

// The last path separator ('/' or '\\'), -1 when none.
int McLastSeparator(const CString& path)
{
    // ReverseFind gives -1 for a missing character, so the larger of the two is the later
    // separator of either kind, or -1.
    return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
}

// The name after the last separator, when that separator is not the first character.
CString McFileName(const CString& path)
{
    const int at = McLastSeparator(path);
    return at > 0 ? path.Mid(at + 1) : path;
}

bool McIsListedPicture(const CString& path)
{
    // Only the last four characters are compared, lower-cased: ".JPG" matches, but ".jpeg" and
    // ".tiff" are never listed.
    CString ending = path.Right(4);
    ending.MakeLower();
    for (const char16_t* e : {u".jpg", u".bmp", u".png", u".gif", u".tga", u".tif", u".pcx", u".pn1", u".pt1", u".pn0"})
        if (ending == e)
            return true;
    return false;
}

std::filesystem::path McFsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}
} // namespace

BOOL CMultiControl::FileExists(const CString& path)
{
    // An empty path is FALSE without touching the file system; a file-system error also counts as
    // not existing.
    if (path.IsEmpty())
        return FALSE;
    std::error_code ec;
    return std::filesystem::exists(McFsPath(path), ec) ? TRUE : FALSE;
}

CString CMultiControl::DefaultThumbFolder()
{
    return DefaultThumbnailFolder();
}

CString CMultiControl::GetThumbnailPath(const CString& path) const
{
    return ThumbnailCachePath(path, m_strImageFolder, m_strThumbFolder);
}

CString CMultiControl::ResolveImageFile(const CString& path)
{
    // Lower-cased so the folder's files match it regardless of case.
    CString name = McFileName(path);
    name.MakeLower();
    CString result = FileExists(path) ? path : CString();
    // Cleared on every call, so an empty or unreadable folder leaves the list empty.
    m_arrImageFiles.RemoveAll();
    std::vector<CString> found;
    CString match;
    if (!m_strImageFolder.IsEmpty())
    {
        std::error_code ec;
        // Not recursive; an error stops the listing with what was found so far.
        for (std::filesystem::directory_iterator it(McFsPath(m_strImageFolder), ec), end; !ec && it != end;
             it.increment(ec))
        {
            std::error_code kind;
            if (it->is_directory(kind))
                continue;
            const CString file = CString::FromUtf8(it->path().filename().string());
            if (file.IsEmpty() || file == u"." || file == u"..")
                continue;
            const CString full = m_strImageFolder + u"/" + file;
            if (!McIsListedPicture(full))
                continue;
            found.push_back(full);
            CString lower = file;
            lower.MakeLower();
            // When several files match, the last one in directory order wins.
            if (lower == name)
                match = full;
        }
    }
    // By the lower-case path without its extension; equal keys keep their order.
    const auto key = [](const CString& p)
    {
        // Four characters are dropped, so "b.png" and "b.jpg" share the key ".../b" and keep their
        // directory order.
        CString k = p.Left(std::max(0, p.GetLength() - 4));
        k.MakeLower();
        return k;
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const CString& a, const CString& b) { return key(a).Compare(key(b)) < 0; });
    for (const CString& f : found)
        m_arrImageFiles.Add(f);
    // Precedence: the path itself when it exists, then the folder's match, then "Missing: " with
    // the lower-cased name. An empty path with no match returns empty.
    if (result.IsEmpty() && !match.IsEmpty())
        result = match;
    if (result.IsEmpty() && !name.IsEmpty())
        result = CString(u"Missing: ") + name;
    return result;
}

void CMultiControl::SelectBrowserEntry(int row)
{
    if (row < 0 || row >= kRows)
        return;
    // The row's special is the number of entries the list shows; matching compares full paths
    // without case.
    const int visible = McTrunc(m_dSpecial[row]);
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    CString text = m_strText[row];
    text.MakeLower();
    for (int i = 0; i < n; ++i)
    {
        CString entry = m_arrImageFiles[i];
        entry.MakeLower();
        if (entry != text)
            continue;
        m_dValue[row] = i;
        // The list scrolls only when the entry lies outside the shown window plus one, centring
        // it. With 4 shown, first 0, entry 10 and 11 files: first becomes 8, then is capped at
        // 11-4=7.
        if (i < m_nFirstEntry || i >= m_nFirstEntry + visible + 1)
            m_nFirstEntry = i - visible / 2;
        m_nFirstEntry = std::max(std::min(m_nFirstEntry, n - visible), 0);
        return;
    }
}

void CMultiControl::ScrollImageList(int row, int step)
{
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    // The last first-entry leaves a full window shown; it is 0 when the files fit.
    const int last = std::max(0, n - McTrunc(m_dSpecial[row]));
    m_nFirstEntry = std::clamp(m_nFirstEntry + step, 0, last);
}

void CMultiControl::ScrollListTo(int row, POINT p)
{
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    const double special = m_dSpecial[row];
    // free is how many entries lie beyond the window, H the list's height and L the scroll thumb's
    // length.
    const int free = McTrunc(n - special);
    if (n <= 0 || free <= 0)
        return;
    const int top = m_rcRow[row].top;
    const int H = McTrunc(m_nCellHeight * special);
    const int L = McTrunc(special / n * H);
    if (H - L <= 0)
        return;
    // The thumb's centre follows the pointer. With 20 files, 5 shown and 40-pixel cells (free 15,
    // H 200, L 50), a press 100 pixels down gives (100-25)/150*16 = 8.
    const int first = McTrunc(static_cast<double>(p.y - L / 2 - top) / (H - L) * (free + 1));
    m_nFirstEntry = std::max(std::min(first, free), 0);
}

BOOL CMultiControl::AskImageFile(int mode, CString* chosen)
{
    const bool program = mode == 10;
    // A program is chosen by its run bit: programs here have no ".exe".
    CFileDialog dialog(TRUE, program ? nullptr : u"*.Png;*.Jpg;*.Bmp;*.Pcx;*.Tga;*.Tif;*.Psd;*.Pcd", nullptr,
                       program ? OFN_FILEMUSTEXIST | GF_OFN_PROGRAMS : OFN_FILEMUSTEXIST,
                       program ? u"Application|*||"
                               : u"All Supported Image Files|*.BMP;*.JPG;*.PCX;*.PNG;*.TGA;*.TIF;*.PSD;*.PCD|"
                                 u"PNG Files (*.PNG)|*.PNG|JPEG Files (*.JPG)|*.JPG|All files (*.*)|*.*||",
                       this);
    dialog.m_ofn.lpstrTitle = u"Load image file";
    if (!program)
        dialog.m_ofn.lpstrInitialDir = m_strImageFolder;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *chosen = dialog.GetPathName();
    return TRUE;
}

void CMultiControl::PickImageFile(int mode, int row)
{
    CString chosen;
    // An empty path counts as a cancel.
    if (!AskImageFile(mode, &chosen) || chosen.IsEmpty())
        return;
    // A picture row refuses a file that cannot be a picture, and says why; the
    // row keeps its file.
    if (mode != 10)
        if (const FileProblem problem = CheckPictureFile(chosen); problem != FileProblem::None)
        {
            AfxMessageBox(FileProblemText(chosen, problem), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    // Only an image file row's choice moves the image folder; a path without a separator leaves it
    // as it is.
    const int at = McLastSeparator(chosen);
    if (mode != 10 && mode != 100 && at >= 0)
        m_strImageFolder = chosen.Left(at);
    if (mode != 10)
    {
        // The next paint makes the thumbnail anew.
        const CString thumb = GetThumbnailPath(chosen);
        std::error_code ec;
        if (FileExists(thumb))
            std::filesystem::remove(McFsPath(thumb), ec);
    }
    // The row whose button was pressed, by its own number: while the dialog was
    // up, the press state may have been reset by whatever the window saw.
    if (row >= 0 && row < kRows)
    {
        m_strText[row] = chosen;
        // A list row gets -1, which highlights no entry, since entries are highlighted only for
        // values of 0 or more.
        m_dValue[row] = mode == 100 ? -1 : 1;
        m_nCurrentRow = row;
    }
}

void CMultiControl::ClickImageRow(int row, POINT p)
{
    const RECT r = m_rcRow[row];
    const int type = BaseType(row);
    // A file row's button is its rightmost 20 pixels at any height; a list row's is those pixels
    // within the bottom name strip only.
    const bool fileButton = type == TYPE_IMGFILE ? p.x >= r.right - kMcFileButton
                                                 : p.x >= r.right - kMcFileButton &&
                                                       p.y >= r.bottom - kMcNameStrip && p.y < r.bottom;
    if (fileButton)
    {
        m_nFileButtonRow = row;
        Redraw();
        // A file row passes its special as the mode, so a special of 10 picks a program.
        PickImageFile(type == TYPE_IMGFILE ? McTrunc(m_dSpecial[row]) : 100, row);
        // The list row's selection is cleared even when the picker was cancelled.
        if (type == TYPE_IMGFILEBROWSER)
            m_dValue[row] = -1;
        m_nFileButtonRow = m_nPressedRow = -1;
        Redraw();
        NotifyParent(8);
        return;
    }
    // The bottom 20 pixels of a list row (the name strip and the gap above it) ignore other
    // clicks.
    if (type != TYPE_IMGFILEBROWSER || p.y >= r.bottom - kMcFileButton)
        return;
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    if (p.x < r.right - kMcListScrollBar)
    {
        // Cell offset plus the first entry of the last paint: with 40-pixel cells, a click 90
        // pixels down with entry 3 first picks entry 5. Out-of-range entries change nothing but
        // still notify.
        const int entry = (p.y - r.top) / std::max(1, m_nCellHeight) + m_nFirstVisibleEntry;
        if (entry >= 0 && entry < n)
        {
            m_dValue[row] = entry;
            m_strText[row] = m_arrImageFiles[entry];
        }
        Redraw();
        NotifyParent(8);
        return;
    }
    // The scroll bar reacts only when the list overflows; capturing the mouse keeps the drag's
    // messages coming outside the window.
    if (n > 0 && McTrunc(n - m_dSpecial[row]) > 0)
    {
        ScrollListTo(row, p);
        m_bDragging = TRUE;
        Redraw();
        SetCapture();
    }
}

void CMultiControl::DrawFileButton(CDC* dc, const RECT& r, BOOL held, BOOL greyed, COLORREF ink, COLORREF heldFill)
{
    // A held button swaps the 3D edges so it looks pressed; a greyed one has only a flat frame.
    dc->FillSolidRect(&r, held ? heldFill : kMcButtonFace);
    if (greyed)
        McFrame(dc, r, kMcGrey);
    else if (held)
        dc->Draw3dRect(&r, kMcDark, kMcLight);
    else
        dc->Draw3dRect(&r, kMcLight, kMcDark);
    dc->SetTextColor(ink);
    RECT text = r;
    dc->DrawText(u"...", &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

int CMultiControl::DrawFileRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    // The row is 15 pixels tall from 5 above Y, and its room is 25. The field leaves 24 pixels on
    // the right for the 20-pixel button and a gap.
    m_rcRow[row] = RECT{0, Y - 5, W, Y + 10};
    const RECT field{0, Y - 5, W - 24, Y + 10};
    if (greyed)
        McFrame(dc, field, kMcGrey);
    else
    {
        if (McTrunc(m_dSpecial[row]) == 1)
            dc->FillSolidRect(&field, 0x9997D4);
        McFrame(dc, field, kMcFieldFrame);
    }
    const COLORREF ink = greyed ? kMcGrey : RGB(0, 0, 0);
    dc->SetTextColor(ink);
    RECT name{field.left + 5, field.top, field.right - 5, field.bottom};
    dc->DrawText(McFileName(m_strText[row]), &name, DT_SINGLELINE | DT_VCENTER);
    DrawFileButton(dc, RECT{W - kMcFileButton, Y - 5, W, Y + 10}, m_nFileButtonRow == row, greyed, ink,
                   kMcButtonFace);
    return 25;
}

int CMultiControl::DrawImageRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    // The list is as many cells tall as the row's special. With 40-pixel cells and 4 shown: list
    // 160, row Y-5 to Y+175, room 190.
    const int h = McTrunc(m_nCellHeight * m_dSpecial[row]);
    m_rcRow[row] = RECT{0, Y - 5, W, Y + 15 + h};
    DrawImageBrowser(dc, row, RECT{0, Y - 5, W, Y - 5 + h}, greyed);
    const int bottom = Y - 5 + h + 20;
    const RECT strip{0, bottom - kMcNameStrip, W - 24, bottom};
    if (greyed)
        McFrame(dc, strip, kMcGrey);
    else
    {
        dc->FillSolidRect(&strip, 0xD6D0CD);
        McFrame(dc, strip, kMcFieldFrame);
    }
    const COLORREF ink = greyed ? kMcGrey : RGB(0, 0, 0);
    dc->SetTextColor(ink);
    RECT name{strip.left + 5, strip.top, strip.right - 5, strip.bottom};
    dc->DrawText(McFileName(m_strText[row]), &name, DT_SINGLELINE | DT_VCENTER);
    DrawFileButton(dc, RECT{W - kMcFileButton, bottom - kMcNameStrip, W, bottom}, m_nFileButtonRow == row, greyed,
                   ink, 0xA39D9A);
    return h + 30;
}

void CMultiControl::DrawImageBrowser(CDC* dc, int row, const RECT& list, BOOL greyed)
{
    CFont font;
    font.CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FF_SWISS, u"Arial");
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&list);
    // Reset on each paint to the first entry overlapping the list; it stays -1 when nothing is
    // drawn.
    m_nFirstVisibleEntry = -1;
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    const int cell = m_nCellHeight;
    for (int i = 0; i < n; ++i)
    {
        // Entries are placed relative to m_nFirstEntry; those wholly outside are skipped, and the
        // clip trims partial ones.
        const int y = list.top + cell * (i - m_nFirstEntry);
        if (y >= list.bottom || y + cell <= list.top)
            continue;
        if (m_nFirstVisibleEntry < 0)
            m_nFirstVisibleEntry = i;
        DrawBrowserEntry(dc, row, i, RECT{list.left, y, list.right, y + cell}, greyed);
    }
    const double special = m_dSpecial[row];
    const int free = McTrunc(n - special);
    if (free > 0)
    {
        const int h = list.bottom - list.top;
        const RECT bar{list.right - kMcListScrollBar, list.top, list.right, list.bottom};
        dc->FillSolidRect(&bar, 0x635952);
        const RECT inside{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
        // Thumb length is proportional to the shown share. With h 160, 4 shown and 16 files (m 40,
        // free 12), a first entry of 6 centres it 81 pixels below the list's top.
        const int m = McTrunc(h * special / n);
        const int centre = list.top + 1 + McTrunc(m_nFirstEntry * static_cast<double>(h - m) / free + m / 2.0);
        const RECT thumb{inside.left, std::max(inside.top, centre - m / 2), inside.right,
                         std::min(inside.bottom, centre - m / 2 + m)};
        if (thumb.bottom > thumb.top)
            dc->FillSolidRect(&thumb, 0xAFA9A6);
    }
    // The clip is restored first, then the old font is selected back before the CFont is destroyed
    // at the end of scope.
    dc->RestoreDC(saved);
    dc->SelectObject(oldFont);
}

void CMultiControl::DrawBrowserEntry(CDC* dc, int row, int entry, const RECT& cell, BOOL greyed)
{
    if (greyed)
    {
        dc->FillSolidRect(&cell, 0x968984);
        dc->SetTextColor(0x808080);
    }
    else if (McTrunc(m_dValue[row]) == entry && m_dValue[row] >= 0)
    {
        dc->FillSolidRect(&cell, 0xB8916D);
        dc->SetTextColor(RGB(255, 255, 255));
    }
    else
    {
        dc->FillSolidRect(&cell, 0xDACFCB);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->FillSolidRect(cell.left, cell.bottom - 1, cell.right - cell.left, 1, 0xB7B1AE);
    }
    DrawBrowserCell(dc, cell, m_arrImageFiles[entry], !greyed);
}

BOOL CMultiControl::LoadThumbnail(const CString& path, CISImageEx* thumb)
{
    // A cell is five pixels taller than its thumbnail, which is half as wide again as it is tall.
    const int ch = m_nCellHeight - 5;
    return LoadCachedThumbnail(path, GetThumbnailPath(path), McTrunc(ch * 1.5), ch, thumb);
}

void CMultiControl::DrawBrowserCell(CDC* dc, const RECT& cell, const CString& path, BOOL enabled)
{
    const int ch = m_nCellHeight - 5;
    const int cw = McTrunc(ch * 1.5);
    if (!path.IsEmpty())
    {
        CISImageEx image;
        if (LoadThumbnail(path, &image))
        {
            // A cached thumbnail larger than the cell's picture area is cropped: with 40-pixel
            // cells, to 52 by 35.
            if (image.m_nWidth > cw || image.m_nHeight > ch)
                image.CropTo(cw, ch, FALSE);
            const POINT at{cell.left + 1, cell.top + 1};
            if (enabled)
                image.Draw(dc, &at, 0);
            else
                DrawImageGreyed(dc, &image, at);
        }
    }
    // The caption is the file name without its extension, drawn to the right of the picture area
    // even when no thumbnail loaded.
    CString caption = McFileName(path);
    const int dot = caption.ReverseFind(u'.');
    if (dot >= 0)
        caption = caption.Left(dot);
    caption = CString(u" ") + caption + u" ";
    const int mode = dc->SetBkMode(TRANSPARENT);
    RECT text{cell.left + cw + 5, cell.top, cell.right, cell.bottom - 2};
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);
    dc->SetBkMode(mode);
}

void CMultiControl::DrawImageGreyed(CDC* dc, const CISImageEx* image, POINT topLeft)
{
    CISImageEx copy;
    // The greying works on a 24-bit copy, so the cached image is unchanged; a failed conversion
    // draws nothing.
    if (!image || image->ConvertTo24Into(&copy) != 0 || copy.IsEmpty())
        return;
    const int rowBytes = copy.GetRowBytes();
    for (int y = 0; y < copy.m_nHeight; ++y)
    {
        BYTE* p = copy.GetBits() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < copy.m_nWidth; ++x, p += 3)
        {
            // Each pixel's byte average is blended halfway toward 132, 137 and 150 and capped
            // there: white gives 132, 137, 150 and black 66, 68, 75.
            const int e = (p[0] + p[1] + p[2]) / 3;
            p[0] = static_cast<BYTE>(std::min((e + 132) / 2, 132));
            p[1] = static_cast<BYTE>(std::min((e + 137) / 2, 137));
            p[2] = static_cast<BYTE>(std::min((e + 150) / 2, 150));
        }
    }
    copy.Draw(dc, &topLeft, 0);
}
