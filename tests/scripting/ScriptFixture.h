/*
 * Helpers read the host's message list as UTF-8 strings, and Store and Load send a host through
 * its Serialize over an in-memory archive, so a test can take a host's record and give it back.
 * The Host fixture creates the engine before each test and fails the test when creating it left
 * any message. RunSource compiles, then runs only when the compile succeeded, and returns -100
 * otherwise.
 */
#pragma once
// A created script host and the helpers the script tests share.

#include "scripting/AngelScriptEngine.h"

#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scripttest
{
inline std::vector<std::string> Lines(CAngelScriptEngine& host)
{
    std::vector<std::string> out;
    for (const CString& s : host.GetMessages())
        out.push_back(s.ToUtf8());
    return out;
}

inline bool HasLine(CAngelScriptEngine& host, const std::string& line)
{
    for (const std::string& s : Lines(host))
        if (s == line)
            return true;
    return false;
}

// The stored record of a host.
inline std::vector<BYTE> Store(CAngelScriptEngine& host)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        host.Serialize(ar);
        // Closing inside the scope flushes the archive's buffered bytes into the file before
        // GetLength measures it.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

inline void Load(CAngelScriptEngine& host, const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    host.Serialize(ar);
}

class Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.Create();
        ASSERT_NE(host.GetEngine(), nullptr);
        // The message after << is built only when the assertion fails, so at least one line exists
        // to index.
        ASSERT_TRUE(host.GetMessages().IsEmpty()) << "every declaration registered: " << Lines(host)[0];
    }
    // Compiles and runs; the run's result.
    int RunSource(const char* source)
    {
        const int built = host.Compile(CString(source));
        // The empty check keeps [0] from indexing an empty list when a compile fails without a
        // message.
        EXPECT_GE(built, 0) << source << "\n" << (Lines(host).empty() ? "" : Lines(host)[0]);
        if (built < 0)
            return -100;
        return host.Run();
    }
    // Runs "void main() { body }".
    int RunBody(const std::string& body) { return RunSource(("void main() {\n" + body + "\n}").c_str()); }

    CAngelScriptEngine host;
};
} // namespace scripttest
