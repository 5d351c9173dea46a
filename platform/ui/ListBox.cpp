// The standard control "ListBox": a single-selection list of strings or
// owner-drawn items of one height, with item data.

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using gf::ui::detail::NotifyParent;
using gf::ui::detail::StyleOf;
// Implements the list box window class. Each window keeps a ListState with its items, the
// selection, the first shown row (top) and the row height. ListProc hands messages through
// StateProc to ListCreated and ListMessage, and both work on that ListState. Items are added,
// found and removed through LB_ messages. Clicks and keys change the selection through
// SetSelection, while a scroll bar drawn inside the client area moves top through ScrollTo. The
// layout helpers recompute rows, bar and thumb from the client size on every call, so no geometry
// is cached.
const char16_t kList[] = u"GfListBox";

// One entry. A string list keeps its text here and data stays 0 until LB_SETITEMDATA. A list
// without strings keeps the inserted lParam as data.
struct Item
{
    std::u16string text;
    ULONG_PTR data = 0;
};

struct ListState
{
    std::vector<Item> items;
    // LB_ERR when nothing is selected; otherwise an item index kept in step with insertions and
    // deletions.
    int selected = LB_ERR;
    // Index of the item shown in the first row. ScrollTo keeps it within 0..MaxTop, while ShowItem
    // and the LB_ handlers set it directly.
    int top = 0;
    // Row height in pixels; it holds until a font, the owner's WM_MEASUREITEM or LB_SETITEMHEIGHT
    // replaces it.
    int itemHeight = 13;
    // Font selected while painting; null leaves the DC's own font. Nothing in this file deletes
    // it.
    HFONT font = nullptr;
    // The thumb of the scroll bar while it is dragged: where it was taken, from its top.
    bool dragging = false;
    int grab = 0;
};

bool OwnerDrawn(LONG style)
{
    // Fixed and variable owner-drawn styles are treated alike: every row has the single
    // itemHeight.
    return style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
}

// Whether the items hold strings (owner-drawn lists without LBS_HASSTRINGS keep only data).
bool HasStrings(LONG style)
{
    return !OwnerDrawn(style) || (style & LBS_HASSTRINGS);
}

int Count(const ListState& s)
{
    return static_cast<int>(s.items.size());
}

int VisibleRows(HWND h, const ListState& s)
{
    RECT r;
    GetClientRect(h, &r);
    // Whole rows that fit in the client height, at least 1 even for a tiny list. For example, 100
    // pixels of 13-pixel rows give 7, and the partial eighth row is not counted.
    return std::max(1, static_cast<int>(r.bottom) / std::max(1, s.itemHeight));
}

// The first item shown when the list is scrolled to its end: the last item is then whole.
int MaxTop(HWND h, const ListState& s)
{
    // For example, 20 items in 7 rows give 13, so items 13 to 19 fill the rows. With fewer items
    // than rows it is 0.
    return std::max(0, Count(s) - VisibleRows(h, s));
}

// A list with the vertical scroll style shows a bar at its right edge while it holds more than it shows.
bool HasBar(HWND h, const ListState& s)
{
    // Because it depends on MaxTop, the bar comes and goes as items are added or removed, and
    // ItemRect narrows the rows only while it shows.
    return (StyleOf(h) & WS_VSCROLL) && MaxTop(h, s) > 0;
}

RECT BarRect(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    // A strip one system scroll-bar width wide at the client's right edge, starting no further
    // left than 0 in a list narrower than that.
    return RECT{std::max<LONG>(0, r.right - GetSystemMetrics(SM_CXVSCROLL)), 0, r.right, r.bottom};
}

// The bar's arrow buttons, one at each end: each as high as the bar is wide, or half a short bar.
int ArrowLength(HWND h)
{
    return std::min(GetSystemMetrics(SM_CYVSCROLL), static_cast<int>(BarRect(h).bottom) / 2);
}

// The track between the arrows, in which the thumb moves.
RECT TrackRect(HWND h)
{
    const RECT bar = BarRect(h);
    const int arrow = ArrowLength(h);
    return RECT{bar.left, arrow, bar.right, bar.bottom - arrow};
}

// The thumb inside the track: as long as the shown part is of the whole, placed as the top is in its range.
RECT ThumbRect(HWND h, const ListState& s)
{
    const RECT track = TrackRect(h);
    const int height = track.bottom - track.top;
    // For example, a 60-pixel track with 7 rows of 20 items gives 60*7/20 = 21 pixels. The thumb
    // never gets shorter than 12 pixels, or the whole track when that is shorter.
    const int length = std::clamp(height * VisibleRows(h, s) / std::max(1, Count(s)), std::min(height, 12),
                                  std::max(0, height));
    // The thumb travels height - length pixels while top goes from 0 to MaxTop. With the numbers
    // above and top 13 of 13 it starts 39 pixels down, flush with the track's end. A MaxTop of 0
    // becomes 1 in the divisor.
    const int top = track.top + (height - length) * std::min(s.top, MaxTop(h, s)) / std::max(1, MaxTop(h, s));
    return RECT{track.left, top, track.right, top + length};
}

// A small solid triangle pointing up or down, centred in `r`.
void DrawArrow(HDC dc, const RECT& r, bool down, COLORREF colour)
{
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    // Draws four one-pixel rows 7, 5, 3 and 1 pixels wide. Pointing down, the widest is at cy - 2
    // and they narrow downward; pointing up, the widest is at cy + 1 and they narrow upward.
    for (int i = 0; i < 4; ++i)
    {
        const int y = down ? cy - 2 + i : cy + 1 - i;
        RECT line{cx - 3 + i, y, cx + 4 - i, y + 1};
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

RECT ItemRect(HWND h, const ListState& s, int index)
{
    RECT r;
    GetClientRect(h, &r);
    // Rows are placed relative to top, so items above it get negative y and items past the last
    // row lie below the client. For example, top 5 with 13-pixel rows puts item 7 at y 26 to 39.
    const int y = (index - s.top) * s.itemHeight;
    return RECT{0, y, HasBar(h, s) ? BarRect(h).left : r.right, y + s.itemHeight};
}

void ScrollTo(HWND h, ListState& s, int top)
{
    // Requests past either end stop at 0 or MaxTop, so an arrow press at the top changes nothing;
    // an unchanged top skips the repaint.
    top = std::clamp(top, 0, MaxTop(h, s));
    if (top == s.top)
        return;
    s.top = top;
    InvalidateRect(h, nullptr, TRUE);
}

// Brings the item into view.
void ShowItem(HWND h, ListState& s, int index)
{
    // A negative index (no selection) leaves the scroll position as it is.
    if (index < 0)
        return;
    const int rows = VisibleRows(h, s);
    // Scrolls as little as needed: an item above the first row becomes the first row, and one
    // below the last becomes the last. For example, 7 rows, top 0 and index 10 give top 4. Nothing
    // is repainted here; SetSelection invalidates afterwards.
    if (index < s.top)
        s.top = index;
    else if (index >= s.top + rows)
        s.top = index - rows + 1;
}

void SetSelection(HWND h, ListState& s, int index, bool notify)
{
    // Any out-of-range index, including -1, clears the selection instead.
    if (index < 0 || index >= Count(s))
        index = LB_ERR;
    // Selecting the current item again does nothing, so no LBN_SELCHANGE is sent for it.
    if (index == s.selected)
        return;
    s.selected = index;
    ShowItem(h, s, index);
    InvalidateRect(h, nullptr, TRUE);
    // Only the mouse and keyboard paths pass notify, so LB_SETCURSEL never sends LBN_SELCHANGE.
    if (notify && (StyleOf(h) & LBS_NOTIFY))
        NotifyParent(h, LBN_SELCHANGE);
}

int Insert(HWND h, ListState& s, int at, LPARAM lParam)
{
    const LONG style = StyleOf(h);
    Item item;
    // A string list copies the text, with a null pointer giving an empty string; a list without
    // strings keeps lParam itself as the item's data.
    if (HasStrings(style))
        item.text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"";
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    // A position past the end, or a negative one as LB_ADDSTRING passes, appends.
    if (at < 0 || at > Count(s))
        at = Count(s);
    // Sorted string lists ignore the requested position. A linear scan places the new string after
    // every string that compares less or equal by code unit, so equal strings keep insertion
    // order. This comparison is case-sensitive, unlike Find.
    if ((style & LBS_SORT) && HasStrings(style))
    {
        at = 0;
        while (at < Count(s) && s.items[static_cast<size_t>(at)].text <= item.text)
            ++at;
    }
    s.items.insert(s.items.begin() + at, std::move(item));
    // The selection follows its item: with item 3 selected, an insert at 2 makes the selection 4.
    if (s.selected >= at)
        ++s.selected;
    InvalidateRect(h, nullptr, TRUE);
    // Returns where the item ended up, which in a sorted list can differ from the position asked
    // for.
    return at;
}

std::u16string Lower(std::u16string t)
{
    // Only ASCII A to Z are folded; other letters compare as they are.
    for (char16_t& c : t)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return t;
}

// Case-insensitive search from after `start`, wrapping round.
int Find(const ListState& s, int start, LPCTSTR text, bool exact)
{
    const int n = Count(s);
    if (!text || n == 0)
        return LB_ERR;
    const std::u16string wanted = Lower(text);
    // Checks each item once, starting after start and ending with start itself. For example, 5
    // items and start 3 check 4, 0, 1, 2, 3. A negative start begins at item 0.
    for (int step = 1; step <= n; ++step)
    {
        const int i = ((start < 0 ? -1 : start) + step) % n;
        const std::u16string have = Lower(s.items[static_cast<size_t>(i)].text);
        // Exact mode compares the whole lowered text; otherwise the item only has to begin with
        // the wanted text.
        if (exact ? have == wanted : have.compare(0, wanted.size(), wanted) == 0)
            return i;
    }
    return LB_ERR;
}

void Paint(HWND h, ListState& s, HDC dc)
{
    RECT client;
    GetClientRect(h, &client);
    // The background is filled through ParentColours, built with WM_CTLCOLORLISTBOX, black and
    // white. The text colour then left in the DC is read next and used for unselected rows.
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLORLISTBOX, RGB(0, 0, 0), RGB(255, 255, 255));
    colours.Fill(dc, client);
    const COLORREF textColour = GetTextColor(dc);
    const LONG style = StyleOf(h);
    const bool focused = GetFocus() == h;
    // The font stays selected through the owner-draw calls too, so the owner receives a DC holding
    // the list's font.
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    // One row past the whole ones is drawn so that a partly visible last row still shows. For
    // example, top 5 with 7 rows draws items 5 to 12 where they exist.
    const int last = std::min(Count(s), s.top + VisibleRows(h, s) + 1);
    for (int i = s.top; i < last; ++i)
    {
        const RECT r = ItemRect(h, s, i);
        const bool selected = i == s.selected;
        const Item& item = s.items[static_cast<size_t>(i)];
        // An owner-drawn row is left wholly to the parent. It gets the row rectangle, the item's
        // data and the selected, focus and disabled states, and nothing else is painted for that
        // row.
        if (OwnerDrawn(style))
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (selected ? ODS_SELECTED : 0) | (selected && focused ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = item.data;
            SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (selected)
        {
            // Selected text rows get a fixed blue fill and white text, whatever colours the parent
            // chose.
            HBRUSH hl = CreateSolidBrush(RGB(0, 120, 215));
            FillRect(dc, &r, hl);
            DeleteObject(hl);
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, selected ? RGB(255, 255, 255) : textColour);
        RECT text = r;
        // A 2-pixel margin keeps the text off the left edge; DT_NOPREFIX shows an ampersand as it
        // is.
        text.left += 2;
        DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                 DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (old)
        SelectObject(dc, old);
    // The focus: a frame around the selected item, or the first row when none is (an
    // owner-drawn list leaves the selected item's frame to its owner, told by ODS_FOCUS).
    if (focused && (!OwnerDrawn(style) || s.selected < 0))
    {
        RECT row = ItemRect(h, s, s.selected >= 0 ? s.selected : s.top);
        // The frame is skipped when that row is scrolled out of view.
        if (row.bottom > client.top && row.top < client.bottom)
        {
            // Fixed black and white are set so the dotted frame does not take the text colour left
            // by the rows.
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            DrawFocusRect(dc, &row);
        }
    }
    if (HasBar(h, s))
    {
        const RECT bar = BarRect(h), thumb = ThumbRect(h, s);
        HBRUSH track = CreateSolidBrush(RGB(240, 240, 240));
        FillRect(dc, &bar, track);
        DeleteObject(track);
        // Inside the bar's fill the thumb is inset 2 pixels at the sides and 1 at the ends, and
        // drawn darker while it is dragged.
        const RECT body{thumb.left + 2, thumb.top + 1, thumb.right - 2, thumb.bottom - 1};
        HBRUSH knob = CreateSolidBrush(s.dragging ? RGB(96, 96, 96) : RGB(192, 192, 192));
        FillRect(dc, &body, knob);
        DeleteObject(knob);
        const int arrow = ArrowLength(h);
        DrawArrow(dc, RECT{bar.left, 0, bar.right, arrow}, false, RGB(96, 96, 96));
        DrawArrow(dc, RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom}, true, RGB(96, 96, 96));
    }
}

int IndexAt(HWND h, const ListState& s, POINT pt, bool* outside)
{
    RECT client;
    GetClientRect(h, &client);
    // Rows count from top: y 30 with 13-pixel rows and top 5 gives item 7. A point above the
    // client gives top - 1.
    int index = s.top + (pt.y >= 0 ? pt.y / std::max(1, s.itemHeight) : -1);
    *outside = pt.x < 0 || pt.x >= client.right || pt.y < 0 || pt.y >= client.bottom || index >= Count(s);
    return std::clamp(index, 0, std::max(0, Count(s) - 1));
}

LRESULT ListCreated(HWND h, ListState& s, LPARAM)
{
    if (OwnerDrawn(StyleOf(h)))
    {
        // The owner gives the item height once.
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        // The current height is offered as a default, and a reply of 0 keeps it.
        mis.itemHeight = static_cast<UINT>(s.itemHeight);
        SendMessage(GetParent(h), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        if (mis.itemHeight > 0)
            s.itemHeight = static_cast<int>(mis.itemHeight);
    }
    return 0;
}

LRESULT ListMessage(HWND h, ListState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is read once as a signed index for all messages, so -1 stays -1; valid says whether
    // it names an existing item.
    const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < Count(s);
    switch (message)
    {
    case WM_SETFONT:
    {
        // A text list takes its row height from the font's full height; an owner-drawn list keeps
        // what its owner measured.
        s.font = reinterpret_cast<HFONT>(wParam);
        if (!OwnerDrawn(StyleOf(h)) && s.font)
        {
            HDC dc = GetDC(h);
            HGDIOBJ old = SelectObject(dc, s.font);
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(h, dc);
            s.itemHeight = std::max<int>(1, tm.tmHeight);
        }
        // LOWORD(lParam) only decides the repaint; the font and height change either way.
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        // The list asks for arrow keys and characters, so the dialog's own keyboard handling
        // passes them on.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
        return Insert(h, s, -1, lParam);
    case LB_INSERTSTRING:
        return Insert(h, s, index, lParam);
    case LB_DELETESTRING:
        if (!valid)
            return LB_ERR;
        // The selection is cleared if it was the deleted item, or moved up one if it lay below;
        // the remaining count is returned.
        s.items.erase(s.items.begin() + index);
        if (s.selected == index)
            s.selected = LB_ERR;
        else if (s.selected > index)
            --s.selected;
        // Keeps top on an existing item, or on 0 once the list is empty.
        s.top = std::clamp(s.top, 0, std::max(0, Count(s) - 1));
        InvalidateRect(h, nullptr, TRUE);
        return Count(s);
    case LB_RESETCONTENT:
        s.items.clear();
        s.selected = LB_ERR;
        s.top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return Count(s);
    case LB_SETCURSEL:
        SetSelection(h, s, index, false);
        // Passing -1 clears the selection yet returns LB_ERR, as any out-of-range index does.
        return valid ? index : LB_ERR;
    case LB_GETCURSEL:
        return s.selected;
    case LB_GETTEXTLEN:
        // The length is in UTF-16 code units, without the terminator.
        return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    case LB_GETTEXT:
    {
        if (!valid || !lParam)
            return LB_ERR;
        const Item& item = s.items[static_cast<size_t>(index)];
        // A list without strings writes the item's data through lParam instead and returns its
        // size.
        if (!HasStrings(StyleOf(h)))
        {
            *reinterpret_cast<ULONG_PTR*>(lParam) = item.data;
            return sizeof(ULONG_PTR);
        }
        auto* out = reinterpret_cast<LPTSTR>(lParam);
        // No buffer size is passed, so the caller must supply at least LB_GETTEXTLEN + 1 units.
        std::copy(item.text.begin(), item.text.end(), out);
        out[item.text.size()] = 0;
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETITEMDATA:
        return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        s.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_GETITEMRECT:
        if (!valid || !lParam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(h, s, index);
        return LB_OKAY;
    case LB_ITEMFROMPOINT:
    {
        bool outside = false;
        const int at = IndexAt(h, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        // The low word holds the clamped index; the high word is 1 when the point lies outside any
        // item.
        return MAKELONG(at, outside ? 1 : 0);
    }
    case LB_GETITEMHEIGHT:
        return s.itemHeight;
    case LB_SETITEMHEIGHT:
        // Only heights from 1 to 255 are accepted, and the high word of lParam is ignored.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        s.itemHeight = LOWORD(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // An empty list accepts index 0, so a reset list can still be scrolled to its start.
        if (!valid && !(index == 0 && Count(s) == 0))
            return LB_ERR;
        // No further than where the last item shows whole.
        s.top = std::min(index, MaxTop(h, s));
        InvalidateRect(h, nullptr, TRUE);
        return LB_OKAY;
    case WM_SIZE:
        // A list grown taller shows more rows at its end rather than an empty space.
        s.top = std::min(s.top, MaxTop(h, s));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        if (!HasStrings(StyleOf(h)))
            return LB_ERR;
        // A data-only list has no text to search. wParam is the item after which the search
        // starts.
        return Find(s, index, reinterpret_cast<LPCTSTR>(lParam), message == LB_FINDSTRINGEXACT);
    case WM_MOUSEACTIVATE:
        // A pop-up list is a combo box's dropped list: the focus stays with the combo box.
        return (StyleOf(h) & WS_POPUP) ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        // A pop-up list does not take the focus, leaving it with its combo box.
        if (!(StyleOf(h) & WS_POPUP))
            SetFocus(h);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (HasBar(h, s) && pt.x >= BarRect(h).left)
        {
            // The bar: an arrow moves a row, the thumb is taken, a press above or below it turns a page.
            const RECT track = TrackRect(h), thumb = ThumbRect(h, s);
            // A page is one row fewer than shown, so the last row of the old page becomes the
            // first of the new one; 7 rows scroll by 6.
            const int page = std::max(1, VisibleRows(h, s) - 1);
            if (pt.y < track.top)
                ScrollTo(h, s, s.top - 1);
            else if (pt.y >= track.bottom)
                ScrollTo(h, s, s.top + 1);
            else if (pt.y < thumb.top)
                ScrollTo(h, s, s.top - page);
            else if (pt.y >= thumb.bottom)
                ScrollTo(h, s, s.top + page);
            else
            {
                s.dragging = true;
                // grab keeps the pointer's distance from the thumb's top, so the thumb does not
                // jump when the drag starts. The capture keeps mouse moves arriving while the
                // pointer is outside the list.
                s.grab = pt.y - thumb.top;
                SetCapture(h);
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        }
        bool outside = false;
        const int at = IndexAt(h, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        // Clicks below the last item, or in a list with LBS_NOSEL, change nothing.
        if (outside || Count(s) == 0 || (StyleOf(h) & LBS_NOSEL))
            return 0;
        SetSelection(h, s, at, true);
        // A double-click first selects like a single click, then sends LBN_DBLCLK.
        if (message == WM_LBUTTONDBLCLK && (StyleOf(h) & LBS_NOTIFY))
            NotifyParent(h, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN:
    {
        if (Count(s) == 0 || (StyleOf(h) & LBS_NOSEL))
            return 0;
        // ListKeyTarget gets the key, the selection, the count and a page one row fewer than
        // shown. An empty result leaves the selection as it is.
        if (const std::optional<int> to =
                gf::ui::detail::ListKeyTarget(wParam, s.selected, Count(s), VisibleRows(h, s) - 1))
            SetSelection(h, s, *to, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.dragging)
        {
            const RECT track = TrackRect(h), thumb = ThumbRect(h, s);
            // Travel is how far the thumb can move in the track. The pointer's offset maps
            // linearly onto 0..MaxTop, rounded to the nearest row: travel 39, MaxTop 13 and y 20
            // give (260 + 19) / 39 = 7. ScrollTo clamps drags past either end.
            const int travel = (track.bottom - track.top) - (thumb.bottom - thumb.top);
            const int y = GET_Y_LPARAM(lParam) - s.grab - track.top;
            if (travel > 0)
                ScrollTo(h, s, (y * MaxTop(h, s) + travel / 2) / travel);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s.dragging)
        {
            s.dragging = false;
            // WM_CAPTURECHANGED comes when the capture has already gone elsewhere, so the capture
            // is released only while this list still holds it.
            if (GetCapture() == h)
                ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_MOUSEWHEEL:
    {
        // Three rows a notch; a list with nothing to scroll, or not under the pointer, leaves
        // the wheel to its parent.
        RECT window{};
        // The wheel message carries screen coordinates, hence the comparison with the window
        // rectangle.
        GetWindowRect(h, &window);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool under = at.x >= window.left && at.x < window.right && at.y >= window.top && at.y < window.bottom;
        if (MaxTop(h, s) == 0 || !under)
            return DefWindowProc(h, message, wParam, lParam);
        // Only whole notches count: a delta of 120 scrolls 3 rows up, -240 scrolls six rows down,
        // and less than one notch does nothing.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        ScrollTo(h, s, s.top - 3 * notches);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The window is repainted on either change because the focus frame and ODS_FOCUS both
        // depend on GetFocus.
        InvalidateRect(h, nullptr, TRUE);
        if (StyleOf(h) & LBS_NOTIFY)
            NotifyParent(h, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    default:
        // Everything else, painting included, goes to PaintOrDefault with Paint bound to this
        // window's state.
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
    }
}

LRESULT ListProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Ties ListState to the window through StateProc, with ListCreated paired with WM_CREATE and
    // ListMessage as the message handler.
    return gf::ui::detail::StateProc<ListState>(kList, WM_CREATE, h, message, wParam, lParam, ListCreated,
                                                ListMessage);
}
} // namespace

namespace gf::ui
{
void RegisterListBoxClass()
{
    // The class is registered under the standard name ListBox, with ListProc as its procedure.
    detail::RegisterControlClass(u"ListBox", ListProc);
}
} // namespace gf::ui
