/*
 * Builds C++ plug-in source from a CSourceDescription and saves it. GeneratePluginSource builds a
 * text fragment per parameter row (AddParameter calls, defines, variable reads, button handlers),
 * keeps or strips the template's optional blocks, and then substitutes every token in a single
 * pass. The helpers in gf::codegen sanitise identifiers, escape literals and format numbers so
 * that typed text reaches the source only in those forms. CSourceGenerator reads the template,
 * asks for a path through the prompt set by SetSavePrompt or else a file dialog, remembers the
 * folder in the profile, and writes the source followed by the interface header beside it.
 */
#include "plugins/SourceGenerator.h"

#include "flow/GraphConstants.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// Empty unless SetSavePrompt gave one; GeneratePlugin shows the file dialog while it is empty.
CSourceGenerator::SavePrompt s_savePrompt;

bool IsSlider(int type)
{
    return type == TYPE_SLIDER || type == TYPE_EXPSLIDER || type == TYPE_GAMMASLIDER || type == TYPE_LOGSLIDER;
}

// The format attribute lets the compiler check each call's arguments against its format string.
CString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString Printf(const char* format, ...)
{
    char buffer[400];
    va_list args;
    va_start(args, format);
    // Output longer than 399 characters is cut; vsnprintf still terminates the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return CString(buffer);
}

CString ColorText(COLORREF c)
{
    // Red is the low byte, then green, then blue: 0x483D38 gives "RGB(56,61,72)".
    return Printf("RGB(%d,%d,%d)", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// A double as the int the source writes; values beyond int's range are clamped
// rather than left undefined.
int ToInt(double v)
{
    // Only NaN compares unequal to itself; it becomes 0.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    // Written as -2147483647 - 1 because 2147483648 does not fit in int as a literal.
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    // Truncates toward zero: 2.7 gives 2, -2.7 gives -2.
    return static_cast<int>(v);
}

// The variable line of a row, by its type; empty for rows that hold no value.
const char16_t* VariableLine(int type)
{
    // The tokens are filled in by GeneratePluginSource, with DEFINENUMBER taking the define's
    // name. Any code not listed here, sliders and positions among them, reads a double.
    switch (type)
    {
    case TYPE_CHECKBOX:
    case TYPE_CHECKBOXDISABLENEXT:
    case TYPE_CHECKBOXDISABLENEXTUNTIL:
        return u"\t\tBOOL b##DEFINELISTNAME## = GetBOOLValue(##DEFINENUMBER##);\r\n";
    case TYPE_COLOR:
        return u"\t\tCOLORREF clr##DEFINELISTNAME## = (int)GetValue(##DEFINENUMBER##);\r\n";
    case TYPE_ONEOFMANY:
    case TYPE_COMBO:
    case TYPE_INTEGER:
        return u"\t\tint n##DEFINELISTNAME## = (int)GetValue(##DEFINENUMBER##);\r\n";
    case TYPE_LABEL:
    case TYPE_IMGFILE:
    case TYPE_EDIT:
    case TYPE_FONTCOMBO:
    case TYPE_TEXT:
    case TYPE_PUSHBUTTON:
    case TYPE_MULTIEDIT:
    case TYPE_SPACE:
    case TYPE_IMGFILEBROWSER:
        return u"";
    default:
        return u"\t\tdouble d##DEFINELISTNAME## = GetValue(##DEFINENUMBER##);\r\n";
    }
}

bool IdentifierChar(char16_t c)
{
    // ASCII only, so letters with accents are dropped rather than kept.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
} // namespace

namespace gf::codegen
{
CString SanitizeIdentifier(const CString& text)
{
    std::u16string s;
    for (char16_t c : text.str())
    {
        if (c == u' ')
            s += u'_';
        // The 24 punctuation characters go, and so does anything else that cannot
        // stand in an identifier, which would break the source or change its sense.
        else if (IdentifierChar(c))
            s += c;
    }
    // One pass collapses each pair, so three underscores become two: "a___b" gives "a__b".
    std::u16string once;
    for (size_t i = 0; i < s.size(); ++i)
    {
        once += s[i];
        if (s[i] == u'_' && i + 1 < s.size() && s[i + 1] == u'_')
            ++i;
    }
    const size_t end = once.find_last_not_of(u'_');
    // An empty or all-underscore text yields "", so find_first_not_of below always finds a
    // character.
    if (end == std::u16string::npos)
        return CString();
    once.erase(end + 1);
    return CString(once.substr(once.find_first_not_of(u'_')));
}

CString FormatNumber(double value, int type)
{
    if (type == TYPE_COLOR)
        return ColorText(static_cast<COLORREF>(static_cast<uint32_t>(ToInt(value))));
    if (IsSlider(type))
        return Printf(value == std::trunc(value) ? "%0.1f" : "%0.3f", value);
    // Truncated, so 3.9 is written "3".
    return Printf("%d", ToInt(value));
}

CString TypeName(int type)
{
    // Indexed by type code, so the entries must follow the codes' numeric order.
    static const char16_t* const names[] = {
        u"TYPE_SLIDER",        u"TYPE_CHECKBOX",        u"TYPE_LABEL",
        u"TYPE_ONEOFMANY",     u"TYPE_COLOR",           u"TYPE_IMGFILE",
        u"TYPE_CHECKBOXDISABLENEXT", u"TYPE_EDIT",      u"TYPE_COMBO",
        u"TYPE_FONTCOMBO",     u"TYPE_TEXT",            u"TYPE_EXPSLIDER",
        u"TYPE_PUSHBUTTON",    u"TYPE_GAMMASLIDER",     u"TYPE_LOGSLIDER",
        u"TYPE_POSITION",      u"TYPE_INTEGER",         u"TYPE_MULTIEDIT",
        u"TYPE_CHECKBOXDISABLENEXTUNTIL", u"TYPE_SPACE", u"TYPE_POSITIONBALL",
        u"MR_POSITIONBALLFLAT", u"MR_POSITIONCLOSED",   u"TYPE_IMGFILEBROWSER"};
    if (type >= 0 && type < static_cast<int>(std::size(names)))
        return CString(names[type]);
    // A code outside the table is written as its number, for example "99".
    return Printf("%d", type);
}

CString DefineName(const CSourceDescription& d, int row)
{
    // variableNames has 30 entries, so row must stay below 30; GeneratePluginSource ensures that
    // through rowCount.
    const CString& variable = d.variableNames[static_cast<size_t>(row)];
    CString name;
    if (!variable.IsEmpty())
        name = u"PARAM_" + variable;
    else
        // The cut is of the whole name, prefix included: "PARAM_Item One|Item "
        // stands for a list row labelled "Item One|Item Two|Item Three".
        name = (u"PARAM_" + d.rows[static_cast<size_t>(row)].label).Left(20) + Printf("_NR%d", row);
    // Example for row 3 labelled "Item One|Item Two": "PARAM_Item One|Item _NR3" becomes
    // "PARAM_Item_OneItem__NR3", then "PARAM_Item_OneItem_NR3", then "PARAM_ITEM_ONEITEM_NR3".
    name = SanitizeIdentifier(name);
    name.MakeUpper();
    return name;
}

CString ListName(const CSourceDescription& d, int row)
{
    const CString& variable = d.variableNames[static_cast<size_t>(row)];
    // Unlike DefineName, there is no prefix and no row suffix, and the label is cut before
    // sanitising.
    return SanitizeIdentifier(!variable.IsEmpty() ? variable : d.rows[static_cast<size_t>(row)].label.Left(20));
}

CString EscapeLiteral(const CString& text)
{
    static const char hex[] = "0123456789abcdef";
    std::u16string out;
    // Works on the UTF-8 bytes: "é1" becomes \xc3""\xa9""1, so the 1 stays a separate character.
    for (unsigned char c : text.ToUtf8())
    {
        if (c == '\\' || c == '"')
        {
            out += u'\\';
            out += static_cast<char16_t>(c);
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            // "\x.." swallows every hex digit after it: the literal is broken off so
            // that a following digit stays a character of its own.
            out += u"\\x";
            out += static_cast<char16_t>(hex[c >> 4]);
            out += static_cast<char16_t>(hex[c & 15]);
            out += u"\"\"";
        }
        else
            out += static_cast<char16_t>(c);
    }
    return CString(out);
}

void ApplyBlock(CString& text, LPCTSTR name, bool keep)
{
    // name already carries its hashes: "##BINDING##" gives the markers "##BINDING##>>" and
    // "<<##BINDING##".
    const CString open = CString(name) + u">>", close = u"<<" + CString(name);
    std::u16string s = text.str();
    if (keep)
    {
        // When keeping, every marker goes, whether or not it has a partner.
        for (const CString& marker : {open, close})
            for (size_t at; (at = s.find(marker.str())) != std::u16string::npos;)
                s.erase(at, marker.str().size());
    }
    else
    {
        size_t from = 0;
        for (;;)
        {
            // Example: "A##B##>>x<<##B##C" becomes "AC". An opening marker with no closing one
            // after it is left in place, because the loop ends.
            const size_t o = s.find(open.str(), from), c = s.find(close.str(), from);
            if (o == std::u16string::npos || c == std::u16string::npos)
                break;
            if (c < o)
            {
                // A closing marker with no opening one before it: left standing.
                from = c + close.str().size();
                continue;
            }
            s.erase(o, c + close.str().size() - o);
            // Searching again from o lets a following block that now starts there be removed too.
            from = o;
        }
    }
    text = CString(s);
}

CString ReplaceTokens(const CString& text, const std::vector<std::pair<CString, CString>>& values)
{
    const std::u16string& s = text.str();
    std::u16string out;
    size_t i = 0;
    while (i < s.size())
    {
        const size_t at = s.find(u"##", i);
        if (at == std::u16string::npos)
            break;
        const size_t end = s.find(u"##", at + 2);
        bool replaced = false;
        // A "##" with no second one is copied as it stands by the append after the loop.
        if (end != std::u16string::npos)
        {
            // Names are compared exactly, so letter case matters.
            const std::u16string_view name(s.data() + at + 2, end - at - 2);
            for (const auto& [token, value] : values)
                if (token.str() == name)
                {
                    out.append(s, i, at - i);
                    out += value.str();
                    i = end + 2;
                    replaced = true;
                    break;
                }
        }
        if (!replaced)
        {
            // Only the first "##" is consumed, so the closing hashes of an unknown name can open
            // the next token: "##X##NAME##" gives "##X" followed by NAME's value.
            out.append(s, i, at + 2 - i);
            i = at + 2;
        }
    }
    out.append(s, i, std::u16string::npos);
    return CString(out);
}

CString GeneratePluginSource(CSourceDescription& d, const CString& templateText)
{
    // Changes d, so the caller sees helper switched on.
    if (d.dummy || d.binding)
        d.helper = true;
    const bool interactive = d.interactive || d.binding;
    // Rows beyond the 30 variable names, or names beyond the rows, are ignored.
    const int rowCount = static_cast<int>(std::min<size_t>(d.rows.size(), d.variableNames.size()));

    CString parameters, defines, variables, buttons;
    bool hasButtons = false;
    for (int i = 0; i < rowCount; ++i)
    {
        const CSourceRow& row = d.rows[static_cast<size_t>(i)];
        const CString define = DefineName(d, i);
        const CString list = ListName(d, i);
        parameters += ReplaceTokens(
            u"\t\tAddParameter( ##DEFINENAME## ,\"##PARAMSTRING##\", ##PARAMVALUE##, ##PARAMMIN##, ##PARAMMAX##, "
            u"##PARAMTYPE##, ##PARAMSPECIAL##);\r\n",
            {{u"DEFINENAME", d.binding ? u"(" + define + u"-2)" : define},
             {u"PARAMSTRING", EscapeLiteral(row.label)},
             {u"PARAMVALUE", FormatNumber(row.value, row.type)},
             {u"PARAMMIN", FormatNumber(row.min, row.type)},
             {u"PARAMMAX", FormatNumber(row.max, row.type)},
             {u"PARAMTYPE", TypeName(row.type)},
             {u"PARAMSPECIAL", FormatNumber(row.special, row.type)}});
        defines += ReplaceTokens(u"#define ##DEFINENAME##\t##DEFINENUMBER##\r\n",
                                 {{u"DEFINENAME", define}, {u"DEFINENUMBER", Printf("%d", d.binding ? i + 2 : i)}});
        // Rows without a value get an empty line template and so add nothing.
        variables += ReplaceTokens(VariableLine(row.type), {{u"DEFINELISTNAME", list}, {u"DEFINENUMBER", define}});
        if (row.type == TYPE_PUSHBUTTON)
        {
            hasButtons = true;
            buttons += ReplaceTokens(u"\t\tif (nParam == ##DEFINENUMBER##)\r\n\t\t{\r\n\t\t\t// Each line can have "
                                     u"multiple buttons: nSubButton  = 1,2,3...\r\n\t\t}\r\n",
                                     {{u"DEFINENUMBER", define}});
        }
    }

    CString flags;
    // The fixed order of this table sets the order of the flag lines in the source.
    const std::pair<bool, const char16_t*> flagLines[] = {
        {d.fastProcess, u"FLAG_UPDATE_IMMEDIATELY"}, {d.binding, u"FLAG_BINDING"},
        {d.helper, u"FLAG_HELPER"},                  {d.dummy, u"FLAG_DUMMY"},
        {d.skipFinal, u"FLAG_SKIPFINAL"},            {d.longProcess, u"FLAG_LONGPROCESS"},
        {d.needSizeData, u"FLAG_NEEDSIZEDATA"},      {interactive, u"FLAG_NEEDMOUSE"}};
    for (const auto& [on, name] : flagLines)
        if (on)
            flags += u"\t\tnFlag = nFlag | " + CString(name) + u";\r\n";

    static const char16_t* const categories[] = {u"CATEGORY_EFFECT", u"CATEGORY_BUILDING_BLOCK",
                                                 u"CATEGORY_UIELEMENT"};
    static const char16_t* const drawCodes[] = {u"DRAW_SIMPLE_B", u"DRAW_SOCKETSONLY"};
    // drawCode 0 depends on drawThumbnail, 1 gives DRAW_SIMPLE_B, and any other value gives
    // DRAW_SOCKETSONLY.
    const CString drawCode = d.drawCode == 0 ? CString(d.drawThumbnail ? u"DRAW_AUTOMATICALLY" : u"DRAW_SIMPLE_A")
                                             : CString(drawCodes[d.drawCode == 1 ? 0 : 1]);
    const CString className = SanitizeIdentifier(d.className);
    // An empty or fully stripped class name gives just "NODE_".
    CString nodeName = u"NODE_" + className;
    nodeName.MakeUpper();

    // The blocks first, on the template alone, so that no typed text can open or
    // close one; then the tokens, in one pass.
    CString text = templateText;
    ApplyBlock(text, u"##INPUTSPLICE##", d.needSizeData);
    ApplyBlock(text, u"##INTERACTIVE##", interactive);
    ApplyBlock(text, u"##BINDING##", d.binding);
    ApplyBlock(text, u"##PUSHBUTTONS##", hasButtons);
    return ReplaceTokens(
        text, {{u"CLASSNAME", className},
               {u"NODENAME", nodeName},
               {u"CATEGORY", categories[d.category >= 0 && d.category <= 2 ? d.category : 0]},
               {u"TITLE", EscapeLiteral(d.title)},
               {u"DESCRIPTION", EscapeLiteral(d.description)},
               {u"REQINPUTS", Printf("%d", d.inputs)},
               {u"REQOUTPUTS", Printf("%d", d.outputs)},
               {u"SIZEX", Printf("%d", std::clamp(d.width, 20, 200))},
               {u"SIZEY", Printf("%d", std::clamp(d.height, 20, 200))},
               {u"COLORSCHEME", ColorText(d.boxColor)},
               {u"COLORSCHEMETEXT", ColorText(d.titleColor)},
               {u"PARAMETERS", parameters},
               {u"LISTDEFINES", defines},
               {u"LISTPARAMETERS", variables},
               {u"PUSHBUTTONRAMETERS", buttons},
               {u"NUMPARAMS", Printf("%d", rowCount)},
               {u"FLAGS", flags},
               {u"DRAWCODE", drawCode}});
}

bool ReadTemplate(const CString& path, CString& text)
{
    std::string bytes;
    if (!gf::ReadWholeFile(path.ToUtf8(), bytes))
        return false;
    text = CString::FromUtf8(bytes);
    return true;
}
} // namespace gf::codegen

void CSourceGenerator::SetSavePrompt(SavePrompt prompt)
{
    s_savePrompt = std::move(prompt);
}

bool CSourceGenerator::WriteSource(const CString& path, const CString& text)
{
    // 0644 sets the permissions the file gets when it is created.
    return gf::SaveFileSafely(path.ToUtf8(), text.ToUtf8(), 0644);
}

CString CSourceGenerator::TemplatePath()
{
    return gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), u"Modules"), u"plugintemplate.cpp");
}

CString CSourceGenerator::InterfaceHeaderPath()
{
    return gf::PathJoin(gf::GetProgramFolder(), u"PluginInterface.h");
}

bool CSourceGenerator::WriteInterfaceHeader(const CString& folder)
{
    std::string header;
    // An empty header counts as missing.
    if (!gf::ReadWholeFile(InterfaceHeaderPath().ToUtf8(), header) || header.empty())
        return false;
    const std::string target = gf::PathJoin(folder, u"PluginInterface.h").ToUtf8();
    std::string present;
    // An identical copy is not rewritten, and that still counts as success.
    if (gf::ReadWholeFile(target, present) && present == header)
        return true;
    return gf::SaveFileSafely(target, header, 0644);
}

bool CSourceGenerator::GeneratePlugin(CSourceDescription& d, const CString& templatePath)
{
    CString templateText;
    // The return value is not needed: templateText starts empty, so an unreadable file and an
    // empty one both take the branch below.
    gf::codegen::ReadTemplate(templatePath, templateText);
    if (templateText.IsEmpty())
    {
        AfxMessageBox(u"Error\nMissing Plugin C template in the folder Modules", MB_OK);
        return false;
    }
    const CString source = gf::codegen::GeneratePluginSource(d, templateText);

    const CString title(u"Export CPP source");
    const CString filter(u"CPP+H Files (*.cpp)|*.cpp||");
    const CString defExt(u"*.cpp");
    // Example: class "My Blur" gives "PluginMy_Blur", cut to at most 259 characters.
    const CString initial = (u"Plugin" + gf::codegen::SanitizeIdentifier(d.className)).Left(259);
    // The folder of the last save, or "" the first time.
    const CString folder = GetProfileString(u"Document", u"outPathSrcPlug", u"");
    CString path;
    if (s_savePrompt)
    {
        if (!s_savePrompt(title, filter, defExt, initial, folder, path))
            return false;
    }
    else
    {
        CFileDialog dialog(FALSE, defExt, initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
        dialog.m_ofn.lpstrTitle = title;
        dialog.m_ofn.lpstrInitialDir = folder;
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetPathName();
    }
    // A bare name has no folder worth remembering.
    if (gf::LastPathSeparator(path) >= 0)
        WriteProfileString(u"Document", u"outPathSrcPlug", gf::PathFolder(path));
    if (!WriteSource(path, source))
    {
        AfxMessageBox(u"Error\nThe source file could not be written:\n" + path, MB_OK);
        return false;
    }
    // The source includes the interface header from its own folder.
    const CString beside = gf::LastPathSeparator(path) >= 0 ? gf::PathFolder(path) : CString(u".");
    // The source is already written at this point, so a header failure is only reported and the
    // result stays true.
    if (!WriteInterfaceHeader(beside))
        AfxMessageBox(u"Error\nThe plug-in interface header could not be written beside the source:\n" +
                          gf::PathJoin(beside, u"PluginInterface.h") + u"\nCopy it from:\n" +
                          InterfaceHeaderPath(),
                      MB_OK);
    return true;
}
