// CJpegOrientation: the EXIF orientation of a JPEG file, read with the C runtime.

#include "imaging/JpegOrientation.h"

#include "platform/base/String.h"

#include <cstdlib>
#include <cstring>

namespace
{
const int kApp1 = 0xE1;
const int kStartOfScan = 0xDA;
const int kEndOfImage = 0xD9;
const BYTE kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
const int kOrientationTag = 0x0112;
} // namespace

CJpegOrientation::CJpegOrientation() : m_pBuffer(static_cast<BYTE*>(std::malloc(kBufferSize))) {}

CJpegOrientation::~CJpegOrientation()
{
    Close();
    std::free(m_pBuffer);
}

void CJpegOrientation::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

int CJpegOrientation::ReadByte()
{
    const int c = m_pFile ? std::fgetc(m_pFile) : EOF;
    if (c == EOF)
    {
        m_bEof = 1;
        return 0;
    }
    return c;
}

int CJpegOrientation::ReadWord()
{
    const int hi = ReadByte();
    const int lo = ReadByte();
    return m_bEof ? 0 : hi * 256 + lo;
}

int CJpegOrientation::ReadOrientation(LPCTSTR path)
{
    m_bEof = 0;
    Close();
    if (path)
        m_pFile = std::fopen(gf::Utf16ToUtf8(path).c_str(), "rb");
    if (!m_pFile)
    {
        m_bEof = 1;
        return 0;
    }
    const int orientation = Examine();
    Close();
    return orientation;
}

// The segments before the image data are walked in file order; the first one that is an
// EXIF APP1 segment decides. Cameras and editors put a JFIF APP0 segment (or others)
// before it, so it is looked for wherever it stands among them.
int CJpegOrientation::Examine()
{
    if (ReadByte() != 0xFF || ReadByte() != 0xD8 || m_bEof)
        return 0;
    for (;;)
    {
        if (ReadByte() != 0xFF || m_bEof)
            return 0;
        int marker = ReadByte();
        while (marker == 0xFF && !m_bEof) // fill bytes before a marker
            marker = ReadByte();
        if (m_bEof || marker == kStartOfScan || marker == kEndOfImage)
            return 0;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        const int length = ReadWord(); // counts its own two bytes
        if (m_bEof || length < 2)
            return 0;
        if (marker == kApp1 && length > 7)
        {
            bool exif = true;
            for (BYTE expected : kExif)
                exif = ReadByte() == expected && exif;
            if (m_bEof)
                return 0;
            if (exif)
                return ExamineExif(length);
            if (std::fseek(m_pFile, long(length - 8), SEEK_CUR) != 0)
                return 0;
        }
        else if (std::fseek(m_pFile, long(length - 2), SEEK_CUR) != 0)
            return 0;
    }
}

// The EXIF segment of that length, from the byte after its signature.
int CJpegOrientation::ExamineExif(int length)
{
    // The TIFF block: every offset below is relative to its first byte.
    const int size = length - 8;
    if (size < 12 || !m_pBuffer)
        return 0;
    if (std::fread(m_pBuffer, 1, size_t(size), m_pFile) != size_t(size))
    {
        m_bEof = 1;
        return 0;
    }
    const BYTE* d = m_pBuffer;
    bool intel;
    int dir;
    if (d[0] == 'I' && d[1] == 'I')
    {
        if (d[2] != 42 || d[3] != 0 || d[6] != 0 || d[7] != 0)
            return 0;
        intel = true;
        dir = d[4] + 256 * d[5];
    }
    else if (d[0] == 'M' && d[1] == 'M')
    {
        if (d[2] != 0 || d[3] != 42 || d[4] != 0 || d[5] != 0)
            return 0;
        intel = false;
        dir = 256 * d[6] + d[7];
    }
    else
        return 0;
    auto word = [&](int at) { return intel ? d[at] + 256 * d[at + 1] : 256 * d[at] + d[at + 1]; };

    // The entry count, then whole 12-byte entries, must lie inside the block.
    if (dir > length - 10)
        return 0;
    const int count = word(dir);
    const int lastEntry = length - 20;
    if (count <= 0 || dir + 2 > lastEntry)
        return 0;
    for (int i = 0, at = dir + 2; i < count && at <= lastEntry; ++i, at += 12)
    {
        if (word(at) != kOrientationTag)
            continue;
        const int high = intel ? d[at + 9] : d[at + 8];
        const int low = intel ? d[at + 8] : d[at + 9];
        return high == 0 && low <= 8 ? low : 0;
    }
    return 0;
}
