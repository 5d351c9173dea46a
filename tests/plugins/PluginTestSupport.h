#pragma once
// A private setting for the plug-in tests: the user's data and settings folders
// in a temporary folder (so the user's Plugins folder and the answers kept in the
// profile are the test's own), a consent question answered by the test, and
// copies of the test plug-ins in that Plugins folder.

#include "EnvVar.h"
#include "TempDir.h"
#include "TestPluginControl.h"
#include "plugins/PluginLibrary.h"

#include "platform/files/Profile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

class PluginSandbox
{
public:
    PluginSandbox()
        : m_data("XDG_DATA_HOME", m_dir.Utf8("data")), m_config("XDG_CONFIG_HOME", m_dir.Utf8("config"))
    {
        gf::ResetProfileStore();
        std::filesystem::create_directories(PluginFolderUtf8());
        CPluginLibrary::SetConsentHook([this](const CString& path) {
            asked.push_back(path);
            return answer;
        });
    }
    ~PluginSandbox()
    {
        for (void* h : m_handles)
            ::dlclose(h);
        CPluginLibrary::SetConsentHook({});
        gf::ResetProfileStore();
    }
    PluginSandbox(const PluginSandbox&) = delete;
    PluginSandbox& operator=(const PluginSandbox&) = delete;

    std::string PluginFolderUtf8() const { return m_dir.Utf8("data") + "/GlowFurnace/Plugins"; }
    CString PluginFolder() const { return CString::FromUtf8(PluginFolderUtf8()); }
    CString PathOf(const char* name) const { return CString::FromUtf8(PluginFolderUtf8() + "/" + name); }
    const TempDir& Dir() const { return m_dir; }

    // Copies a test plug-in ("testplugin.so", "layoutprobe.so") into the user's
    // Plugins folder under another name, with the given permissions.
    CString Install(const char* library, const char* name, unsigned mode = 0644)
    {
        const std::string to = PluginFolderUtf8() + "/" + name;
        std::filesystem::copy_file(std::string(GF_TEST_PLUGINS) + "/" + library, to,
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(to.c_str(), mode);
        return CString::FromUtf8(to);
    }
    // An installed library the user agreed to load.
    CString InstallAllowed(const char* library, const char* name)
    {
        const CString path = Install(library, name);
        CPluginLibrary::Stamp stamp;
        EXPECT_TRUE(CPluginLibrary::Inspect(path, &stamp));
        CPluginLibrary::SetConsent(path, stamp, true);
        return path;
    }
    // Keeps an installed copy of the C++ test plug-in loaded for the test's life
    // and gives its shared block: the program's loads of the same file share it.
    TestPluginControl* ControlOf(const CString& path)
    {
        void* h = ::dlopen(path.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(h, nullptr) << ::dlerror();
        if (!h)
            return nullptr;
        m_handles.push_back(h);
        auto control = reinterpret_cast<TestPluginControlExport>(::dlsym(h, "TestPlugin_Control"));
        return control ? control() : nullptr;
    }

    // The consent question: what was asked, and the answer given.
    std::vector<CString> asked;
    bool answer = true;

private:
    TempDir m_dir;
    EnvVar m_data;
    EnvVar m_config;
    std::vector<void*> m_handles;
};
