#pragma once
// The tone-curve editor control and its in-place window belong to the themed controls,
// a layer above the objects. The program registers this host at start-up; until it
// does, no in-place editor opens.

#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CWnd;

struct CurvePoint
{
    double x, y; // 0..1
};

class ICurveEditorHost
{
public:
    virtual ~ICurveEditorHost() = default;
    // Opens the rounded in-place window over `parent` (rect in its client coordinates)
    // for the object, titled and coloured like its box, with a curve editor in its
    // inner rectangle set to the spline tension and fill colour given, all render
    // options off, holding the points. The window reports every committed change to
    // its parent as WM_INPLACE_CHANGE (object id, editor control) and deletes the
    // control and itself when it closes. False when nothing was opened.
    virtual bool OpenInplaceEditor(CWnd* parent, const CRect& rect, int objectId, COLORREF boxColor,
                                   const CString& title, double tension, COLORREF fillColor,
                                   const std::vector<CurvePoint>& points) = 0;
    // The points and the 256-entry table of an editor control; false when the control
    // is not a curve editor or its window is gone.
    virtual bool ReadCurve(CWnd* control, std::vector<CurvePoint>& points, BYTE table[256]) = 0;
};

void SetCurveEditorHost(ICurveEditorHost* host);
ICurveEditorHost* GetCurveEditorHost();
