#include "DocFakes.h"

#include "objects/common/UserData.h"
#include "tests/support/AllocWatch.h"

#include <climits>
#include <filesystem>

using namespace doctest;

namespace
{
// Damaged ".vfbox" files read into an effect that holds another effect already.
class VfboxDamaged : public DocTest
{
protected:
    VfboxDamaged()
    {
        CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs")));
        CGraphNode* node = holder.CreateNode(NODE_VIRTUALDEVICE, 1);
        holder.AddNode(node);
        effect = static_cast<CGraphVirtualDevice*>(node);
        effect->m_Flow.AddNodeAt(NODE_RESIZE, 200, 200, nullptr);
        effect->m_strName = u"Before";
        before = Body(effect->m_Flow);
    }
    ~VfboxDamaged() override { CUserData::SetDocumentsFolderOverride(CString()); }

    // A small file of the current layout with every section: thumbnail, a published
    // record, a flow with an Image object and its texture.
    std::string SmallFile()
    {
        const std::string picture = dir.Utf8("tex.png");
        WritePicture(picture, IMAGEFILE_PNG);
        CGraphMaster source;
        CGraphNode* node = source.CreateNode(NODE_VIRTUALDEVICE, 1);
        source.AddNode(node);
        auto* writer = static_cast<CGraphVirtualDevice*>(node);
        writer->m_Flow.AddImageNode(CString::FromUtf8(picture), 100, 100);
        writer->m_Params.Add(u"Fit", 1, 0, 4, TYPE_ONEOFMANY, 0, 3, 2);
        writer->m_strPassKey = u"k";
        CQuickBitmap icon;
        icon.Create(4, 4);
        icon.Fill(RGB(9, 9, 9), 255);
        writer->SetIconPicture(&icon);
        const std::string path = dir.Utf8("small.vfbox");
        EXPECT_EQ(writer->SaveFile(CString::FromUtf8(path), 1), 1);
        return ReadFileBytes(path);
    }

    // The bytes must be refused with an archive exception, without a large request
    // for memory, leaving the effect and the Textures folder as they were.
    void ExpectRefused(const std::string& bytes, const std::string& what)
    {
        const std::string path = dir.Utf8("damaged.vfbox");
        WriteFileBytes(path, bytes);
        AllocWatch watch;
        EXPECT_THROW(effect->LoadFile(CString::FromUtf8(path)), CArchiveException) << what;
        EXPECT_LT(watch.Largest(), size_t(1) << 24) << what;
        EXPECT_EQ(Body(effect->m_Flow), before) << what;
        EXPECT_EQ(effect->m_strName, u"Before") << what;
        EXPECT_EQ(effect->m_Params.GetCount(), 1) << what;
        EXPECT_TRUE(effect->m_strPassKey.IsEmpty()) << what;
        const std::string textures = dir.Utf8("docs") + "/GlowFurnace/Textures";
        EXPECT_TRUE(!std::filesystem::exists(textures) || std::filesystem::is_empty(textures)) << what;
    }

    // Bytes of the current layout up to the published records.
    static void Head(CArchive& ar)
    {
        ar << CGraphVirtualDevice::kVfboxMagic << 0 << CString(u"n") << CString(u"d") << 0 << 0 << 100 << 100
           << CString(u"");
    }
    static std::string Take(CMemFile& file, CArchive& ar)
    {
        ar.Close();
        return std::string(reinterpret_cast<const char*>(file.GetData()),
                           static_cast<size_t>(file.GetLength()));
    }

    CGraphMaster holder;
    CGraphVirtualDevice* effect = nullptr;
    std::string before;
};
} // namespace

TEST_F(VfboxDamaged, EveryTruncationIsRefused)
{
    const std::string bytes = SmallFile();
    ASSERT_GT(bytes.size(), 200u);
    for (size_t n = 0; n < bytes.size(); ++n)
        ExpectRefused(bytes.substr(0, n), "cut at " + std::to_string(n));
    // The whole file loads.
    WriteFileBytes(dir.Utf8("whole.vfbox"), bytes);
    effect->LoadFile(CString::FromUtf8(dir.Utf8("whole.vfbox")));
    EXPECT_EQ(effect->m_strPassKey, u"k");
    EXPECT_EQ(effect->m_Params.GetCount(), 2);
    EXPECT_EQ(effect->m_Params.GetBoundId(1), 3);
}

TEST_F(VfboxDamaged, AbsurdCountsAndSizesAreRefused)
{
    for (int count : {INT_MIN, -1, INT_MAX})
    {
        // The texture count.
        {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            Head(ar);
            ar << 0;
            CGraphMaster body;
            body.Serialize(ar, 0);
            ar << 1 << count;
            ExpectRefused(Take(file, ar), "texture count " + std::to_string(count));
        }
        // The object count of the flow body.
        {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            Head(ar);
            ar << 0 << 1 << 2 << count;
            ExpectRefused(Take(file, ar), "object count " + std::to_string(count));
        }
        // The published records' count.
        {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            Head(ar);
            ar << count << CString(u"x");
            ExpectRefused(Take(file, ar), "record count " + std::to_string(count));
        }
    }
    // Pictures larger than the bytes that follow: the thumbnail and a texture.
    for (int side : {5000, 50000, INT_MAX})
    {
        {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            ar << CGraphVirtualDevice::kVfboxMagic << 1 << 1 << side << side << 3 << 100;
            ExpectRefused(Take(file, ar), "thumbnail of side " + std::to_string(side));
        }
        {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            Head(ar);
            ar << 0;
            CGraphMaster body;
            body.Serialize(ar, 0);
            ar << 1 << 1 << CString(u"t.jpg") << 1 << 1 << side << side << 3 << INT_MAX;
            ExpectRefused(Take(file, ar), "texture of side " + std::to_string(side));
        }
    }
}
