#pragma once
// The source generator: turns the description of a new flow object (its
// settings, look and parameter rows) into the C++ source of a plug-in library,
// written from the template "plugintemplate.cpp" of the Modules folder.
//
// A template is plain text with tokens "##NAME##", replaced by the object's
// values, and optional blocks "##NAME>>" ... "<<##NAME##", kept or removed by
// the object's settings. Texts the user typed go into C++ string literals
// escaped; identifiers come only from the identifier sanitiser, so no typed text
// can change what the generated source does.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <array>
#include <functional>
#include <vector>

// One parameter row of the object to generate.
struct CSourceRow
{
    int type = 0;   // a TYPE_ code
    CString label;  // list types and push buttons: the entries separated by '|'
    double value = 0;
    double min = 0;
    double max = 1;
    double special = 0;
};

// The object to generate, as the generator dialog holds it.
struct CSourceDescription
{
    CString className{u"Test"};
    CString title{u"Sample"};
    CString description{u"This is a sample"};
    CString thumbnail;
    int inputs = 1;   // 0, 1 or 2
    int outputs = 1;  // 0 or 1
    int category = 0; // 0 "Effect", 1 "Building Block", 2 "UI Element"
    bool fastProcess = false;
    bool helper = false;
    bool skipFinal = false;
    bool dummy = false;
    bool binding = false;
    bool needSizeData = false;
    bool interactive = false;
    bool longProcess = false;
    int drawCode = 0; // 0 "Simple Function", 1 "BreakDown", 2 "Manual"
    bool drawThumbnail = true;
    int width = 70;  // box size, kept within 20..200
    int height = 50;
    COLORREF boxColor = 0x483D38;
    COLORREF titleColor = 0x828282;
    std::vector<CSourceRow> rows; // at most 29
    std::array<CString, 30> variableNames; // per row position; empty: named after the label
};

namespace gf::codegen
{
// The identifier rules: spaces become '_', the 24 punctuation characters (and
// anything else that cannot stand in a C++ identifier) are removed, "__" becomes
// "_" in one left-to-right pass, and underscores are trimmed from the end, then
// the start.
CString SanitizeIdentifier(const CString& text);
// A row's number as the source writes it: sliders "%0.1f" when whole, else
// "%0.3f"; colours "RGB(r,g,b)"; every other type "%d".
CString FormatNumber(double value, int type);
// The type's name in source ("TYPE_SLIDER"...), or its code for a code without one.
CString TypeName(int type);
// The row's define ("PARAM_..." in upper case) and list name (case kept).
CString DefineName(const CSourceDescription& d, int row);
CString ListName(const CSourceDescription& d, int row);
// The text as the inside of a C++ string literal: backslash, quote, control
// characters and every byte of a non-ASCII character escaped, so the literal
// holds exactly the text's UTF-8 bytes.
CString EscapeLiteral(const CString& text);
// Keeps (the markers go, the text between stays) or removes (markers and text)
// every block "##name>>" ... "<<##name##". A closing marker before any opening
// one is left as it is.
void ApplyBlock(CString& text, LPCTSTR name, bool keep);
// Replaces every "##NAME##" whose name has a value, in one pass: the values put
// in are not searched again.
CString ReplaceTokens(const CString& text, const std::vector<std::pair<CString, CString>>& values);
// The plug-in source from the template text. Dummy and binding switch the
// helper setting on in d, as they do in the dialog.
CString GeneratePluginSource(CSourceDescription& d, const CString& templateText);
// Reads an 8-bit (UTF-8) text file whole; false, text unchanged, when it cannot.
bool ReadTemplate(const CString& path, CString& text);
} // namespace gf::codegen

// Generation from the dialog: the template from the Modules folder, the save
// question, the file written.
class CSourceGenerator
{
public:
    // Asks where to save: title, filter, default extension, initial name and
    // folder; true with the chosen path. The default shows the save dialog.
    using SavePrompt = std::function<bool(const CString& title, const CString& filter, const CString& defExt,
                                          const CString& initialName, const CString& folder, CString& chosen)>;
    static void SetSavePrompt(SavePrompt prompt);

    // Generates the plug-in source of d and saves it where the user says, with
    // the program's plug-in interface header beside it, so that the source builds
    // where it lies. A missing template says so and writes nothing; a file that
    // cannot be written is reported. True when the source was written.
    static bool GeneratePlugin(CSourceDescription& d) { return GeneratePlugin(d, TemplatePath()); }
    static bool GeneratePlugin(CSourceDescription& d, const CString& templatePath);
    // Modules/plugintemplate.cpp of the program folder.
    static CString TemplatePath();
    // PluginInterface.h of the program folder: the header generated sources include.
    static CString InterfaceHeaderPath();
    // Puts the program's interface header into folder (unless an identical copy is
    // there); false when the header is missing or cannot be written.
    static bool WriteInterfaceHeader(const CString& folder);
    // Writes text as UTF-8 through a temporary file beside path, renamed over it.
    static bool WriteSource(const CString& path, const CString& text);
};
