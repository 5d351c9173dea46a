// Object Crumbs: the input is the text a user pastes into the dialog's add box (UTF-8),
// prepared as Add prepares it and turned into objects by the document.

#include "PrivateHome.h"

#include "document/CrumbsText.h"
#include "document/GlowFurnaceDoc.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrivateHome();
    if (size > (1u << 16))
        return 0;
    const CString text = CString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    CGlowFurnaceDoc doc;
    doc.OnNewDocument();
    doc.AddObjectsFromCrumbs(CCrumbsText::PrepareCopies(text));
    return 0;
}
