#pragma once
// CPluginLibrary: the one way native plug-in code gets into the program.
//
// A library is loaded only when
//   - it is a regular file (not a link, not a folder) directly inside one of the
//     two Plugins folders: the program folder's and the user's
//     ($XDG_DATA_HOME/GlowFurnace/Plugins);
//   - it is owned by the user or by root and nobody else may write it;
//   - the user agreed to load that file as it is now. The answer is kept in the
//     profile with the file's path, size and modification time, so a library is
//     asked for once, and a refused one is not asked for again until it changes.
// The checks run on an open descriptor of the file, and the library is loaded
// through that descriptor: the file checked is the file loaded.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <functional>
#include <vector>

class CPluginLibrary
{
public:
    // What identifies one state of a library file.
    struct Stamp
    {
        int64_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Consent
    {
        Unknown, // never asked for this path in this state
        Allowed,
        Refused
    };

    // The Plugins folders, program folder first.
    static std::vector<CString> GetPluginFolders();

    // Whether path may be loaded at all (the file checks above, without consent);
    // on success the file's stamp.
    static bool Inspect(const CString& path, Stamp* stamp);
    // The answer kept for path in the given state.
    static Consent GetConsent(const CString& path, const Stamp& stamp);
    static void SetConsent(const CString& path, const Stamp& stamp, bool allowed);
    // Asks the user (once per file state) and keeps the answer; true when the
    // library may be loaded. Nothing is asked for a file that fails Inspect.
    static bool RequestConsent(const CString& path);

    // Loads a library that passes Inspect and has the user's consent in its
    // present state; null otherwise, with the reason in *why when given (the
    // dynamic loader's own message for a library it could not load). Release
    // with Unload.
    static void* Load(const CString& path, CString* why = nullptr);
    static void Unload(void* handle);
    static void* Symbol(void* handle, const char* name);

    // The question put to the user; by default a themed message box naming the
    // file. Tests replace it; an empty function restores the box.
    using ConsentHook = std::function<bool(const CString& path)>;
    static void SetConsentHook(ConsentHook hook);

    // A text a plug-in handed over: null is empty, a value below 0x10000 is the
    // number of one of the program's strings, anything else UTF-8.
    static CString TextFromPlugin(const char* text);
};
