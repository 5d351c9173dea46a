// EXIF orientation: the input is a JPEG file whose orientation is read.

#include "FileInput.h"
#include "imaging/JpegOrientation.h"
#include "platform/base/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJpegOrientation reader;
    reader.ReadOrientation(CString::FromUtf8(InputFile(data, size)));
    return 0;
}
