/*
 * Keeps an indexed array of heap-allocated GraphParameterItem entries that the list owns: Add
 * creates them, while RemoveAt, RemoveAll and the destructor delete them. Loading an archive first
 * moves the current rows into a vector of unique_ptrs, reads the new entries, and fits each one
 * into the row at its index through LimitsFor and BringIntoRow. The old rows are freed when that
 * vector goes out of scope. FillPanel and ReadFromPanel move rows to and from an IMultiControl
 * editor. Accessors for labels, ranges, types and specials take the recursive lock; plain value
 * accessors do not.
 */
#include "flow/GraphParameter.h"
#include "flow/GraphConstants.h"
#include "flow/MultiControlInterface.h"
#include "platform/files/Archive.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Limits x to [min, max]; NaN and values below min give min.
double ClampToRange(double x, double min, double max)
{
    // Comparisons with NaN are false, so the negated test sends NaN to min. For example,
    // ClampToRange(NaN, 0, 1) gives 0.
    if (!(x >= min))
        return min;
    if (x > max)
        return max;
    return x;
}

// Longest text the editor hands back into a label.
constexpr int kMaxPanelText = 511;

constexpr double kAnyNumber = GraphParameterItem::kStoredNumberLimit;

int BaseType(int type)
{
    // Enable adds TYPE_DISABLED to a type and removes it again, so this recovers the base type of
    // a disabled row.
    return type >= TYPE_DISABLED ? type - TYPE_DISABLED : type;
}

// The bounds a stored entry is read into: those of the row the object made at its
// index, or any number an int holds for an entry beyond the object's rows. A list
// row also holds the index of every entry of the list it stores (lists grow as
// objects work, and one list holds an entry beyond its range), a push button the
// number of each of its buttons, a gamma slider what the editor lets it take.
void LimitsFor(const GraphParameterItem& stored, const GraphParameterItem* row, double& lo, double& hi)
{
    // An entry with no row at its index can hold anything within the int range.
    if (!row)
    {
        lo = -kAnyNumber;
        hi = kAnyNumber;
        return;
    }
    lo = row->dLimitMin;
    hi = row->dLimitMax;
    const int type = BaseType(row->nType);
    // The editor gives a gamma slider the range 0 to 10 whatever the row says.
    if (type == TYPE_GAMMASLIDER)
    {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 10.0);
    }
    // Each '|' in the label marks one more entry, and push buttons get one more on top. For
    // example, "a|b|c" has two separators, so a combo row limited to 1 can still hold 2, and a
    // push button can hold 3.
    if (type == TYPE_ONEOFMANY || type == TYPE_COMBO || type == TYPE_PUSHBUTTON)
    {
        double separators = 0;
        for (int i = 0; i < stored.strLabel.GetLength(); ++i)
            separators += stored.strLabel[i] == u'|' ? 1 : 0;
        hi = std::max(hi, std::min(separators + (type == TYPE_PUSHBUTTON ? 1 : 0), kAnyNumber));
    }
}

// Brings the numbers of an entry just read into what the row at its index can hold
// (row is null beyond the object's rows). Numbers that are not finite take the row's
// own, a value that is not a number the entry's minimum.
void BringIntoRow(GraphParameterItem& item, const GraphParameterItem* row)
{
    double lo = 0, hi = 0;
    LimitsFor(item, row, lo, hi);
    // A non-finite number is first replaced by the fallback and then clamped. For example, a dMin
    // of +infinity with a row dMin of 0 becomes 0. With no row, dMax falls back to the dMin
    // already fitted.
    const auto fit = [lo, hi](double x, double fallback)
    { return std::clamp(std::isfinite(x) ? x : fallback, lo, hi); };
    item.dMin = fit(item.dMin, row ? row->dMin : 0.0);
    item.dMax = fit(item.dMax, row ? row->dMax : item.dMin);
    // NaN takes dMin, while plus or minus infinity is clamped to hi or lo.
    item.dValue = std::isnan(item.dValue) ? item.dMin : std::clamp(item.dValue, lo, hi);
    const double special = std::isfinite(item.dSpecial) ? item.dSpecial : (row ? row->dSpecial : 0.0);
    // A point keeps its second coordinate in the special, a gamma slider the editor's
    // slider position: each within the row's bounds, as the value.
    const int type = BaseType(row ? row->nType : item.nType);
    const bool bounded = CGraphParameter::IsSecondCoordinateType(type) || type == TYPE_GAMMASLIDER;
    // Specials of other types are bounded only to the int range.
    item.dSpecial = bounded ? std::clamp(special, lo, hi) : std::clamp(special, -kAnyNumber, kAnyNumber);
    // Entries beyond the rows keep the default limits of plus or minus INT_MAX.
    if (row)
    {
        item.dLimitMin = row->dLimitMin;
        item.dLimitMax = row->dLimitMax;
    }
}

using Guard = std::lock_guard<std::recursive_mutex>;
} // namespace

// A last-shown value of 0 makes FillPanel show every row.
CGraphParameter::CGraphParameter() : m_nLastShown(0) {}

CGraphParameter::~CGraphParameter()
{
    RemoveAll();
}

const CString& CGraphParameter::Nop()
{
    // A function-local static, built once and returned by reference by GetLabel for a missing
    // entry.
    static const CString nop(u"Nop");
    return nop;
}

bool CGraphParameter::IsTextType(int type)
{
    return type == TYPE_IMGFILE || type == TYPE_EDIT || type == TYPE_FONTCOMBO || type == TYPE_MULTIEDIT ||
           type == TYPE_IMGFILEBROWSER;
}

bool CGraphParameter::IsSecondCoordinateType(int type)
{
    return type == TYPE_POSITION || type == TYPE_POSITIONBALL || type == ZV_POSITIONBALLFLAT;
}

GraphParameterItem* CGraphParameter::GetAt(int n) const
{
    // Does not lock by itself, and it can return null for a null entry stored within range.
    if (n < 0 || n >= GetCount())
        return nullptr;
    return m_Items[n];
}

void CGraphParameter::Add(LPCTSTR label, double value, double min, double max, int type, double special,
                          int boundId, int boundParam)
{
    const Guard guard(m_Lock);
    // The unique_ptr frees the item if adding it to the array throws. Ownership is released only
    // after the array holds the pointer.
    auto item = std::make_unique<GraphParameterItem>();
    item->strLabel = label;
    item->dValue = value;
    item->dMin = min;
    item->dMax = max;
    item->nType = type;
    item->dSpecial = special;
    item->nBoundID = boundId;
    item->nBoundParam = boundParam;
    m_Items.Add(item.get());
    item.release();
}

void CGraphParameter::RemoveAt(int n)
{
    const Guard guard(m_Lock);
    if (!GetAt(n))
        return;
    delete m_Items[n];
    m_Items.RemoveAt(n);
}

void CGraphParameter::RemoveAll()
{
    const Guard guard(m_Lock);
    for (GraphParameterItem* item : m_Items)
        delete item;
    m_Items.RemoveAll();
}

void CGraphParameter::Copy(const CGraphParameter& other)
{
    if (&other == this)
        return;
    // Both locks are taken together with deadlock avoidance. The self-check above keeps the same
    // mutex from being passed twice, and Add and RemoveAll relock the recursive lock.
    const std::scoped_lock guard(m_Lock, other.m_Lock);
    RemoveAll();
    for (const GraphParameterItem* src : other.m_Items)
    {
        // Null source entries are skipped, so later entries move down one index in the copy.
        if (!src)
            continue;
        Add(src->strLabel, src->dValue, src->dMin, src->dMax, src->nType, src->dSpecial, src->nBoundID,
            src->nBoundParam);
        // Add takes no limits, so they are copied separately.
        m_Items[GetCount() - 1]->dLimitMin = src->dLimitMin;
        m_Items[GetCount() - 1]->dLimitMax = src->dLimitMax;
    }
}

void CGraphParameter::CopyValues(const CGraphParameter& other)
{
    const std::scoped_lock guard(m_Lock, other.m_Lock);
    // Only the common prefix is copied, and entries whose types differ are left unchanged.
    const int count = std::min(GetCount(), other.GetCount());
    for (int i = 0; i < count; ++i)
    {
        GraphParameterItem* dst = GetAt(i);
        const GraphParameterItem* src = other.GetAt(i);
        if (!dst || !src || dst->nType != src->nType)
            continue;
        dst->dValue = src->dValue;
        if (IsTextType(src->nType))
            dst->strLabel = src->strLabel;
        if (IsSecondCoordinateType(src->nType))
            dst->dSpecial = src->dSpecial;
    }
}

// Compares dValue only. A pair with a null entry counts as equal, and a skip of -1 compares every
// index.
int CGraphParameter::ValuesEqual(const CGraphParameter& other, int skip) const
{
    if (GetCount() != other.GetCount())
        return 0;
    for (int i = 0; i < GetCount(); ++i)
    {
        if (i == skip)
            continue;
        const GraphParameterItem* a = GetAt(i);
        const GraphParameterItem* b = other.GetAt(i);
        if (a && b && a->dValue != b->dValue)
            return 0;
    }
    return 1;
}

void CGraphParameter::Swap(int n, int m)
{
    const Guard guard(m_Lock);
    if (!GetAt(n) || !GetAt(m))
        return;
    std::swap(m_Items[n], m_Items[m]);
}

double CGraphParameter::GetValue(int n) const
{
    const GraphParameterItem* p = GetAt(n);
    return p ? p->dValue : 0.0;
}

void CGraphParameter::SetValue(int n, double x)
{
    if (GraphParameterItem* p = GetAt(n))
        p->dValue = ClampToRange(x, p->dMin, p->dMax);
}

double CGraphParameter::GetNormalized(int n) const
{
    const GraphParameterItem* p = GetAt(n);
    // A zero-width range gives 0 instead of dividing by zero. For example, a range of 10 to 20
    // with value 15 gives 0.5.
    if (!p || p->dMax == p->dMin)
        return 0.0;
    return (p->dValue - p->dMin) / (p->dMax - p->dMin);
}

void CGraphParameter::SetNormalized(int n, double f)
{
    if (GraphParameterItem* p = GetAt(n))
        p->dValue = ClampToRange(p->dMin + f * (p->dMax - p->dMin), p->dMin, p->dMax);
}

void CGraphParameter::GetRange(int n, double& min, double& max) const
{
    const Guard guard(m_Lock);
    const GraphParameterItem* p = GetAt(n);
    if (!p)
        return;
    min = p->dMin;
    // For example, min 5 and max 5 report a max of 6.
    max = p->dMax == p->dMin ? p->dMin + 1.0 : p->dMax;
}

void CGraphParameter::SetRange(int n, double min, double max)
{
    const Guard guard(m_Lock);
    if (GraphParameterItem* p = GetAt(n))
    {
        p->dMin = min;
        p->dMax = max;
    }
}

void CGraphParameter::SetLimits(int n, double min, double max)
{
    const Guard guard(m_Lock);
    if (GraphParameterItem* p = GetAt(n))
    {
        // Arguments are ordered before storing, so (10, 2) is stored as 2 to 10. The limits take
        // effect only on later loads.
        p->dLimitMin = std::min(min, max);
        p->dLimitMax = std::max(min, max);
    }
}

double CGraphParameter::GetSpecial(int n) const
{
    const Guard guard(m_Lock);
    const GraphParameterItem* p = GetAt(n);
    return p ? p->dSpecial : 0.0;
}

void CGraphParameter::SetSpecial(int n, double v)
{
    const Guard guard(m_Lock);
    if (GraphParameterItem* p = GetAt(n))
        p->dSpecial = v;
}

int CGraphParameter::GetType(int n) const
{
    const Guard guard(m_Lock);
    const GraphParameterItem* p = GetAt(n);
    return p ? p->nType : -1;
}

void CGraphParameter::SetType(int n, int t)
{
    const Guard guard(m_Lock);
    if (GraphParameterItem* p = GetAt(n))
        p->nType = t;
}

CString CGraphParameter::GetLabel(int n) const
{
    const Guard guard(m_Lock);
    const GraphParameterItem* p = GetAt(n);
    return p ? p->strLabel : Nop();
}

void CGraphParameter::SetLabel(int n, LPCTSTR text)
{
    const Guard guard(m_Lock);
    if (GraphParameterItem* p = GetAt(n))
        p->strLabel = text;
}

void CGraphParameter::AppendLabel(int n, LPCTSTR text)
{
    const Guard guard(m_Lock);
    if (GraphParameterItem* p = GetAt(n))
        p->strLabel += text;
}

CString CGraphParameter::GetListItem(int n, int k) const
{
    const Guard guard(m_Lock);
    const GraphParameterItem* p = GetAt(n);
    // A negative k returns an empty string.
    if (!p || k < 0)
        return CString();
    CString rest = p->strLabel;
    // For example, with "a|b|c" and k = 1, the first pass cuts off "a", leaving "b|c", and the
    // second pass returns "b". A k of 5 runs out of separators and gives an empty string. An empty
    // label gives an empty entry 0.
    for (int index = 0;; ++index)
    {
        int sep = rest.Find(u'|');
        // No separator left, or one at the very start: the rest is one entry.
        if (sep <= 0)
            return index == k ? rest : CString();
        if (index == k)
            return rest.Left(sep);
        rest = rest.Mid(sep + 1);
    }
}

void CGraphParameter::SetAt(int n, LPCTSTR label, double value, double min, double max, int type, int boundId,
                            int boundParam)
{
    const Guard guard(m_Lock);
    GraphParameterItem* p = GetAt(n);
    if (!p)
        return;
    // The special, the limits and the published flag are left unchanged.
    p->strLabel = label;
    p->dValue = value;
    p->dMin = min;
    p->dMax = max;
    p->nType = type;
    p->nBoundID = boundId;
    p->nBoundParam = boundParam;
}

int CGraphParameter::GetBoundId(int n) const
{
    const GraphParameterItem* p = GetAt(n);
    return p ? p->nBoundID : 0;
}

int CGraphParameter::GetBoundParam(int n) const
{
    const GraphParameterItem* p = GetAt(n);
    return p ? p->nBoundParam : 0;
}

int CGraphParameter::IsTrue(int n) const
{
    const GraphParameterItem* p = GetAt(n);
    // Requires exact equality with dMax. For example, a checkbox with range 0 to 1 and value 1
    // gives 1.
    return p && p->dValue == p->dMax ? 1 : 0;
}

int CGraphParameter::IsEnabled(int n) const
{
    const Guard guard(m_Lock);
    const GraphParameterItem* p = GetAt(n);
    // A missing entry counts as enabled.
    return p && p->nType >= TYPE_DISABLED ? 0 : 1;
}

void CGraphParameter::Enable(int n, BOOL on)
{
    const Guard guard(m_Lock);
    GraphParameterItem* p = GetAt(n);
    if (!p)
        return;
    // Each direction applies the offset only once, so repeated calls change nothing.
    if (on && p->nType >= TYPE_DISABLED)
        p->nType -= TYPE_DISABLED;
    else if (!on && p->nType < TYPE_DISABLED)
        p->nType += TYPE_DISABLED;
}

int CGraphParameter::IsDiscrete(int n) const
{
    const GraphParameterItem* p = GetAt(n);
    if (!p)
        return 0;
    // Uses the raw type, so a disabled row matches no case and counts as not discrete.
    switch (p->nType)
    {
    case TYPE_CHECKBOX:
    case TYPE_LABEL:
    case TYPE_ONEOFMANY:
    case TYPE_COLOR:
    case TYPE_CHECKBOXDISABLENEXT:
    case TYPE_COMBO:
    case TYPE_FONTCOMBO:
    case TYPE_PUSHBUTTON:
    case TYPE_INTEGER:
    case TYPE_CHECKBOXDISABLENEXTUNTIL:
        return 1;
    case TYPE_SLIDER:
        // A slider is discrete only when its special is exactly 1, as SetSliderSpecial sets it.
        return p->dSpecial == 1.0 ? 1 : 0;
    default:
        return 0;
    }
}

void CGraphParameter::SetSliderSpecial(int n, BOOL on)
{
    GraphParameterItem* p = GetAt(n);
    if (p && p->nType == TYPE_SLIDER)
        p->dSpecial = on ? 1.0 : 0.0;
}

void CGraphParameter::MarkPublished(int n)
{
    if (GraphParameterItem* p = GetAt(n))
        p->bPublished = 1;
}

CString CGraphParameter::GetSignature() const
{
    const Guard guard(m_Lock);
    CString sig;
    bool first = true;
    for (const GraphParameterItem* p : m_Items)
    {
        // A null entry adds neither text nor a separator.
        if (!p)
            continue;
        if (!first)
            sig += u'|';
        first = false;
        // Text-valued and list types contribute only their kind, so their contents do not change
        // the signature. For example, a checkbox labelled "Invert" followed by a combo gives
        // "(On/Off) Invert|Selector".
        switch (p->nType)
        {
        case TYPE_LABEL:
            sig += u"*Label";
            break;
        case TYPE_EDIT:
        case TYPE_MULTIEDIT:
            sig += u"*EditBox";
            break;
        case TYPE_TEXT:
            sig += u"*Text";
            break;
        case TYPE_IMGFILE:
        case TYPE_IMGFILEBROWSER:
            sig += u"*File";
            break;
        case TYPE_CHECKBOX:
        case TYPE_CHECKBOXDISABLENEXT:
        case TYPE_CHECKBOXDISABLENEXTUNTIL:
            sig += u"(On/Off) ";
            sig += p->strLabel;
            break;
        case TYPE_ONEOFMANY:
        case TYPE_COMBO:
            sig += u"Selector";
            break;
        default:
            sig += p->strLabel;
            break;
        }
    }
    return sig;
}

void CGraphParameter::Serialize(CArchive& ar)
{
    SerializeWith(ar, false);
}

void CGraphParameter::SerializeBound(CArchive& ar)
{
    SerializeWith(ar, true);
}

void CGraphParameter::SerializeWith(CArchive& ar, bool bound)
{
    const Guard guard(m_Lock);
    if (ar.IsStoring())
    {
        // Each entry holds its label, value, min, max, special and type, then the two binding ints
        // in the bound form, then a trailing int 0.
        ar << static_cast<int>(GetCount());
        for (const GraphParameterItem* p : m_Items)
        {
            // A null entry still takes its index, as an empty record.
            const GraphParameterItem empty;
            const GraphParameterItem& item = p ? *p : empty;
            ar << item.strLabel << item.dValue << item.dMin << item.dMax << item.dSpecial << item.nType;
            if (bound)
                ar << item.nBoundID << item.nBoundParam;
            ar << 0;
        }
        return;
    }
    // The rows as the object made them say what each stored entry can hold.
    std::vector<std::unique_ptr<GraphParameterItem>> rows;
    // The vector takes ownership of the current rows, which then serve as the bounds for the
    // entries read, and it deletes them when it goes out of scope.
    for (GraphParameterItem* p : m_Items)
        rows.emplace_back(p);
    m_Items.RemoveAll();
    int count = 0;
    ar >> count;
    for (int i = 0; i < count; ++i)
    {
        auto item = std::make_unique<GraphParameterItem>();
        int reserved = 0;
        ar >> item->strLabel >> item->dValue >> item->dMin >> item->dMax >> item->dSpecial >> item->nType;
        if (bound)
            ar >> item->nBoundID >> item->nBoundParam;
        // The trailing int is read and ignored.
        ar >> reserved;
        BringIntoRow(*item, i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)].get() : nullptr);
        m_Items.Add(item.get());
        item.release();
    }
}

void CGraphParameter::FillPanel(IMultiControl& editor)
{
    const Guard guard(m_Lock);
    // The editor first gets every row. When a last-shown index is set, it is then cut down to that
    // index + 1 rows; for example, 3 shows 4 rows.
    editor.SetRowCount(GetCount());
    int count = GetCount();
    if (m_nLastShown > 0)
        count = m_nLastShown + 1;
    for (int i = 0; i < count; ++i)
    {
        GraphParameterItem* p = GetAt(i);
        if (!p)
            continue;
        if (p->nType == TYPE_PUSHBUTTON)
            p->dValue = 0;
        editor.SetRowMarked(i, p->bPublished);
        editor.SetRow(i, p->strLabel, p->dValue, p->dMin, p->dMax, static_cast<BYTE>(p->nType), p->dSpecial);
    }
    editor.SetRowCount(count);
}

void CGraphParameter::ReadFromPanel(IMultiControl& editor)
{
    const Guard guard(m_Lock);
    const int count = std::min(GetCount(), editor.GetRowCount());
    for (int i = 0; i < count; ++i)
    {
        GraphParameterItem* p = GetAt(i);
        // Placeholder rows are never written back.
        if (!p || p->nType == TYPE_PLACEHOLDER)
            continue;
        p->dValue = editor.GetValue(i);
        if (p->nType == TYPE_PUSHBUTTON)
            editor.SetValue(i, 0);
        // The editor's type code decides: a disabled row gives back only its value.
        const int rowType = editor.GetRowType(i);
        if (IsTextType(rowType))
            p->strLabel = editor.GetRowText(i).Left(kMaxPanelText);
        if (rowType == TYPE_GAMMASLIDER || rowType == TYPE_LOGSLIDER || IsSecondCoordinateType(rowType))
            p->dSpecial = editor.GetRowSpecial(i);
    }
}
