#pragma once
// CPluginManager: the program's registry of plug-in libraries. It finds the
// libraries in the Plugins folders, reads their name, id and category, answers
// which library has a plug-in id, and gives a library's icon. It never keeps a
// library loaded and never creates a plug-in object.
//
// Libraries get in only through CPluginLibrary: a file the user has not agreed
// to load yet is asked for during the scan, and a refused one is left out.
// Used on the UI thread only.

#include "plugins/PluginInfo.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CPluginManager
{
public:
    CPluginManager() = default;
    ~CPluginManager();
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // Rebuilds the list from the "*.so" files of the Plugins folders (program
    // folder first, each in the folder's own order). A library seen by an earlier
    // scan in the same state keeps its record without being loaded again.
    void ScanPlugins();
    // Loads one library, reads its discovery exports and unloads it. category
    // becomes 0 first; name and id stay as they were when the library cannot be
    // loaded (or lacks the export); the id comes back in lower case.
    static void ProbeDll(const CString& path, CString& name, CString& id, int& category);
    // The path of the first library whose id equals id, ignoring letter case; ""
    // when none has it.
    CString FindPathById(const CString& id) const;
    // The library's icon as width x height top-down R, G, B pixels: the ".png"
    // beside it, else Modules/plugin.png, else dark grey (64).
    static void GetPluginIcon(const CString& path, BYTE* rgb, int width, int height);
    // Deletes every record.
    void Clear();

    int GetCount() const { return static_cast<int>(m_List.size()); }
    const CPluginInfo* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_List[static_cast<size_t>(i)].get() : nullptr;
    }

    // The application's manager: flows being loaded find their plug-ins' libraries
    // through it (null uninstalls it).
    static void Install(CPluginManager* manager);
    static CPluginManager* GetInstalled();

private:
    std::vector<std::unique_ptr<CPluginInfo>> m_List;
    // Every library probed, usable or not, so that an unchanged one is not
    // loaded again by the next scan.
    std::vector<CPluginInfo> m_Probed;
};
