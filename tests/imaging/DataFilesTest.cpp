// The damaged files of tests/data opened as the program opens image files (format
// detection or the file's extension, aspect correction, conversion to 24 or 32 bits)
// and the damaged archive records (an image record, then a light record) read as a
// project load reads them.

#include "imaging/ISImageEx.h"
#include "imaging/Light.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "tests/DataFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using datafiles::Expect;

TEST(DataFiles, ImageFilesOpenWithBoundedPicturesOrFail)
{
    for (const char* folder :
         {"bmp", "png", "jpeg", "tiff", "gif", "pcx", "tga", "wbmp", "psd", "pcd", "metafile"})
    {
        const auto files = datafiles::FilesOf(folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const auto& f : files)
            for (BOOL alpha : {FALSE, TRUE})
                for (bool byExtension : {false, true})
                {
                    SCOPED_TRACE(byExtension ? "by extension" : "by content");
                    CISImageEx image;
                    image.m_bWantAlpha = alpha;
                    const CString path = CString::FromUtf8(f.path);
                    const int code = image.Load(
                        path, byExtension ? CISImageEx::FileTypeFromExtension(path) : IMAGEFILE_AUTO, 0);
                    if (code == 0)
                    {
                        EXPECT_FALSE(image.IsEmpty()) << f.name;
                        EXPECT_LE(uint64_t(image.m_nWidth) * uint64_t(image.m_nHeight), uint64_t(1) << 24)
                            << f.name;
                        EXPECT_NE(f.expect, Expect::Fail) << f.name << " opened";
                    }
                    else
                    {
                        EXPECT_TRUE(image.IsEmpty()) << f.name;
                        EXPECT_NE(f.expect, Expect::Read) << f.name << " gave " << code;
                    }
                }
    }
}

TEST(DataFiles, ArchiveRecordsLoadOrRaise)
{
    const auto files = datafiles::FilesOf("archive");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        CMemFile file(f.bytes.data(), UINT(f.bytes.size()));
        CArchive ar(&file, CArchive::load);
        CISImageEx image;
        CLight light;
        bool loaded = true;
        try
        {
            CISImageEx::Serialize(image, ar);
            light.Serialize(ar);
        }
        catch (const CArchiveException&)
        {
            loaded = false;
        }
        EXPECT_NE(loaded, f.expect == Expect::Fail) << f.name;
        EXPECT_NE(!loaded, f.expect == Expect::Read) << f.name;
        EXPECT_TRUE(std::isfinite(light.m_fPosX) && std::isfinite(light.m_fPosY)) << f.name;
        light.Prepare(1000, 800, 0, 0, 1, 1, 1000, 800, 1.0);
        EXPECT_TRUE(std::isfinite(light.m_vPosition.x) && std::isfinite(light.m_vPosition.y)) << f.name;
    }
}
