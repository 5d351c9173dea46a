// Stored settings that no row can hold (not numbers, infinities, 1e300, values beyond
// a row's range), in every row of every registered object kind: the flow opens, runs
// and saves, and every object sees only numbers its rows can hold. Under the
// sanitizers this is also the check that no object converts such a number unchecked.

#include "ObjectHarness.h"
#include "TempDir.h"
#include "objects/common/UserData.h"
#include "flow/GraphParameter.h"
#include "flow/NodeRegistry.h"
#include "platform/base/Exceptions.h"
#include "tests/DataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace objtest;

namespace
{
// The objects that write files (Write File, its thumbnails) write them into a temporary
// documents folder while a flow of every kind runs, never into the user's own.
struct DocumentsInTempFolder
{
    DocumentsInTempFolder() { CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Path() + "/")); }
    ~DocumentsInTempFolder() { CUserData::SetDocumentsFolderOverride(CString()); }
    TempDir dir;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// How one damaged record changes a row, from the row's own range.
struct Damage
{
    const char* name;
    double (*value)(double min, double max);
    double (*min)(double min, double max);
    double (*max)(double min, double max);
    double (*special)(double min, double max);
};

const Damage kDamages[] = {
    {"not a number", [](double, double) { return kNaN; }, [](double, double) { return kNaN; },
     [](double, double) { return kNaN; }, [](double, double) { return kNaN; }},
    {"1e300 within a range that claims to hold it", [](double, double) { return 1e300; },
     [](double, double) { return -1e300; }, [](double, double) { return 1e300; },
     [](double, double) { return 1e300; }},
    {"-1e300 within a range that claims to hold it", [](double, double) { return -1e300; },
     [](double, double) { return -1e300; }, [](double, double) { return 1e300; },
     [](double, double) { return -1e300; }},
    {"infinities", [](double, double) { return kInf; }, [](double, double) { return -kInf; },
     [](double, double) { return kInf; }, [](double, double) { return -kInf; }},
    {"above the row's range", [](double, double max) { return max + 1000; }, [](double min, double) { return min; },
     [](double, double max) { return max; }, [](double, double max) { return max * 1e6 + 1e6; }},
    {"below the row's range", [](double min, double) { return min - 1000; }, [](double min, double) { return min; },
     [](double, double max) { return max; }, [](double min, double) { return min * 1e6 - 1e6; }},
};

// The object of a kind in a flow Main Image -> object -> Output; the flow's own
// object for the Main Image and the Output kinds.
CGraphNode* PlaceKind(CGraphMaster& flow, int type)
{
    if (type == NODE_MAINIMAGE)
        return flow.FindNode(flow.m_nMainImageID);
    if (type == NODE_OUTPUT)
        return flow.FindNode(flow.m_nOutputID);
    CGraphNode* node = flow.CreateNode(type, 1);
    if (!node)
        return nullptr;
    flow.AddNode(node);
    if (node->m_nInputs >= 1)
        node->m_nInput1 = flow.m_nMainImageID;
    if (node->m_nInputs >= 2)
        node->m_nInput2 = flow.m_nMainImageID;
    if (node->m_nOutputs > 0)
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    return node;
}

std::vector<int> RegisteredKinds()
{
    std::vector<int> kinds;
    for (int type = 0; type < NODE_LAST; ++type)
    {
        if (FindNodeClass(type))
            kinds.push_back(type);
    }
    if (FindNodeClass(NODE_PLUGIN))
        kinds.push_back(NODE_PLUGIN);
    return kinds;
}

// Every number of every row of a loaded object is finite, an int holds it, and it
// lies within what the object's own row at that index can hold.
void ExpectRowsHeld(const CGraphNode& loaded, const CGraphNode& fresh)
{
    for (int i = 0; i < loaded.GetParamCount(); ++i)
    {
        const GraphParameterItem* p = loaded.m_Params.GetAt(i);
        ASSERT_NE(p, nullptr);
        for (double x : {p->dValue, p->dMin, p->dMax, p->dSpecial})
        {
            EXPECT_TRUE(std::isfinite(x)) << "row " << i;
            EXPECT_LE(std::fabs(x), GraphParameterItem::kStoredNumberLimit) << "row " << i;
        }
        const GraphParameterItem* row = fresh.m_Params.GetAt(i);
        if (!row)
            continue;
        const int type = row->nType % TYPE_DISABLED;
        // The editor lets a gamma slider take 0 to 10; a list row holds the index of
        // each entry it stores.
        const double lo = type == TYPE_GAMMASLIDER ? std::min(row->dLimitMin, 0.0) : row->dLimitMin;
        const double hi = type == TYPE_GAMMASLIDER ? std::max(row->dLimitMax, 10.0) : row->dLimitMax;
        EXPECT_GE(p->dValue, lo) << "row " << i;
        EXPECT_GE(p->dMin, lo) << "row " << i;
        // A point's second coordinate and a gamma slider's position are numbers of the row.
        if (CGraphParameter::IsSecondCoordinateType(type) || type == TYPE_GAMMASLIDER)
        {
            EXPECT_GE(p->dSpecial, lo) << "row " << i;
            EXPECT_LE(p->dSpecial, hi) << "row " << i;
        }
        if (type != TYPE_ONEOFMANY && type != TYPE_COMBO && type != TYPE_PUSHBUTTON)
        {
            EXPECT_LE(p->dValue, hi) << "row " << i;
            EXPECT_LE(p->dMax, hi) << "row " << i;
        }
    }
}
} // namespace

TEST(StoredSettings, UnholdableNumbersInEveryRowOfEveryKindAreBroughtIntoTheRows)
{
    DocumentsInTempFolder documents;
    const std::vector<int> kinds = RegisteredKinds();
    ASSERT_GT(kinds.size(), 100u);
    for (int type : kinds)
    {
        for (const Damage& damage : kDamages)
        {
            SCOPED_TRACE(testing::Message() << "type id " << type << ", " << damage.name);
            CGraphMaster flow;
            CGraphNode* node = PlaceKind(flow, type);
            ASSERT_NE(node, nullptr);
            for (int i = 0; i < node->GetParamCount(); ++i)
            {
                GraphParameterItem* p = node->m_Params.GetAt(i);
                const double min = p->dMin, max = p->dMax;
                p->dValue = damage.value(min, max);
                p->dMin = damage.min(min, max);
                p->dMax = damage.max(min, max);
                p->dSpecial = damage.special(min, max);
            }
            const int id = node->m_nID;
            const std::vector<BYTE> damaged = StoreBody(flow);

            // Opens.
            CGraphMaster opened;
            try
            {
                LoadBody(opened, damaged);
            }
            catch (const CException&)
            {
                ADD_FAILURE() << "the flow does not open";
                continue;
            }
            CGraphNode* loaded = opened.FindNode(id);
            ASSERT_NE(loaded, nullptr);
            ASSERT_EQ(loaded->m_nType, type);
            std::unique_ptr<CGraphNode> fresh(MakeObject(type));
            ExpectRowsHeld(*loaded, *fresh);

            // Runs, then saves and opens again to the same bytes.
            SetTestMainImage(opened, 24, 16);
            opened.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
            RunAndWait(opened, false);
            const std::vector<BYTE> saved = StoreBody(opened);
            CGraphMaster again;
            ASSERT_NO_THROW(LoadBody(again, saved));
            EXPECT_EQ(StoreBody(again), saved);
        }
    }
}

// Rows whose ranges follow an object's state (lists of lights, sources or recent
// programs, ranges chosen by another row) are stored as a run left them: a flow saved
// after a run reads back to the same bytes.
TEST(StoredSettings, FlowsSavedAfterARunReadBackByteForByte)
{
    DocumentsInTempFolder documents;
    for (int type : RegisteredKinds())
    {
        SCOPED_TRACE(testing::Message() << "type id " << type);
        CGraphMaster flow;
        CGraphNode* node = PlaceKind(flow, type);
        ASSERT_NE(node, nullptr);
        // Every row but texts and buttons at the top of its range, as the editor would
        // set it, twice, so that rows whose range another row chooses take their widest.
        for (int i = 0; i < 2 * node->GetParamCount(); ++i)
        {
            const int row = i % node->GetParamCount();
            const int t = node->GetParamType(row);
            if (t == TYPE_PUSHBUTTON || CGraphParameter::IsTextType(t) || t >= TYPE_PLACEHOLDER)
                continue;
            double min = 0, max = 0;
            node->m_Params.GetRange(row, min, max);
            node->SetParamValue(row, max);
            node->OnParamChanged(row);
        }
        SetTestMainImage(flow, 24, 16);
        flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(flow, false);
        const std::vector<BYTE> saved = StoreBody(flow);
        CGraphMaster opened;
        ASSERT_NO_THROW(LoadBody(opened, saved));
        EXPECT_EQ(StoreBody(opened), saved);
    }
}

// The damaged flow files of tests/data/flow: each opens (or is refused), runs and saves.
TEST(StoredSettings, DamagedFlowFilesOpenRunAndSave)
{
    DocumentsInTempFolder documents;
    const auto files = datafiles::FilesOf("flow");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        CGraphMaster flow;
        bool opened = true;
        try
        {
            LoadBody(flow, f.bytes);
        }
        catch (const CException&)
        {
            opened = false;
        }
        EXPECT_NE(opened, f.expect == datafiles::Expect::Fail);
        EXPECT_NE(!opened, f.expect == datafiles::Expect::Read);
        if (!opened)
            continue;
        for (int n = 0; n < flow.GetNodeCount(); ++n)
        {
            const CGraphNode* node = flow.m_Nodes[n];
            std::unique_ptr<CGraphNode> fresh(MakeObject(node->m_nType));
            if (fresh)
                ExpectRowsHeld(*node, *fresh);
        }
        SetTestMainImage(flow, 24, 16);
        flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(flow, false);
        EXPECT_FALSE(StoreBody(flow).empty());
    }
}
