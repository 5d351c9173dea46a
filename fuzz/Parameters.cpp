// Parameter lists: the input is an object's parameter record with bindings, as a project
// load reads it. Archive exceptions are the clean failure.

#include "flow/GraphParameter.h"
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
        CGraphParameter params;
        params.SerializeBound(ar);
        for (int i = 0; i < params.GetCount(); ++i)
        {
            params.GetNormalized(i);
            params.SetValue(i, params.GetValue(i));
        }
    }
    catch (const CException&)
    {
    }
    return 0;
}
