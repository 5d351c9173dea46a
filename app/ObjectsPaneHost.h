#pragma once
// What the Objects pane asks of the main frame around it. The frame installs
// itself with CPaneDlg::SetHost when it creates the pane; without a host the
// pane shows no help, adds no object on a double click and opens no main image.

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CObjectsPaneHost
{
public:
    virtual ~CObjectsPaneHost() = default;
    // The application's main window (it opens the main image); null for none.
    virtual HWND GetMainWindow() = 0;
    // Fills the Quick Help pane: objectHelp 1 shows the object page of a kind.
    virtual void ShowHelp(const CString& text, const CString& title, const CString& info,
                          BOOL objectHelp) = 0;
    // Adds an object of a kind (or the plug-in of description, for 0xFFFFFF) to
    // the active document's workspace.
    virtual void AddObject(int type, const CString& description, const CString& name) = 0;
    // The application's "Add Objects with Double-Click" setting.
    virtual BOOL IsDoubleClickAdd() = 0;
    // The version of the per-user data the program brings.
    virtual int GetDataVersion() = 0;
};
