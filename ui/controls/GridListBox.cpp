/*
 * Keeps one heap-allocated Row per list entry, stored as the entry's item data. Each entry is
 * painted from its Row as a grid row: tinted by whether the file is good, with a found or missing
 * mark, the path, the status and a browse button. Rows come from AddItem and are freed by
 * DeleteRows, which RemoveAll, WM_DESTROY and the destructor all call. DeleteRows also clears each
 * item's data, so a second call finds nothing to free. A button release on the selected row's
 * status or browse column opens a file dialog and stores the chosen path in the row, and
 * GetReplacements reports these later.
 */
#include "ui/controls/GridListBox.h"

#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/FileDialog.h"

#include <algorithm>

namespace
{
constexpr int kGridRowHeight = 18;
constexpr UINT kGridMarks = 330; // found, missing, browse
constexpr int kGridImageFound = 0, kGridImageMissing = 1, kGridImageBrowse = 2;
constexpr COLORREF kGridLineColour = RGB(128, 128, 128);
constexpr COLORREF kGridRowGood = RGB(228, 255, 224), kGridRowGoodSelected = RGB(182, 231, 175);
constexpr COLORREF kGridRowBad = RGB(255, 224, 224), kGridRowBadSelected = RGB(231, 175, 187);
constexpr COLORREF kGridBrowseGoodSelected = RGB(155, 187, 158), kGridBrowseBadSelected = RGB(187, 163, 171);
constexpr COLORREF kGridBrowse = RGB(177, 179, 187);

const char16_t kReplacementFilter[] =
    u"All Supported Image Files|*.BMP;*.JPG;*.PCX;*.PNG;*.TGA;*.TIF;*.PSD;*.PCD|)PNG Files (*.PNG)|*.PNG|JPEG Files "
    u"(*.JPG)|*.JPG|Windows BMP Files (*.BMP)|*.BMP|ZSoft PCX Files (*.PCX)|*.PCX|Targa TGA Files (*.TGA)|*.TGA|TIFF "
    u"Files (*.TIF)|*.TIF|Adobe Photoshop (*.PSD)|*.PSD|All files (*.*)|*.*||";
const char16_t kReplacementPatterns[] = u"*.Png;*.Jpg;*.Bmp;*.Pcx;*.Tga;*.Tif;*.Psd";

// The part after the last separator; nothing for a path without one.
CString GridFileNameOf(const CString& path)
{
    // Scans from the end, so the last separator of either kind wins: "C:\a/b.png" gives "b.png".
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path[i] == u'/' || path[i] == u'\\')
            return path.Mid(i + 1);
    return CString();
}

bool InsideRow(const RECT& r, POINT p)
{
    // Right and bottom edges are excluded, as for Win32 RECTs.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

BEGIN_MESSAGE_MAP(CGridListBox, CListBox)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnButtonUp)
ON_MESSAGE(WM_DESTROY, OnDestroyMessage)
END_MESSAGE_MAP()

CGridListBox::CGridListBox()
{
    // If creating the image list fails here, PreSubclassWindow tries again; m_bImagesReady gates
    // every image draw.
    m_bImagesReady = m_images.Create(kGridMarks, 16, 1, RGB(255, 0, 255)) ? 1 : 0;
}

CGridListBox::~CGridListBox()
{
    DeleteRows();
}

void CGridListBox::PreSubclassWindow()
{
    if (!m_bImagesReady)
        m_bImagesReady = m_images.Create(kGridMarks, 16, 1, RGB(255, 0, 255)) ? 1 : 0;
    // A list made from a template was measured before it was bound, so the row
    // height is applied here.
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    MeasureItem(&mis);
    // With itemID 0, the measure gives 18 unless item 0 has text longer than one character.
    SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(mis.itemHeight, 0));
}

void CGridListBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    // The rows' own list text is always empty: one line's height.
    int length = 0;
    // Without a window or a valid item, the length stays 0. A text length above 1 multiplies the
    // height: length 3 gives 54 pixels.
    if (m_hWnd && mis->itemID < static_cast<UINT>(GetCount()))
        length = static_cast<int>(SendMessage(LB_GETTEXTLEN, mis->itemID));
    mis->itemHeight = static_cast<UINT>(kGridRowHeight * (length > 1 ? length : 1));
}

CGridListBox::Row* CGridListBox::GetRow(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // A failed request returns LB_ERR, and item data of 0 casts to null, so both give no record.
    const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
    return data == LB_ERR ? nullptr : reinterpret_cast<Row*>(data);
}

void CGridListBox::AddItem(int found, const CString& oldPath, const CString& newPath)
{
    // The record is made before the item; if AddString fails it is deleted, so no record is left
    // without an item.
    auto* row = new Row{found, oldPath, newPath};
    // The item's own text is empty; everything shown comes from the record.
    const int index = AddString(u"");
    if (index < 0)
    {
        delete row;
        return;
    }
    SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(row));
}

void CGridListBox::GetReplacements(CStringArray& oldPaths, CStringArray& newPaths) const
{
    for (int i = 0; i < GetCount(); ++i)
    {
        const Row* row = GetRow(i);
        // Rows without a replacement are skipped. Both arrays are appended to in step, not cleared
        // first.
        if (row && !row->newPath.IsEmpty())
        {
            oldPaths.Add(row->oldPath);
            newPaths.Add(row->newPath);
        }
    }
}

void CGridListBox::DeleteRows()
{
    // Records are reached only through the window's item data, so without a live window this does
    // nothing.
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    for (int i = 0; i < GetCount(); ++i)
    {
        delete GetRow(i);
        // Clearing the data lets a later call (destroy, then destructor) delete nothing twice.
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
}

void CGridListBox::RemoveAll()
{
    DeleteRows();
    // Records first: ResetContent drops the item data that holds them.
    ResetContent();
}

LRESULT CGridListBox::OnDestroyMessage(WPARAM wParam, LPARAM lParam)
{
    DeleteRows();
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

int CGridListBox::ColumnLeft(int column) const
{
    int x = 0;
    // Sums the widths of the earlier columns. With 18, 400, 200, 20, ColumnLeft(3) is 618, and
    // columns past m_nColumns add nothing, so ColumnLeft(4) and above are 638.
    for (int i = 0; i < column && i < m_nColumns; ++i)
        x += m_nWidths[i];
    return x;
}

int CGridListBox::ColumnAt(int x) const
{
    // For x 500: ColumnLeft(2) is 418 and ColumnLeft(3) is 618, so column 2. Negative x gives 0,
    // and x past 638 gives 3.
    for (int i = 0; i < m_nColumns; ++i)
        if (ColumnLeft(i + 1) > x)
            return i;
    return m_nColumns - 1;
}

CString CGridListBox::Shortened(const CString& text)
{
    if (text.GetLength() <= 80)
        return text;
    // Length 81 becomes 53 characters: "..." plus the last 50.
    return CString(u"...") + text.Right(50);
}

CString CGridListBox::TextOfRow(const Row& row, int column) const
{
    if (column == 1)
        return Shortened(row.oldPath);
    if (column != 2)
        return CString();
    if (!row.newPath.IsEmpty())
        return Shortened(GridFileNameOf(row.newPath));
    return row.found ? CString(u"File OK") : CString(u"File Missing...");
}

CString CGridListBox::CellText(int index, int column) const
{
    const Row* row = GetRow(index);
    return row ? TextOfRow(*row, column) : CString();
}

void CGridListBox::DrawGrid(CDC* dc, const RECT& area) const
{
    CPen pen(PS_SOLID, 1, kGridLineColour);
    HGDIOBJ old = dc->SelectObject(pen.m_hObject);
    for (int i = 0; i < m_nColumns; ++i)
    {
        // One line at each column's right edge, skipping edges at or past the area's right; a
        // bottom line then closes the row.
        const int x = area.left + ColumnLeft(i + 1);
        if (x >= area.right)
            continue;
        dc->MoveTo(x, area.top);
        dc->LineTo(x, area.bottom);
    }
    dc->MoveTo(area.left, area.bottom - 1);
    dc->LineTo(area.right, area.bottom - 1);
    dc->SelectObject(old);
}

LRESULT CGridListBox::OnErase(WPARAM wParam, LPARAM)
{
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    RECT client;
    GetClientRect(&client);
    // Returning 1 tells Windows the background has been erased.
    dc->FillSolidRect(&client, gf::theme::kField);
    DrawGrid(dc, client);
    return 1;
}

LRESULT CGridListBox::OnPaintMessage(WPARAM wParam, LPARAM lParam)
{
    // The default paint runs first, and the grid background is then drawn over what it left below
    // the rows.
    const LRESULT result = DefWindowProc(WM_PAINT, wParam, lParam);
    // The list's own painting fills the space below its rows; there the
    // background of the grid belongs, as the erase draws it.
    RECT client;
    GetClientRect(&client);
    // Counts the rows from the top index down. Example: 10 rows, top index 4 and height 18 put the
    // background's top 108 pixels down.
    const int rows = GetCount() - static_cast<int>(SendMessage(LB_GETTOPINDEX));
    const int height = static_cast<int>(SendMessage(LB_GETITEMHEIGHT));
    RECT below = client;
    below.top = client.top + std::max(0, rows) * height;
    if (below.top < below.bottom)
    {
        // A separate window DC clipped to the space below the rows, so the erase cannot touch rows
        // already drawn.
        HDC hdc = ::GetDC(m_hWnd);
        const int saved = ::SaveDC(hdc);
        ::IntersectClipRect(hdc, below.left, below.top, below.right, below.bottom);
        OnErase(reinterpret_cast<WPARAM>(hdc), 0);
        ::RestoreDC(hdc, saved);
        ::ReleaseDC(m_hWnd, hdc);
    }
    return result;
}

void CGridListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // An empty list sends itemID −1 for its focus draw; there is no row to paint.
    if (static_cast<int>(dis->itemID) < 0)
        return;
    const Row* row = reinterpret_cast<const Row*>(dis->itemData);
    if (!row)
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const RECT r = dis->rcItem;
    const bool selected = dis->itemState & ODS_SELECTED;
    // Good means a replacement has been chosen or the file was found.
    const bool good = !row->newPath.IsEmpty() || row->found;
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(&r, good ? (selected ? kGridRowGoodSelected : kGridRowGood) : (selected ? kGridRowBadSelected : kGridRowBad));
    dc->SetTextColor(RGB(0, 0, 0));
    DrawGrid(dc, r);
    // The mark sits in column 0, vertically centred: (18 − 16) / 2 = 1 pixel down.
    if (m_bImagesReady)
        m_images.Draw(dc, row->found ? kGridImageFound : kGridImageMissing, POINT{r.left, r.top + (kGridRowHeight - 16) / 2},
                      ILD_TRANSPARENT);

    for (int column : {1, 2})
    {
        // Text starts 3 pixels right of the column's left line and may run 1 pixel past its right
        // line. DT_NOPREFIX shows an & in a path as itself.
        RECT area{r.left + ColumnLeft(column) + 3, r.top + 1, r.left + ColumnLeft(column + 1) + 1, r.bottom};
        dc->DrawText(TextOfRow(*row, column), &area, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }

    // Column 3 inside its grid lines, from 1 pixel right of 619 to 638 with the default widths,
    // stopping one pixel above the bottom line.
    const RECT browse{r.left + ColumnLeft(3) + 1, r.top, r.left + ColumnLeft(4), r.bottom - 1};
    dc->FillSolidRect(&browse, selected ? (row->found ? kGridBrowseGoodSelected : kGridBrowseBadSelected) : kGridBrowse);
    if (m_bImagesReady)
        m_images.Draw(dc, kGridImageBrowse,
                      POINT{browse.left + (browse.right - browse.left - 16) / 2, browse.top + (browse.bottom - browse.top - 16) / 2},
                      ILD_TRANSPARENT);
    // Any space right of the last column gets the field colour.
    if (browse.right + 1 < r.right)
    {
        const RECT rest{browse.right + 1, r.top, r.right, r.bottom};
        dc->FillSolidRect(&rest, gf::theme::kField);
    }
}

LRESULT CGridListBox::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_nClickedColumn = ColumnAt(pt.x);
    // LB_ITEMFROMPOINT returns the item index in its low word.
    m_nClickedRow = LOWORD(SendMessage(LB_ITEMFROMPOINT, 0, lParam));
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

CString CGridListBox::AskReplacement()
{
    CFileDialog dlg(TRUE, kReplacementPatterns, kReplacementPatterns, OFN_FILEMUSTEXIST | OFN_EXPLORER,
                    kReplacementFilter, nullptr);
    dlg.m_ofn.lpstrTitle = u"Open Replacement File";
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
}

LRESULT CGridListBox::OnButtonUp(WPARAM wParam, LPARAM lParam)
{
    // Default handling comes first, so the selection already follows the click.
    const LRESULT result = DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    const int selected = GetCurSel();
    if (selected < 0)
        return result;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_nClickedColumn = ColumnAt(pt.x);
    RECT item{};
    SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item));
    // Only a release inside the selected row's rectangle, over the status or browse column, opens
    // the dialog.
    if (!InsideRow(item, pt) || (m_nClickedColumn != 2 && m_nClickedColumn != 3))
        return result;
    const CString chosen = AskReplacement();
    // A cancelled dialog leaves the row unchanged; a chosen file also marks the row as found.
    if (Row* row = GetRow(selected); row && !chosen.IsEmpty())
    {
        row->newPath = chosen;
        row->found = 1;
    }
    // The row is repainted whether or not a file was chosen.
    InvalidateRect(&item);
    return result;
}
