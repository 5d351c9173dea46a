#include "imaging/ThumbnailCache.h"

#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
// The last path separator ('/' or '\\'), -1 when none.
int TcLastSeparator(const CString& path)
{
    return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
}

// The name after the last separator, when that separator is not the first character.
CString TcFileName(const CString& path)
{
    const int at = TcLastSeparator(path);
    return at > 0 ? path.Mid(at + 1) : path;
}

std::filesystem::path TcFsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}

bool TcExists(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::exists(TcFsPath(path), ec);
}
} // namespace

CString DefaultThumbnailFolder()
{
    return gf::GetDocumentsFolder() + u"/GlowFurnace/Thumbnails";
}

CString ThumbnailCachePath(const CString& picture, const CString& imageFolder, const CString& thumbFolder)
{
    CString prefix;
    if (!imageFolder.IsEmpty())
    {
        const int at = TcLastSeparator(imageFolder);
        prefix = (at > 0 ? imageFolder.Mid(at + 1) : CString()) + u"/";
        prefix.Trim();
        prefix.Replace(u'/', u'_');
        prefix.Replace(u'\\', u'_');
        prefix.Replace(u' ', u'_');
    }
    // Thumbnails never go beside the user's pictures: without a folder of the
    // owner's they go to the per-user one.
    const CString folder = thumbFolder.IsEmpty() ? DefaultThumbnailFolder() : thumbFolder;
    if (TcLastSeparator(picture) > 0 && !folder.IsEmpty())
        return folder + u"/TMB_" + prefix + TcFileName(picture) + u".tmb";
    return picture + u".tmb";
}

BOOL LoadCachedThumbnail(const CString& picture, const CString& cached, int cw, int ch, CISImageEx* thumb)
{
    std::error_code ec;
    if (TcExists(cached))
    {
        // A thumbnail older than its picture shows a picture that changed since: made again.
        const auto made = std::filesystem::last_write_time(TcFsPath(cached), ec);
        std::error_code ec2;
        const auto changed = std::filesystem::last_write_time(TcFsPath(picture), ec2);
        const bool stale = !ec && !ec2 && made < changed;
        if (!stale && thumb->Load(cached, IMAGEFILE_BMP, 0) == 0 && !thumb->IsEmpty())
            return TRUE;
    }
    if (!TcExists(picture) || thumb->Load(picture, IMAGEFILE_AUTO, 0) != 0 || thumb->IsEmpty())
        return FALSE;
    if (thumb->m_nBpp != 24 && thumb->ConvertTo24() != 0)
        return FALSE;
    if (thumb->m_nWidth <= 0 || thumb->m_nHeight <= 0)
        return FALSE;
    // Scaled to cover cw x ch, then its top-left part kept.
    const double a = static_cast<double>(thumb->m_nHeight) / thumb->m_nWidth;
    int w = static_cast<int>(ch / a), h = ch;
    if (w < cw)
    {
        w = cw;
        h = static_cast<int>(cw * a);
    }
    if (w != thumb->m_nWidth || h != thumb->m_nHeight)
    {
        const SIZE size{w, h};
        if (thumb->Resize(&size, 0, 0) != 0)
            return FALSE;
    }
    thumb->CropTo(cw, ch, FALSE);
    const std::filesystem::path target = TcFsPath(cached);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    thumb->Save(cached, IMAGEFILE_BMP); // a failed save is made again at the next paint
    return TRUE;
}
