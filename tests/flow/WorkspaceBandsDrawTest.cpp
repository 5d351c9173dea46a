// The workspace paint in bands over the pool: a flow with links, groups, a Black Box,
// a circuit board, error badges and selection marks paints the same bytes at every
// thread count as painted at once on one thread.
#include "FlowTestObjects.h"
#include "WorkspaceFakes.h"
#include "flow/GraphGroup.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

using namespace flowtest;

namespace workspace_bands_test
{
namespace
{
constexpr int kViewW = 640, kViewH = 360;

// Four rows of ten chained objects, every third with a second input from the row
// above; two plain groups, a Black Box and a circuit board.
void BuildFlow(CGraphMaster& flow)
{
    for (CGraphNode* node : flow.m_Nodes)
    {
        node->m_nX = 2800;
        node->m_nY = 1800;
    }
    int above[10] = {};
    for (int row = 0; row < 4; ++row)
    {
        int left = 0;
        for (int col = 0; col < 10; ++col)
        {
            const int inputs = col % 3 == 2 && row > 0 ? 2 : 1;
            auto* node = Add(flow, new CGraphNode(u"Gaussian Blur", u"", u""), left,
                             inputs == 2 ? above[col] : 0);
            node->SetType(50);
            node->SetNumInputs(inputs);
            node->m_nX = 10 + col * 63;
            node->m_nY = 30 + row * 85;
            node->m_nWidth = 50;
            node->m_nHeight = 30;
            node->m_nStatus = (row * 10 + col) % 7 == 0 ? 1 : 0;
            left = above[col] = node->m_nID;
        }
    }
    const int first = int(flow.m_Nodes.GetSize()) - 40;
    for (int g = 0; g < 4; ++g)
    {
        for (int i = 0; i < 3; ++i)
            flow.m_Nodes[first + g * 10 + i * 1 + 1]->m_bMultiSelected = 1;
        flow.GroupSelection();
        if (g == 2)
            flow.MinimizeToBlackBox();
        if (g == 3)
            flow.MakeCircuitBoard();
    }
    flow.m_nCurrentGroup = 0;
    flow.m_nSelectedID = flow.m_Nodes[first + 15]->m_nID;
    flow.m_Nodes[first + 25]->m_bMultiSelected = 1;
    flow.m_Nodes[first + 26]->m_bMultiSelected = 1;
    flow.m_rcBand = CRect(300, 200, 420, 290);
}

TEST(WorkspaceBands, PaintGivesTheSameBytesAtEveryThreadCount)
{
    ScopedWorkspaceServices services;
    CGraphMaster flow;
    BuildFlow(flow);
    for (BOOL white : {FALSE, TRUE})
        ExpectSameBytesForEveryThreadCount(white ? "white" : "normal",
                                           [&]
                                           {
                                               Canvas canvas(kViewW, kViewH, RGB(1, 2, 3));
                                               flow.Draw(&canvas.dc, 0, 0, CRect(0, 0, kViewW, kViewH), 3.0f,
                                                         white);
                                               return canvas.Read().bgra;
                                           });
}
} // namespace
} // namespace workspace_bands_test
