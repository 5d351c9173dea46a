// Layered PSD import: the chain of Image and Blend Layers objects, the layer
// files (a private folder per import, kept after the document), and files or
// layers that give nothing to import.
#include "DocFakes.h"

#include "imaging/PSDRead.h"
#include "tests/DataFiles.h"
#include "objects/compose/compositing/GraphBlend.h"
#include "objects/compose/sources/GraphInput.h"
#include "platform/files/Paths.h"

#include <cstring>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <limits>

using namespace doctest;

namespace
{
// One layer the fake reader hands over: its size (a side of zero or less gives a layer with no
// pixels), its place on the canvas, its name, and its blend mode and opacity as the layer stores
// them.
struct LayerSpec
{
    int w, h, left, top;
    const char16_t* name;
    int blend, opacity;
};

// A document whose PSD reading can be replaced: with fill set, the file at path is not read and
// the reader holds only what fill puts into it; with fill empty, the real reading runs, as the
// damaged-file and data-file cases need.
class PsdDoc : public RecordingDoc
{
public:
    std::function<void(PSDRead&)> fill;
    void ReadPsdLayers(const CString& path, PSDRead& reader) override
    {
        if (fill)
            fill(reader);
        else
            RecordingDoc::ReadPsdLayers(path, reader);
    }
};

// Records what an import tells the Quick Access list: the bare file names, the folder, and how
// often the list was refreshed.
struct QuickAccessFrame : FakeFrame
{
    std::vector<std::string> files;
    std::string folder;
    int refreshed = 0;
    void SetQuickAccessFiles(const CStringArray& list, const CString& where) override
    {
        // Cleared first, so the list holds only the latest import's files.
        files.clear();
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            files.push_back(Utf8(gf::PathFileName(list[i])));
        folder = Utf8(where);
    }
    void RefreshQuickAccess() override { ++refreshed; }
};

class PsdImportTest : public ::testing::Test
{
protected:
    // The config and data folders point into the temporary folder, so layer folders land under
    // dir/data/GlowFurnace/PSD Layers; dir is declared before config and data, so it exists when
    // their initializers use it.
    PsdImportTest() : config("XDG_CONFIG_HOME", dir.Utf8("config")), data("XDG_DATA_HOME", dir.Utf8("data"))
    {
        // Reset here and in the destructor, so no setting passes from one test to the next.
        gf::ResetProfileStore();
        // Every message box is recorded and answered OK, so tests can check the messages without a
        // user.
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            messages.push_back(Utf8(text));
            return IDOK;
        });
        doc = std::make_unique<PsdDoc>();
        doc->SetFrame(&frame);
        doc->SetShell(&shell);
        doc->OnNewDocument();
    }
    ~PsdImportTest() override
    {
        // The document goes before the hook is restored, so anything it shows while it is
        // destroyed still lands in messages.
        doc.reset();
        SetMessageBoxHook(oldHook);
        gf::ResetProfileStore();
    }

    // Sets what the next import reads: the canvas size and one layer per spec, in order; specs is
    // captured by value, so every later import gets the same layers until another Give replaces
    // them.
    void Give(std::vector<LayerSpec> specs, int docW = 200, int docH = 100)
    {
        doc->fill = [specs, docW, docH](PSDRead& reader) {
            reader.m_nDocWidth = docW;
            reader.m_nDocHeight = docH;
            for (const LayerSpec& s : specs)
            {
                auto* layer = new CPSDLayer;
                // Only a layer with both sides positive gets pixels, filled opaque green; the
                // others stay empty, as layers the import must skip.
                if (s.w > 0 && s.h > 0)
                {
                    layer->Create(s.w, s.h);
                    layer->Fill(RGB(20, 200, 90), 255);
                }
                layer->m_nLeft = s.left;
                layer->m_nTop = s.top;
                layer->m_strName = s.name;
                layer->m_nBlendMode = s.blend;
                layer->m_nOpacity = s.opacity;
                reader.m_LayerList.AddTail(layer);
            }
        };
    }
    // Returns the first object at exactly (x, y), or nullptr; the import places each object at a
    // fixed point.
    CGraphNode* At(int x, int y)
    {
        for (INT_PTR i = 0; i < doc->m_Flow.m_Nodes.GetSize(); ++i)
            if (doc->m_Flow.m_Nodes[i]->m_nX == x && doc->m_Flow.m_Nodes[i]->m_nY == y)
                return doc->m_Flow.m_Nodes[i];
        return nullptr;
    }
    // The layer folder of the n-th import of art.psd in a test, since imports number their folders
    // 1, 2, and so on in order.
    std::string Folder(int n) { return dir.Utf8("data") + "/GlowFurnace/PSD Layers/art_" + std::to_string(n); }
    CString PsdPath() { return CString::FromUtf8(dir.Utf8("in/art.psd")); }

    TempDir dir;
    EnvVar config, data;
    MessageBoxHook oldHook;
    std::vector<std::string> messages;
    gf::testing::DocumentTableScope messageBoxes{gf::testing::ProgramMessageBoxes()};
    QuickAccessFrame frame;
    FakeShell shell;
    std::unique_ptr<PsdDoc> doc;
};
} // namespace

TEST_F(PsdImportTest, ThreeLayersMakeAChainEndingAtTheOutput)
{
    // The first layer becomes the main image, and each of the other two an Image object blended
    // into the chain.
    Give({{200, 100, 0, 0, u"Background", 0, 255},
          {50, 40, 10, 20, u"Glow", 3, 128},
          {20, 20, 150, 70, u"A layer named with thirty char", 5, 255}});
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_TRUE(messages.empty());
    CGraphMaster& flow = doc->m_Flow;
    // Main Image and Output, plus one Image and one Blend Layers object for each of the two later
    // layers: 2 + 2 × 2 = 6.
    ASSERT_EQ(flow.GetNodeCount(), 6);
    // Image objects sit on row 30 and blend objects on row 150, each pair 150 to the right of the
    // one before; Output comes one step further, at 210 + 2 × 150 = 510.
    CGraphNode* image1 = At(180, 30);
    CGraphNode* image2 = At(330, 30);
    CGraphNode* blend1 = At(210, 150);
    CGraphNode* blend2 = At(360, 150);
    CGraphNode* output = flow.FindNode(flow.m_nOutputID);
    ASSERT_TRUE(image1 && image2 && blend1 && blend2 && output);
    EXPECT_EQ(output->m_nX, 510);
    EXPECT_EQ(output->m_nY, 150);
    EXPECT_EQ(image1->m_nType, 7);
    EXPECT_EQ(blend1->m_nType, 5);
    // The chain: Main Image -> blend1 (#2), image1 -> blend1 (#1), blend1 -> blend2 (#2) ... -> Output.
    EXPECT_EQ(blend1->m_nInput2, flow.m_nMainImageID);
    EXPECT_EQ(blend1->m_nInput1, image1->m_nID);
    EXPECT_EQ(blend2->m_nInput2, blend1->m_nID);
    EXPECT_EQ(blend2->m_nInput1, image2->m_nID);
    EXPECT_EQ(output->m_nInput1, blend2->m_nID);
    // Opacity 128 of 255 becomes a percentage, 128 / 255 × 100 ≈ 50.196, and blend mode 3 is kept
    // as the blend type.
    EXPECT_NEAR(blend1->GetParamValue(CGraphBlend::kRowOpacity), 50.196, 0.01);
    EXPECT_EQ(blend1->GetParamValue(CGraphBlend::kRowType), 3);
    EXPECT_EQ(Utf8(image1->m_strName), "Glow");
    // The thirty-character name is cut to its first 21 characters, with "..." added, 24 characters
    // in all.
    EXPECT_EQ(Utf8(image2->m_strName), "A layer named with th...");
    // The first layer's name goes to the Main Image object.
    EXPECT_EQ(Utf8(flow.FindNode(flow.m_nMainImageID)->m_strName), "Background");
    EXPECT_EQ(image1->GetParamValue(CGraphInput::kRowFit), 2);
    // Each Image object's picture is the file numbered by its layer's place, so the second layer,
    // Glow, gets psd_img2.png.
    EXPECT_EQ(Utf8(image1->m_Params.GetLabel(1)), Folder(1) + "/psd_img2.png");

    // The main image is the first layer's file, the canvas size of the document.
    EXPECT_EQ(Utf8(doc->m_strMainImagePath), Folder(1) + "/psd_img1.png");
    EXPECT_EQ(doc->m_MainImage.GetWidth(), 200);
    EXPECT_EQ(doc->m_MainImage.GetHeight(), 100);
    // The Quick Access list gets all three files, the main image's among them, and is refreshed
    // once for this import.
    EXPECT_EQ(frame.files, (std::vector<std::string>{"psd_img1.png", "psd_img2.png", "psd_img3.png"}));
    EXPECT_EQ(frame.folder, Folder(1));
    EXPECT_EQ(frame.refreshed, 1);

    // The layer sits at its place on a transparent canvas.
    CISImageEx png;
    // The 50 × 40 layer was written at the full 200 × 100 canvas size.
    ASSERT_EQ(png.Load(CString::FromUtf8(Folder(1) + "/psd_img2.png"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(png.m_nWidth, 200);
    EXPECT_EQ(png.m_nHeight, 100);

    // Private folder, kept after the document; a second import gets a new one.
    struct stat st{};
    ASSERT_EQ(::stat(Folder(1).c_str(), &st), 0);
    // Mode 0700: only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second import of the same file goes to art_2, and art_1 must remain even after the
    // document is destroyed.
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_TRUE(std::filesystem::exists(Folder(2) + "/psd_img1.png"));
    doc.reset();
    for (const char* f : {"/psd_img1.png", "/psd_img2.png", "/psd_img3.png"})
        EXPECT_TRUE(std::filesystem::exists(Folder(1) + f)) << f;
}

TEST_F(PsdImportTest, OneLayerAndGaps)
{
    Give({{200, 100, 0, 0, u"Only", 0, 255}});
    doc->ImportPsdAsFlow(PsdPath());
    // A single layer gives only the main image, so Main Image and Output remain, with Output at
    // the first step, x 210.
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), 2);
    EXPECT_EQ(doc->m_Flow.FindNode(doc->m_Flow.m_nOutputID)->m_nX, 210);

    // A middle layer without pixels leaves its number out.
    Give({{200, 100, 0, 0, u"A", 0, 255}, {0, 0, 0, 0, u"empty", 0, 255}, {10, 10, 5, 5, u"C", 0, 255}});
    // The pixel-less middle layer makes no file and no objects, yet the third layer's file keeps
    // number 3; one Image and one Blend give 4 objects, with Output one step on at 360; this is
    // the second import, so it writes to art_2.
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_TRUE(std::filesystem::exists(Folder(2) + "/psd_img1.png"));
    EXPECT_FALSE(std::filesystem::exists(Folder(2) + "/psd_img2.png"));
    EXPECT_TRUE(std::filesystem::exists(Folder(2) + "/psd_img3.png"));
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), 4);
    EXPECT_EQ(doc->m_Flow.FindNode(doc->m_Flow.m_nOutputID)->m_nX, 360);
    // A long first name leaves the Main Image object's name as it was.
    CGlowFurnaceDoc fresh;
    // A new document shows the default Main Image name, which the import must keep rather than use
    // the long first layer's name.
    fresh.OnNewDocument();
    const std::string name = Utf8(fresh.m_Flow.FindNode(fresh.m_Flow.m_nMainImageID)->m_strName);
    Give({{200, 100, 0, 0, u"A layer named with thirty char", 0, 255}});
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_EQ(Utf8(doc->m_Flow.FindNode(doc->m_Flow.m_nMainImageID)->m_strName), name);
}

TEST_F(PsdImportTest, NothingToWriteKeepsTheFlowAndSaysSo)
{
    // An extra object makes this flow differ from a default one, so an import that replaced the
    // flow would change the count.
    doc->m_Flow.AddNodeAt(41, 400, 300, nullptr);
    const int count = doc->m_Flow.GetNodeCount();
    // Two layers without pixels leave nothing to write: one message headed Import Layered PSD, the
    // flow unchanged, and no layer folder made.
    Give({{0, 0, 0, 0, u"a", 0, 255}, {0, 0, 0, 0, u"b", 0, 255}});
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), count);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Import Layered PSD\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(Folder(1)));

    // The reader's refusal: its message, the flow unchanged.
    doc->fill = [](PSDRead& reader) { reader.m_strMessage = u"No layers"; };
    // The shown text is the reader's own, between a heading and advice on how to save the PSD.
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), count);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Can't import this file as flow:\nNo layers\nMake sure you save the PSD with Maximize "
                           "Compatibility set to ON");
}

TEST_F(PsdImportTest, OddLayersAndDamagedFiles)
{
    // Layers far outside the canvas, partly outside, a canvas size of 0 (the first
    // layer's size is used): each gives a canvas-sized file, nothing crashes.
    Give({{30, 20, -10, -10, u"", 0, 0},
          {5, 5, 100000, -100000, u"far", 999, 255},
          {40, 40, 25, 15, u"../../escape", -3, 300}},
         0, 0);
    // A 0 × 0 canvas takes the first layer's 30 × 20, so even the 40 × 40 third layer's file comes
    // out 30 × 20; the odd blend modes (999, -3) and opacities (0, 300) raise no message.
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), 6);
    CISImageEx png;
    ASSERT_EQ(png.Load(CString::FromUtf8(Folder(1) + "/psd_img3.png"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(png.m_nWidth, 30);
    EXPECT_EQ(png.m_nHeight, 20);
    // Exactly three files are in the folder, one per layer, whatever the layer names hold.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder(1)), {}), 3);

    // Real files that are no PSD, or damaged ones: a message, the flow unchanged.
    const char* contents[] = {"", "8BPS", "8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff", "GIF89a"};
    std::filesystem::create_directories(dir.Utf8("in"));
    // With fill cleared, the real reader reads each file written below.
    doc->fill = nullptr;
    const int count = doc->m_Flow.GetNodeCount();
    // Each bad file must add exactly one message and leave the object count as it was.
    size_t shown = messages.size();
    for (const char* c : contents)
    {
        // Contents beginning with '8' are taken as 18 bytes, since strlen would stop at their
        // first zero byte.
        WriteFileBytes(dir.Utf8("in/art.psd"), std::string(c, c[0] == '8' ? 18 : std::strlen(c)));
        doc->ImportPsdAsFlow(PsdPath());
        EXPECT_EQ(doc->m_Flow.GetNodeCount(), count);
        EXPECT_EQ(messages.size(), ++shown);
    }
}

TEST_F(PsdImportTest, ADroppedPsdIsImportedWhenTheUserLoadsItAsFlow)
{
    Give({{200, 100, 0, 0, u"A", 0, 255}, {10, 10, 5, 5, u"B", 0, 255}});
    CStringArray files;
    // The extension in capitals still counts as a PSD.
    files.Add(u"/somewhere/Art.PSD");
    // Answering Cancel to whether the file loads as flow keeps the default two objects, and the
    // question comes exactly once.
    shell.flowAnswer = IDCANCEL;
    doc->OpenDroppedImage(files, 1);
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), 2);
    ASSERT_EQ(shell.flowAsked.size(), 1u);
    // Answering OK imports it: two layers give 4 objects, in a folder named after the file as
    // written, Art_1.
    shell.flowAnswer = IDOK;
    shell.flowTick = FALSE;
    EXPECT_TRUE(doc->OpenDroppedImage(files, 1));
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), 4);
    EXPECT_TRUE(std::filesystem::exists(dir.Utf8("data") + "/GlowFurnace/PSD Layers/Art_1/psd_img2.png"));
}

// A layer whose edges lie at the far ends of the int range is placed without overflow: it
// is off the canvas, so its file is blank.
TEST_F(PsdImportTest, LayersAtTheEndsOfTheIntRangeComeOutBlank)
{
    // The second layer's left and top are INT_MIN and the third's left is INT_MAX, so adding the
    // third layer's 5-pixel width to its left edge would pass the top of the int range.
    const int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    Give({{200, 100, 0, 0, u"A", 0, 255}, {5, 5, lowest, lowest, u"low", 0, 255}, {5, 5, highest, 0, u"high", 0, 255}});
    doc->ImportPsdAsFlow(PsdPath());
    EXPECT_TRUE(messages.empty());
    for (const char* name : {"/psd_img2.png", "/psd_img3.png"})
    {
        CISImageEx png;
        ASSERT_EQ(png.Load(CString::FromUtf8(Folder(1) + name), IMAGEFILE_AUTO, 0), 0) << name;
        ASSERT_EQ(png.m_nWidth, 200);
        // Bytes per pixel, from bits per pixel; for example, 32 bits gives 4.
        const int bytes = png.m_nBpp / 8;
        bool blank = true;
        // Blank here means every pixel has the same bytes as the top-left one, so any green layer
        // pixel on the canvas would break it.
        for (int y = 0; y < png.m_nHeight; ++y)
            for (int x = 0; x < png.m_nWidth; ++x)
                blank = blank && std::memcmp(png.GetBits() + size_t(y) * png.GetRowBytes() + size_t(x) * bytes,
                                             png.GetBits(), size_t(bytes)) == 0;
        EXPECT_TRUE(blank) << name;
    }
}

// The layered files of tests/data/psd_flow, imported as a user would: "ok-" files give a
// flow of their layers and no message; "bad-" files a message with their cause, the flow
// unchanged and no layer folder.
TEST_F(PsdImportTest, DataFilesImportOrAreRefusedWithTheirCause)
{
    // Each data file carries its expectation: Read, Fail, or Either, which is left unchecked.
    const auto files = datafiles::FilesOf("psd_flow");
    ASSERT_FALSE(files.empty());
    const std::string layers = dir.Utf8("data") + "/GlowFurnace/PSD Layers";
    for (const auto& f : files)
    {
        // Each file starts from a new document with one extra object, so an import shows as a
        // changed count and a refusal as the same count.
        doc->OnNewDocument();
        doc->m_Flow.AddNodeAt(41, 400, 300, nullptr);
        const int count = doc->m_Flow.GetNodeCount();
        messages.clear();
        std::error_code ec;
        // The layer folders are removed first, so a refusal's check sees only what this file left;
        // the error-code form does not throw when the folder is absent.
        std::filesystem::remove_all(layers, ec);
        doc->ImportPsdAsFlow(CString::FromUtf8(f.path));
        if (f.expect == datafiles::Expect::Read)
        {
            EXPECT_TRUE(messages.empty()) << f.name << (messages.empty() ? "" : messages[0]);
            EXPECT_GE(doc->m_Flow.GetNodeCount(), 2) << f.name;
            EXPECT_NE(doc->m_Flow.GetNodeCount(), count) << f.name;
        }
        else if (f.expect == datafiles::Expect::Fail)
        {
            ASSERT_EQ(messages.size(), 1u) << f.name;
            EXPECT_EQ(messages[0].rfind("Can't import this file as flow:\n", 0), 0u) << f.name << ": " << messages[0];
            EXPECT_EQ(doc->m_Flow.GetNodeCount(), count) << f.name;
            // A refused file leaves the layers folder absent or empty.
            EXPECT_FALSE(std::filesystem::exists(layers) && !std::filesystem::is_empty(layers)) << f.name;
        }
    }
}
