#pragma once
// The owner-drawn dark button that replaces the push buttons, check boxes and
// radio buttons of themed dialogs: gradient bodies in three colour schemes, a
// hover look, its own check state, special captions (">", "x>>>", "?",
// "http://...", "%+", "%-", "&>"), an optional image and an alternate caption
// shown while Shift is held.

#include "platform/base/String.h"
#include "platform/ui/ControlObjects.h"
#include "platform/ui/ImageList.h"

#include <memory>

class CBlackButton : public CButton
{
public:
    CBlackButton() = default;
    ~CBlackButton() override = default;

    // A new image list from the bitmap resource cut into pictures of width,
    // mask the transparent colour and the list's background colour.
    void CreateImageList(UINT bitmapId, int width, COLORREF mask);
    void SetImage(int index);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    virtual void DrawCaption(CDC* dc, RECT area, const CString& caption, BOOL withImage);
    HBRUSH CtlColor(HDC dc, UINT ctlColor);

    int m_bCheckBox = 0;
    int m_bRadio = 0;
    int m_nCheck = 0;
    int m_bDefault = 0;
    int m_bPressed = 0;
    int m_bFocused = 0;
    int m_bDisabled = 0;
    int m_bHover = 0;
    int m_bLatched = 0;
    int m_nScheme = 0;
    // On from the start: keyboard users see which check box or radio button has the focus.
    int m_bFocusRect = 1;
    int m_bHighlightFocused = 1;
    int m_bDarkDisabledBox = 0;
    COLORREF m_crText = RGB(0, 0, 0);
    int m_bBottomRow = 0;
    CString m_strAltCaption;
    int m_bMouseOver = 0;
    int m_bHighlight = 0;
    int m_bSpecial = 0;
    int m_bExpander = 0;
    std::unique_ptr<CImageList> m_pImages;
    int m_nImage = -1;

protected:
    void PreSubclassWindow() override;
    LRESULT OnGetDlgCodeMessage(WPARAM, LPARAM);
    LRESULT OnActivateMessage(WPARAM, LPARAM);
    LRESULT OnEnableMessage(WPARAM, LPARAM);
    LRESULT OnLoseHover(WPARAM, LPARAM);
    LRESULT OnKillFocusMessage(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 0; }
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    LRESULT OnSetStyle(WPARAM, LPARAM);
    LRESULT OnLeave(WPARAM, LPARAM);
    LRESULT OnSetCheck(WPARAM, LPARAM);
    LRESULT OnGetCheck(WPARAM, LPARAM) { return m_nCheck; }
    BOOL OnClicked();
    DECLARE_MESSAGE_MAP()

private:
    void ClearHover();
    void DrawPush(CDC* dc, const RECT& r);
    void DrawCheck(CDC* dc, const RECT& r);
    void DrawBody(CDC* dc, RECT body);
    void DrawArrow(CDC* dc, const RECT& r, COLORREF colour);
};
