#pragma once
// The dark slider that replaces every trackbar of a themed dialog: its own
// range, position and modes, painted and driven by itself. It reports to its
// parent with posted WM_HSCROLL: the code in the low word (5 changing, 8
// committed, 0..3 keyboard steps), the position in the high word, lParam the
// slider. In jog mode a drag changes the value by the distance moved.

#include "platform/gdi/DC.h"
#include "platform/ui/ControlObjects.h"

class CBlackSlider : public CSliderCtrl
{
public:
    CBlackSlider() = default;

    virtual void NotifyParent(int code);
    virtual int GetRangeMax() { return m_nMax; }
    virtual int GetRangeMin() { return m_nMin; }
    virtual void SetRangeMin(int min) { m_nMin = min; }
    virtual void SetRangeMax(int max) { m_nMax = max; }
    virtual void SetRange(int min, int max, int mode);
    // The stored position, not clamped.
    virtual int GetPos() { return m_nPos; }
    // Stores the position (clamped unless unbounded), writes it into the buddy
    // and repaints; never notifies.
    virtual void SetPos(int pos);

    void SetEnabled(int enabled);
    // Couples an edit: every SetPos writes "%d" of (position − offset) × scale into it.
    void SetBuddy(CWnd* edit, double scale, int offset);
    void SetJogMode(int jog, int unbounded, float sensitivity);
    // A value typed into the buddy: stored with SetPos's clamping, repainted,
    // committed (code 8); the buddy's text stays.
    void SetPosAndCommit(int pos);

    int m_nMode = 0;
    int m_bShowFocusRect = 0;
    int m_bUnbounded = 0;
    POINT m_ptPress{0, 0};
    POINT m_ptCurrent{0, 0};
    float m_fSensitivity = 1.0f;
    int m_bJog = 0;
    int m_nDragState = 0;
    int m_bPending = 0;
    int m_nPressPos = 0;
    COLORREF m_crFill = RGB(86, 152, 223);
    int m_bHasFocus = 0;
    int m_bEnabled = 1;
    int m_nCountdown = 0;
    int m_nPos = 255;
    int m_nMax = 255;
    int m_nMin = 0;
    CWnd* m_pBuddy = nullptr;
    double m_dBuddyScale = 1.0;
    int m_nBuddyOffset = 0;

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnButtonUp(WPARAM, LPARAM);
    LRESULT OnFocus(WPARAM, LPARAM);
    LRESULT OnKillFocusMessage(WPARAM, LPARAM);
    LRESULT OnKeyDownMessage(WPARAM, LPARAM);
    LRESULT OnKeyUpMessage(WPARAM, LPARAM);
    LRESULT OnWheel(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void RepaintNow();
    // The value under the pointer (not jog); true when the position changed.
    bool TakeValueFrom(int x);
    bool TakeJogValue();
    void Paint(CDC* dc);
    void PaintJog(CDC* dc, const RECT& client);
};
