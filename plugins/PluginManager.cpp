/*
 * Keeps the program's list of plug-in libraries. ScanPlugins walks each folder CPluginLibrary
 * names, keeps the ".so" files that pass Inspect and the user's consent, and reads the name, id
 * and category of each new or changed library through ProbeDll, which loads the library and
 * unloads it again. Records with both a name and an id go into m_List, while every probed record
 * goes into m_Probed so the next scan can reuse it. FindPathById answers from m_List, and Install
 * publishes one manager through a file-level pointer and a path-finder callback. GetPluginIcon
 * does not use the list.
 */
#include "plugins/PluginManager.h"

#include "plugins/PluginInterface.h"
#include "plugins/PluginLibrary.h"

#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace
{
// The manager Install last set, or null; FindInInstalled reads it, so it must be cleared before
// that manager goes away.
CPluginManager* s_installed = nullptr;

CString FindInInstalled(const CString& id)
{
    return s_installed ? s_installed->FindPathById(id) : CString();
}

bool HasLibraryExtension(const std::string& name)
{
    // The name must be longer than the extension: "a.so" qualifies, a bare ".so" does not.
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
}

// The entries of a folder that may be libraries, in the folder's own order.
std::vector<CString> LibraryFiles(const CString& folder)
{
    std::vector<CString> files;
    const std::string dir = folder.ToUtf8();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return files;
    while (const dirent* e = ::readdir(d))
    {
        const std::string name = e->d_name;
        if (name.empty() || name == "." || name == ".." || !HasLibraryExtension(name))
            continue;
        // Folders, links and devices are weeded out by CPluginLibrary::Inspect.
        files.push_back(gf::PathJoin(folder, CString::FromUtf8(name)));
    }
    ::closedir(d);
    return files;
}

// The path with its extension replaced by ".png": cut at the last dot unless
// that dot is the first character.
CString IconPathOf(const CString& path)
{
    const int dot = path.ReverseFind(u'.');
    // Example: "/p/blur.so" becomes "/p/blur.png", and a name with no dot just gets ".png"
    // appended.
    return (dot > 0 ? path.Left(dot) : path) + u".png";
}
} // namespace

CPluginManager::~CPluginManager()
{
    // Uninstalling first keeps the path-finder callback from reaching a destroyed manager.
    if (s_installed == this)
        Install(nullptr);
    Clear();
}

void CPluginManager::ScanPlugins()
{
    std::vector<std::unique_ptr<CPluginInfo>> list;
    std::vector<CPluginInfo> probed;
    for (const CString& folder : CPluginLibrary::GetPluginFolders())
    {
        for (const CString& path : LibraryFiles(folder))
        {
            CPluginLibrary::Stamp stamp;
            if (!CPluginLibrary::Inspect(path, &stamp) || !CPluginLibrary::RequestConsent(path))
                continue;
            // A cached record is reused only when path, size and modification time all match, so a
            // rebuilt library with a new time stamp is probed again.
            const auto known = std::find_if(m_Probed.begin(), m_Probed.end(), [&](const CPluginInfo& p) {
                return p.m_strPath == path && p.m_nFileSize == stamp.size && p.m_nFileTimeNs == stamp.mtimeNs;
            });
            CPluginInfo info;
            if (known != m_Probed.end())
                info = *known;
            else
            {
                info.m_strPath = path;
                info.m_nFileSize = stamp.size;
                info.m_nFileTimeNs = stamp.mtimeNs;
                ProbeDll(path, info.m_strName, info.m_strID, info.m_nCategory);
            }
            probed.push_back(info);
            // Unusable libraries stay in probed but not in the list, so they are neither listed
            // nor loaded again until their file changes.
            if (!info.m_strName.IsEmpty() && !info.m_strID.IsEmpty())
                list.push_back(std::make_unique<CPluginInfo>(info));
        }
    }
    // Both vectors are replaced whole, so records of files that are gone, refused or failed
    // Inspect drop out of the cache too.
    m_List = std::move(list);
    m_Probed = std::move(probed);
}

void CPluginManager::ProbeDll(const CString& path, CString& name, CString& id, int& category)
{
    category = 0;
    void* library = CPluginLibrary::Load(path);
    if (!library)
        return;
    const auto getName = reinterpret_cast<PluginTextExport>(CPluginLibrary::Symbol(library, "GetPluginName"));
    const auto getId = reinterpret_cast<PluginTextExport>(CPluginLibrary::Symbol(library, "GetPluginID"));
    const auto getCategory =
        reinterpret_cast<PluginCategoryExport>(CPluginLibrary::Symbol(library, "GetCategory"));
    // A library that throws out of its discovery exports is not listed.
    try
    {
        if (getCategory)
            category = getCategory();
        if (getId)
        {
            id = CPluginLibrary::TextFromPlugin(getId());
            // Ids are stored in lower case so that FindPathById can compare them after lowering
            // only the query.
            id.MakeLower();
        }
        if (getName)
            name = CPluginLibrary::TextFromPlugin(getName());
    }
    catch (...)
    {
        name.Empty();
        id.Empty();
        category = 0;
    }
    CPluginLibrary::Unload(library);
}

CString CPluginManager::FindPathById(const CString& id) const
{
    CString lower = id;
    lower.MakeLower();
    for (const auto& info : m_List)
    {
        // Example: a query of "Blur.FX" is lowered to "blur.fx" and matches a stored "blur.fx";
        // the first match in scan order wins.
        if (info->m_strID == lower)
            return info->m_strPath;
    }
    return CString();
}

void CPluginManager::GetPluginIcon(const CString& path, BYTE* rgb, int width, int height)
{
    if (!rgb || width <= 0 || height <= 0)
        return;
    // Size of the caller's buffer: width 4, height 2 gives 24 bytes.
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    CString iconPath = IconPathOf(path);
    struct stat st{};
    // A missing ".png" beside the library falls back to the program's default icon.
    if (::stat(iconPath.ToUtf8().c_str(), &st) != 0)
        iconPath = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"plugin.png"));
    CISImageEx image;
    const SIZE size{width, height};
    // Any failed step, or an image whose final size or depth differs from the request, fills the
    // buffer with grey instead; the size check keeps the row copies below inside both buffers.
    if (image.Load(iconPath, IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0 || image.m_nBpp != 24 ||
        image.Resize(&size, 20, 0) != 0 || image.m_nWidth != width || image.m_nHeight != height)
    {
        std::memset(rgb, 64, bytes);
        return;
    }
    const int rowBytes = image.GetRowBytes();
    // Rows are copied one at a time because the image's row stride, GetRowBytes, can differ from
    // the packed width * 3 bytes of the output.
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb + static_cast<size_t>(y) * width * 3, image.GetBits() + static_cast<size_t>(y) * rowBytes,
                    static_cast<size_t>(width) * 3);
}

void CPluginManager::Clear()
{
    m_List.clear();
    m_Probed.clear();
}

void CPluginManager::Install(CPluginManager* manager)
{
    s_installed = manager;
    // FindInInstalled forwards lookups to s_installed; passing null removes the callback.
    SetPluginPathFinder(manager ? &FindInInstalled : nullptr);
}

CPluginManager* CPluginManager::GetInstalled()
{
    return s_installed;
}
