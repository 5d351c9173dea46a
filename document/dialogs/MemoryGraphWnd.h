#pragma once
// CMemoryGraphWnd: a small bar graph of samples (the memory a full-size run
// holds, or the time each object took), with the lowest and highest value
// written beside it.

#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CMemoryGraphWnd : public CWnd
{
public:
    // Appends a sample; the lowest and highest sample are found anew.
    void AddValue(unsigned value);
    void Clear();

    // Draws the graph into dc over the client rectangle.
    void PaintInto(CDC* dc, const RECT& client) const;

    std::vector<unsigned> m_Values;
    unsigned m_nMin = 0;
    unsigned m_nMax = 100;
    CString m_strCaption = CString(u"Memory Allocations in Mb");
    int m_nDivisor = 1;
    COLORREF m_crBar = 0x808000;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    CString Label(unsigned value) const;
};
