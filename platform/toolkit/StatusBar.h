#pragma once
// CStatusBar: the frame's status bar, a row of panes. A pane is an indicator id
// (its text the string of that id, shown while its command is enabled: the
// lock keys) or a text pane (id 0) whose text the program sets. Pane 0 takes
// the frame's prompts and idle text (WM_SETTEXT).

#include "platform/toolkit/PaintManager.h"
#include "platform/ui/ControlBar.h"

#include <vector>

// Pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CStatusBar : public CControlBar
{
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id; an indicator's width fits its text.
    BOOL SetIndicators(const UINT* ids, int count);
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    BOOL SetPaneText(int index, LPCTSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // Client rectangle of a pane after the last layout.
    void GetItemRect(int index, LPRECT rect) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnPaint();
    LRESULT OnSetTextMessage(WPARAM, LPARAM);
    LRESULT OnGetTextMessage(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    void Layout();

private:
    friend class CStatusCmdUI;
    struct Pane
    {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = 0;
        CString text;
        RECT rect{};
    };
    std::vector<Pane> m_panes;
};
