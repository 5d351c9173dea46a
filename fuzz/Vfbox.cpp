// A ".vfbox" file read as the Virtual Effect object, the document and the effect
// player read one: into a flow, a published parameter list and a header. Textures
// are unpacked into a Textures folder under a private temporary folder.

#include "objects/common/UserData.h"
#include "objects/virtual/GraphVirtualDevice.h"
#include "platform/ui/MessageBox.h"

#include "ArchiveInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = []
    {
        std::string folder = "/tmp/gf-fuzz-vfbox-XXXXXX";
        if (::mkdtemp(folder.data()))
            CUserData::SetDocumentsFolderOverride(CString::FromUtf8(folder));
        // The wrong-magic message is answered at once.
        SetMessageBoxHook([](const CString&, UINT) { return IDOK; });
        return true;
    }();
    (void)ready;
    ReadArchive(data, size,
                [](CArchive& ar)
                {
                    CGraphMaster flow;
                    CGraphParameter params;
                    VfboxHeader header;
                    CGraphVirtualDevice::SerializeVfbox(ar, flow, params, header, 0);
                });
    return 0;
}
