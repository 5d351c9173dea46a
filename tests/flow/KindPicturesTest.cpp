// The kinds' pictures the program folder ships (Modules/<keyword>.png): every kind
// the factory makes gets its own picture at the Objects pane's size, not the grey
// of a missing file, and no two kinds look the same.
#include "flow/GraphMaster.h"
#include "flow/NodeRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

TEST(KindPictures, EveryKindHasAPictureOfItsOwn)
{
    constexpr int w = 80, h = 50; // the size the Objects pane asks for
    CGraphMaster flow;
    std::map<std::vector<BYTE>, std::string> seen; // picture -> keyword
    int kinds = 0;
    for (int type : RegisteredNodeTypes())
    {
        if (type < 2 || type >= CGraphMaster::GetNodeTypeCount())
            continue;
        std::unique_ptr<CGraphNode> node(flow.CreateNode(type, 0));
        ASSERT_NE(node, nullptr);
        const std::string keyword = node->m_strKeyword.ToUtf8();
        SCOPED_TRACE(std::to_string(type) + " " + keyword);
        std::vector<BYTE> icon(w * h * 3, 0);
        CString name, tags, description;
        BYTE category = 0;
        ASSERT_EQ(flow.GetNodeTypeInfo(type, icon.data(), w, h, name, tags, description, category), 1);
        std::set<unsigned> colours;
        for (size_t i = 0; i < icon.size(); i += 3)
            colours.insert(icon[i] << 16 | icon[i + 1] << 8 | icon[i + 2]);
        EXPECT_GT(colours.size(), 8u) << "a missing picture is one grey";
        const auto [at, added] = seen.emplace(icon, keyword);
        EXPECT_TRUE(added || at->second == keyword) << "looks like " << at->second;
        ++kinds;
    }
    EXPECT_GE(kinds, 100);
}
