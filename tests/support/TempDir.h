#pragma once
// A fresh folder under the temp folder, removed with its content at the end.

#include "platform/base/String.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gf-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    // A path inside the folder, as a CString.
    CString operator/(const char* name) const { return CString::FromUtf8(m_path + "/" + name); }
    std::string Utf8(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
