// The parameter editor's in-place editors: the edit boxes of text and number
// rows, the drop-down lists of choice and font rows and the colour pop-up, and
// how their answers reach the rows.
#include "ui/controls/MultiControl.h"
#include "ui/controls/MultiControlShared.h"

#include "ui/controls/InPlaceComboBox.h"
#include "ui/controls/InplaceEdit.h"

#include "platform/gdi/Fonts.h"
#include "platform/toolkit/ColorPopup.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Opens the in-place editors over a row and takes their answers back into the row arrays. Each
// opener records its row first (m_nEditRow, m_nComboRow or m_nColorRow). The combo and colour
// handlers read that recorded row, while the edit handlers take the row from wParam. Live edit
// text is taken silently. The end of an edit, a list choice or a colour choice redraws and posts
// code 8 to the parent. LoadFontList builds the font names that font rows index.
void CMultiControl::OpenEdit(int row, const RECT& rect, const CString& text, BOOL numeric, BOOL multiline)
{
    auto* edit = new CInplaceEdit;
    edit->m_nRowId = row;
    edit->m_bNumeric = numeric ? 1 : 0;
    edit->m_nMin = 0;
    edit->m_nMax = 0; // no upper limit while typing; the row's range applies at the end
    m_nEditRow = row;
    const BOOL made = multiline ? edit->CreateMultiline(rect, this, text) : edit->Create(rect, this, text);
    if (!made)
    {
        delete edit;
        m_nEditRow = -1;
    }
}

void CMultiControl::OpenCombo(int row, const CStringArray& items, int current)
{
    m_nComboRow = row;
    // The list covers the row's hit rectangle, and its choice comes back through OnInplaceSelect,
    // which finds the row by m_nComboRow.
    new CInPlaceComboBox(this, m_rcRow[row], items, current);
}

void CMultiControl::OpenColorPopup(int row)
{
    const RECT& r = m_rcRow[row];
    // The pop-up's area runs from 85 pixels left of the row's right edge down to its bottom right,
    // in screen coordinates: a row of {0,10,200,25} gives client corners (115,10) and (200,25)
    // before conversion.
    POINT corners[2] = {{r.right - 85, r.top}, {r.right, r.bottom}};
    ::ClientToScreen(m_hWnd, &corners[0]);
    ::ClientToScreen(m_hWnd, &corners[1]);
    m_nColorRow = row;
    auto* popup = new CColorPopup;
    const RECT area{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    // Colour rows keep a COLORREF in their double value and special; truncating through long long
    // gives back the colour bits.
    const auto colour = [](double v) { return static_cast<COLORREF>(static_cast<long long>(v)); };
    if (!popup->Create(area, this, CPS_XTP_SELFDELETE | CPS_XTP_MORECOLORS, colour(m_dValue[row]),
                       colour(m_dSpecial[row])))
    {
        delete popup;
        return;
    }
    popup->SetFocus();
}

void CMultiControl::LoadFontList()
{
    // Filled once; later calls keep the first list, so a font row's index stays stable between
    // openings.
    if (m_arrFonts.GetSize() > 0)
        return;
    std::vector<CString> names;
    for (CString face : gf::InstalledFontFamilies())
    {
        // Names are stripped of '@' and skipped when that leaves them empty. A name equal to an
        // earlier one except for case is dropped, so the first spelling wins.
        face.Remove(u'@');
        if (face.IsEmpty())
            continue;
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const CString& n) { return n.CompareNoCase(face) == 0; });
        if (!known)
            names.push_back(face);
    }
    // Sorted case-sensitively, with "Default" placed at index 0, so a font row's value i at or
    // above 1 is the i-th sorted family.
    std::stable_sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    m_arrFonts.Add(u"Default");
    for (const CString& n : names)
        m_arrFonts.Add(n);
}

void CMultiControl::TakeEditText(int row, LPCTSTR text)
{
    // Rows out of range or beyond the row count are ignored.
    if (row < 0 || row >= kRows || row >= m_nRowCount)
        return;
    const CString value = text ? CString(text) : CString();
    const int type = BaseType(row);
    // Only edit and number rows take text; other row types are left unchanged.
    if (type == TYPE_EDIT || type == TYPE_MULTIEDIT)
    {
        if (m_strText[row] != value)
            m_strText[row] = value;
    }
    else if (type == TYPE_INTEGER)
    {
        // strtol reads a leading integer, and text without one gives 0. With min 1 and max 10,
        // "25" becomes 10 and "" becomes 1.
        const std::string digits = value.ToUtf8();
        const long n = std::strtol(digits.c_str(), nullptr, 10);
        // Lowered to the maximum first, so a minimum above it wins.
        m_dValue[row] = static_cast<double>(std::max(std::min(n, static_cast<long>(McTrunc(m_dMax[row]))),
                                                     static_cast<long>(McTrunc(m_dMin[row]))));
    }
}

LRESULT CMultiControl::OnInplaceChange(WPARAM wParam, LPARAM lParam)
{
    // Live changes update the row without a redraw or a notification.
    TakeEditText(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    return 0;
}

LRESULT CMultiControl::OnInplaceEndEdit(WPARAM wParam, LPARAM lParam)
{
    TakeEditText(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    m_nEditRow = -1;
    Redraw();
    NotifyParent(8);
    return 0;
}

LRESULT CMultiControl::OnInplaceSelect(WPARAM, LPARAM lParam)
{
    const int row = m_nComboRow;
    if (row >= 0 && row < kRows && row < m_nRowCount)
    {
        // The chosen index is raised to the row's minimum first. Then a list row caps it at its
        // maximum and a font row at the last font. With 5 fonts, 7 becomes 4 and the row's text
        // becomes that font's name. With no fonts the index becomes -1 and the text is kept.
        int index = static_cast<int>(lParam);
        index = std::max(index, McTrunc(m_dMin[row]));
        const int type = BaseType(row);
        if (type == TYPE_COMBO)
            index = std::min(index, McTrunc(m_dMax[row]));
        else if (type == TYPE_FONTCOMBO)
        {
            index = std::min(index, static_cast<int>(m_arrFonts.GetSize()) - 1);
            if (index >= 0)
                m_strText[row] = m_arrFonts[index];
        }
        m_dValue[row] = index;
    }
    // The redraw and code 8 happen even when the recorded row is out of range.
    Redraw();
    NotifyParent(8);
    return 0;
}

LRESULT CMultiControl::OnColorSelected(WPARAM wParam, LPARAM)
{
    const int row = m_nColorRow;
    if (row >= 0 && row < kRows && row < m_nRowCount)
        m_dValue[row] = static_cast<double>(static_cast<uint32_t>(wParam));
    Redraw();
    NotifyParent(8);
    return 0;
}
