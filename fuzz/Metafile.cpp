// Metafile reader: the input is a WMF or EMF file, read from a file as the program does.

#include "platform/base/String.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/gf_fuzz_metafile_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string wide = gf::Utf8ToUtf16(path);
    UINT32 w = 0, h = 0;
    if (BYTE* bits = _is5_ReadMetafile(wide.c_str(), &w, &h, 100, 100, 0, 0))
        GlobalFree(bits);
    return 0;
}
