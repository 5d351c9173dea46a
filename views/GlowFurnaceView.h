#pragma once
// The preview view, the upper row of the main frame's splitter and the view of
// the document template: it shows the flow's result at screen scale. For now a
// dark area that belongs to the document.

#include "platform/ui/RuntimeClass.h"
#include "platform/ui/View.h"

class CGlowFurnaceView : public CView
{
    DECLARE_DYNCREATE(CGlowFurnaceView)
public:
    BOOL OnEraseBkgnd(HDC dc);

protected:
    DECLARE_MESSAGE_MAP()
};
