// Camera-RAW previews: the input is a ".dng" file whose embedded preview is copied out
// (as the picture preview does) and then made into a thumbnail by the folder browser's
// decoder (as its thumbnail pool does).

#include "FileInput.h"

#include "browser/BrowserThumbPool.h"
#include "imaging/RawDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    const std::string path = InputFile(data, size, ".dng");
    const std::string preview = path + ".jpg";
    ExtractRawThumbnail(path.c_str(), preview.c_str());
    std::remove(preview.c_str());
    CISImageEx scratch, thumb;
    DecodeThumbnail(CString::FromUtf8(path), 140, 92, scratch, thumb, nullptr);
    return 0;
}
