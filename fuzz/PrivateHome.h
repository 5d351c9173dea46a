#pragma once
// Fuzzers that reach the document, the browser or the parameter editor run in a home of
// their own: HOME, the XDG folders and the documents folder point into one temporary
// folder made at the first input (memory-backed where there is /dev/shm, removed at exit),
// the protected store lives in memory (no desktop keyring is asked) and every message box
// is answered at once: OK, or No to a question.

#include "platform/files/ProtectedStore.h"
#include "platform/ui/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::string& PrivateHome()
{
    static const std::string home = []
    {
        // Memory-backed where there is /dev/shm: the settings are written through fsync.
        std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/gf-fuzz-home-XXXXXX" : "/tmp/gf-fuzz-home-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        const std::pair<const char*, const char*> places[] = {{"HOME", "/home"},
                                                              {"XDG_DATA_HOME", "/data"},
                                                              {"XDG_CONFIG_HOME", "/config"},
                                                              {"XDG_CACHE_HOME", "/cache"},
                                                              {"XDG_DOCUMENTS_DIR", "/home/Documents"}};
        for (const auto& [name, sub] : places)
        {
            std::filesystem::create_directories(folder + sub);
            ::setenv(name, (folder + sub).c_str(), 1);
        }
        gf::ResetProtectedStore(nullptr);
        SetMessageBoxHook([](const CString&, UINT type)
                          { return (type & 0xF) == MB_OK ? IDOK : (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDNO; });
        static std::string removed;
        removed = folder;
        std::atexit([]
                    {
                        std::error_code ec;
                        std::filesystem::remove_all(removed, ec);
                    });
        return folder;
    }();
    return home;
}
