#pragma once
// A small question asked inside the workspace next to the object it concerns.
// The flow arms it, the workspace draws it and the next left click answers and
// closes it. Answers: 0 none, 1 the first button, 2 the second.

#include "platform/base/Geometry.h"
#include "platform/base/String.h"

class CDC;

class CMiniBoxDraw
{
public:
    CMiniBoxDraw() = default;
    virtual ~CMiniBoxDraw() = default;

    // Arms the box (replacing a shown one); an empty second text gives one button.
    void Ask(LPCTSTR question, LPCTSTR first, LPCTSTR second, int x, int y, int tag1, int tag2, int id);
    // Draws a shown box at scroll (sx, sy) and scale f and records its buttons.
    void Draw(CDC* dc, int sx, int sy, float f);
    // Closes a shown box and returns its question id (0 when none was shown); the
    // answer is the button under the point, the second winning where both are.
    int HitTest(CPoint point);
    // The drawing records where it put the buttons, in workspace units.
    void SetButtonRects(const CRect& first, const CRect& second)
    {
        m_rcFirst = first;
        m_rcSecond = second;
    }

    int IsShown() const { return m_bShown; }
    int GetAnswer() const { return m_nAnswer; }
    int GetTag1() const { return m_nTag1; }
    int GetTag2() const { return m_nTag2; }
    int GetQuestionId() const { return m_nQuestion; }
    const CString& GetQuestion() const { return m_strQuestion; }
    const CString& GetFirstButton() const { return m_strFirst; }
    const CString& GetSecondButton() const { return m_strSecond; }
    CPoint GetPosition() const { return CPoint(m_nX, m_nY); }

    int m_bShown = 0;
    CString m_strQuestion = u"Default Question ?";
    CString m_strFirst = u"No";
    CString m_strSecond = u"Yes";
    int m_nX = 0, m_nY = 0;
    CRect m_rcFirst, m_rcSecond;
    int m_nTag1 = 0, m_nTag2 = 0;
    int m_nQuestion = 0;
    COLORREF m_clrBox = 0x65B7DA;
    COLORREF m_clrButton = 0xCA7135;
    int m_nAnswer = 0;
};
