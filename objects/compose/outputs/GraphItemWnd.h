#pragma once
// CGraphItemWnd: a small child window that paints one flow object as the
// workspace shows it, centred on a dark background, for dialogs of other
// subsystems (the final export, the source generator, the virtual-effect
// editor). The owning dialog writes its members directly.

#include "platform/base/String.h"
#include "platform/ui/Wnd.h"

class CDC;
class CGraphMaster;
class CGraphNode;

class CGraphItemWnd : public CWnd
{
public:
    static constexpr UINT kControlId = 123456;

    CGraphItemWnd() = default;
    ~CGraphItemWnd() override = default;

    // Stores the id and, once the window exists, has it painted again.
    void SetObjectId(int id);

    int m_nDrawMode = 0;               // standalone object: 1 standard face, 0 face without icon
    CGraphMaster* m_pMaster = nullptr; // not owned; when set, the object comes from it
    CGraphNode* m_pNode = nullptr;     // not owned; drawn when no engine is set
    int m_nObjectId = 0;               // 0: the engine's Main Image object
    CString m_strText;                 // caption in the top-left corner

    // What painting draws of the client area, before it reaches the screen.
    void PaintInto(CDC* dc, const CRect& client);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// Creates window as a child of dialog over the placeholder control (its
// rectangle, control id 123456) and shows it; the placeholder is hidden in
// every case. TRUE when the window was created.
BOOL CreateWndOverPlaceholder(CWnd* window, CWnd* dialog, CWnd* placeholder);
