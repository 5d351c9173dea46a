// The damaged parameter records of tests/data: each loads or raises the archive's
// exception, never allocates for counts or lengths the data cannot hold.

#include "flow/GraphParameter.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "tests/DataFiles.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DataFiles, DamagedParameterRecordsLoadOrRaise)
{
    const auto files = datafiles::FilesOf("parameters");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        CMemFile file(f.bytes.data(), UINT(f.bytes.size()));
        CArchive ar(&file, CArchive::load);
        CGraphParameter params;
        bool loaded = true;
        try
        {
            params.SerializeBound(ar);
        }
        catch (const CArchiveException&)
        {
            loaded = false;
        }
        EXPECT_NE(loaded, f.expect == datafiles::Expect::Fail) << f.name;
        EXPECT_NE(!loaded, f.expect == datafiles::Expect::Read) << f.name;
        EXPECT_LE(params.GetCount(), int(f.bytes.size())) << f.name;
        for (int i = 0; i < params.GetCount(); ++i)
        {
            params.SetValue(i, params.GetValue(i));
            EXPECT_FALSE(std::isnan(params.GetValue(i))) << f.name << " entry " << i;
        }
    }
}
