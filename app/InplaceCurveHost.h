#pragma once
// The Curves object's editor over the workspace: the rounded pop-up holding a
// tone-curve editor, and the curve read back from an editor.
#include "objects/adjust/tone/CurveEditorHost.h"

class CInplaceCurveHost : public ICurveEditorHost
{
public:
    bool OpenInplaceEditor(CWnd* parent, const CRect& rect, int objectId, COLORREF boxColor, const CString& title,
                           double tension, COLORREF fillColor, const std::vector<CurvePoint>& points) override;
    bool ReadCurve(CWnd* control, std::vector<CurvePoint>& points, BYTE table[256]) override;
};
