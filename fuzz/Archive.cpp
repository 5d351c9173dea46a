// Archive records: the input is an image record followed by a light record, read as a
// project load reads them.

#include "ArchiveInput.h"
#include "imaging/ISImageEx.h"
#include "imaging/Light.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadArchive(data, size,
                [](CArchive& ar)
                {
                    CISImageEx image;
                    CISImageEx::Serialize(image, ar);
                    CLight light;
                    light.Serialize(ar);
                    light.Prepare(1000, 800, 0.1, 0.2, 0.9, 0.8, 500, 400, 0.5);
                });
    return 0;
}
