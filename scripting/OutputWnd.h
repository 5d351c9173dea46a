#pragma once
// TOutputWnd: the read-only console of the script editor. It shows the compiler's
// messages, the script's trace lines and the run reports, one text line per entry,
// coloured by codes inside the text: the marker byte 0x07, a one- or two-digit foreground
// number, optionally a comma and a one- or two-digit background number, indexing a
// 16-colour palette. Every line starts in colour 1 on the window background.
//
// It keeps the last 1000 lines and follows new lines while its bottom line is the last
// one. Its vertical position is the index of the line drawn at the bottom edge, its
// horizontal position the pixels the text is shifted left. No keyboard, wheel, selection
// or copy. Lines are added on the UI thread only: a worker's trace lines reach it through
// the script host's synchronous WM_SCRIPT_TRACE.

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Wnd.h"

class CDC;

class TOutputWnd : public CWnd
{
public:
    TOutputWnd();
    ~TOutputWnd() override;

    void AddLine(const CString& text);
    void Clear();
    void SetTextFont(const LOGFONT& font);
    // Makes `line` the bottom line (clamped to -1..count - 1) and repaints at once.
    void ScrollToLine(int line);
    // Horizontal range 0..widest line - client width; the offset back to 0 when that is
    // 0 or less.
    void UpdateHorzScroll();

    // Reads the colour code at the start of text (which begins with the marker) and removes
    // it. fg and bg get the numbers read, -1 where the code has none.
    static void ParseColorCode(CString& text, int& fg, int& bg);
    static COLORREF PaletteColor(int index);

    int GetLineCount() const { return int(m_Lines.GetSize()); }
    const CString& GetLine(int i) const { return m_Lines[i]; }
    int GetBottomLine() const { return m_nBottomLine; }
    int GetHorzOffset() const { return m_nHorzOffset; }
    int GetWidestLine() const { return m_nWidestLine; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetCharWidth() const { return m_nCharWidth; }
    const LOGFONT& GetLogFont() const { return m_LogFont; }
    COLORREF GetBackground() const { return m_clrBackground; }
    // The scroll ranges and positions the console keeps.
    void GetVertScroll(int& min, int& max, int& pos) const;
    void GetHorzScroll(int& min, int& max, int& pos) const;

    static constexpr int kLineLimit = 1000;
    static constexpr TCHAR kMarker = 0x07;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void DrawLine(CDC* dc, const CString& text, int x, int y);
    int PieceWidth(CDC* dc, const CString& piece) const;
    void SetVertRange(int min, int max);
    void SetVertPos(int pos);
    void SetHorzRange(int min, int max);
    void SetHorzPos(int pos);
    void RepaintNow();

    CStringArray m_Lines;
    int m_nBottomLine = -1;
    int m_nDefaultColor = 1;
    COLORREF m_clrBackground;
    int m_nHorzOffset = 0;
    int m_nWidestLine = 0;
    CFont m_Font;
    LOGFONT m_LogFont{};
    int m_nCharWidth = 8;
    int m_nLineHeight = 16;
    HCURSOR m_hCursor = nullptr;
    int m_nVertMin = 0, m_nVertMax = 0, m_nVertPos = 0;
    int m_nHorzMin = 0, m_nHorzMax = 0, m_nHorzPos = 0;
};
