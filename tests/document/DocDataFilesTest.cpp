// The fallback archives of tests/data/embedded_flow, read as a JPEG's embedded flow:
// "ok-" files load, "bad-" files give false with the flow unchanged.

#include "DocFakes.h"

#include "tests/DataFiles.h"

using namespace doctest;

namespace
{
using DocDataFiles = DocTest;
}

TEST_F(DocDataFiles, EmbeddedFlowsLoadOrAreRefusedCleanly)
{
    const auto files = datafiles::FilesOf("embedded_flow");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        RecordingDoc other;
        other.OnNewDocument();
        const std::string before = Body(other.m_Flow);
        const BOOL loaded = other.LoadEmbeddedFlow(f.bytes.data(), static_cast<UINT>(f.bytes.size()));
        if (f.expect == datafiles::Expect::Read)
        {
            EXPECT_TRUE(loaded) << f.name;
            EXPECT_EQ(other.m_Flow.GetNodeCount(), 3) << f.name;
        }
        else if (f.expect == datafiles::Expect::Fail)
        {
            EXPECT_FALSE(loaded) << f.name;
            EXPECT_EQ(Body(other.m_Flow), before) << f.name;
        }
    }
}
