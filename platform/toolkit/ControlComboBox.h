#pragma once
// CControlComboBox: an editable combo box on a toolbar (the "Find Object" box).
// Enter in its edit field closes an open list (taking its lit entry) and notifies
// the bar's owner with WM_NOTIFY, code CBN_XTP_EXECUTE, naming the control
// (NMBARCONTROL; its type is xtpControlComboBox). Its list keeps the texts
// searched for; it drops right under the box, as tall as the height given to it.

#include "platform/toolkit/CommandBar.h"
#include "platform/ui/ControlObjects.h"

// The WM_NOTIFY code of Enter in a bar's edit or combo box.
#define CBN_XTP_EXECUTE 100

class CControlComboBox : public CBarControl
{
public:
    explicit CControlComboBox(UINT id, int width = 100, LPCTSTR caption = nullptr);
    ~CControlComboBox() override;

    CString GetEditText() const;
    void SetEditText(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int AddString(LPCTSTR text) { return InsertString(-1, text); }
    // The list's exact search, which ignores letter case; -1 when none.
    int FindStringExact(int startAfter, LPCTSTR text) const;
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    CString GetLBText(int index) const;
    // The edit field (null when none).
    HWND GetEditCtrl() const;
    // All of the edit text selected, the caret scrolled into view.
    void SelectAllEditText();
    HWND GetComboWindow() const { return m_combo; }

    void OnPlaced() override;
    void OnAttached() override;
    // Enter in the edit field.
    void OnExecute();

private:
    static LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_combo = nullptr;
    WNDPROC m_editProc = nullptr;
};
