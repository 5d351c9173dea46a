// The parameter editor's ".tmb" thumbnail cache: the input is the cached thumbnail of a
// picture row's file, read as the row reads it when it paints the entry.

#include "PrivateHome.h"

#include "imaging/ISImageEx.h"
#include "ui/controls/MultiControl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& home = PrivateHome();
    if (size > (1u << 22))
        return 0;
    static CMultiControl* control = []
    {
        auto* c = new CMultiControl;
        c->m_strThumbFolder = CString::FromUtf8(PrivateHome() + "/cache");
        return c;
    }();
    // The picture itself is missing: only the cached thumbnail can be shown.
    const CString picture = CString::FromUtf8(home + "/textures/wood.jpg");
    const std::string thumb = control->GetThumbnailPath(picture).ToUtf8();
    if (FILE* f = std::fopen(thumb.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CISImageEx image;
    control->LoadThumbnail(picture, &image);
    return 0;
}
