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
    // An empty folder fails here, so the loop cannot pass without reading a file.
    const auto files = datafiles::FilesOf("embedded_flow");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
    {
        // Each file is read into a new document, so one file's load cannot affect the next.
        RecordingDoc other;
        other.OnNewDocument();
        const std::string before = Body(other.m_Flow);
        const BOOL loaded = other.LoadEmbeddedFlow(f.bytes.data(), static_cast<UINT>(f.bytes.size()));
        // A file expected neither to read nor to fail is checked only for being read without
        // ending the program.
        if (f.expect == datafiles::Expect::Read)
        {
            EXPECT_TRUE(loaded) << f.name;
            // Every good embedded flow in this folder holds exactly three objects.
            EXPECT_EQ(other.m_Flow.GetNodeCount(), 3) << f.name;
        }
        else if (f.expect == datafiles::Expect::Fail)
        {
            EXPECT_FALSE(loaded) << f.name;
            EXPECT_EQ(Body(other.m_Flow), before) << f.name;
        }
    }
}

// --- Every other file that comes in from outside ---

#include "browser/MultipleSelectorBrowser.h"
#include "document/dialogs/VerboseAdd.h"
#include "flow/Thread.h"
#include "objects/adjust/tone/GraphLevels.h"
#include "objects/common/UserData.h"
#include "plugins/SourceGenerator.h"
#include "scripting/ScriptFile.h"
#include "ui/controls/MultiControl.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
class ComingIn : public DocTest
{
protected:
    // HOME and the XDG data and documents variables point to folders under the test directory for
    // as long as the fixture lives. Readers that write favorites, thumbnails or user data then
    // touch only the test's folders.
    ComingIn()
        : home("HOME", dir.Utf8("home")), data("XDG_DATA_HOME", dir.Utf8("data")),
          documents("XDG_DOCUMENTS_DIR", dir.Utf8("docs"))
    {
        // The folders are created before any reader writes into them.
        for (const char* sub : {"home", "data/GlowFurnace", "docs", "thumbs"})
            std::filesystem::create_directories(dir.Utf8(sub));
        // The documents folder override is set here and cleared again in the destructor.
        CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs")));
        shell.flowAnswer = IDOK; // a dropped JPEG's flow is loaded, the current one not saved
        shell.flowTick = FALSE;
    }
    ~ComingIn() override { CUserData::SetDocumentsFolderOverride(CString()); }

    EnvVar home, data, documents;
};

std::string Text(const datafiles::DataFile& f)
{
    // Returns the file's bytes as a std::string, for readers that take text.
    return std::string(f.bytes.begin(), f.bytes.end());
}

// Runs the document's flow over a small picture to its end.
void RunOverPicture(CGlowFurnaceDoc& d)
{
    const int w = 24, h = 16;
    // The buffer holds four bytes per pixel. Each byte is i*7 wrapped to a byte; for example, byte
    // 40 holds 280 mod 256 = 24.
    std::vector<BYTE> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = BYTE(i * 7);
    d.m_Flow.SetMainImage(px.data(), w, h);
    d.m_Flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    d.m_Flow.RunPreview(nullptr);
    // RunPreview runs on a thread. Waiting in one-second slices until the handle is cleared means
    // the run has ended before the output is read.
    while (d.m_Flow.m_hThread.load())
        WaitForThreadEnd(&d.m_Flow.m_hThread, 1000);
}
} // namespace

// The damaged and the good files of each way a file comes in, read the way the program
// reads them: "ok-" files read, "bad-" files are refused, none ends the program. The
// projects that read are also run.
TEST_F(ComingIn, FilesOfEveryReaderReadOrAreRefusedCleanly)
{
    using Read = std::function<bool(CGlowFurnaceDoc&, const datafiles::DataFile&)>;
    const auto byName = [](CGlowFurnaceDoc& d, const datafiles::DataFile& f) {
        // Projects, effects and exchange files all go through the same dispatcher, which picks a
        // reader by the file's type.
        return d.OpenFileByType(CString::FromUtf8(f.path)) != FALSE;
    };
    const std::string thumbs = dir.Utf8("thumbs");
    const std::vector<std::pair<const char*, Read>> readers = {
        {"project", byName},
        {"effect", byName},
        {"exchange", byName},
        {"dropped_jpeg",
         [](CGlowFurnaceDoc& d, const datafiles::DataFile& f) {
             CStringArray files;
             files.Add(CString::FromUtf8(f.path));
             return d.OpenDroppedImage(files, 1) != FALSE; // the embedded flow alone
         }},
        {"crumbs",
         [](CGlowFurnaceDoc& d, const datafiles::DataFile& f) {
             // A crumbs file counts as read only if at least one object was added from it.
             return d.AddObjectsFromCrumbs(CVerboseAdd::PrepareCopies(CString::FromUtf8(Text(f)))) > 0;
         }},
        {"library",
         [](CGlowFurnaceDoc& d, const datafiles::DataFile& f) {
             return d.m_Flow.ImportComponent(CString::FromUtf8(f.path), 100, 100) != 0;
         }},
        {"tmb",
         [&](CGlowFurnaceDoc&, const datafiles::DataFile& f) {
             // The picture is missing: only its cached thumbnail can be shown.
             CMultiControl control;
             control.m_strThumbFolder = CString::FromUtf8(thumbs);
             const CString picture = CString::FromUtf8(thumbs + "/textures/wood.jpg");
             // The data file is written where the control looks for this picture's thumbnail, so
             // the load reads the test's bytes.
             std::ofstream(control.GetThumbnailPath(picture).ToUtf8(), std::ios::binary) << Text(f);
             CISImageEx image;
             return control.LoadThumbnail(picture, &image) && !image.IsEmpty();
         }},
        {"favorites",
         [](CGlowFurnaceDoc&, const datafiles::DataFile& f) {
             // The data file overwrites the favorites file under the redirected folders before the
             // browser reads it.
             std::ofstream(CMultipleSelectorBrowser::FavoritesPath().ToUtf8(), std::ios::binary) << Text(f);
             CMultipleSelectorBrowser browser;
             // The list is emptied first, so any favorites present afterwards come from the file.
             browser.m_arrFavorites.RemoveAll();
             return browser.SerializeFavorites(TRUE) && browser.m_arrFavorites.GetSize() > 0;
         }},
        {"script",
         [](CGlowFurnaceDoc&, const datafiles::DataFile& f) {
             std::string text;
             // Any result other than kRead is a refusal. A script that reads must then give a
             // non-empty name through its tags.
             if (CScriptFile::Read(CString::FromUtf8(f.path), text) != CScriptFile::kRead)
                 return false;
             CString name, description;
             int inputs = 1;
             COLORREF back = 0, fore = 0;
             CScriptFile::ApplyObjectTags(CString::FromUtf8(text), name, description, inputs, back, fore);
             return !name.IsEmpty();
         }},
        {"plugin_template",
         [](CGlowFurnaceDoc&, const datafiles::DataFile& f) {
             CString text;
             if (!gf::codegen::ReadTemplate(CString::FromUtf8(f.path), text))
                 return false;
             CSourceDescription d;
             // Three rows give the generator something to fill the template with.
             d.rows.resize(3);
             return !gf::codegen::GeneratePluginSource(d, text).IsEmpty();
         }},
    };
    for (const auto& [folder, read] : readers)
    {
        const auto files = datafiles::FilesOf(folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const auto& f : files)
        {
            SCOPED_TRACE(std::string(folder) + "/" + f.name);
            // Each file gets a new document wired to the fake shell, so prompts are answered and
            // no state carries over.
            CGlowFurnaceDoc d;
            d.SetShell(&shell);
            d.OnNewDocument();
            bool loaded = false;
            // A CException counts as a refusal: loaded stays false, which passes for bad files and
            // fails for good ones.
            try
            {
                loaded = read(d, f);
            }
            catch (const CException&)
            {
            }
            if (f.expect == datafiles::Expect::Read)
            {
                EXPECT_TRUE(loaded);
            }
            else if (f.expect == datafiles::Expect::Fail)
            {
                EXPECT_FALSE(loaded);
            }
            // Only projects that read are run, and their output must be a valid image.
            if (loaded && std::string(folder) == "project")
            {
                RunOverPicture(d);
                const CQuickBitmap* out = d.m_Flow.GetOutputImage();
                ASSERT_TRUE(out && out->IsValid());
            }
        }
    }
}

// A Levels object stored with a gamma of 1e-255, far below its row's minimum, and equal
// output levels: the project opens and runs, every colour at the output level.
TEST_F(ComingIn, LevelsStoredWithATinyGammaRunsToItsOutputLevel)
{
    CGlowFurnaceDoc d;
    d.OnNewDocument();
    ASSERT_TRUE(d.OpenFileByType(CString::FromUtf8(datafiles::Folder("project") + "/ok-levels-gamma-1e-255.flow")));
    const CGraphNode* levels = nullptr;
    // The loop keeps the last Levels object it finds among the nodes.
    for (const CGraphNode* n : d.m_Flow.m_Nodes)
        levels = n->m_nType == NODE_LEVELS ? n : levels;
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->GetParamValue(CGraphLevels::kRowMidtonesGamma), 1e-255) << "kept as stored";
    EXPECT_EQ(levels->GetParamValue(CGraphLevels::kRowShadow2), levels->GetParamValue(CGraphLevels::kRowHighlights2));
    RunOverPicture(d);
    const CQuickBitmap* out = d.m_Flow.GetOutputImage();
    ASSERT_TRUE(out && out->IsValid());
    const BYTE* p = out->GetBits();
    // The output has four bytes per pixel. Only the first three channels of each pixel are checked
    // against 128.
    for (int i = 0; i < out->GetWidth() * out->GetHeight(); ++i, p += 4)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(p[c], 128) << "pixel " << i << " channel " << c;
}
