#pragma once
// CGraphParameter: the ordered list of typed parameters of a flow object or a
// group. An entry's index is its identity everywhere (records, bindings, crumbs,
// Parameters Group). Every accessor takes an index that may be out of range (or
// name a null entry) and then answers with a fixed neutral result.
//
// An object may relabel rows, change their ranges, types, specials or enabled
// states while it is processed on the flow's worker, while the UI thread reads
// them: those accessors, the panel transfer, the signature and the archive take
// the list's lock. Values are plain numbers and are read without it.

#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <mutex>

class CArchive;
class IMultiControl;

struct GraphParameterItem
{
    CString strLabel;  // name; the entries of a list; the value of a text-valued type
    double dValue = 0; // current value
    double dMin = 0;
    double dMax = 0;     // a switch is on when dValue equals dMax
    double dSpecial = 0; // second number, meaning by type
    int nBoundID = 0;    // Parameters Group lists only
    int nBoundParam = 0;
    int nType = 0;       // TYPE_ value; 100 placeholder; 150 and above disabled
    BYTE bPublished = 0; // exposed in the flow's Parameters Group
    // The widest values the row takes, as its owner declared them (an object's rows:
    // the range they were added with, or wider for a row whose range follows the
    // object's state). Not stored: a record read into the row has its numbers
    // brought into these bounds.
    double dLimitMin = -kStoredNumberLimit;
    double dLimitMax = kStoredNumberLimit;

    // Bound of every number read from a record: any of them converts to int.
    static constexpr double kStoredNumberLimit = 2147483647.0;
};

class CGraphParameter
{
public:
    CGraphParameter();
    virtual ~CGraphParameter();
    CGraphParameter(const CGraphParameter&) = delete;
    CGraphParameter& operator=(const CGraphParameter&) = delete;

    // The label of a parameter that does not exist.
    static const CString& Nop();

    int GetCount() const { return static_cast<int>(m_Items.GetSize()); }

    void Add(LPCTSTR label, double value, double min, double max, int type, double special = 0,
             int boundId = 0, int boundParam = 0);
    void RemoveAt(int n);
    void RemoveAll();
    // Deep copy of other's present entries; the copies are not published.
    void Copy(const CGraphParameter& other);
    // Takes values (and text or second coordinate where the type keeps them
    // there) from entries of other with the same index and type.
    void CopyValues(const CGraphParameter& other);
    // 1 when both lists have the same count and equal values except at index skip.
    int ValuesEqual(const CGraphParameter& other, int skip) const;
    void Swap(int n, int m);

    GraphParameterItem* GetAt(int n) const;
    double GetValue(int n) const;
    // Clamped to [min, max]; below min or not a number gives min.
    void SetValue(int n, double x);
    double GetNormalized(int n) const;
    void SetNormalized(int n, double f);
    // max is min + 1 when both are equal; outputs untouched for a missing entry.
    void GetRange(int n, double& min, double& max) const;
    void SetRange(int n, double min, double max);
    // Declares the widest range a row can have; a row added without it can hold any
    // number an int holds.
    void SetLimits(int n, double min, double max);
    double GetSpecial(int n) const;
    void SetSpecial(int n, double v);
    int GetType(int n) const;
    void SetType(int n, int t);
    CString GetLabel(int n) const;
    void SetLabel(int n, LPCTSTR text);
    void AppendLabel(int n, LPCTSTR text);
    // Entry k (0-based) of the "|"-separated list held in the label.
    CString GetListItem(int n, int k) const;
    void SetAt(int n, LPCTSTR label, double value, double min, double max, int type, int boundId = 0,
               int boundParam = 0);
    int GetBoundId(int n) const;
    int GetBoundParam(int n) const;
    int IsTrue(int n) const;
    int IsEnabled(int n) const;
    void Enable(int n, BOOL on);
    int IsDiscrete(int n) const;
    void SetSliderSpecial(int n, BOOL on);
    void MarkPublished(int n);
    void SetLastShown(int n) { m_nLastShown = n; }
    int GetLastShown() const { return m_nLastShown; }

    CString GetSignature() const;

    // Plain archive form (object and group records) and the form with bindings
    // (Parameters Group lists). Loading replaces every entry; numbers that are not
    // finite or lie beyond what the row at their index can hold are brought into it,
    // so that no object ever sees them (valid records load unchanged).
    void Serialize(CArchive& ar);
    void SerializeBound(CArchive& ar);

    void FillPanel(IMultiControl& editor);
    void ReadFromPanel(IMultiControl& editor);

    // Type sets shared with the editor and the plug-in interface.
    static bool IsTextType(int type);
    static bool IsSecondCoordinateType(int type);

    CArray<GraphParameterItem*, GraphParameterItem*> m_Items;
    int m_nLastShown;

private:
    void SerializeWith(CArchive& ar, bool bound);

    mutable std::recursive_mutex m_Lock;
};
