// Layered PSD files: the input is a file that the layered import reads.

#include "FileInput.h"
#include "imaging/PSDRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PSDRead reader;
    reader.Load(InputFile(data, size).c_str());
    return 0;
}
