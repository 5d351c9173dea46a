// Whole flow files: the input is a flow body as a project stores it, read into a flow
// and stored again. The flow is not run: its objects may write files or start programs.

#include "ArchiveInput.h"
#include "FlowRun.h"

#include "platform/files/MemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGraphMaster flow;
    SetFuzzMainImage(flow);
    bool loaded = false;
    ReadArchive(data, size,
                [&](CArchive& ar)
                {
                    flow.Serialize(ar, 0);
                    loaded = true;
                });
    if (!loaded)
        return 0;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    flow.Serialize(ar, 0);
    ar.Close();
    return 0;
}
