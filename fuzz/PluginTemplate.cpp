// The plug-in source template ("plugintemplate.cpp" of the Modules folder): the input is
// a template, read and filled in for an object with a row of every kind, as the source
// generator does.

#include "FileInput.h"

#include "plugins/SourceGenerator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CString text;
    if (!gf::codegen::ReadTemplate(CString::FromUtf8(InputFile(data, size, ".cpp")), text))
        return 0;
    static CSourceDescription description = []
    {
        CSourceDescription d;
        d.title = u"Fuzz \"quoted\" \u00e9";
        for (int type = 0; type < 29; ++type)
        {
            CSourceRow row;
            row.type = type;
            row.label = u"One|Two|Three";
            row.value = type * 0.5;
            row.max = 100;
            d.rows.push_back(row);
        }
        return d;
    }();
    CSourceDescription d = description;
    gf::codegen::GeneratePluginSource(d, text);
    return 0;
}
