#include "flow/MiniBoxDraw.h"

namespace
{
bool Inside(const CRect& r, CPoint p)
{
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
    if (Inside(m_rcSecond, point))
        m_nAnswer = 2;
    m_bShown = 0;
    return m_nQuestion;
}
