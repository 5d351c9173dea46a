#pragma once
// The damaged files kept in tests/data, one folder per reader. A name starting with
// "ok-" must read, one starting with "bad-" must fail; any other must read or fail
// cleanly. Every reader must answer within bounds of time and memory.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace datafiles
{
enum class Expect
{
    Read,
    Fail,
    Either
};

struct DataFile
{
    std::string path;
    std::string name;
    std::vector<unsigned char> bytes;
    Expect expect;
};

inline std::string Folder(const std::string& reader)
{
    const char* env = std::getenv("GF_TEST_DATA");
    return std::string(env && *env ? env : GF_TEST_DATA) + "/" + reader;
}

// The files of one reader's folder in name order; empty when the folder is missing.
inline std::vector<DataFile> FilesOf(const std::string& reader)
{
    std::vector<DataFile> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Folder(reader), ec))
    {
        if (!e.is_regular_file())
            continue;
        DataFile f;
        f.path = e.path().string();
        f.name = e.path().filename().string();
        std::ifstream in(f.path, std::ios::binary);
        f.bytes.assign(std::istreambuf_iterator<char>(in), {});
        f.expect = f.name.rfind("ok-", 0) == 0    ? Expect::Read
                   : f.name.rfind("bad-", 0) == 0 ? Expect::Fail
                                                  : Expect::Either;
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(), [](const DataFile& a, const DataFile& b) { return a.name < b.name; });
    return files;
}
} // namespace datafiles
