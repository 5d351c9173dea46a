#pragma once
// Archive bytes written by hand for record tests, and small archive helpers.

#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace recordtest
{
// Builds archive content field by field: little-endian ints and doubles, and
// strings in the UTF-16 form that the archive writes.
struct Bytes
{
    std::vector<BYTE> data;

    Bytes& I(int v)
    {
        for (int k = 0; k < 4; ++k)
            data.push_back(static_cast<BYTE>(static_cast<unsigned>(v) >> (8 * k)));
        return *this;
    }
    Bytes& D(double v)
    {
        unsigned long long bits = 0;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; ++k)
            data.push_back(static_cast<BYTE>(bits >> (8 * k)));
        return *this;
    }
    Bytes& B(BYTE v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& S(const std::u16string& s)
    {
        B(0xFF).B(0xFE).B(0xFF).B(static_cast<BYTE>(s.size()));
        for (char16_t c : s)
            B(static_cast<BYTE>(c)).B(static_cast<BYTE>(c >> 8));
        return *this;
    }
    Bytes& Raw(const std::vector<BYTE>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    // A plain parameter entry.
    Bytes& Param(const std::u16string& label, double value, double min, double max, double special, int type)
    {
        return S(label).D(value).D(min).D(max).D(special).I(type).I(0);
    }
};

// What a storing archive writes through fn.
template <typename Fn> std::vector<BYTE> Store(Fn fn)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        fn(ar);
        ar.Close();
    }
    std::vector<BYTE> out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// Reads bytes through fn with a loading archive.
template <typename Fn> void Load(const std::vector<BYTE>& bytes, Fn fn)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    fn(ar);
}

inline int IntAt(const std::vector<BYTE>& b, size_t at)
{
    unsigned v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | b.at(at + k);
    return static_cast<int>(v);
}
} // namespace recordtest
