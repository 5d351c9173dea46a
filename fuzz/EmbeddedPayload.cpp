// The APP2 payload of a JPEG that may carry a flow: the input is the payload as a
// dropped file's segment holds it (raw or "COMP" + LZF), unpacked as the drop
// reads it and, when it gives an archive, loaded into a document.

#include "document/GlowFurnaceDoc.h"
#include "platform/files/ProtectedStore.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = []
    {
        // Memory only: no desktop keyring is asked while fuzzing.
        gf::ResetProtectedStore(nullptr);
        WriteProfileProtectedString(u"Settings", u"EbedPSK", u"fuzz-key");
        return true;
    }();
    (void)ready;
    // A JPEG segment holds at most 65,533 bytes.
    if (size > 65533)
        return 0;
    std::vector<BYTE> archive;
    if (!CGlowFurnaceDoc::UnpackEmbeddedFlow(data, static_cast<UINT>(size), archive))
        return 0;
    if (archive.size() > CGlowFurnaceDoc::kMaxEmbedded && std::memcmp(data, "COMP", 4) == 0)
        __builtin_trap(); // a compressed payload never unpacks beyond the limit
    CGlowFurnaceDoc doc;
    doc.OnNewDocument();
    doc.LoadEmbeddedFlow(archive.data(), static_cast<UINT>(archive.size()));
    return 0;
}
