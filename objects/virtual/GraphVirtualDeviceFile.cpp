// The ".vfbox" file of CGraphVirtualDevice: the current layout with its texture
// section, the older layout (read only), the pass-key substitution, the texture
// files unpacked into the per-user Textures folder, and the player's header reader.
#include "objects/virtual/GraphVirtualDevice.h"

#include "flow/ArchiveLimits.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/File.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr const char16_t* kNoFilePlaceholder = u"<file>";
constexpr const char16_t* kNotAnEffect = u"Error\nThis is not Virtual Device compatible file.";
// A texture entry: a string (one byte at least), has-image and the closing int32.
constexpr ULONGLONG kMinTextureBytes = 9;
constexpr int kTextureQuality = 98;

// Our substitution: every byte but 0 and 0xA5 swaps with its partner under XOR
// 0xA5, so no byte of a key becomes 0 and the table is its own inverse.
constexpr std::array<unsigned char, 256> MakeSubstitution()
{
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = static_cast<unsigned char>(b == 0 || b == 0xA5 ? b : b ^ 0xA5);
    return table;
}
constexpr std::array<unsigned char, 256> kSubstitution = MakeSubstitution();

constexpr bool IsInvolution(const std::array<unsigned char, 256>& table)
{
    for (int b = 0; b < 256; ++b)
    {
        if (table[table[static_cast<size_t>(b)]] != b)
            return false;
    }
    return true;
}
static_assert(IsInvolution(kSubstitution), "the pass-key table must undo itself");

// Each byte as one UTF-16 unit and back: substituted bytes are not text, and must
// survive the archive's string form unchanged.
CString BytesToUnits(const std::string& bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (unsigned char b : bytes)
        units.push_back(static_cast<char16_t>(b));
    return CString(units);
}

std::string UnitsToBytes(const CString& text)
{
    std::string bytes;
    const std::u16string_view units(text.GetString(), static_cast<size_t>(text.GetLength()));
    bytes.reserve(units.size());
    for (char16_t u : units)
        bytes.push_back(static_cast<char>(u <= 0xFF ? u : '?'));
    return bytes;
}

CString TexturesFolder()
{
    return CUserData(CString(u"GlowFurnace"), 0).CreateFolder(CString(u"Textures"));
}

// Where a texture of the flow is read from when storing: the path itself, else the
// bare name in the program's textures folder, else in the per-user Textures folder.
CString FindTextureFile(const CString& path)
{
    if (path.IsEmpty() || gf::FileExists(path))
        return path;
    const CString name = gf::PathFileName(path);
    const CString shipped = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"textures")), name);
    if (gf::FileExists(shipped))
        return shipped;
    return gf::PathJoin(TexturesFolder(), name);
}

void StoreThumbnail(CArchive& ar, const CQuickBitmap& thumbnail)
{
    CISImageEx image;
    const int w = thumbnail.GetWidth(), h = thumbnail.GetHeight();
    if (image.Create(w, h, 24) != 0)
        AfxThrowMemoryException();
    thumbnail.ToRGB24(image.GetBits(), w, h);
    CISImageEx::Serialize(image, ar);
}

void LoadThumbnail(CArchive& ar, CQuickBitmap& thumbnail)
{
    CISImageEx image;
    CISImageEx::Serialize(image, ar);
    if (!image.IsEmpty() && image.m_nBpp == 24)
        thumbnail.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
}

void StoreTextures(CArchive& ar, CGraphMaster& flow)
{
    CStringArray names;
    flow.GetImageFiles(names);
    CGraphMaster::RemoveDuplicatePaths(names);
    ar << static_cast<int>(names.GetSize());
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
    {
        const CString path = names[i] == kNoFilePlaceholder ? CString() : names[i];
        ar << path;
        CISImageEx image;
        bool loaded =
            !path.IsEmpty() && image.Load(FindTextureFile(path), IMAGEFILE_AUTO, 0) == 0 && !image.IsEmpty();
        // The record holds 24-bit pictures only: other depths keep their colour
        // (a 32-bit picture loses its alpha) rather than arrive without pixels.
        if (loaded && image.m_nBpp != 24)
            loaded = image.ConvertTo24() == 0 && image.m_nBpp == 24;
        ar << (loaded ? 1 : 0);
        if (loaded)
            CISImageEx::Serialize(image, ar);
        ar << 0;
    }
    ar << 0;
}

struct Texture
{
    CString path;
    std::unique_ptr<CISImageEx> image;
};

std::vector<Texture> LoadTextures(CArchive& ar)
{
    std::vector<Texture> textures;
    int count = 0;
    ar >> count;
    gf::CheckArchiveCount(ar, count, kMinTextureBytes);
    for (int i = 0; i < count; ++i)
    {
        Texture texture;
        int hasImage = 0, end = 0;
        ar >> texture.path >> hasImage;
        texture.image = std::make_unique<CISImageEx>();
        if (hasImage)
            CISImageEx::Serialize(*texture.image, ar);
        ar >> end;
        if (!texture.image->IsEmpty())
            textures.push_back(std::move(texture));
    }
    int end = 0;
    ar >> end;
    return textures;
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::string bytes;
    gf::ReadWholeFile(path.string(), bytes);
    return bytes;
}

// Writes the texture into the Textures folder under its unpacked name; a different
// file already there is kept and the texture takes a numbered name instead, an equal
// one is used as it is. The path written, or empty when nothing could be.
CString UnpackTexture(const CString& folder, const CString& storedPath, CISImageEx& image)
{
    namespace fs = std::filesystem;
    const CString name = CGraphVirtualDevice::TextureFileName(storedPath);
    if (name.IsEmpty())
        return CString();
    std::error_code error;
    const fs::path base = fs::canonical(fs::path(folder.ToUtf8()), error);
    if (error)
        return CString();
    const CString temp = gf::PathJoin(CString::FromUtf8(base.string()), CString(u".unpacking-") + name);
    image.m_nJpegQuality = kTextureQuality;
    if (image.Save(temp, IMAGEFILE_JPG) != 0)
    {
        fs::remove(fs::path(temp.ToUtf8()), error);
        return CString();
    }
    const std::string written = FileBytes(fs::path(temp.ToUtf8()));
    const CString stem = gf::PathRemoveExtension(name);
    for (int n = 1; n < 1000; ++n)
    {
        CString candidate = name;
        if (n > 1)
            candidate = stem + CString::FromUtf8("_" + std::to_string(n) + ".jpg");
        const fs::path target = base / fs::path(candidate.ToUtf8());
        // The name is bare; this holds even so if the folder's links change under us.
        if (fs::weakly_canonical(target, error).parent_path() != base || error)
            break;
        if (fs::exists(fs::symlink_status(target, error)))
        {
            if (fs::is_regular_file(target, error) && FileBytes(target) == written)
            {
                fs::remove(fs::path(temp.ToUtf8()), error);
                return CString::FromUtf8(target.string());
            }
            continue;
        }
        // link() never replaces a file that appeared meanwhile.
        fs::create_hard_link(fs::path(temp.ToUtf8()), target, error);
        if (error)
            continue;
        fs::remove(fs::path(temp.ToUtf8()), error);
        return CString::FromUtf8(target.string());
    }
    fs::remove(fs::path(temp.ToUtf8()), error);
    return CString();
}

// Makes the loaded flow's Image objects use the unpacked copies of the textures.
void UnpackTextures(std::vector<Texture>& textures, CGraphMaster& flow)
{
    if (textures.empty())
        return;
    const CString folder = TexturesFolder();
    CStringArray oldPaths, newPaths;
    for (Texture& texture : textures)
    {
        const CString written = UnpackTexture(folder, texture.path, *texture.image);
        if (written.IsEmpty())
            continue;
        oldPaths.Add(texture.path);
        newPaths.Add(written);
    }
    if (oldPaths.GetSize() > 0)
        flow.ReplaceImagePaths(oldPaths, newPaths);
}

// Hands what was read over to the caller's flow, list and header.
void Commit(CGraphMaster& staged, CGraphParameter& list, VfboxHeader& read, CGraphMaster& flow,
            CGraphParameter& params, VfboxHeader& header)
{
    flow.TakeBodyFrom(staged);
    params.Copy(list);
    header.CopyFrom(read);
}

// The effect's name, description, colours, box size and pass-key, as both layouts store
// them one after another.
void ReadHeaderFields(CArchive& ar, VfboxHeader& read)
{
    int box = 0, text = 0;
    CString storedKey;
    ar >> read.name >> read.description >> box >> text >> read.width >> read.height >> storedKey;
    read.boxColor = static_cast<COLORREF>(box);
    read.textColor = static_cast<COLORREF>(text);
    read.passKey = CGraphVirtualDevice::DecodePassKey(storedKey);
}
} // namespace

void VfboxHeader::CopyFrom(const VfboxHeader& other)
{
    if (&other == this)
        return;
    name = other.name;
    description = other.description;
    boxColor = other.boxColor;
    textColor = other.textColor;
    width = other.width;
    height = other.height;
    if (other.thumbnail.IsValid())
        thumbnail.CopyFrom(&other.thumbnail);
    else
        thumbnail.Free();
    passKey = other.passKey;
}

std::string CGraphVirtualDevice::SubstituteBytes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (unsigned char b : text)
        result.push_back(static_cast<char>(kSubstitution[b]));
    return result;
}

void CGraphVirtualDevice::SubstituteBytes(BYTE* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        bytes[i] = kSubstitution[bytes[i]];
}

CString CGraphVirtualDevice::EncodePassKey(const CString& key)
{
    return BytesToUnits(SubstituteBytes(key.ToUtf8()));
}

CString CGraphVirtualDevice::DecodePassKey(const CString& stored)
{
    return CString::FromUtf8(SubstituteBytes(UnitsToBytes(stored)));
}

CString CGraphVirtualDevice::TextureFileName(const CString& path)
{
    // Only the bare name counts: a stored path never leads out of the folder.
    CString name = gf::PathFileName(path);
    if (name.IsEmpty() || name == u"." || name == u"..")
        return CString();
    if (name.Right(4).MakeLower() != u".jpg")
    {
        name.Remove(u'.');
        name += u".jpg";
    }
    if (name.Left(2) != u"E_")
        name = CString(u"E_") + name;
    return name;
}

BOOL CGraphVirtualDevice::SerializeVfbox(CArchive& ar, CGraphMaster& flow, CGraphParameter& params,
                                         VfboxHeader& header, int withTextures)
{
    if (ar.IsStoring())
    {
        ar << kVfboxMagic;
        const int hasThumbnail = header.thumbnail.IsValid() ? 1 : 0;
        ar << hasThumbnail;
        if (hasThumbnail)
            StoreThumbnail(ar, header.thumbnail);
        ar << header.name << header.description << static_cast<int>(header.boxColor)
           << static_cast<int>(header.textColor) << header.width << header.height;
        ar << EncodePassKey(header.passKey);
        params.SerializeBound(ar);
        flow.Serialize(ar, 0);
        ar << (withTextures ? 1 : 0);
        if (withTextures)
            StoreTextures(ar, flow);
        ar << 0;
        return TRUE;
    }

    int magic = 0;
    ar >> magic;
    if (magic == kOldVfboxMagic)
    {
        ReadOldVfbox(ar, flow, params, header);
        return TRUE;
    }
    if (magic != kVfboxMagic)
    {
        AfxMessageBox(kNotAnEffect, MB_OK);
        return FALSE;
    }
    VfboxHeader read;
    int hasThumbnail = 0;
    ar >> hasThumbnail;
    if (hasThumbnail)
        LoadThumbnail(ar, read.thumbnail);
    ReadHeaderFields(ar, read);
    CGraphParameter list;
    list.SerializeBound(ar);
    CGraphMaster staged;
    staged.Serialize(ar, 0);
    staged.SetParamsGroupIcon(&read.thumbnail);
    RefreshPublished(staged, list);
    int hasTextures = 0;
    ar >> hasTextures;
    std::vector<Texture> textures;
    if (hasTextures)
        textures = LoadTextures(ar);
    int end = 0;
    ar >> end;

    UnpackTextures(textures, staged);
    Commit(staged, list, read, flow, params, header);
    return TRUE;
}

void CGraphVirtualDevice::ReadOldVfbox(CArchive& ar, CGraphMaster& flow, CGraphParameter& params,
                                       VfboxHeader& header)
{
    VfboxHeader read;
    ReadHeaderFields(ar, read);
    CGraphParameter list;
    list.SerializeBound(ar);
    CGraphMaster staged;
    staged.Serialize(ar, 0);
    int hasThumbnail = 0;
    ar >> hasThumbnail;
    if (hasThumbnail)
        LoadThumbnail(ar, read.thumbnail);
    int end = 0;
    ar >> end;
    Commit(staged, list, read, flow, params, header);
}

int CGraphVirtualDevice::SaveFile(LPCTSTR path, int withTextures)
{
    VfboxHeader header;
    header.name = m_strName;
    header.description = m_strDescription;
    header.boxColor = m_clrBox;
    header.textColor = m_clrText;
    header.width = m_nWidth;
    header.height = m_nHeight;
    {
        const auto guard = LockIcon();
        if (m_bmpIcon.IsValid())
            header.thumbnail.CopyFrom(&m_bmpIcon);
    }
    header.passKey = m_strPassKey;
    // The file is made whole in memory and then put in place: a failure leaves any
    // former file as it was.
    try
    {
        CMemFile content;
        CArchive ar(&content, CArchive::store, 4096);
        SerializeVfbox(ar, m_Flow, m_Params, header, withTextures);
        ar.Close();
        const std::string_view bytes(reinterpret_cast<const char*>(content.GetData()),
                                     static_cast<size_t>(content.GetLength()));
        if (gf::SaveFileSafely(CString(path).ToUtf8(), bytes))
            return 1;
    }
    catch (const CException&)
    {
    }
    catch (const std::exception&)
    {
    }
    AfxMessageBox(u"error", MB_OK);
    return 0;
}

BOOL CGraphVirtualDevice::LoadFile(LPCTSTR path)
{
    CFile file;
    CFileException whyNot;
    if (!file.Open(path, CFile::modeRead, &whyNot))
        throw whyNot;
    VfboxHeader header;
    {
        CArchive ar(&file, CArchive::load, 4096);
        if (!SerializeVfbox(ar, m_Flow, m_Params, header, 0))
            return FALSE;
    }
    m_strName = header.name;
    m_strDescription = header.description;
    m_clrBox = header.boxColor;
    m_clrText = header.textColor;
    m_nWidth = std::clamp(header.width, 50, 150);
    m_nHeight = std::clamp(header.height, 50, 150);
    if (header.thumbnail.IsValid())
        SetIconPicture(&header.thumbnail);
    m_strPassKey = header.passKey;
    m_Flow.ResetMainImageSize();
    return TRUE;
}

BOOL ReadVfboxHeader(LPCTSTR path, CISImageEx& image, CString& name)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return FALSE;
    try
    {
        CArchive ar(&file, CArchive::load, 4096);
        int magic = 0;
        ar >> magic;
        if (magic != CGraphVirtualDevice::kVfboxMagic)
            return FALSE;
        int hasThumbnail = 0;
        ar >> hasThumbnail;
        CISImageEx thumbnail;
        if (hasThumbnail)
            CISImageEx::Serialize(thumbnail, ar);
        CString read;
        ar >> read;
        if (hasThumbnail)
            image.TakeFrom(&thumbnail);
        name = read;
        return TRUE;
    }
    catch (const CException&)
    {
        return FALSE;
    }
}
