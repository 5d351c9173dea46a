// The quick-help diagnosis of objects and groups.
#include "FlowTestObjects.h"
#include "flow/GraphGroup.h"

#include <gtest/gtest.h>

using namespace flowtest;

namespace
{
// Expected items for a non-zero status: an object with one input and no link gets the unnumbered
// line, an object with two inputs gets one numbered line per missing link, and once every counted
// input is linked (or there are no inputs) the line is kNoData.
const char16_t* const kInput = u"<li><strong><font color=\"#800000\">Error:</font> Input has no link</strong></li>";
const char16_t* const kInput1 =
    u"<li><strong><font color=\"#800000\">Error:</font> Input #1 has no link</strong></li>";
const char16_t* const kInput2 =
    u"<li><strong><font color=\"#800000\">Error:</font> Input #2 has no link</strong></li>";
const char16_t* const kNoData = u"<li><strong><font color=\"#800000\">Error:</font> No Data Reach</strong></li>";

// Wraps items the way GetNodeHelpHtml wraps an object's lines; an object with no lines still gives
// the bare list, so an empty expectation becomes "<ul></ul>".
CString Ul(const CString& lines)
{
    return u"<ul>" + lines + u"</ul>";
}

// A control whose parameter 0 lists the source's parameters and selects one by its value.
class CHelpControl : public CGraphNode
{
public:
    // Parameter 0 starts at 0 within 0..2 and its labels are split at '|', so setting it to 2
    // picks the third label, Softness, which is what the binding line in ObjectLinesComeInOrder
    // expects.
    CHelpControl() : CGraphNode(u"Control test", u"", u"control")
    {
        SetBindingValues();
        AddParameter(u"Amount|Radius|Softness", 0, 0, 2, TYPE_ONEOFMANY);
    }
};
} // namespace

TEST(QuickHelp, ErrorLinesFollowInputLinksAndStatus)
{
    struct Case
    {
        // The count passed to SetNumInputs; which of link1 and link2 matter depends on it.
        int inputs;
        bool link1, link2;
        // Written straight into m_nStatus; 0 suppresses every error line.
        int status;
        CString expected;
    };
    // Status 0 gives no error line even with both inputs unlinked, as the last three cases show;
    // any other status gives the missing-link lines, or kNoData when no counted input lacks a
    // link.
    const Case cases[] = {
        {2, false, false, 1, CString(kInput1) + kInput2},
        {2, true, false, 1, kInput2},
        {2, false, true, 1, kInput1},
        {2, true, true, 2, kNoData},
        {1, false, false, 1, kInput},
        {1, true, false, 3, kNoData},
        {0, false, false, 1, kNoData},
        {2, false, false, 0, u""},
        {1, false, false, 0, u""},
        {0, false, false, 0, u""},
    };
    // A fresh graph for each case keeps ids, links and status from carrying over between cases.
    for (const Case& c : cases)
    {
        CGraphMaster flow;
        auto* source = Add(flow, new CSource(4, 4, 9));
        // An input id of 0 is the unlinked state; a linked input points at the source's id.
        auto* node = Add(flow, new CTwoInputs, c.link1 ? source->m_nID : 0, c.link2 ? source->m_nID : 0);
        node->SetNumInputs(c.inputs);
        node->m_nStatus = c.status;
        // The streamed values name the failing case in the test output.
        EXPECT_EQ(flow.GetNodeHelpHtml(node->m_nID, 0), Ul(c.expected))
            << c.inputs << " inputs, links " << c.link1 << c.link2 << ", status " << c.status;
    }
}

TEST(QuickHelp, AnObjectWhoseProcessingThrewShowsTheReasonInsteadOfNoDataReach)
{
    CGraphMaster flow;
    auto* source = Add(flow, new CSource(4, 4, 9));
    auto* node = Add(flow, new CTwoInputs, source->m_nID, source->m_nID);
    // Both inputs are linked, so without the failure the only line would be No Data Reach; the
    // failure text takes its place rather than adding a second line.
    node->SetFailure(u"Out of memory");
    EXPECT_EQ(flow.GetNodeHelpHtml(node->m_nID, 0),
              Ul(u"<li><strong><font color=\"#800000\">Error:</font> Out of memory</strong></li>"));
    // The same status and text left by the object itself keep the usual line.
    node->ClearFailure();
    EXPECT_EQ(flow.GetNodeHelpHtml(node->m_nID, 0), Ul(kNoData));
}

TEST(QuickHelp, ObjectLinesComeInOrder)
{
    CGraphMaster flow;
    CGraphGroup* group = flow.AddGroup(7);
    group->m_strName = u"Looks";
    auto* source = Add(flow, new CSource(4, 4, 9));
    source->m_strName = u"Blur";
    auto* control = Add(flow, new CHelpControl, source->m_nID);
    // Value 2 selects Softness, so the binding line reads source name, colon, label:
    // Blur:Softness.
    control->SetParamValue(0, 2);
    control->m_nGroup = 7;
    // A mask tag of 1 adds the Outputs data for Mask line, which comes last.
    control->m_nMaskTag = 1;
    control->m_nStatus = 1;
    // The order checked is error line, owner, binding, mask output.
    EXPECT_EQ(flow.GetNodeHelpHtml(control->m_nID, 0),
              Ul(CString(kNoData) + u"<li>Owner: 'Looks'</li><li>Binds to: Blur:Softness</li>"
                                    u"<li>Outputs data for Mask</li>"));

    // Group gone, control unlinked: empty owner name, no binding line.
    control->m_nGroup = 99;
    // Without an input the binding line disappears, since there is no source to name.
    control->m_nInput1 = 0;
    control->m_nMaskTag = 0;
    control->m_nStatus = 0;
    // The owner line stays while m_nGroup is non-zero, even though group 99 does not exist.
    EXPECT_EQ(flow.GetNodeHelpHtml(control->m_nID, 0), Ul(u"<li>Owner: ''</li>"));
}

TEST(QuickHelp, MissingObjectAndZeroIds)
{
    CGraphMaster flow;
    flow.AddGroup(3)->m_nMaskState = 2;
    // Object 0 with group 0 gives an empty string, not an empty list.
    EXPECT_EQ(flow.GetNodeHelpHtml(0, 0), u"");
    EXPECT_EQ(flow.GetNodeHelpHtml(42, 3), u"<ul></ul>") << "a non-zero object id ignores the group";
    // A group id that matches no group also gives an empty string, without the intro paragraph.
    EXPECT_EQ(flow.GetNodeHelpHtml(0, 4), u"") << "no such group";
}

TEST(QuickHelp, GroupMaskStates)
{
    const CString intro =
        u"<p>Groups are logical components made from objects. In order to make fully self contained group you need "
        u"to use Bridge Pins for all its Inputs and Outputs.<br>Also a Mask Channel can be added to the group which "
        u"will then apply to all objects inside.</p>";
    struct Case
    {
        int state;
        CString line;
    };
    const Case cases[] = {
        {2, u"<li><strong><font color=\"#953100\">Warrning:</font> Mask is not connected,</strong><br>Pocessing "
            u"without mask.</li>"},
        {1, u"<li><strong><font color=\"#800000\">Error:</font> Mask Connection.</strong><br>Mask is connected but "
            u"receive no data</li>"},
        {0, u""},
        {3, u""},
    };
    for (const Case& c : cases)
    {
        CGraphMaster flow;
        flow.AddGroup(5)->m_nMaskState = c.state;
        // The intro paragraph appears for any existing group; states other than 1 and 2 leave an
        // empty list after it.
        EXPECT_EQ(flow.GetNodeHelpHtml(0, 5), intro + Ul(c.line)) << c.state;
    }
}
