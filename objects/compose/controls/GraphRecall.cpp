/*
 * Keeps six banks of parameter values taken from the object wired to input 1, each as text in a
 * hidden row from kRowBank0 on. A store passes the linked object's recordable rows through
 * RecordTag and MakeRecord into one string. A recall walks the same rows in the same order, pulls
 * records one by one with NextRecord and applies each through ApplyRecord when its tag matches the
 * row's. It then calls the object's OnParamChanged for each row that changed. A recall therefore
 * lines records up with rows by position, and depends on the object having the same recordable
 * rows in the same order as at the store. Process only turns the output bitmap grey.
 */
#include "objects/compose/controls/GraphRecall.h"

#include "flow/GraphMaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

GF_REGISTER_NODE(NODE_RECALL, CGraphRecall)

namespace
{
// There are six banks: the six hidden rows made in the constructor and the six push-button items.
constexpr int kBanks = 6;

// The record tag of a parameter type, 0 for a type that has no record (greyed
// rows, whose type is raised by TYPE_DISABLED, included).
TCHAR RecordTag(int type)
{
    // Types not listed, such as labels and buttons, give 0 and are skipped in both store and
    // recall, which keeps records and rows in step.
    switch (type)
    {
    case TYPE_SLIDER:
    case TYPE_EXPSLIDER:
    case TYPE_GAMMASLIDER:
    case TYPE_LOGSLIDER:
        return u'D';
    case TYPE_CHECKBOX:
    case TYPE_CHECKBOXDISABLENEXT:
    case TYPE_CHECKBOXDISABLENEXTUNTIL:
        return u'C';
    case TYPE_ONEOFMANY:
    case TYPE_COLOR:
    case TYPE_FONTCOMBO:
    case TYPE_INTEGER:
        return u'I';
    case TYPE_POSITION:
    case TYPE_POSITIONBALL:
    case ZV_POSITIONBALLFLAT:
        return u'P';
    case TYPE_IMGFILE:
    case TYPE_EDIT:
    case TYPE_MULTIEDIT:
    case TYPE_IMGFILEBROWSER:
        return u'S';
    default:
        return 0;
    }
}

// The leading decimal number of a text (white space skipped), 0 without one.
double ReadNumber(const CString& text)
{
    // strtod skips leading white space and stops at the first character that cannot continue a
    // number; for example, "12.5abc" gives 12.5. It also reads texts such as "inf".
    const std::string s = text.ToUtf8();
    return std::strtod(s.c_str(), nullptr);
}

// The leading decimal integer of a text, saturated to the int range; 0 without one.
int ReadInteger(const CString& text)
{
    const std::string s = text.ToUtf8();
    // strtoll saturates to the long long range on overflow, and the result is then clamped to int;
    // for example, "3000000000" gives INT_MAX.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

CString MakeRecord(const CGraphNode& node, int row, TCHAR tag)
{
    const double value = node.GetParamValue(row);
    CString record;
    switch (tag)
    {
    case u'D':
        // Three decimals, so "12.5" is stored as "##D12.500" and finer steps are rounded.
        record.Format(u"##D%.3f", value);
        break;
    case u'C':
        // Only on or off is kept; on recall "1" maps to the row's maximum and anything else to its
        // minimum.
        record = node.GetParamIsTRUE(row) ? u"##C1" : u"##C0";
        break;
    case u'I':
        // The value is stored as a whole number through TruncToInt.
        record.Format(u"##I%d", CGraphControl::TruncToInt(value));
        break;
    case u'P':
        // A point keeps both its value and its special coordinate, two decimals each, joined by
        // "|".
        record.Format(u"##P%.2f|%.2f", value, node.GetParamSpecial(row));
        break;
    default:
        record = CString(u"##S") + node.GetParamLabel(row);
        break;
    }
    return record;
}

// Writes one record's value text into the row, clamped to the row's range;
// true when the row changed.
bool ApplyRecord(CGraphNode& node, int row, TCHAR tag, const CString& value)
{
    GraphParameterItem* item = node.GetParamRecord(row);
    // The value before the change is kept so the final comparison can tell whether the clamped
    // write changed the row.
    const double before = item->dValue;
    switch (tag)
    {
    case u'D':
        node.SetParamValue(row, ReadNumber(value));
        break;
    case u'C':
        node.SetParamValue(row, value == u"1" ? item->dMax : item->dMin);
        break;
    case u'I':
        node.SetParamValue(row, ReadInteger(value));
        break;
    case u'P':
    {
        const int bar = value.Find(u'|');
        // Without a "|", or with nothing before it, the record is skipped and the row stays as it
        // was.
        if (bar < 1)
            return false;
        node.SetParamValue(row, ReadNumber(value.Left(bar)));
        const double special = ReadNumber(value.Mid(bar + 1));
        const double specialBefore = node.GetParamSpecial(row);
        // The second coordinate has no range of its own: only finite numbers are taken.
        if (std::isfinite(special) && special != specialBefore)
        {
            node.m_Params.SetSpecial(row, special);
            // A changed second coordinate counts as a change even when the first coordinate did
            // not move. When the second coordinate is the same, the first one is judged by the
            // comparison at the end.
            return true;
        }
        break;
    }
    default:
        // Text rows are compared as text and written only when they differ.
        if (node.GetParamLabel(row) == value)
            return false;
        node.m_Params.SetLabel(row, value);
        return true;
    }
    return node.GetParamValue(row) != before;
}
} // namespace

namespace
{
constexpr NodeFrame kRecallFrame{.category = CATEGORY_BUILDINGBLOCK,
                                 .outputs = 0,
                                 .width = 50,
                                 .flags = NodeFlag::UpdateImmediately | NodeFlag::HelperObject};

// The rows before the banks', in stored order: label, type, default, min, max, special.
constexpr ParamRow kRecallRows[] = {
    {u"Store Parameters", TYPE_LABEL, 0, 0, 1},
    {u"1|2|3", TYPE_PUSHBUTTON, 0, 0, 3},
    {u"4|5|6", TYPE_PUSHBUTTON, 0, 0, 3},
    {u"Recall Parameters", TYPE_LABEL, 0, 0, 1},
    {u"1|2|3", TYPE_PUSHBUTTON, 0, 0, 3},
    {u"4|5|6", TYPE_PUSHBUTTON, 0, 0, 3},
    {u"Notes:", TYPE_MULTIEDIT, 0, 0, 1},
    {u"Hide Store Buttons", TYPE_CHECKBOX, 0, 0, 1},
};
// Bank rows must start right after the fixed rows, at row 8.
static_assert(std::size(kRecallRows) == CGraphRecall::kRowBank0);
} // namespace

CGraphRecall::CGraphRecall()
    : CGraphControl(
          u"Recall Parameters",
          u"This object can store all parameters of attached object and recall it. There are 6 banks",
          u"recall")
{
    ApplyFrame(*this, kRecallFrame);
    AddRows(*this, kRecallRows);
    // The banks' rows, kRowBank0 on, one hidden row per bank: "Dummy 1" and on.
    for (int b = 1; b <= kBanks; ++b)
    {
        CString dummy;
        dummy.Format(u"Dummy %d", b);
        // Bank b (from 1) keeps its records in the label of row kRowBank0 + b - 1.
        AddParameter(dummy, 0, 0, 1, TYPE_PLACEHOLDER, 0);
    }
}

int CGraphRecall::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Each 4-byte pixel gets the average of its first three bytes in all three, and the fourth
    // byte is untouched; for example, (30, 60, 90) becomes (60, 60, 60). The sum fits easily in
    // int.
    BYTE* p = m_bmpOutput.GetBits();
    const size_t count = static_cast<size_t>(m_bmpOutput.GetWidth()) * m_bmpOutput.GetHeight();
    for (size_t i = 0; i < count; ++i, p += 4)
        p[0] = p[1] = p[2] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
    return 1;
}

void CGraphRecall::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Recall", u"Recall Parameters", dc, sx, sy, selectedId, z);
}

int CGraphRecall::OnMouseMove(CPoint point)
{
    m_ptPointer = point;
    return SwitchMouseMove();
}

int CGraphRecall::OnMouseDown(CPoint point)
{
    // On a press the pointer is stored relative to the node's origin, while OnMouseMove stores it
    // in workspace coordinates.
    m_ptPointer = CPoint(point.x - m_nX, point.y - m_nY);
    return 0;
}

int CGraphRecall::OnDoubleClick(CPoint)
{
    // This toggles the size: while m_bSmall is 1 the box grows to 140 by 100, and the next
    // double-click returns it to 70 by 50.
    m_nWidth = m_bSmall ? 140 : 70;
    m_nHeight = m_bSmall ? 100 : 50;
    m_bSmall = !m_bSmall;
    return 0;
}

int CGraphRecall::OnButton(int param, int subButton)
{
    // Only items 1 to 3 exist in each button row; anything else is ignored but still reported as
    // handled.
    if (subButton < 1 || subButton > 3)
        return 1;
    switch (param)
    {
    case kRowStore123:
    case kRowStore456:
    {
        const bool first = param == kRowStore123;
        // The second row's items map to banks 3 to 5; for example, item 2 of "4|5|6" stores bank
        // 4, shown as bank 5.
        StoreBank(subButton - 1 + (first ? 0 : 3));
        // The matching recall item gets "~" and the store item gets "*", each at most once, to
        // show which banks hold data.
        MarkButtonItem(first ? kRowRecall123 : kRowRecall456, subButton, u"~");
        MarkButtonItem(param, subButton, u"*");
        break;
    }
    case kRowRecall123:
        RecallBank(subButton - 1);
        break;
    case kRowRecall456:
        // Item 1 of "4|5|6" recalls bank 3, shown as bank 4.
        RecallBank(subButton + 2);
        break;
    default:
        break;
    }
    return 1;
}

int CGraphRecall::OnParamChanged(int)
{
    // This runs on every parameter change: the checkbox turns the store rows into empty space or
    // back into push buttons.
    const int type = GetParamIsTRUE(kRowHideStore) ? TYPE_SPACE : TYPE_PUSHBUTTON;
    m_Params.SetType(kRowStore123, type);
    m_Params.SetType(kRowStore456, type);
    return 0;
}

void CGraphRecall::StoreBank(int bank)
{
    CGraphMaster* master = GetMaster();
    // An m_nInput1 of 0 means nothing is wired.
    if (!master || !m_nInput1 || bank < 0 || bank >= kBanks)
        return;
    CString text;
    // If no node is found, the bank is set to empty text, which clears it.
    if (const CGraphNode* linked = master->FindNode(m_nInput1))
    {
        for (int row = 0; row < linked->GetParamCount(); ++row)
        {
            if (const TCHAR tag = RecordTag(linked->GetParamType(row)))
                text += MakeRecord(*linked, row, tag);
        }
    }
    m_Params.SetLabel(kRowBank0 + bank, text);
}

CString CGraphRecall::NextRecord(const CString& text, int& position, CString& value)
{
    // A position past the end gives an empty tag, which stops RecallBank.
    if (position < 0 || position >= text.GetLength())
        return CString();
    const int start = text.Find(u"##", position);
    if (start < 0)
        return CString();
    // The tag is "##" plus one character, cut at the end of the text. For example, in
    // "##D12.500##C1" the first call gives the tag "##D", the value "12.500", and moves position
    // to 9.
    const int valueStart = std::min(start + 3, text.GetLength());
    const CString tag = text.Mid(start, valueStart - start);
    const int next = text.Find(u"##", valueStart);
    const int valueEnd = next < 0 ? text.GetLength() : next;
    value = text.Mid(valueStart, valueEnd - valueStart);
    position = valueEnd;
    return tag;
}

void CGraphRecall::RecallBank(int bank)
{
    CGraphMaster* master = GetMaster();
    CGraphNode* linked =
        master && m_nInput1 && bank >= 0 && bank < kBanks ? master->FindNode(m_nInput1) : nullptr;
    if (!linked)
        return;
    const CString text = GetParamLabel(kRowBank0 + bank);
    int position = 0;
    // Every record is read against the rows as they were before the recall; the
    // object hears of the changes afterwards, since its answer may grey rows.
    std::vector<int> changed;
    for (int row = 0; row < linked->GetParamCount(); ++row)
    {
        const TCHAR tag = RecordTag(linked->GetParamType(row));
        if (!tag)
            continue;
        CString value;
        const CString recordTag = NextRecord(text, position, value);
        // Running out of records stops the walk; the remaining rows keep their values.
        if (recordTag.IsEmpty())
            break; // no record left for this row or any later one
        // On a tag mismatch the record is used up but not applied, so the next recordable row
        // reads the record after it.
        if (recordTag.GetLength() == 3 && recordTag[2] == tag && ApplyRecord(*linked, row, tag, value))
            changed.push_back(row);
    }
    // Notification comes only after all records are written, so the writes are not affected by
    // rows the object may grey in its answer.
    for (int row : changed)
        linked->OnParamChanged(row);
}

void CGraphRecall::MarkButtonItem(int row, int k, LPCTSTR mark)
{
    if (!GetParamRecord(row))
        return;
    const CString label = GetParamLabel(row);
    if (label.IsEmpty())
        return;
    std::vector<CString> items;
    // Splits at each "|": "1|2|3" gives "1", "2" and "3", and two bars in a row give an empty
    // item.
    for (int start = 0;;)
    {
        const int bar = label.Find(u'|', start);
        items.push_back(label.Mid(start, (bar < 0 ? label.GetLength() : bar) - start));
        if (bar < 0)
            break;
        start = bar + 1;
    }
    // If the item already holds the mark, nothing changes, so repeated stores never double a mark;
    // for example, marking item 2 of "1|2*|3" with "*" leaves it as it is.
    if (k < 1 || k > static_cast<int>(items.size()) || items[k - 1].Find(mark) >= 0)
        return;
    items[k - 1] += mark;
    CString joined = items[0];
    for (size_t i = 1; i < items.size(); ++i)
        joined += CString(u"|") + items[i];
    m_Params.SetLabel(row, joined);
}
