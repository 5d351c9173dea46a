// Dialog templates: place and size in dialog units.

#include "resources/DialogTemplates.h"

#include "platform/ui/Controls.h"

namespace
{
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The message box.
const DialogTemplate k134{
    kPopup, 0, 0, 0, 217, 101, u"", u"MS Sans Serif", 8,
    {
        {u"Button", IDCANCEL, u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 105, 80, 50, 14},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 160, 80, 50, 14},
        {u"Button", 138, u"Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 80, 50, 14},
        {u"Static", 209, u"Static", kChild | SS_LEFT, 0, 10, 34, 199, 37},
        {u"Static", -1, u"", kChild | SS_ICON, 0, 13, 9, 20, 20},
        {u"Static", 205, u"Static", kChild | SS_CENTER, 0, 48, 9, 160, 21},
    }};

constexpr DWORD kPane = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kFrame = kChild | SS_BLACKFRAME;

// The busy window.
const DialogTemplate k299{
    kPopup, 0, 0, 0, 213, 83, u"Long Operation", u"MS Sans Serif", 8,
    {
        {u"Static", -1,
         u"One or more of the objects in the flow takes a long time to calculate. \nThe long process will be marked "
         u"with a red time flag.",
         kChild | SS_LEFT, 0, 11, 8, 192, 28},
        {u"Static", 1067, u"Timer", kChild | SS_CENTER, 0, 7, 68, 199, 8},
        {u"Static", -1, u"Please be Patient", kChild | SS_LEFT, 0, 75, 43, 62, 8},
    }};

// The objects pane.
const DialogTemplate k233{
    kPane, 0, 0, 0, 125, 387, u"", u"MS Sans Serif", 8,
    {
        {u"Static", 206, u"", kFrame, 0, 9, 8, 111, 57},
        {u"Button", 1001, u"Open Main Image", kButton, 0, 9, 68, 111, 14},
        {u"Static", 1004, u"Image Processing", kChild | SS_LEFT, 0, 7, 88, 111, 8},
        {u"Static", 1002, u"", WS_CHILD | SS_BLACKFRAME, 0, 7, 99, 111, 56},
        {u"Static", 1006, u"Building Blocks", kChild | SS_LEFT, 0, 7, 183, 111, 8},
        {u"Static", 1003, u"", WS_CHILD | SS_BLACKFRAME, 0, 7, 192, 111, 56},
        {u"Static", 1005, u"User Library", kChild | SS_LEFT, 0, 7, 253, 111, 8},
        {u"Static", 1016, u"", kFrame, 0, 7, 267, 111, 113},
    }};

// The adjustment pane.
const DialogTemplate k234{
    kPane, 0, 0, 0, 130, 309, u"", u"MS Sans Serif", 8,
    {
        {u"Static", 209, u"Properties", kChild | SS_LEFT, 0, 7, 2, 116, 9},
        {u"Static", 1005, u"", kFrame, 0, 7, 16, 116, 66},
        {u"Static", 1006, u"", kFrame, 0, 7, 88, 116, 205},
        {u"Static", 1123, u"", kFrame, 0, 7, 298, 115, 10},
    }};

// The folder browser.
const DialogTemplate k224{
    kPane, 0, 0, 0, 554, 223, u"", u"MS Sans Serif", 8,
    {
        {u"Button", 156, u"Folder Up", kButton, 0, 2, 0, 44, 14},
        {u"Button", 155, u"Load Manually", kButton, 0, 69, 0, 60, 14},
        {u"Button", 177, u"Preview", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 136, 0, 35, 14},
        {u"Button", 178, u"Add to Favorities", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 137, 0, 61, 14},
        {u"Button", 153, u"", kButton, 0, 432, 1, 14, 14},
        {u"Button", IDCANCEL, u"Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 439, 202, 50, 14},
        {u"Static", 195, u"", kFrame, 0, 2, 18, 129, 177},
        {u"Static", 197, u"", WS_CHILD | SS_BLACKFRAME, 0, 135, 18, 412, 174},
    }};

// The question for a file that carries a flow.
const DialogTemplate k315{
    kPopup, 0, 0, 0, 262, 133, u"Embedded Flow Master", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"Load as &Flow", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 147, 112, 60, 14},
        {u"Button", IDCANCEL, u"Load as &Image", kButton, 0, 55, 112, 60, 14},
        {u"Static", 202, u"This image can be imported as a flow", kChild | SS_LEFT, 0, 7, 7, 248, 14},
        {u"Static", -1, u"Glow-Furnace can recreate the complete flow that was used to produce the image.",
         kChild | SS_LEFT, 0, 14, 30, 234, 18},
        {u"Static", -1,
         u"Do you want to load the file as a flow or just as an image?\nIf you want to load the flow, you may also "
         u"save changes to your current flow.",
         kChild | SS_LEFT, 0, 14, 52, 234, 28},
        {u"Button", 143, u"&Save Changes to:", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 88, 234, 10},
    }};

// The question before a changed flow is closed.
const DialogTemplate k316{
    kPopup, 0, 0, 0, 213, 105, u"Glow-Furnace", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"&Yes", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 156, 84, 50, 14},
        {u"Button", 1119, u"&No", kButton, 0, 102, 84, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 7, 84, 50, 14},
        {u"Button", 143, u"Don't remind me until the next start of the application",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 66, 199, 10},
        {u"Static", -1, u"Do you want to save the changes?", kChild | SS_LEFT, 0, 40, 12, 166, 8},
        {u"Static", -1, u"", kChild | SS_ICON, 0, 10, 9, 20, 20},
        {u"Static", 1120, u"", kChild | SS_LEFT, 0, 40, 28, 166, 30},
    }};

// The settings dialog.
const DialogTemplate k303{
    kPopup, 0, 0, 0, 300, 262, u"Settings", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 243, 241, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 189, 241, 50, 14},
        {u"Static", 202, u"Project Backup", kChild | SS_LEFT, 0, 7, 7, 286, 10},
        {u"Button", 143, u"Embed Flow with the exported JPG file", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 22,
         200, 10},
        {u"Static", -1,
         u"The project Flow will be embedded in the JPG file you are exporting.\nLater, you just need to drag and "
         u"drop the JPG file back to the Furnace and it will recreate the project.",
         kChild | SS_LEFT, 0, 24, 34, 266, 26},
        {u"Static", -1, u"(It adds only about 30kB)", kChild | SS_LEFT, 0, 214, 23, 80, 8},
        {u"Static", -1,
         u"Note: Any external editing of the JPG file will likely drop the data so this is more like a \"soft\" "
         u"backup!",
         kChild | SS_LEFT, 0, 24, 62, 266, 18},
        {u"Button", 144, u"Save Archive Backup of the flow each time you Export a File (*.farch)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 86, 280, 10},
        {u"Static", -1, u"This is a real backup of your Flow and can be later opened with file open.",
         kChild | SS_LEFT, 0, 24, 98, 266, 10},
        {u"Static", 203, u"Lock Virtual Effects and Embedded Flow with a Pass-key", kChild | SS_LEFT, 0, 7, 120, 286,
         10},
        {u"Static", -1,
         u"If you don't want other people to unwrap your Virtual Effects or Embedded Flow, you can lock them with a "
         u"pass-key",
         kChild | SS_LEFT, 0, 12, 136, 278, 18},
        {u"Static", -1, u"Pass-Key", kChild | SS_LEFT, 0, 12, 160, 40, 8},
        {u"Edit", 1017, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0, 56, 158, 140, 12},
        {u"Static", -1, u"Locked objects can be used as an effect, but cannot be uwrapped back without the same pass-key",
         kChild | SS_LEFT, 0, 12, 176, 278, 18},
        {u"Button", 145, u"Use Export Settings Step for  \"Export Output Image...\"",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 204, 280, 10},
    }};

// The "About" box: the splash picture in its frame, the version line, the close button.
const DialogTemplate k133{
    kPopup, 0, 0, 0, 361, 271, u"About GlowFurnace", u"MS Sans Serif", 8,
    {
        {u"Static", 1000, u"", kChild | SS_BLACKFRAME, 0, 10, 5, 346, 217},
        {u"Static", -1, u"Glow-Furnace 1.9U BETA", kChild | SS_LEFT, 0, 11, 228, 200, 8},
        {u"Button", IDOK, u"Close this Thing", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 250, 80, 14},
    }};

// The external images check.
const DialogTemplate k326{
    kPopup, 0, 0, 0, 440, 250, u"External Images Check", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 383, 229, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 329, 229, 50, 14},
        {u"ListBox", 1078, u"",
         kChild | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7,
         7, 426, 150},
        {u"Static", 1136, u"Additional Folders where Glow-Furnace looks for missing external files",
         kChild | SS_LEFT, 0, 7, 166, 426, 10},
        {u"Edit", 1017, u"", kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 7, 180,
         426, 40},
    }};

struct Entry
{
    UINT id;
    const DialogTemplate* tmpl;
};

const Entry kTemplates[] = {
    {133, &k133}, {134, &k134}, {224, &k224}, {233, &k233}, {234, &k234}, {299, &k299}, {303, &k303}, {315, &k315},
    {316, &k316}, {326, &k326},
};
} // namespace

namespace gf::res
{
const DialogTemplate* FindDialogTemplate(UINT id)
{
    for (const Entry& e : kTemplates)
        if (e.id == id)
            return e.tmpl;
    return nullptr;
}
} // namespace gf::res
