#pragma once
// CJpegOrientation: reads the EXIF orientation tag (0x0112 of the first image directory)
// of a JPEG file without decoding it, from the first EXIF APP1 segment among the segments
// before the image data; a file without one reads as "no orientation".

#include "platform/base/Types.h"

#include <cstdio>

class CJpegOrientation
{
public:
    CJpegOrientation();
    virtual ~CJpegOrientation();
    CJpegOrientation(const CJpegOrientation&) = delete;
    CJpegOrientation& operator=(const CJpegOrientation&) = delete;

    // 1..8 as stored (0 when the tag holds 0); 0 when the file has no usable orientation.
    int ReadOrientation(LPCTSTR path);

    // The next byte, or 0 with m_bEof set at the end of the file.
    int ReadByte();
    // The next two bytes big-endian, or 0 with m_bEof set when either is missing.
    int ReadWord();

    FILE* m_pFile = nullptr;
    BYTE* m_pBuffer = nullptr; // kBufferSize bytes: the segment being examined
    BOOL m_bEof = 0;

    static constexpr int kBufferSize = 65536;

private:
    int Examine();
    int ExamineExif(int length);
    void Close();
};
