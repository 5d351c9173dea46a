#pragma once
// CToolBar: a command bar of buttons loaded from a toolbar resource (its
// commands, separators and picture strip), in a frame or on its own in any
// window (the editors' vertical toolbars). While it builds, it offers each
// command to its owner (WM_CREATECONTROL), which may put a control of its own
// in the button's place.

#include "platform/toolkit/CommandBar.h"

class CToolBar : public CCommandBar
{
public:
    // A standalone toolbar: a child of parent, commands to parent.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE800);
    // Replaces the controls with the resource's; FALSE when it does not exist.
    BOOL LoadToolBar(UINT resourceId);
    // The resource last loaded (0: none).
    UINT GetResourceID() const { return m_resourceId; }

private:
    UINT m_resourceId = 0;
};
