// The final image writer, and the flow a JPEG carries in its APP2 segment: written
// into exported JPEG files, found again in files dropped on the program.

#include "document/GlowFurnaceDoc.h"
#include "objects/virtual/GraphVirtualDevice.h"

#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap8.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"

#include <lzf.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr UINT kApp2 = 226;
constexpr BYTE kCompressedTag[4] = {'C', 'O', 'M', 'P'};
// Every fallback archive starts with its magic, little-endian.
constexpr int kArchiveMagic = CGlowFurnaceDoc::kFallbackMagic;

// The first four bytes of every raw payload: the archive's magic, substituted.
std::array<BYTE, 4> RawSignature()
{
    std::array<BYTE, 4> sig{};
    for (int i = 0; i < 4; ++i)
        sig[static_cast<size_t>(i)] =
            static_cast<BYTE>((static_cast<unsigned>(kArchiveMagic) >> (8 * i)) & 0xFF);
    CGraphVirtualDevice::SubstituteBytes(sig.data(), sig.size());
    return sig;
}

// The length an LZF stream decompresses to, walking its commands with every
// bound checked; 0 when the stream is damaged (a run beyond the input, a back
// reference before the start) or would give more than limit bytes.
UINT CountLzfLength(const BYTE* in, UINT length, UINT limit)
{
    UINT pos = 0;
    UINT out = 0;
    while (pos < length)
    {
        const UINT ctrl = in[pos++];
        if (ctrl < 32)
        {
            const UINT run = ctrl + 1;
            if (run > length - pos)
                return 0;
            pos += run;
            out += run;
        }
        else
        {
            UINT run = ctrl >> 5;
            if (run == 7)
            {
                if (pos >= length)
                    return 0;
                run += in[pos++];
            }
            if (pos >= length)
                return 0;
            const UINT offset = ((ctrl & 0x1F) << 8) + in[pos++] + 1;
            if (offset > out)
                return 0;
            out += run + 2;
        }
        if (out > limit)
            return 0;
    }
    return out;
}

bool ReadWholeFile(const CString& path, std::vector<BYTE>& bytes)
{
    std::string raw;
    const bool read = gf::ReadWholeFile(path.ToUtf8(), raw);
    bytes.assign(raw.begin(), raw.end());
    return read;
}

long long FileSize(const CString& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.ToUtf8().c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return -1;
    return std::ftell(file.get());
}

CString LowerTail(const CString& path)
{
    CString ext = path.Right(4);
    ext.MakeLower();
    return ext;
}
} // namespace

void CGlowFurnaceDoc::SubstituteBytes(BYTE* buffer, UINT length)
{
    CGraphVirtualDevice::SubstituteBytes(buffer, length);
}

std::vector<BYTE> CGlowFurnaceDoc::PackEmbeddedFlow(const BYTE* archive, UINT length)
{
    if (!archive || length == 0 || length > kMaxEmbedded)
        return {};
    std::vector<BYTE> substituted(archive, archive + length);
    SubstituteBytes(substituted.data(), length);
    if (length <= kMaxRawEmbedded)
        return substituted;
    std::vector<BYTE> packed(length + 14, 0);
    const unsigned int size = lzf_compress(substituted.data(), length, packed.data() + 4, length + 10);
    if (size == 0)
        return {}; // does not fit: the image goes without its flow
    std::memcpy(packed.data(), kCompressedTag, 4);
    packed.resize(size + 4);
    return packed;
}

BOOL CGlowFurnaceDoc::UnpackEmbeddedFlow(const BYTE* payload, UINT length, std::vector<BYTE>& archive)
{
    archive.clear();
    if (!payload || length < 4)
        return FALSE;
    const auto sig = RawSignature();
    if (std::memcmp(payload, sig.data(), 4) == 0)
    {
        archive.assign(payload, payload + length);
        SubstituteBytes(archive.data(), length);
        return TRUE;
    }
    if (std::memcmp(payload, kCompressedTag, 4) != 0)
        return FALSE;
    // The decompressed length is not stored: it is counted from the stream, and no
    // embedded archive is ever larger than kMaxEmbedded.
    const BYTE* data = payload + 4;
    const UINT dataLength = length - 4;
    const UINT count = CountLzfLength(data, dataLength, kMaxEmbedded);
    if (count == 0)
        return FALSE;
    archive.assign(count, 0);
    const unsigned int got = lzf_decompress(data, dataLength, archive.data(), count);
    if (got != count)
    {
        archive.clear();
        return FALSE;
    }
    SubstituteBytes(archive.data(), count);
    return TRUE;
}

BOOL CGlowFurnaceDoc::SaveFinalImage(const CString& path, CQuickBitmap* bitmap, int batch)
{
    if (path.IsEmpty())
        return FALSE;
    _is5_ClearJPGOutputMarkers();
    int embed = static_cast<int>(GetProfileInt(u"Settings", u"EmbedData", 1));
    int keep = static_cast<int>(GetProfileInt(u"Settings", u"KeepFarch", 0));
    CQuickBitmap* image = bitmap ? bitmap : m_Flow.GetOutputImage();
    if (batch)
        embed = keep = 0;
    else if (bitmap)
        embed = 1, keep = 0;
    if (!image || !image->IsValid())
        return FALSE;

    if (embed || keep)
    {
        const CString ext = LowerTail(path);
        // A key goes into the file only when the user locked the export.
        const CString passKey = GetProfileInt(u"Settings", u"LockEmbed", 0) ? GetUserPassKey() : CString();
        const CString farch = WriteFallbackArchive(passKey);
        bool keptForSize = false;
        if (embed && !farch.IsEmpty() && ext == u".jpg")
        {
            const long long size = FileSize(farch);
            std::vector<BYTE> archive;
            if (size > static_cast<long long>(kMaxEmbedded))
            {
                keptForSize = true;
                if (m_pFrame)
                    m_pFrame->SetStatusText(
                        0, u"The flow is too large to embed in the image; it was kept beside it as " +
                               gf::PathFileName(farch));
            }
            else if (size > 0 && ReadWholeFile(farch, archive))
            {
                _is5_ClearJPGOutputMarkers();
                const std::vector<BYTE> payload =
                    PackEmbeddedFlow(archive.data(), static_cast<UINT>(archive.size()));
                if (!payload.empty())
                    _is5_AddJPGOutputMarker(payload.data(), static_cast<UINT32>(payload.size()), kApp2);
            }
        }
        // Too large to embed, the ".farch" is the flow's only copy beside the image.
        if (!keep && !farch.IsEmpty() && !keptForSize)
            std::remove(farch.ToUtf8().c_str());
    }

    const int width = image->GetWidth(), height = image->GetHeight();
    CISImageEx out;
    // A caption is drawn into R, G, B rows, and the 32-bit PNG is built from them; any
    // other file is written from the image itself, with no second copy of the picture.
    const bool ownRows = bitmap || m_bExportPng32;
    const SIZE size{width, height};
    if (ownRows && out.Create24(&size) != 0)
    {
        _is5_ClearJPGOutputMarkers();
        return FALSE;
    }
    if (ownRows)
        image->ToRGB24(out.GetBits(), width, height);
    if (bitmap)
        DrawSnapshotCaption(out);
    CQuickBitmap8 alpha;
    if (m_bExportPng32)
        alpha.SetFromAlpha(image->GetBits(), width, height);

    const int run = m_bSendToHost ? 0 : static_cast<int>(GetProfileInt(u"Settings", u"RunAfter", 0));

    double resX = m_Flow.m_nDpi, resY = m_Flow.m_nDpi;
    int unit = 2;
    if (m_Flow.m_bDpiFromInput)
    {
        resX = m_dResolutionX;
        resY = m_dResolutionY;
        unit = m_nResolutionUnit;
    }

    if (m_bExportPng32)
    {
        _is5_ClearJPGOutputMarkers();
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<BYTE> rgba(pixels * 4);
        // The alpha plane lands in the fourth byte of each pixel, rows turned top-down.
        alpha.PutIntoAlphaFlipped(rgba.data(), width, height);
        const BYTE* rgb = out.GetBits();
        for (size_t i = 0; i < pixels; ++i)
        {
            rgba[i * 4] = rgb[i * 3];
            rgba[i * 4 + 1] = rgb[i * 3 + 1];
            rgba[i * 4 + 2] = rgb[i * 3 + 2];
        }
        HISDEST dest = _is5_OpenFileDestW(path, 0);
        if (!dest)
            return FALSE;
        ISRESOLUTION res{resX, resY, 1};
        if (unit == 2)
            res = ISRESOLUTION{resX * 39.3701, resY * 39.3701, 1};
        else if (unit == 3)
            res = ISRESOLUTION{resX * 100.0, resY * 100.0, 1};
        else
            res = ISRESOLUTION{resX, resY, 0};
        const UINT32 written =
            _is5_WritePNG(dest, rgba.data(), static_cast<UINT32>(width), static_cast<UINT32>(height),
                          static_cast<UINT32>(width) * 4, 8, 0, nullptr, 6, 0, &res, 0);
        const UINT32 closed = _is5_CloseDest(dest);
        if (!written || !closed)
            return FALSE;
    }
    else
    {
        out.m_dSaveResX = resX;
        out.m_dSaveResY = resY;
        out.m_nSaveResUnit = unit;
        out.m_nJpegQuality = static_cast<int>(GetProfileInt(u"Settings", u"JPGQuality", 92));
        const int code = ownRows ? out.Save(path, IMAGEFILE_AUTO) : out.SaveFromBitmap(path, IMAGEFILE_AUTO, *image);
        _is5_ClearJPGOutputMarkers();
        if (code != 0)
            return FALSE;
    }

    if (run)
        gf::StartProgram(u"xdg-open", {path}); // no shell: the name is one argument word
    return TRUE;
}

BOOL CGlowFurnaceDoc::OpenDroppedImage(const CStringArray& files, int embeddedOnly)
{
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    if (files.GetSize() == 0)
        return TRUE;
    const CString path = files[0];
    CString tail = path.Right(4);
    if (tail.MakeLower() == u".psd" && AskLoadAsFlow())
    {
        ImportPsdAsFlow(path);
        return TRUE;
    }
    // Nothing is read from a file that cannot be read at all (a pipe would hold the
    // program here); a caller that loads no main image tells it itself.
    if (const FileProblem problem = CheckReadableFile(path); problem != FileProblem::None)
    {
        if (!embeddedOnly)
            ReportFileProblem(path, problem);
        return FALSE;
    }

    HISSRC source = _is5_OpenFileSourceW(path);
    if (source)
    {
        _is5_ReadJPGMarkers(source, 0);
        _is5_CloseSource(source);
    }
    BOOL loaded = FALSE;
    const UINT32 count = ctrl ? 0 : _is5_GetJPGInputMarkerCount();
    std::vector<BYTE> data, archive;
    for (UINT32 i = 0; i < count && !loaded; ++i)
    {
        UINT32 length = 0, type = 0;
        if (!_is5_GetJPGInputMarkerInfo(i, &length, &type) || type != kApp2 || length <= 8)
            continue;
        data.assign(length, 0);
        if (!_is5_GetJPGInputMarker(i, data.data(), &length, &type))
            continue;
        // The library's data holds the segment's marker and length before the payload.
        if (!UnpackEmbeddedFlow(data.data() + 4, length - 4, archive))
            continue;
        m_Flow.Stop();
        if (AskLoadAsFlow() && LoadEmbeddedFlow(archive.data(), static_cast<UINT>(archive.size())))
            loaded = TRUE;
    }
    _is5_ClearJPGInputMarkers();
    if (loaded)
        return TRUE;
    if (embeddedOnly)
        return FALSE;
    ResetMainImageCrop(); // also ends the crop and mask editors
    return LoadMainImage(path, 0);
}

BOOL CGlowFurnaceDoc::KeepLoadablePictures(CStringArray& files)
{
    std::vector<FileProblemEntry> refused;
    CStringArray kept;
    {
        gf::WaitCursor wait;
        for (INT_PTR i = 0; i < files.GetSize(); ++i)
        {
            const FileProblem problem = CheckPictureLoads(files[i]);
            if (problem == FileProblem::None)
                kept.Add(files[i]);
            else
                refused.push_back({files[i], problem});
        }
    }
    if (!refused.empty())
        AskDocumentMessage(FileProblemsText(refused), MB_OK | MB_ICONEXCLAMATION);
    files.Copy(kept);
    return files.GetSize() > 0;
}

BOOL CGlowFurnaceDoc::AskLoadAsFlow()
{
    if (!m_pShell)
        return FALSE;
    CString name = gf::PathFileName(GetPathName());
    if (name.IsEmpty())
        name = GetTitle();
    if (name.IsEmpty())
        name = u"Untitled";
    BOOL save = GetProfileInt(u"Settings", u"SaveIfEmbeddedFlow", 1) ? TRUE : FALSE;
    if (m_pShell->AskEmbeddedFlow(name, save) != IDOK)
        return FALSE;
    WriteProfileInt(u"Settings", u"SaveIfEmbeddedFlow", save ? 1 : 0);
    // A save that was cancelled or failed keeps the flow: nothing is loaded over it.
    if (save && !DoFileSave())
        return FALSE;
    return TRUE;
}
