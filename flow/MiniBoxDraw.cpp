/*
 * Implements the in-workspace question box. Ask stores the texts, position, tags and id and
 * empties the button rectangles. Draw paints a 100 by 85 box with the question and one or two
 * buttons, and records where DrawLabelTag put each button. HitTest answers from those rectangles,
 * so a click before the first Draw closes the box with answer 0.
 */
#include "flow/MiniBoxDraw.h"
#include "flow/DrawTools.h"
#include "flow/GraphMaster.h"

namespace
{
bool Inside(const CRect& r, CPoint p)
{
    // The rectangle is half-open, so an empty one contains no point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

void CMiniBoxDraw::Ask(LPCTSTR question, LPCTSTR first, LPCTSTR second, int x, int y, int tag1, int tag2, int id)
{
    m_bShown = 1;
    m_strQuestion = question;
    m_strFirst = first;
    m_strSecond = second;
    m_nX = x;
    m_nY = y;
    m_rcFirst.SetRectEmpty();
    m_rcSecond.SetRectEmpty();
    m_nTag1 = tag1;
    m_nTag2 = tag2;
    m_nQuestion = id;
    m_nAnswer = 0;
}

int CMiniBoxDraw::HitTest(CPoint point)
{
    if (!m_bShown)
        return 0;
    m_nAnswer = 0;
    if (Inside(m_rcFirst, point))
        m_nAnswer = 1;
    // The second button is checked last, so where the two overlap it wins.
    if (Inside(m_rcSecond, point))
        m_nAnswer = 2;
    // Any click while shown closes the box, even one that hits no button.
    m_bShown = 0;
    return m_nQuestion;
}

void CMiniBoxDraw::Draw(CDC* dc, int sx, int sy, float f)
{
    if (!m_bShown)
        return;
    {
        CBrush brush(m_clrBox);
        CPen pen(PS_SOLID, flowdraw::Scaled(2.5, f), 0x202020);
        CFont font;
        flowdraw::MakeMenuFont(font, -flowdraw::Scaled(11, f));
        flowdraw::SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(flowdraw::ScaledRect(CRect(m_nX, m_nY, m_nX + 100, m_nY + 85), sx, sy, f),
                      CPoint(flowdraw::Scaled(15, f), flowdraw::Scaled(15, f)));
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(0x000000);
        CRect text = flowdraw::ScaledRect(CRect(m_nX + 5, m_nY + 5, m_nX + 95, m_nY + 51), sx, sy, f);
        dc->DrawText(m_strQuestion, &text, DT_CENTER | DT_WORDBREAK);
    }
    // A single button is centred at x + 50. Two buttons sit at x + 33 and x + 67.
    if (m_strSecond.IsEmpty())
    {
        m_rcFirst = CGraphMaster::DrawLabelTag(dc, m_strFirst, m_nX + 50, m_nY + 65, sx, sy, m_clrButton, 0x000000, f,
                                               FALSE);
        m_rcSecond.SetRectEmpty();
        return;
    }
    m_rcFirst =
        CGraphMaster::DrawLabelTag(dc, m_strFirst, m_nX + 33, m_nY + 65, sx, sy, m_clrButton, 0x000000, f, FALSE);
    m_rcSecond =
        CGraphMaster::DrawLabelTag(dc, m_strSecond, m_nX + 67, m_nY + 65, sx, sy, m_clrButton, 0x000000, f, FALSE);
}
