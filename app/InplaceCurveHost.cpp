/*
 * Opens a curve editor inside an in-place pop-up over a parent window and reads the edited curve
 * back from it later. OpenInplaceEditor creates the pop-up first, loads tension, colour and points
 * into the editor, then creates the editor window in the pop-up's inner rectangle. ReadCurve takes
 * the same editor as a control and copies out its points and 256-entry table.
 */
#include "app/InplaceCurveHost.h"

#include "ui/controls/BlackProfile.h"
#include "ui/controls/InplaceWnd.h"

#include <cstring>

bool CInplaceCurveHost::OpenInplaceEditor(CWnd* parent, const CRect& rect, int objectId, COLORREF boxColor,
                                          const CString& title, double tension, COLORREF fillColor,
                                          const std::vector<CurvePoint>& points)
{
    if (!parent || !::IsWindow(parent->GetSafeHwnd()))
        return false;
    auto* popup = new CInplaceWnd;
    auto* editor = new CBlackProfile;
    // From here on the pop-up owns the editor and deletes both when it closes.
    if (!popup->Create(rect, parent, editor, objectId, boxColor, title))
    {
        delete editor;
        delete popup;
        return false;
    }
    editor->m_dTension = tension;
    editor->m_crCurve = fillColor;
    // The old points are cleared first, so the editor ends up holding only the points passed in,
    // in their given order.
    editor->RemoveAllPoints();
    for (const CurvePoint& p : points)
        editor->AddPoint(p.x, p.y);
    RECT inner;
    popup->GetInnerRect(&inner);
    if (!editor->Create(inner, popup))
    {
        // No delete here: destroying the pop-up window leaves the cleanup of both objects to it.
        popup->DestroyWindow();
        return false;
    }
    editor->SetRenderOptions(0, 0, 0, 0);
    editor->Recalculate();
    popup->SetFocus();
    return true;
}

bool CInplaceCurveHost::ReadCurve(CWnd* control, std::vector<CurvePoint>& points, BYTE table[256])
{
    // The control must be a curve editor with a live window; otherwise false is returned and
    // neither points nor table is touched.
    auto* editor = dynamic_cast<CBlackProfile*>(control);
    if (!editor || !::IsWindow(editor->GetSafeHwnd()))
        return false;
    points.clear();
    for (int i = 0; i < editor->GetPointCount(); ++i)
        points.push_back(CurvePoint{editor->GetPointX(i), editor->GetPointY(i)});
    // A null table skips the copy, so callers can ask for the points alone.
    if (table)
        std::memcpy(table, editor->m_Table, sizeof(editor->m_Table));
    return true;
}
