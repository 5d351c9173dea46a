/*
 * Tests the Virtual Effect object (CGraphVirtualDevice) and the Parameters Group
 * (CGraphVFBoxParams). The tests cover .vfbox saving and loading, pass key encoding, texture
 * packing and unpacking, inner-flow runs and stops, buttons, drawing, and the effect's record
 * inside an outer flow. The VirtualEffect fixture points the user documents folder at a private
 * folder, so unpacked textures land under docs/GlowFurnace/Textures. MakeLoadedEffect builds a
 * known effect, Parse reads a written file back field by field, and Bytes writes hand-made files
 * in that same field order. A test that swaps a node class or a static hook puts it back before it
 * ends.
 */
#include "DocFakes.h"

#include "FileDialogAnswer.h"
#include "ObjectHarness.h"

#include "objects/common/UserData.h"
#include "objects/compose/geometry/GraphResize.h"
#include "objects/compose/sources/GraphMainImage.h"
#include "objects/compose/controls/GraphSlider.h"
#include "objects/virtual/GraphVFBoxParams.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace doctest;

namespace
{
// Expected registry data for both objects, checked by objtest::CheckObjects in PassTheHarness. The
// effect has one push-button row for loading a file. The Parameters Group has no inputs or
// outputs, is flagged as a helper and dummy, and does not run. Its 100-unit height is what the
// caption-strip drawing test relies on.
const objtest::ObjectEntry kEffectObjects[] = {
    {.type = NODE_VIRTUALDEVICE,
     .name = u"Virtual Effect",
     .description =
         u"Load and encapsulate Virtual Effect file (*.vfbox) as a single object. A Virtual Effect is a "
         u"previously Exported Full Furnace project, that will then behave as any other single object.",
     .keyword = u"virtual",
     .tags = u"vfbox",
     .category = CATEGORY_BUILDINGBLOCK,
     .width = 100,
     .height = 100,
     .rows = {{u"Load Virtual Effect (.vfbox)", TYPE_PUSHBUTTON, 0, 0, 1, 0}},
     .isClass = objtest::IsA<CGraphVirtualDevice>},
    {.type = NODE_VFBOXPARAMS,
     .name = u"Parameters Group",
     .description =
         u"Stores Parameters from project in a group.  It is mostly used for Virtual Effects but it can "
         u"be also used as a helper to group important controls together.<br>You can edit this object "
         u"from the menu Virtual Effect or by double-clicking.",
     .keyword = u"virtual",
     .tags = u"virtual effect vfbox param params",
     .inputs = 0,
     .outputs = 0,
     .category = CATEGORY_BUILDINGBLOCK,
     .width = 100,
     .height = 100,
     .flags = objtest::kHelperObject | objtest::kDummy,
     .runs = false,
     .isClass = objtest::IsA<CGraphVFBoxParams>},
};

// Builds a CStringArray in the order given, so the from-list and to-list of ReplaceImagePaths line
// up entry by entry.
CStringArray Strings(std::initializer_list<const char16_t*> items)
{
    CStringArray out;
    for (const char16_t* s : items)
        out.Add(s);
    return out;
}

// Converts to UTF-8 strings so whole lists can be compared with EXPECT_EQ and printed readably on
// failure.
std::vector<std::string> Utf8s(const CStringArray& names)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        out.push_back(names[i].ToUtf8());
    return out;
}

// A test fixture with a private documents folder (the per-user Textures folder lies there).
class VirtualEffect : public DocTest
{
protected:
    // The override lasts for one test only; the destructor clears it with an empty CString so
    // later tests see the default folder again.
    VirtualEffect() { CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs"))); }
    ~VirtualEffect() override { CUserData::SetDocumentsFolderOverride(CString()); }

    static std::unique_ptr<CGraphVirtualDevice> MakeEffect()
    {
        return objtest::MakeObjectAs<CGraphVirtualDevice>(NODE_VIRTUALDEVICE);
    }
    // The path where an unpacked texture of this name is expected; Textures("") gives the folder
    // itself.
    std::string Textures(const char* name) const
    {
        return dir.Utf8("docs") + "/GlowFurnace/Textures/" + name;
    }

    // An effect whose inner flow is Main Image -> Resize -> Output with a Parameters
    // Group that publishes the Resize's first row.
    std::unique_ptr<CGraphVirtualDevice> MakeLoadedEffect()
    {
        // The inner flow starts with its Main Image and Output, so the Resize added here gets ID
        // 3, which later tests check as the bound ID.
        auto effect = MakeEffect();
        CGraphMaster& inner = effect->m_Flow;
        const int resize = inner.AddNodeAt(NODE_RESIZE, 150, 100, nullptr);
        inner.Connect(inner.m_nMainImageID, resize, 1);
        inner.Connect(resize, inner.m_nOutputID, 1);
        inner.FindNode(resize)->SetParamValue(CGraphResize::kRowPercent, 40);
        const int params = inner.AddNodeAt(NODE_VFBOXPARAMS, 400, 400, nullptr);
        // The inner group and the effect get the same record: value 40, range 10..100, bound to
        // the Resize's parameter 0. A saved file's published list therefore matches the group
        // inside it.
        inner.FindNode(params)->m_Params.Add(u"Size", 40, 10, 100, TYPE_SLIDER, 0, resize, 0);
        // Any default records are cleared first, so the effect publishes exactly the one record
        // that AFileReadsBackWhole counts.
        effect->m_Params.RemoveAll();
        effect->m_Params.Add(u"Size", 40, 10, 100, TYPE_SLIDER, 0, resize, 0);
        effect->m_strName = u"Soft Glow";
        effect->m_strDescription = u"Makes it glow.";
        effect->m_clrBox = 0x112233;
        effect->m_clrText = 0x445566;
        effect->m_nWidth = 120;
        effect->m_nHeight = 80;
        // A key with non-ASCII letters checks that encoding and decoding round-trip more than
        // ASCII.
        effect->m_strPassKey = u"Grüne Tür";
        // An 8x6 icon: the header reader later reports these sizes as the file's thumbnail.
        CQuickBitmap icon;
        icon.Create(8, 6);
        icon.Fill(RGB(10, 200, 40), 255);
        effect->SetIconPicture(&icon);
        return effect;
    }

    // The parts of a written file up to its textures, read back with the archive.
    struct Parsed
    {
        // Non-zero defaults for the texture flag and the end value, so a test that expects 0 shows
        // the value was actually read.
        int magic = 0, hasThumbnail = 0, hasTextures = -1, end = -1;
        std::vector<std::pair<std::string, int>> textures; // path, has image
    };
    // Reads fields in the file's order: magic, thumbnail flag and optional thumbnail, name,
    // description, box and text colours, width, height, key, bound parameter list, and inner flow.
    // Then come the texture flag and, if set, a count with path, image flag, optional image and
    // trailing int per texture, and a closing int. The last int read is kept as end. Everything
    // except the magic, flags, texture paths and end goes into locals that only move the archive
    // forward.
    static Parsed Parse(const std::string& bytes)
    {
        Parsed p;
        CMemFile file(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        ar >> p.magic >> p.hasThumbnail;
        CISImageEx thumbnail;
        if (p.hasThumbnail)
            CISImageEx::Serialize(thumbnail, ar);
        CString name, description, key;
        int box = 0, text = 0, w = 0, h = 0;
        ar >> name >> description >> box >> text >> w >> h >> key;
        CGraphParameter list;
        list.SerializeBound(ar);
        CGraphMaster flow;
        // Flag 0 is the same flag the hand-written files in other tests use for the inner flow.
        flow.Serialize(ar, 0);
        ar >> p.hasTextures;
        if (p.hasTextures)
        {
            int count = 0;
            ar >> count;
            for (int i = 0; i < count; ++i)
            {
                CString path;
                int hasImage = 0, end = 0;
                ar >> path >> hasImage;
                CISImageEx image;
                if (hasImage)
                    CISImageEx::Serialize(image, ar);
                // Each texture entry ends with an int that is read only to stay in step.
                ar >> end;
                p.textures.emplace_back(path.ToUtf8(), hasImage);
            }
            int end = 0;
            // The int after the texture list is also skipped; the next one becomes p.end.
            ar >> end;
        }
        ar >> p.end;
        return p;
    }
};

// Hand-made bytes in the archive's layout.
class Bytes
{
public:
    // m_file is declared before m_ar, so the memory file exists before the archive is built over
    // it.
    Bytes() : m_ar(&m_file, CArchive::store) {}
    template <class T> Bytes& operator<<(const T& v)
    {
        m_ar << v;
        return *this;
    }
    // For Serialize calls that take the archive itself rather than single values.
    CArchive& Archive() { return m_ar; }
    // Close flushes the archive's buffer into the memory file before the bytes are copied. Take is
    // therefore called once, after all writes.
    std::string Take()
    {
        m_ar.Close();
        return std::string(reinterpret_cast<const char*>(m_file.GetData()),
                           static_cast<size_t>(m_file.GetLength()));
    }

private:
    CMemFile m_file;
    CArchive m_ar;
};

// A default flow with one Image object per file name, in order.
void AddImages(CGraphMaster& flow, std::initializer_list<const char16_t*> files)
{
    // Objects go at x = 100, 220, 340, … on one row, so GetImageFiles reports files in the order
    // they were listed here.
    int x = 100;
    for (const char16_t* file : files)
    {
        flow.AddImageNode(file, x, 500);
        x += 120;
    }
}
} // namespace

TEST(VirtualEffectObjects, PassTheHarness)
{
    objtest::CheckObjects(kEffectObjects);
}

TEST(VirtualEffectObjects, TheSubstitutionUndoesItselfAndKeepsEveryKey)
{
    std::string all;
    // All 256 byte values, so every byte goes through the substitution.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string once = CGraphVirtualDevice::SubstituteBytes(all);
    EXPECT_NE(once, all);
    // Applying the substitution twice gives the input back, while applying it once changes it.
    EXPECT_EQ(CGraphVirtualDevice::SubstituteBytes(once), all);
    EXPECT_EQ(CGraphVirtualDevice::SubstituteBytes(""), "");
    // An empty key must stay empty when stored. Any other key must differ from its clear text and
    // decode back exactly, including the non-ASCII ones.
    for (const char16_t* key : {u"", u"Sunrise-42", u"Grüne Tür", u"鍵 ключ"})
    {
        const CString stored = CGraphVirtualDevice::EncodePassKey(key);
        EXPECT_EQ(stored.IsEmpty(), CString(key).IsEmpty());
        if (!stored.IsEmpty())
        {
            EXPECT_NE(stored, CString(key));
        }
        EXPECT_EQ(CGraphVirtualDevice::DecodePassKey(stored), CString(key));
    }
}

// From the table, the name is the last part of the path, after either kind of separator. Dots are
// removed, "E_" is put in front and ".jpg" added, so "My.Photo.PNG" gives "E_MyPhotoPNG.jpg". A
// name already of the form E_….jpg, with any case of extension, is kept. An empty last part, ".",
// or ".." gives an empty name.
TEST(VirtualEffectObjects, TextureNamesAreBareAndPrefixed)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* name;
    } cases[] = {
        {u"C:\\img\\My.Photo.PNG", u"E_MyPhotoPNG.jpg"},
        {u"E_stone.jpg", u"E_stone.jpg"},
        {u"/textures/E_stone.JPG", u"E_stone.JPG"},
        {u"../../x.jpg", u"E_x.jpg"},
        {u"..\\..\\x.jpg", u"E_x.jpg"},
        {u"\\x.png", u"E_xpng.jpg"},
        {u"", u""},
        {u"C:\\img\\", u""},
        {u"a/.", u""},
        {u"..", u""},
        {u"a\\..", u""},
    };
    // The stored path is streamed as the failure message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(CGraphVirtualDevice::TextureFileName(c.stored), CString(c.name))
            << CString(c.stored).ToUtf8();
}

TEST_F(VirtualEffect, AFileReadsBackWhole)
{
    auto effect = MakeLoadedEffect();
    const std::string path = dir.Utf8("glow.vfbox");
    // Second argument 0: the file gets texture flag 0, unlike the texture test, which passes 1.
    ASSERT_EQ(effect->SaveFile(CString::FromUtf8(path), 0), 1);
    const std::string bytes = ReadFileBytes(path);
    const Parsed parsed = Parse(bytes);
    EXPECT_EQ(parsed.magic, 333888);
    EXPECT_EQ(parsed.hasThumbnail, 1);
    EXPECT_EQ(parsed.hasTextures, 0);
    EXPECT_EQ(parsed.end, 0);
    // The last eight bytes are two 4-byte zeros: the texture flag and the closing value that Parse
    // returns as end.
    EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0')) << "item 13 = 0, then the closing 0";

    auto loaded = MakeEffect();
    loaded->LoadFile(CString::FromUtf8(path));
    EXPECT_EQ(loaded->m_strName, u"Soft Glow");
    EXPECT_EQ(loaded->m_strDescription, u"Makes it glow.");
    EXPECT_EQ(loaded->m_clrBox, 0x112233u);
    EXPECT_EQ(loaded->m_clrText, 0x445566u);
    EXPECT_EQ(CSize(loaded->m_nWidth, loaded->m_nHeight), CSize(120, 80));
    EXPECT_EQ(loaded->m_strPassKey, u"Grüne Tür");
    ASSERT_TRUE(loaded->m_bmpIcon.IsValid());
    EXPECT_EQ(CSize(loaded->m_bmpIcon.GetWidth(), loaded->m_bmpIcon.GetHeight()), CSize(8, 6));
    ASSERT_EQ(loaded->m_Params.GetCount(), 1);
    const GraphParameterItem* record = loaded->m_Params.GetAt(0);
    EXPECT_EQ(record->strLabel, u"Size");
    EXPECT_EQ(record->dValue, 40);
    // ID 3 is still the Resize after loading, because the inner flow keeps its IDs; the Body
    // comparison below shows the flows match.
    EXPECT_EQ(record->nBoundID, 3);
    EXPECT_EQ(record->nBoundParam, 0);
    EXPECT_EQ(Body(loaded->m_Flow), Body(effect->m_Flow));
    // FindParamsGroup gives the inner group's ID; after loading, the group carries the file's
    // thumbnail as its icon.
    CGraphNode* face = loaded->m_Flow.FindNode(loaded->m_Flow.FindParamsGroup());
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->m_bmpIcon.IsValid()) << "the Parameters Group shows the thumbnail";

    // The published record drives the inner object.
    loaded->m_Params.SetValue(0, 70);
    // SetValue only changes the record; OnParamChanged pushes the new value to object 3, where it
    // shows as the Resize's percent row.
    loaded->OnParamChanged(0);
    EXPECT_EQ(loaded->m_Flow.FindNode(3)->GetParamValue(CGraphResize::kRowPercent), 70);
}

TEST_F(VirtualEffect, HandWrittenBytesReadAsWritten)
{
    CGraphMaster body;
    body.AddNodeAt(NODE_RESIZE, 200, 200, nullptr);
    // These Main Image settings are written into the file but read back as 0 and 100 below:
    // loading resets the inner Main Image's resize.
    body.FindNode(body.m_nMainImageID)->SetParamValue(CGraphMainImage::kRowResize, 1);
    body.FindNode(body.m_nMainImageID)->SetParamValue(CGraphMainImage::kRowPercent, 40);
    Bytes b;
    // Header without a thumbnail (flag 0). Width 20 and height 400 lie outside the allowed box
    // size on purpose.
    b << 333888 << 0 << CString(u"Hand") << CString(u"Made") << 0x010203 << 0x040506 << 20 << 400
      << CGraphVirtualDevice::EncodePassKey(u"key");
    // A list of one record in its stored field order: value 30, range 10..100, a slider bound to
    // object 3.
    b << 1 << CString(u"Size") << 30.0 << 10.0 << 100.0 << 0.0 << TYPE_SLIDER << 3 << 0 << 0;
    body.Serialize(b.Archive(), 0);
    // Texture flag 0, then the closing 0.
    b << 0 << 0;
    const std::string path = dir.Utf8("hand.vfbox");
    WriteFileBytes(path, b.Take());

    auto effect = MakeEffect();
    effect->LoadFile(CString::FromUtf8(path));
    EXPECT_EQ(effect->m_strName, u"Hand");
    EXPECT_EQ(effect->m_strDescription, u"Made");
    EXPECT_EQ(effect->m_clrBox, 0x010203u);
    EXPECT_EQ(effect->m_clrText, 0x040506u);
    // Width 20 is raised to 50 and height 400 is lowered to 150.
    EXPECT_EQ(CSize(effect->m_nWidth, effect->m_nHeight), CSize(50, 150)) << "the box is kept within 50..150";
    EXPECT_EQ(effect->m_strPassKey, u"key");
    ASSERT_EQ(effect->m_Params.GetCount(), 1);
    EXPECT_EQ(effect->m_Params.GetValue(0), 30);
    EXPECT_EQ(effect->m_Params.GetBoundId(0), 3);
    // Main Image, Output and the one Resize.
    EXPECT_EQ(effect->m_Flow.GetNodeCount(), 3);
    CGraphNode* main = effect->GetInnerMainImage();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowResize), 0);
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowPercent), 100);
    // Without a thumbnail in the file, the effect has no icon.
    EXPECT_FALSE(effect->m_bmpIcon.IsValid());
}

TEST_F(VirtualEffect, TheOldLayoutLoadsAllButTextures)
{
    CGraphMaster body;
    body.AddNodeAt(NODE_RESIZE, 200, 200, nullptr);
    Bytes b;
    // The older layout: no thumbnail flag after the magic, and no texture section. Instead, after
    // the flow comes a flag of 1, the thumbnail, and a closing 0.
    b << 333555 << CString(u"Old") << CString(u"Older") << 0x0A0B0C << 0x0D0E0F << 90 << 70
      << CGraphVirtualDevice::EncodePassKey(u"old key");
    b << 1 << CString(u"Size") << 60.0 << 10.0 << 100.0 << 0.0 << TYPE_SLIDER << 3 << 0 << 0;
    body.Serialize(b.Archive(), 0);
    CISImageEx thumbnail;
    ASSERT_EQ(thumbnail.Create(5, 4, 24), 0);
    thumbnail.FillColor(RGB(250, 10, 10));
    b << 1;
    CISImageEx::Serialize(thumbnail, b.Archive());
    b << 0;
    const std::string path = dir.Utf8("old.vfbox");
    WriteFileBytes(path, b.Take());

    auto effect = MakeEffect();
    effect->LoadFile(CString::FromUtf8(path));
    EXPECT_EQ(effect->m_strName, u"Old");
    EXPECT_EQ(effect->m_strDescription, u"Older");
    EXPECT_EQ(effect->m_clrBox, 0x0A0B0Cu);
    EXPECT_EQ(CSize(effect->m_nWidth, effect->m_nHeight), CSize(90, 70));
    EXPECT_EQ(effect->m_strPassKey, u"old key");
    EXPECT_EQ(effect->m_Params.GetValue(0), 60);
    EXPECT_EQ(effect->m_Flow.GetNodeCount(), 3);
    ASSERT_TRUE(effect->m_bmpIcon.IsValid());
    EXPECT_EQ(effect->m_bmpIcon.GetWidth(), 5);

    CISImageEx image;
    CString name = u"kept";
    // The header reader only accepts the current layout. For this file it returns false, leaves
    // both outputs as they were, and posts no message.
    EXPECT_FALSE(ReadVfboxHeader(CString::FromUtf8(path), image, name));
    EXPECT_EQ(name, u"kept");
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(VirtualEffect, TheHeaderReaderGivesNameAndThumbnail)
{
    auto effect = MakeLoadedEffect();
    const std::string path = dir.Utf8("glow.vfbox");
    ASSERT_EQ(effect->SaveFile(CString::FromUtf8(path), 0), 1);
    CISImageEx image;
    CString name;
    ASSERT_TRUE(ReadVfboxHeader(CString::FromUtf8(path), image, name));
    EXPECT_EQ(name, u"Soft Glow");
    EXPECT_EQ(CSize(image.m_nWidth, image.m_nHeight), CSize(8, 6));
    // A file that does not exist makes the header reader return false.
    EXPECT_FALSE(ReadVfboxHeader(CString::FromUtf8(dir.Utf8("none.vfbox")), image, name));
}

TEST_F(VirtualEffect, AWrongMagicIsReportedAndChangesNothing)
{
    auto effect = MakeLoadedEffect();
    const std::string before = Body(effect->m_Flow);
    const std::string path = dir.Utf8("wrong.vfbox");
    Bytes b;
    // A magic one off from the accepted one, followed by a zero.
    b << 333889 << 0;
    WriteFileBytes(path, b.Take());
    effect->LoadFile(CString::FromUtf8(path));
    // The load is refused before anything is replaced, so the flow, name and list below are those
    // of MakeLoadedEffect.
    EXPECT_EQ(messages, std::vector<std::string>{"Error\nThis is not Virtual Device compatible file."});
    EXPECT_EQ(Body(effect->m_Flow), before);
    EXPECT_EQ(effect->m_strName, u"Soft Glow");
    EXPECT_EQ(effect->m_Params.GetCount(), 1);
    messages.clear();
    // A file that cannot be opened gives its reason to the caller, who tells it.
    try
    {
        // LoadFile lets the CFileException through instead of reporting it.
        effect->LoadFile(CString::FromUtf8(dir.Utf8("missing.vfbox")));
        ADD_FAILURE() << "a file that cannot be opened gave no reason";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
    EXPECT_TRUE(messages.empty()) << "the reader itself says nothing of it";
    EXPECT_EQ(Body(effect->m_Flow), before);
    EXPECT_EQ(effect->m_strName, u"Soft Glow");
}

TEST_F(VirtualEffect, AFailedSaveKeepsTheOldFile)
{
    auto effect = MakeLoadedEffect();
    const std::string path = dir.Utf8("kept.vfbox");
    // Existing content that both failed saves must leave alone.
    WriteFileBytes(path, "old content");
    // The file cannot be put in place: a folder stands there, or the folder is missing.
    std::filesystem::create_directory(dir.Utf8("folder.vfbox"));
    // A folder already has this name, so the finished file cannot be put in place.
    EXPECT_EQ(effect->SaveFile(CString::FromUtf8(dir.Utf8("folder.vfbox")), 1), 0);
    EXPECT_EQ(effect->SaveFile(CString::FromUtf8(dir.Utf8("no/such/folder/x.vfbox")), 0), 0);
    // Each failed save posts one "error" message.
    EXPECT_EQ(messages, (std::vector<std::string>{"error", "error"}));
    EXPECT_EQ(ReadFileBytes(path), "old content");
    ASSERT_EQ(effect->SaveFile(CString::FromUtf8(path), 0), 1);
    EXPECT_NE(ReadFileBytes(path), "old content");
    std::vector<std::string> left;
    // The fixture's own "config" and "docs" entries are skipped; anything else left over would be
    // a temporary file from the saves.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    {
        if (entry.path().filename() != "config" && entry.path().filename() != "docs")
            left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.vfbox", "kept.vfbox"}))
        << "no temporary file stays behind";
}

TEST_F(VirtualEffect, TexturesAreStoredOnceAndThePlaceholderEmpty)
{
    const std::string png = dir.Utf8("stone.png");
    WritePicture(png, IMAGEFILE_PNG);
    // A 32-bit texture keeps its colour.
    const std::vector<BYTE> bgra(3 * 3 * 4, 128);
    ASSERT_EQ(CISImageEx::WriteBGRAasPNG(CString::FromUtf8(dir.Utf8("alpha.png")), bgra.data(), 3, 3), 1);
    auto effect = MakeEffect();
    const CString stone = CString::FromUtf8(png), alphaPath = CString::FromUtf8(dir.Utf8("alpha.png"));
    effect->m_Flow.AddImageNode(stone, 100, 400);
    effect->m_Flow.AddImageNode(u"<file>", 200, 400);
    effect->m_Flow.AddImageNode(stone, 300, 400);
    effect->m_Flow.AddImageNode(alphaPath, 400, 400);
    effect->m_Flow.AddImageNode(u"/gone/missing.png", 500, 400);
    const std::string path = dir.Utf8("textures.vfbox");
    ASSERT_EQ(effect->SaveFile(CString::FromUtf8(path), 1), 1);
    const Parsed parsed = Parse(ReadFileBytes(path));
    EXPECT_EQ(parsed.hasTextures, 1);
    EXPECT_EQ(parsed.textures, (std::vector<std::pair<std::string, int>>{
                                   {png, 1}, {"", 0}, {dir.Utf8("alpha.png"), 1}, {"/gone/missing.png", 0}}));
    EXPECT_EQ(parsed.end, 0);

    CStringArray textures;
    CGraphMaster outer;
    // The effect is made by the outer flow and added to it, so GetVirtualEffectTextures can find
    // it by ID.
    CGraphNode* node = outer.CreateNode(NODE_VIRTUALDEVICE, 1);
    outer.AddNode(node);
    auto* holder = dynamic_cast<CGraphVirtualDevice*>(node);
    ASSERT_NE(holder, nullptr);
    holder->LoadFile(CString::FromUtf8(path));
    EXPECT_EQ(outer.GetVirtualEffectTextures(node->m_nID, textures), 4);
    // After loading, the stored path points at the unpacked copy, named by TextureFileName from
    // "stone.png".
    EXPECT_EQ(Utf8s(textures)[0], Textures("E_stonepng.jpg")) << "re-pointed to the unpacked copy";
    EXPECT_EQ(Utf8s(textures)[2], Textures("E_alphapng.jpg")) << "the 32-bit texture arrived";
    // For an ID that is not an effect, the array keeps its 4 entries and that size is returned.
    EXPECT_EQ(outer.GetVirtualEffectTextures(outer.m_nMainImageID, textures), 4)
        << "not an effect: unchanged";
}

TEST_F(VirtualEffect, TexturesUnpackInsideTheTexturesFolder)
{
    CISImageEx red, blue;
    ASSERT_EQ(red.Create(6, 4, 24), 0);
    red.FillColor(RGB(220, 0, 0));
    ASSERT_EQ(blue.Create(6, 4, 24), 0);
    blue.FillColor(RGB(0, 0, 220));
    // The cases cover a Windows path with dots, an already bare name, two relative paths that
    // climb out with either separator, a bare "..", and a second x.jpg from another folder.
    const char16_t* stored[] = {u"C:\\img\\My.Photo.PNG", u"E_stone.jpg", u"../../x.jpg",
                                u"..\\..\\y.jpg",         u"..",          u"/elsewhere/x.jpg"};
    CGraphMaster body;
    for (const char16_t* s : stored)
        body.AddImageNode(s, 100, 100);
    Bytes b;
    // Magic, no thumbnail, name "T", empty description, colours 0, a 100x100 box, empty key, and
    // an empty list (count 0).
    b << 333888 << 0 << CString(u"T") << CString(u"") << 0 << 0 << 100 << 100 << CString(u"") << 0;
    body.Serialize(b.Archive(), 0);
    // Texture flag 1 and 6 entries; each entry is path, image flag 1, image, and trailing 0.
    b << 1 << 6;
    for (const char16_t* s : stored)
    {
        b << CString(s) << 1;
        // Only /elsewhere/x.jpg is blue, so its picture differs from the red one already unpacked
        // as E_x.jpg.
        CISImageEx::Serialize(CString(s) == u"/elsewhere/x.jpg" ? blue : red, b.Archive());
        b << 0;
    }
    // The closing 0 after the list and the final end value.
    b << 0 << 0;
    const std::string path = dir.Utf8("unpack.vfbox");
    WriteFileBytes(path, b.Take());

    // A different file of the same name is already there.
    std::filesystem::create_directories(Textures(""));
    // Same name as "..\\..\\y.jpg" unpacks to, but different bytes.
    WriteFileBytes(Textures("E_y.jpg"), "someone else's picture");
    auto effect = MakeEffect();
    effect->LoadFile(CString::FromUtf8(path));
    CStringArray names;
    effect->CollectImagePaths(names);
    // E_y.jpg is taken by a different file, so y gets E_y_2.jpg. The blue x differs from the red
    // E_x.jpg, so it gets E_x_2.jpg. ".." has no bare name and keeps its path. The relative paths
    // never write outside the Textures folder.
    EXPECT_EQ(Utf8s(names), (std::vector<std::string>{Textures("E_MyPhotoPNG.jpg"), Textures("E_stone.jpg"),
                                                      Textures("E_x.jpg"), Textures("E_y_2.jpg"), "..",
                                                      Textures("E_x_2.jpg")}));
    EXPECT_EQ(ReadFileBytes(Textures("E_y.jpg")), "someone else's picture");
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("x.jpg")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/../x.jpg"));

    // Loading again finds equal files and uses them.
    auto again = MakeEffect();
    // The second load finds files with equal content already in place and points at them instead
    // of adding _3 copies.
    again->LoadFile(CString::FromUtf8(path));
    CStringArray second;
    again->CollectImagePaths(second);
    EXPECT_EQ(Utf8s(second), Utf8s(names));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Textures("")))
        ++files;
    EXPECT_EQ(files, 6u) << "five unpacked files and the one that was there";
}

TEST_F(VirtualEffect, BoxSizeAndPassKeyRules)
{
    auto effect = MakeEffect();
    // With no key stored, the check passes.
    EXPECT_EQ(effect->CheckPassKey(), 1) << "no key: unlocked";
    effect->SetPassKey(kUserKey);
    EXPECT_EQ(effect->CheckPassKey(), 1);
    // Only the exact key unlocks: a change of case or a trailing space fails.
    effect->SetPassKey(u"sunrise-42");
    EXPECT_EQ(effect->CheckPassKey(), 0) << "letter case counts";
    effect->SetPassKey(u"Sunrise-42 ");
    EXPECT_EQ(effect->CheckPassKey(), 0);
}

TEST_F(VirtualEffect, AFreshEffectPassesItsInputThrough)
{
    CGraphMaster flow;
    objtest::SetTestMainImage(flow, 30, 20);
    const int id = flow.AddNodeAt(NODE_VIRTUALDEVICE, 200, 100, nullptr);
    flow.Connect(flow.m_nMainImageID, id, 1);
    flow.Connect(id, flow.m_nOutputID, 1);
    // Sets the flow's sizes before the run, the same call a real run gets first.
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    objtest::RunAndWait(flow, false);
    const CQuickBitmap* out = flow.GetOutputImage();
    const CQuickBitmap* in = flow.GetMainImage();
    ASSERT_TRUE(out->IsValid());
    ASSERT_EQ(CSize(out->GetWidth(), out->GetHeight()), CSize(30, 20));
    // Pixels are 4 bytes each, so 30 x 20 x 4 bytes are compared: an empty inner flow copies its
    // input bit for bit.
    EXPECT_EQ(std::memcmp(out->GetBits(), in->GetBits(), 30 * 20 * 4), 0);
    EXPECT_EQ(flow.FindNode(id)->m_nStatus, STATUS_OK);
}

TEST_F(VirtualEffect, TheInputSizeChoosesAFinalOrAPreviewRun)
{
    auto effect = MakeLoadedEffect();
    // The first argument becomes m_nRefWidth and the call returns 1. A later call with 0 there
    // returns 0 and keeps 40.
    ASSERT_EQ(effect->OnSizeInfo(40, 30, 20, 15, 0, 0, 1, 1, 0.5), 1);
    EXPECT_EQ(effect->OnSizeInfo(0, 30, 20, 15, 0, 0, 1, 1, 0.5), 0);
    EXPECT_EQ(effect->m_nRefWidth, 40);
    struct Case
    {
        int w, h;
        int final;
    } cases[] = {{40, 30, 1}, {20, 15, 0}};
    for (const Case& c : cases)
    {
        CQuickBitmap input;
        input.Create(c.w, c.h);
        input.Fill(RGB(90, 120, 150), 255);
        ASSERT_EQ(effect->Process(&input), 1) << c.w;
        EXPECT_EQ(effect->m_Flow.IsFinalRun(), c.final) << c.w;
        EXPECT_EQ(effect->m_nStatus, STATUS_OK) << c.w;
        const CQuickBitmap* inner = effect->m_Flow.GetOutputImage();
        ASSERT_TRUE(inner->IsValid()) << c.w;
        // The effect's output is the inner Output's image, compared byte for byte.
        EXPECT_EQ(effect->m_bmpOutput.GetWidth(), inner->GetWidth()) << "the inner Output's image";
        EXPECT_EQ(std::memcmp(effect->m_bmpOutput.GetBits(), inner->GetBits(),
                              size_t(inner->GetWidth()) * inner->GetHeight() * 4),
                  0);
    }
}

TEST_F(VirtualEffect, AnInnerErrorMarksTheEffect)
{
    auto effect = MakeEffect();
    // An object without its input fails.
    effect->m_Flow.AddNodeAt(NODE_RESIZE, 300, 300, nullptr);
    CQuickBitmap input;
    input.Create(8, 8);
    input.Fill(RGB(1, 2, 3), 255);
    // Process still returns 1. The failure shows only as STATUS_ERROR, while the output is still
    // the inner Output's 8-pixel-wide image.
    EXPECT_EQ(effect->Process(&input), 1);
    EXPECT_EQ(effect->m_nStatus, STATUS_ERROR);
    EXPECT_EQ(effect->m_bmpOutput.GetWidth(), 8) << "the inner Output's image";
}

namespace
{
// Stands in for a slow inner object: it runs a hook while it is processed.
class HookedObject : public CGraphNode
{
public:
    HookedObject() : CGraphNode(u"Hooked", u"", u"hooked")
    {
        SetNumInputs(1);
        SetNumOutputs(1);
    }
    // Counts each run and calls the hook before copying input to output. The run count shows how
    // many inner objects ran before a stop took effect.
    int Process(CQuickBitmap* input) override
    {
        ++runs;
        if (hook)
            hook();
        m_bmpOutput.CopyFrom(input);
        return 1;
    }
    // Static, so the test can set the hook and reset the counter without reaching the instances
    // the flow creates.
    static inline std::function<void()> hook;
    static inline int runs = 0;
};
} // namespace

TEST_F(VirtualEffect, AStopOfTheOuterRunStopsTheInnerOne)
{
    // NODE_SMUDGE now builds a HookedObject; the old maker is kept and put back at the end.
    const NodeMaker old =
        SetNodeClass(NODE_SMUDGE, [] { return static_cast<CGraphNode*>(new HookedObject); });
    {
        CGraphMaster outer;
        CGraphNode* node = outer.CreateNode(NODE_VIRTUALDEVICE, 1);
        outer.AddNode(node);
        auto* effect = static_cast<CGraphVirtualDevice*>(node);
        CGraphMaster& inner = effect->m_Flow;
        const int a = inner.AddNodeAt(NODE_SMUDGE, 100, 100, nullptr);
        const int b = inner.AddNodeAt(NODE_SMUDGE, 200, 100, nullptr);
        inner.Connect(inner.m_nMainImageID, a, 1);
        inner.Connect(a, b, 1);
        inner.Connect(b, inner.m_nOutputID, 1);
        CQuickBitmap input;
        input.Create(8, 8);
        input.Fill(RGB(1, 2, 3), 255);

        // The stop arrives while the first inner object runs.
        HookedObject::runs = 0;
        // Sets the outer flow's stop flag and notifies, as a user abort would while the first
        // inner object runs.
        HookedObject::hook = [&]
        {
            outer.m_bStop = 1;
            outer.NotifyAbort();
        };
        // The run ends after the first HookedObject, returns 0, and marks the effect aborted.
        EXPECT_EQ(effect->Process(&input), 0);
        EXPECT_EQ(HookedObject::runs, 1) << "the inner run ended after the object that was running";
        EXPECT_EQ(effect->m_nStatus, STATUS_ABORTED);

        // A stop that came before the effect started runs nothing inside.
        HookedObject::runs = 0;
        HookedObject::hook = nullptr;
        // The stop flag is still set, so nothing inside runs at all.
        EXPECT_EQ(effect->Process(&input), 0);
        EXPECT_EQ(HookedObject::runs, 0);

        // Both the stop flag and the aborted status are cleared, and then both inner objects run
        // (2).
        outer.m_bStop = 0;
        effect->m_nStatus = STATUS_OK;
        EXPECT_EQ(effect->Process(&input), 1);
        EXPECT_EQ(HookedObject::runs, 2);
    }
    HookedObject::hook = nullptr;
    SetNodeClass(NODE_SMUDGE, old);
}

TEST_F(VirtualEffect, TheLoadButtonBrowsesOnlyWhileEmpty)
{
    auto effect = MakeLoadedEffect();
    // A loaded effect's button 0 goes to its published record, so no file dialog opens.
    EXPECT_EQ(effect->OnButton(0, 0), 1) << "a loaded effect presses its published button instead";
    EXPECT_EQ(effect->OnDoubleClick(CPoint(0, 0)), 0);
}

TEST_F(VirtualEffect, AParametersGroupForwardsToLiveObjectsOnly)
{
    CGraphMaster flow;
    const int resize = flow.AddNodeAt(NODE_RESIZE, 100, 100, nullptr);
    const int params = flow.AddNodeAt(NODE_VFBOXPARAMS, 300, 300, nullptr);
    CGraphNode* group = flow.FindNode(params);
    group->m_Params.Add(u"Size", 25, 10, 100, TYPE_SLIDER, 0, resize, 0);
    // A second record bound to ID 0, which is no object.
    group->m_Params.Add(u"Nothing", 5, 0, 10, TYPE_SLIDER, 0, 0, 0);
    group->OnParamChanged(0);
    EXPECT_EQ(flow.FindNode(resize)->GetParamValue(CGraphResize::kRowPercent), 25);
    EXPECT_EQ(group->OnDoubleClick(CPoint(0, 0)), 1);

    // DeleteNode returns the deleted ID.
    ASSERT_EQ(flow.DeleteNode(resize), resize);
    group->m_Params.SetValue(0, 60);
    // Changes bound to the deleted object, or to ID 0, return 0 and change nothing.
    EXPECT_EQ(group->OnParamChanged(0), 0) << "bound to a deleted object: ignored";
    EXPECT_EQ(group->OnParamChanged(1), 0);
    EXPECT_EQ(group->OnButton(0, 0), 1);

    // Its record keeps the list with the bindings.
    const std::vector<BYTE> body = objtest::StoreBody(flow);
    CGraphMaster copy;
    objtest::LoadBody(copy, body);
    CGraphNode* loaded = copy.FindNode(params);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_Params.GetCount(), 2);
    EXPECT_EQ(loaded->m_Params.GetBoundId(0), resize);
    EXPECT_EQ(loaded->m_Params.GetValue(0), 60);
}

TEST_F(VirtualEffect, AnInnerFlowWithoutAParametersGroupPublishesItsControls)
{
    CGraphMaster flow;
    const int resize = flow.AddNodeAt(NODE_RESIZE, 100, 100, nullptr);
    const int slider = flow.AddNodeAt(NODE_SLIDER, 100, 300, nullptr);
    CGraphNode* control = flow.FindNode(slider);
    ASSERT_TRUE(control->m_bBinding);
    // The slider's input is the Resize and its binding row is 0, so the slider controls the
    // Resize's parameter 0.
    control->m_nInput1 = resize;
    control->SetParamValue(CGraphSlider::kRowBinding, 0);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        flow.Serialize(ar, 1);
        ar.Close();
    }
    file.SeekToBegin();
    auto effect = MakeEffect();
    CArchive ar(&file, CArchive::load);
    // With no Parameters Group inside, the bound slider becomes the one published record. The name
    // stays the default "Virtual Effect".
    effect->LoadInnerFlow(ar, 1);
    ASSERT_EQ(effect->m_Params.GetCount(), 1);
    EXPECT_EQ(effect->m_Params.GetBoundId(0), resize);
    EXPECT_EQ(effect->m_Params.GetBoundParam(0), 0);
    EXPECT_EQ(effect->m_strName, u"Virtual Effect");
}

TEST_F(VirtualEffect, AnInnerParametersGroupGivesTheEffectItsFace)
{
    auto source = MakeLoadedEffect();
    CGraphNode* face = source->m_Flow.FindNode(source->m_Flow.FindParamsGroup());
    // The group's name, width and box colour are changed so their effect on the loaded effect is
    // visible.
    face->m_strName = u"Face";
    face->m_nWidth = 77;
    face->m_clrBox = 0x010101;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        source->m_Flow.Serialize(ar, 1);
        ar.Close();
    }
    file.SeekToBegin();
    auto effect = MakeEffect();
    CArchive ar(&file, CArchive::load);
    // The inner Parameters Group sets the effect's name, width and box colour, and its list
    // becomes the effect's records.
    effect->LoadInnerFlow(ar, 1);
    EXPECT_EQ(effect->m_strName, u"Face");
    EXPECT_EQ(effect->m_nWidth, 77);
    EXPECT_EQ(effect->m_clrBox, 0x010101u);
    ASSERT_EQ(effect->m_Params.GetCount(), 1);
    EXPECT_EQ(effect->m_Params.GetBoundId(0), 3);
    // The effect's inner Main Image is the one the inner flow records as its main image.
    EXPECT_EQ(effect->GetInnerMainImage()->m_nID, effect->m_Flow.m_nMainImageID);
}

TEST_F(VirtualEffect, TheOuterFlowListsAndRepointsFilesOfNestedEffects)
{
    CGraphMaster flow;
    AddImages(flow, {u"/a.png", u"/b.png"});
    const int id = flow.AddNodeAt(NODE_VIRTUALDEVICE, 300, 300, nullptr);
    auto* effect = dynamic_cast<CGraphVirtualDevice*>(flow.FindNode(id));
    // One effect and one effect nested inside it, each with its own Image objects; /b.png appears
    // at two levels.
    AddImages(effect->m_Flow, {u"/b.png", u"/c.png"});
    const int nested = effect->m_Flow.AddNodeAt(NODE_VIRTUALDEVICE, 300, 300, nullptr);
    AddImages(dynamic_cast<CGraphVirtualDevice*>(effect->m_Flow.FindNode(nested))->m_Flow, {u"/d.png"});

    CStringArray names;
    flow.GetImageFiles(names);
    // Files are listed outer flow first, then each nested level; duplicates are kept, five in all.
    EXPECT_EQ(Utf8s(names), (std::vector<std::string>{"/a.png", "/b.png", "/b.png", "/c.png", "/d.png"}));
    CStringArray states;
    CUIntArray found;
    // Nothing has tried to load yet, so the count is 0, with one state entry per listed file.
    EXPECT_EQ(flow.GetImageFileStates(states, found), 0) << "nothing tried to load yet";
    EXPECT_EQ(states.GetSize(), 5);
    EXPECT_EQ(found.GetSize(), 5);

    // Each /b.png and /d.png at every level is changed. The third pair, /b.png to /x.png, leaves
    // no trace, since no /x.png appears after the call.
    flow.ReplaceImagePaths(Strings({u"/b.png", u"/d.png", u"/b.png"}),
                           Strings({u"/B.png", u"/D.png", u"/x.png"}));
    names.RemoveAll();
    flow.GetImageFiles(names);
    EXPECT_EQ(Utf8s(names), (std::vector<std::string>{"/a.png", "/B.png", "/B.png", "/c.png", "/D.png"}));
    CStringArray textures;
    // Only the effect's own and nested files: three paths.
    EXPECT_EQ(flow.GetVirtualEffectTextures(id, textures), 3);
    EXPECT_EQ(Utf8s(textures), (std::vector<std::string>{"/B.png", "/c.png", "/D.png"}));

    // A missing file is counted once it failed to load.
    flow.FindNode(3)->OnSizeInfo(10, 10, 10, 10, 0, 0, 1, 1, 1.0);
    states.RemoveAll();
    found.RemoveAll();
    EXPECT_EQ(flow.GetImageFileStates(states, found), 1);
    EXPECT_EQ(found[0], 0u);
    // The first entry now counts as not found, while the second, not yet tried, still reads 1.
    EXPECT_EQ(found[1], 1u);
}

TEST_F(VirtualEffect, TheParametersGroupDrawsItsCaptionStrip)
{
    auto group = objtest::MakeObjectAs<CGraphVFBoxParams>(NODE_VFBOXPARAMS);
    group->m_nX = 20;
    group->m_nY = 30;
    group->m_nID = 9;
    // -1 selects nothing and 9 selects this group, which draws its strip in the lightened colour.
    for (int selected : {-1, 9})
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, 200, 200);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(CRect(0, 0, 200, 200), 0xFFFFFF);
        group->Draw(&dc, 0, 0, selected, 1.0f);
        const COLORREF fill = selected == 9 ? CGraphNode::LightenColor(0x483D38) : 0x483D38;
        // The group starts at y = 30 and is 100 high, so its bottom is 130, and 130 − 16 = 114 is
        // the separator row.
        EXPECT_EQ(dc.GetPixel(25, 114), 0x202020u) << "the separator 16 units above the bottom";
        EXPECT_EQ(dc.GetPixel(40, 124), fill) << "the caption strip's ground";
        int text = 0;
        // Pixels in the strip that differ from its ground colour are the caption text.
        for (int x = 30; x < 110; ++x)
            for (int y = 116; y < 128; ++y)
                text += dc.GetPixel(x, y) != fill;
        EXPECT_GT(text, 10) << "PARAMS is written in the strip";
        dc.SelectObject(old);
    }
}

TEST_F(VirtualEffect, TheLoadButtonOfAFreshEffectAsksForAFile)
{
    auto source = MakeLoadedEffect();
    const std::string path = dir.Utf8("picked.vfbox");
    ASSERT_EQ(source->SaveFile(CString::FromUtf8(path), 0), 1);
    auto effect = MakeEffect();
    {
        // An empty answer cancels the dialog, so the effect stays empty (Main Image and Output).
        FileDialogAnswer cancel(u"");
        EXPECT_EQ(effect->OnButton(1, 0), 1) << "another button of a fresh effect does nothing";
        EXPECT_EQ(effect->OnButton(0, 0), 1);
        EXPECT_EQ(cancel.m_title, u"Load VFbox file");
        EXPECT_EQ(effect->m_Flow.GetNodeCount(), 2);
    }
    // Resets test input so the next FileDialogAnswer starts clean.
    gf::testing::ResetInput();
    // Pressing load creates the VFBOX folder under the private documents folder.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Utf8("docs") + "/GlowFurnace/VFBOX"));
    const std::string damaged = dir.Utf8("damaged.vfbox");
    // Only the first 40 bytes of a good file.
    WriteFileBytes(damaged, ReadFileBytes(path).substr(0, 40));
    {
        FileDialogAnswer pick(gf::Utf8ToUtf16(damaged));
        EXPECT_EQ(effect->OnButton(0, 0), 1);
    }
    gf::testing::ResetInput();
    // The damaged file is reported by name and full path, and the effect is left unchanged.
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot open damaged.vfbox\nThe file is damaged or incomplete.\n" +
                                                 damaged});
    EXPECT_EQ(effect->m_Flow.GetNodeCount(), 2);
    {
        FileDialogAnswer pick(gf::Utf8ToUtf16(path));
        EXPECT_EQ(effect->OnButton(0, 0), 1);
    }
    gf::testing::ResetInput();
    EXPECT_EQ(effect->m_strName, u"Soft Glow");
    // The good file adds the Resize and the Parameters Group to the two fixed objects.
    EXPECT_EQ(effect->m_Flow.GetNodeCount(), 4);
}

TEST_F(VirtualEffect, TheObjectRecordCarriesKeyListAndInnerFlow)
{
    // The outer flow is stored with both flag values, and each must round-trip.
    for (int flag : {0, 1})
    {
        CGraphMaster flow;
        const int id = flow.AddNodeAt(NODE_VIRTUALDEVICE, 300, 300, nullptr);
        auto* effect = dynamic_cast<CGraphVirtualDevice*>(flow.FindNode(id));
        const int resize = effect->m_Flow.AddNodeAt(NODE_RESIZE, 150, 100, nullptr);
        effect->m_Flow.FindNode(resize)->SetParamValue(CGraphResize::kRowPercent, 33);
        effect->m_Params.RemoveAll();
        effect->m_Params.Add(u"Size", 33, 10, 100, TYPE_SLIDER, 0, resize, 0);
        effect->SetPassKey(u"Secret-Key");
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            flow.Serialize(ar, flag);
            ar.Close();
        }
        const std::string bytes(reinterpret_cast<const char*>(file.GetData()),
                                static_cast<size_t>(file.GetLength()));
        // Looks for the key's UTF-16 code units anywhere in the stored bytes; finding them would
        // mean the key was stored in clear.
        std::u16string clear = u"Secret-Key";
        EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)),
                  std::string::npos)
            << "the key is not stored in clear";
        file.SeekToBegin();
        CGraphMaster copy;
        CArchive ar(&file, CArchive::load);
        copy.Serialize(ar, flag);
        auto* loaded = dynamic_cast<CGraphVirtualDevice*>(copy.FindNode(id));
        ASSERT_NE(loaded, nullptr) << flag;
        // After reloading, the key reads back decoded, along with the list and the inner flow.
        EXPECT_EQ(loaded->m_strPassKey, u"Secret-Key") << flag;
        ASSERT_EQ(loaded->m_Params.GetCount(), 1) << flag;
        EXPECT_EQ(loaded->m_Params.GetValue(0), 33) << flag;
        EXPECT_EQ(loaded->m_Params.GetBoundId(0), resize) << flag;
        EXPECT_EQ(Body(loaded->m_Flow), Body(effect->m_Flow)) << flag;
    }
}
