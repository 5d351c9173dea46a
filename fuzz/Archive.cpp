// Archive records: the input is an image record followed by a light record, read as a
// project load reads them. Archive exceptions are the clean failure.

#include "imaging/ISImageEx.h"
#include "imaging/Light.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    CMemFile file(data, UINT(size));
    try
    {
        CArchive ar(&file, CArchive::load);
        CISImageEx image;
        CISImageEx::Serialize(image, ar);
        CLight light;
        light.Serialize(ar);
        light.Prepare(1000, 800, 0.1, 0.2, 0.9, 0.8, 500, 400, 0.5);
    }
    catch (const CException&)
    {
    }
    return 0;
}
