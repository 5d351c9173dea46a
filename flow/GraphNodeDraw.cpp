// The box-drawing operations of CGraphNode: socket positions, the workspace look
// and the object-list thumbnail. The socket positions are complete; the box look
// (Draw) and the thumbnail read from Modules/<keyword>.png belong to the box
// drawing, which replaces the two plain bodies below.

#include "flow/GraphNode.h"

#include <cstring>

CPoint CGraphNode::GetOutputSocketPos()
{
    if (m_bInBlackBox && !m_bBridgePin)
        return CPoint(m_nX + m_nCollapsedWidth + 20, m_nY + 10);
    return CPoint(m_nX + m_nWidth, m_nY + m_nHeight / 2);
}

CPoint CGraphNode::GetInputSocketPos(int input)
{
    if (m_bInBlackBox && !m_bBridgePin)
        return CPoint(m_nX - 20, m_nY + 10);
    if (m_nInputs < 2)
        return CPoint(m_nX, m_nY + m_nHeight / 2);
    if (input == 2)
        return CPoint(m_nX, m_nY + 2 * (m_nHeight / 3) + 4);
    return CPoint(m_nX, m_nY + m_nHeight / 3 - 4);
}

void CGraphNode::Draw(CDC*, int, int, int, float) {}

void CGraphNode::GetThumbnail(BYTE* rgb, int width, int height)
{
    // The list icon of an object without a thumbnail file.
    if (rgb && width > 0 && height > 0)
        std::memset(rgb, 64, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
}
