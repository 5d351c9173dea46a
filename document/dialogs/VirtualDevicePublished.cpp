// CVirtualDeviceDlg's published list: the records the effect's face shows, and their edits.

#include "document/dialogs/VirtualDeviceDlg.h"

#include "document/dialogs/VirtualDeviceControls.h"
#include "flow/GraphMaster.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

using namespace vdevice;

// Publishes parameter index row of the selected object as a new record at the end of m_Params. It
// refuses a pair that is already published and shows that record's label instead.
BOOL CVirtualDeviceDlg::PublishParameter(int row)
{
    CGraphMaster* flow = Flow();
    CGraphNode* node = flow ? flow->FindNode(m_nSelectedObject) : nullptr;
    if (!node)
        return FALSE;
    const GraphParameterItem* source = node->m_Params.GetAt(row);
    if (!source)
        return FALSE;
    for (int i = 0; i < m_Params.GetCount(); ++i)
    {
        const GraphParameterItem* record = m_Params.GetAt(i);
        if (!record || record->nBoundID != node->m_nID || record->nBoundParam != row)
            continue;
        CString label = record->strLabel;
        const int bar = label.Find(u'|');
        // Choice labels keep their options after '|': "Mode|A|B" is shown as "Mode,...". A label
        // that starts with '|' is shown whole.
        if (bar > 0)
            label = label.Left(bar) + u",...";
        AfxMessageBox(
            CString(u"Item already exist\nThis control already exist in the Visible Parameter Group as:\n'") +
                label + u"'",
            MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // The record copies the source's label, value, range, base type and special value, and is
    // bound to the object's id and parameter index. The new last row then becomes current.
    m_Params.Add(source->strLabel, source->dValue, source->dMin, source->dMax, BaseType(source->nType),
                 source->dSpecial, node->m_nID, row);
    ValidateRecords();
    RefillPublished(m_Params.GetCount() - 1);
    ShowCurrentRow();
    return TRUE;
}

// --- The published list ---

void CVirtualDeviceDlg::RefillPublished(int current)
{
    // The panel is rebuilt from m_Params, and the given row is made current and scrolled into
    // view.
    m_Params.FillPanel(m_wndPublished);
    m_nCurrentRow = current;
    m_wndPublished.SetCurrentRow(current);
    m_wndPublished.EnsureCurrentRowVisible();
    m_wndPublished.Redraw();
}

void CVirtualDeviceDlg::AddLabelRecord()
{
    m_Params.Add(u"Label", 0, 0, 0, TYPE_LABEL);
    RefillPublished(m_Params.GetCount() - 1);
    ShowCurrentRow();
}

void CVirtualDeviceDlg::AddTextRecord()
{
    m_Params.Add(u"Multiline Text", 0, 0, 0, TYPE_TEXT);
    RefillPublished(m_Params.GetCount() - 1);
    ShowCurrentRow();
}

void CVirtualDeviceDlg::AddSpaceRecord()
{
    m_Params.Add(u"Label", 0, 0, 10, TYPE_SPACE);
    RefillPublished(m_Params.GetCount() - 1);
    ShowCurrentRow();
}

void CVirtualDeviceDlg::RemoveRecord(int row)
{
    // Out-of-range rows, including those above 30, are ignored. After a removal the selection goes
    // back to row 0.
    if (row < 0 || row > 30 || row >= m_Params.GetCount())
        return;
    m_Params.RemoveAt(row);
    RefillPublished(0);
    ShowCurrentRow();
}

void CVirtualDeviceDlg::MoveRecord(int direction)
{
    // direction is added to the current row. Row 3 with -1 swaps with row 2 and the selection
    // follows it to row 2; a move past either end does nothing.
    const int row = m_nCurrentRow;
    const int other = row + direction;
    if (row < 0 || row > 30 || other < 0 || other >= m_Params.GetCount() || row >= m_Params.GetCount())
        return;
    m_Params.Swap(row, other);
    RefillPublished(other);
    ShowCurrentRow();
}

void CVirtualDeviceDlg::ShowCurrentRow()
{
    // Loads the current record into the edit fields, with numbers cut to thousandths and '|'
    // turned into line breaks. With no record the fields get zeros and an empty label. Before the
    // window exists, only the members are set.
    const GraphParameterItem* record = m_Params.GetAt(m_nCurrentRow);
    m_dCurrent = record ? CutToThousandths(record->dValue) : 0;
    m_dMin = record ? CutToThousandths(record->dMin) : 0;
    m_dMax = record ? CutToThousandths(record->dMax) : 0;
    m_dSpecial = record ? CutToThousandths(record->dSpecial) : 0;
    m_strAdjust = record ? record->strLabel : CString();
    m_strAdjust.Replace(u"|", u"\r\n");
    m_nSliderLook = 0;
    if (!m_hWnd)
        return;
    // m_nUpdating stays raised while the controls are written, and drops back afterwards.
    ++m_nUpdating;
    SetItemText(kAdjustValues, m_strAdjust);
    SetItemNumber(kCurrentValue, m_dCurrent);
    SetItemNumber(kMinimumValue, m_dMin);
    SetItemNumber(kMaximumValue, m_dMax);
    SetItemNumber(kSpecialValue, m_dSpecial);
    // Only slider rows show the slider look combo, and its selection is reset to the first entry.
    ShowItem(kSliderLook, record && BaseType(record->nType) == TYPE_SLIDER ? SW_SHOW : SW_HIDE);
    ::SendMessage(GetItem(kSliderLook), CB_SETCURSEL, 0, 0);
    --m_nUpdating;
}

void CVirtualDeviceDlg::SetItemNumber(int id, double value)
{
    SetItemText(id, NumberText(value));
}

// The reverse of ShowCurrentRow: writes the edit fields back into the current record and its panel
// row, and derives the maximum and special value where the row's type fixes them.
void CVirtualDeviceDlg::TakeEdits()
{
    GraphParameterItem* record = m_Params.GetAt(m_nCurrentRow);
    if (!record)
        return;
    CString label = m_strAdjust;
    // "\r\n" is reduced to "\n" first, so each line break is counted once.
    label.Replace(u"\r\n", u"\n");
    int lines = 0;
    for (int i = 0; i < label.GetLength(); ++i)
        if (label[i] == u'\n')
            ++lines;
    label.Replace(u"\n", u"|");
    const int type = BaseType(record->nType);
    double maximum = m_dMax;
    // "Off\r\nLow\r\nHigh" has 2 breaks and becomes "Off|Low|High". One-of-many and combo rows get
    // maximum 2, push buttons get 3, and other types keep the typed maximum.
    if (type == TYPE_ONEOFMANY || type == TYPE_COMBO)
        maximum = lines;
    else if (type == TYPE_PUSHBUTTON)
        maximum = lines + 1;
    m_dMax = maximum;
    double special = m_dSpecial;
    // Slider looks 1 to 5 set the special value to 0, 10, 20, 30 or 40; look 0 keeps the typed
    // value.
    if (type == TYPE_SLIDER && m_nSliderLook > 0 && m_nSliderLook <= 5)
        special = (m_nSliderLook - 1) * 10;
    m_dSpecial = special;
    // The bounds are ordered before clamping, so a reversed range still works. With minimum 10,
    // maximum 0 and current 15, the value becomes 10.
    const double value = std::clamp(m_dCurrent, std::min(m_dMin, maximum), std::max(m_dMin, maximum));
    // What its object takes from the row (the edits show numbers cut to thousandths):
    // the value, the text of a text row, the second coordinate of a position row.
    const bool valueSet = TypedDiffers(value, record->dValue);
    const bool textSet = TakesText(type) && label != record->strLabel;
    const bool secondSet = TakesSecondValue(type) && TypedDiffers(special, record->dSpecial);
    // Only bound rows with a real change are recorded, and StoreIntoGroup later pushes exactly
    // those pairs to their objects.
    if (record->nBoundID > 0 && (valueSet || textSet || secondSet))
        m_EditedValues.insert({record->nBoundID, record->nBoundParam});
    record->strLabel = label;
    record->dMin = m_dMin;
    record->dMax = maximum;
    record->dValue = value;
    record->dSpecial = special;
    record->nType = type;
    // The panel row is rewritten in place, so the list is not refilled and the selection stays.
    m_wndPublished.SetRow(m_nCurrentRow, label, record->dValue, record->dMin, record->dMax,
                          static_cast<BYTE>(type), special);
    m_wndPublished.Redraw();
    // The maximum and special fields are written back because they may have been derived above.
    if (m_hWnd)
    {
        ++m_nUpdating;
        SetItemNumber(kMaximumValue, maximum);
        SetItemNumber(kSpecialValue, special);
        --m_nUpdating;
    }
}
