// Parameter lists: the input is an object's parameter record with bindings, as a project
// load reads it.

#include "ArchiveInput.h"
#include "flow/GraphParameter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadArchive(data, size,
                [](CArchive& ar)
                {
                    CGraphParameter params;
                    params.SerializeBound(ar);
                    for (int i = 0; i < params.GetCount(); ++i)
                    {
                        params.GetNormalized(i);
                        params.SetValue(i, params.GetValue(i));
                    }
                });
    return 0;
}
