#pragma once
// The program's main window. For now an empty frame: it takes its placement
// from the profile when it is made and writes it back when it is closed, and it
// ends the message loop when it is destroyed.

#include "platform/ui/Wnd.h"

class CMainFrame : public CWnd
{
public:
    // Fills in the creation rectangle and style and sets ShowCommand() from the
    // profile's "Frame" section; FALSE stops creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Creates the frame and shows it with ShowCommand().
    BOOL LoadFrame(LPCTSTR title);
    int ShowCommand() const { return m_showCommand; }

protected:
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnMoveMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void NoteNormalRect();

    int m_showCommand = SW_SHOWMAXIMIZED;
    RECT m_normal{}; // the rectangle when neither maximised nor minimised (screen coordinates)
};
