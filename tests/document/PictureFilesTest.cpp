// The picture files of tests/data/tiff and tests/data/raw opened as the main image (the
// document's load, with its message) and as an Image object's picture: "ok-" files open,
// "bad-" files are refused with the message damaged pictures get.

#include "DocFakes.h"

#include "imaging/FileProblem.h"
#include "objects/compose/sources/SourcePictures.h"
#include "tests/DataFiles.h"

#include <algorithm>
#include <cstdio>

using namespace doctest;

namespace
{
using PictureFiles = DocTest;
}

TEST_F(PictureFiles, TheMainImageAndImageObjectsOpenGoodFilesAndRefuseDamagedOnes)
{
    // The text a damaged picture's refusal must contain, taken from FileProblemReason so the test
    // follows its wording.
    const std::string damaged = Utf8(FileProblemReason(FileProblem::Damaged));
    for (const char* folder : {"tiff", "raw"})
    {
        const auto files = datafiles::FilesOf(folder);
        ASSERT_FALSE(files.empty()) << folder;
        for (const auto& f : files)
        {
            // Files marked Either may open or not, so neither outcome is checked.
            if (f.expect == datafiles::Expect::Either)
                continue;
            SCOPED_TRACE(std::string(folder) + "/" + f.name);
            const CString path = CString::FromUtf8(f.path);
            // Cleared for each file, so the message count below is this file's alone.
            messages.clear();
            const BOOL mainImage = doc.LoadMainImage(path, 0);
            CISImageEx picture;
            CString made;
            // When the load names a file it made, that file and its raw cache are removed, so no
            // later file or run finds them.
            const int error = LoadPictureFile(path, picture, &made);
            if (!made.IsEmpty())
            {
                DeleteRawCache(made);
                std::remove(made.ToUtf8().c_str());
            }
            if (f.expect == datafiles::Expect::Read)
            {
                EXPECT_TRUE(mainImage);
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(error, 0);
                EXPECT_FALSE(picture.IsEmpty());
                continue;
            }
            // A file marked neither Read nor Either must be refused both ways, with exactly one
            // message carrying the damaged-picture text, and its error code must diagnose back to
            // Damaged.
            EXPECT_FALSE(mainImage);
            EXPECT_EQ(doc.m_LastLoadProblem, FileProblem::Damaged);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(damaged), std::string::npos) << messages[0];
            EXPECT_NE(error, 0);
            EXPECT_TRUE(picture.IsEmpty());
            EXPECT_EQ(DiagnosePictureFile(path, error), FileProblem::Damaged);
        }
    }
}
