// The damaged settings files of tests/data: the store opens each, answers lookups
// (defaults where the file says nothing usable) and still writes and reads back a value.

#include "platform/files/Profile.h"
#include "TempDir.h"
#include "tests/DataFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

TEST(DataFiles, DamagedSettingsFilesStayUsable)
{
    const auto files = datafiles::FilesOf("settings");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        TempDir dir;
        const CString path = dir / "settings.reg";
        std::ofstream(dir.Path() + "/settings.reg", std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        {
            gf::ProfileStore store(path);
            store.GetInt(u"Settings", u"A", 7);
            store.GetString(u"Settings", u"C", u"none");
            std::vector<BYTE> blob;
            store.GetBinary(u"Settings", u"E", blob);
            EXPECT_EQ(store.GetInt(u"Missing", u"Entry", 41), 41u) << f.name;
            EXPECT_TRUE(store.WriteInt(u"Settings", u"Written", 1234)) << f.name;
        }
        gf::ProfileStore again(path);
        EXPECT_EQ(again.GetInt(u"Settings", u"Written", 0), 1234u) << f.name;
    }
}
