// Camera-RAW files: the input is a file that the RAW decoder develops.

#include "FileInput.h"
#include "imaging/RawDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0, height = 0;
    if (BYTE* rgb = DecodeRawFile(InputFile(data, size).c_str(), &width, &height))
        std::free(rgb);
    return 0;
}
