// Script files (".gfscript"): the input is a script file, read as the editor's Load reads
// it, with the object and variable tags taken from its text as the Script object takes
// them.

#include "FileInput.h"

#include "scripting/ScriptFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (CScriptFile::Read(CString::FromUtf8(InputFile(data, size, ".gfscript")), text) != CScriptFile::kRead)
        return 0;
    const CString source = CString::FromUtf8(text);
    CString name, description;
    int inputs = 1;
    COLORREF back = 0, fore = 0;
    CScriptFile::ApplyObjectTags(source, name, description, inputs, back, fore);
    double values[CScriptFile::kVariables] = {};
    CString names[CScriptFile::kVariables];
    int enabled[CScriptFile::kVariables] = {};
    CScriptFile::ApplyVariableTags(source, values, names, enabled);
    return 0;
}
