#pragma once
// The workspace view, the lower row of the main frame's splitter, in which the
// user edits the flow. For now a dark area that belongs to the document.

#include "platform/ui/RuntimeClass.h"
#include "platform/ui/View.h"

class CImageConnectionView : public CView
{
    DECLARE_DYNCREATE(CImageConnectionView)
public:
    BOOL OnEraseBkgnd(HDC dc);

protected:
    DECLARE_MESSAGE_MAP()
};
