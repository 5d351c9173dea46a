// The flow embedded in an exported JPEG: the input is read as the fallback-archive
// bytes the JPEG carries, into a document with a user pass-key, as opening such a
// JPEG reads them.

#include "document/GlowFurnaceDoc.h"
#include "platform/files/ProtectedStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // Memory only: no desktop keyring is asked while fuzzing.
        gf::ResetProtectedStore(nullptr);
        WriteProfileProtectedString(u"Settings", u"EbedPSK", u"fuzz-key");
        return true;
    }();
    (void)ready;
    if (size > 1u << 20)
        return 0;
    CGlowFurnaceDoc doc;
    doc.OnNewDocument();
    doc.LoadEmbeddedFlow(data, static_cast<UINT>(size));
    return 0;
}
