// User library items (".fcp" component files): the input is an item file, placed on the
// workspace as a drag from the library places it, and the flow stored again.

#include "FileInput.h"
#include "FlowRun.h"

#include "platform/base/Exceptions.h"
#include "platform/files/MemFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    CGraphMaster flow;
    SetFuzzMainImage(flow);
    // A damaged item raises the archive's exception and places nothing.
    try
    {
        if (flow.ImportComponent(CString::FromUtf8(InputFile(data, size, ".fcp")), 100, 100) == 0)
            return 0;
    }
    catch (const CException&)
    {
        return 0;
    }
    CMemFile file;
    flow.Store(&file);
    return 0;
}
