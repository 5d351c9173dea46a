// Dialog templates: place and size in dialog units.

#include "resources/DialogTemplates.h"

#include "resources/DialogItems.h"

#include "platform/ui/Controls.h"
#include "platform/ui/UpDown.h"

namespace
{
// Base style for controls inside a dialog: WS_CHILD ties each control to the dialog, and
// WS_VISIBLE makes it show as soon as the dialog is created. Items that use bare WS_CHILD instead,
// such as IDC_MSGBOX_LEFT_BUTTON, IDC_BROWSER_PREVIEW, the script editor's frames or
// IDC_VIRTUAL_ERRORS, are created hidden. Such an item stays invisible until other code shows it
// with ShowWindow. Adding or dropping WS_VISIBLE on an item therefore changes what the user first
// sees in that dialog.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Style for the top-level dialogs. WS_POPUP gives an owned window rather than a child, WS_CAPTION
// gives the title bar that shows each template's title, WS_SYSMENU adds the system menu and close
// box, and DS_MODALFRAME draws the dialog border. DS_SETFONT makes the font name and size in each
// template take effect, and those set the dialog units every position is given in. With MS Sans
// Serif at 8 points, a width of 50 is not 50 pixels; it scales with that font. No WS_VISIBLE is
// set, so a modal dialog box shows itself, while a modeless one stays hidden until shown.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The message box.
const DialogTemplate k134{
    kPopup, 0, 0, 0, 217, 101, u"", u"MS Sans Serif", 8,
    {
        {u"Button", IDCANCEL, u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 105, 80, 50, 14},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 160, 80, 50, 14},
        {u"Button", IDC_MSGBOX_LEFT_BUTTON, u"Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 80, 50, 14},
        {u"Static", IDC_MSGBOX_TEXT, u"Static", kChild | SS_LEFT, 0, 10, 34, 199, 37},
        {u"Static", -1, u"#128", kChild | SS_ICON, 0, 13, 9, 20, 20},
        {u"Static", IDC_MSGBOX_TITLE, u"Static", kChild | SS_CENTER, 0, 48, 9, 160, 21},
    }};

// Style for panes embedded in another window rather than opened on their own. There is no caption
// or border style, so the pane is borderless. DS_CONTROL lets it act as a control of its parent
// dialog, so Tab can move into and out of it. DS_SETFONT keeps the template font, and with it the
// unit scale, as for the popups. Without WS_VISIBLE the owner must show the pane after creating
// it. Some of these templates have an empty item list, so their whole area is left to whatever the
// owner places inside.
constexpr DWORD kPane = WS_CHILD | DS_CONTROL | DS_SETFONT;
// Ordinary visible push button that Tab can reach. The one default button of each dialog, usually
// IDOK, is written out with BS_DEFPUSHBUTTON instead of this constant. That is because only one
// button per dialog should carry the default style.
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Visible hollow rectangle drawn by the static control. It has no WS_TABSTOP, so keyboard focus
// skips it. Frames that must start hidden are written as bare WS_CHILD | SS_BLACKFRAME rather than
// with this constant. Both forms appear in the tables, so replacing one with the other changes
// whether the frame is visible when the dialog opens.
constexpr DWORD kFrame = kChild | SS_BLACKFRAME;

// The busy window.
const DialogTemplate k299{
    kPopup, 0, 0, 0, 213, 83, u"Long Operation", u"MS Sans Serif", 8,
    {
        {u"Static", -1,
         u"One or more of the objects in the flow takes a long time to calculate. \nThe long process will be marked "
         u"with a red time flag.",
         kChild | SS_LEFT, 0, 11, 8, 192, 28},
        {u"Static", IDC_BUSY_TIMER, u"Timer", kChild | SS_CENTER, 0, 7, 68, 199, 8},
        {u"Static", -1, u"Please be Patient", kChild | SS_LEFT, 0, 75, 43, 62, 8},
    }};

// The script editor. Its layout is computed at run time from the client size; the
// right-hand column keeps its distance from the right edge as placed here, its
// rows below the "Variable Sliders" caption bar (at 381 to 396 pixels).
const DialogTemplate k312{
    kPopup | WS_THICKFRAME | WS_CLIPCHILDREN, 0, 0, 0, 360, 420, u"Furnace Script", u"MS Sans Serif", 8,
    {
        {u"Button", IDC_SCRIPT_LOAD, u"Load", kButton, 0, 8, 4, 42, 14},
        {u"Button", IDC_SCRIPT_SAVE, u"Save", kButton, 0, 54, 4, 42, 14},
        {u"Button", IDC_SCRIPT_COMPILE, u"Compile", kButton, 0, 104, 4, 46, 14},
        {u"Button", IDC_SCRIPT_RUN, u"Run", kButton, 0, 154, 4, 46, 14},
        {u"Static", -1, u"Search F3", kChild | SS_LEFT, 0, 208, 7, 34, 8},
        {u"Edit", IDC_SCRIPT_SEARCH, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 244, 5,
         80, 12},
        {u"Static", IDC_SCRIPT_EDITOR_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 8, 24, 124, 260},
        {u"Static", IDC_SCRIPT_CONSOLE_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 8, 290, 124, 74},
        {u"Static", IDC_SCRIPT_PREVIEW_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 141, 24, 207, 191},
        {u"Static", IDC_SCRIPT_VARIABLES_HEAD, u"Variable Sliders (0...100)", kChild | SS_CENTER | SS_NOTIFY, 0, 141,
         222, 207, 10},
        {u"Static", IDC_SCRIPT_VAR1_LABEL, u"VAR1", kChild | SS_LEFT, 0, 143, 252, 26, 8},
        {u"Edit", IDC_SCRIPT_VAR1_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 171,
         250, 74, 12},
        {u"Edit", IDC_SCRIPT_VAR1_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 249,
         250, 40, 12},
        {u"Button", IDC_SCRIPT_VAR1_ENABLE, u"Enable", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 295, 251, 48, 10},
        {u"Static", IDC_SCRIPT_VAR2_LABEL, u"VAR2", kChild | SS_LEFT, 0, 143, 270, 26, 8},
        {u"Edit", IDC_SCRIPT_VAR2_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 171,
         268, 74, 12},
        {u"Edit", IDC_SCRIPT_VAR2_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 249,
         268, 40, 12},
        {u"Button", IDC_SCRIPT_VAR2_ENABLE, u"Enable", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 295, 269, 48, 10},
        {u"Static", IDC_SCRIPT_VAR3_LABEL, u"VAR3", kChild | SS_LEFT, 0, 143, 288, 26, 8},
        {u"Edit", IDC_SCRIPT_VAR3_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 171,
         286, 74, 12},
        {u"Edit", IDC_SCRIPT_VAR3_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 249,
         286, 40, 12},
        {u"Button", IDC_SCRIPT_VAR3_ENABLE, u"Enable", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 295, 287, 48, 10},
        {u"Static", IDC_SCRIPT_VAR4_LABEL, u"VAR4", kChild | SS_LEFT, 0, 143, 306, 26, 8},
        {u"Edit", IDC_SCRIPT_VAR4_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 171,
         304, 74, 12},
        {u"Edit", IDC_SCRIPT_VAR4_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 249,
         304, 40, 12},
        {u"Button", IDC_SCRIPT_VAR4_ENABLE, u"Enable", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 295, 305, 48, 10},
        {u"Static", IDC_SCRIPT_VAR5_LABEL, u"VAR5", kChild | SS_LEFT, 0, 143, 324, 26, 8},
        {u"Edit", IDC_SCRIPT_VAR5_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 171,
         322, 74, 12},
        {u"Edit", IDC_SCRIPT_VAR5_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 249,
         322, 40, 12},
        {u"Button", IDC_SCRIPT_VAR5_ENABLE, u"Enable", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 295, 323, 48, 10},
        {u"Static", IDC_SCRIPT_VAR6_LABEL, u"VAR6", kChild | SS_LEFT, 0, 143, 342, 26, 8},
        {u"Edit", IDC_SCRIPT_VAR6_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 171,
         340, 74, 12},
        {u"Edit", IDC_SCRIPT_VAR6_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 249,
         340, 40, 12},
        {u"Button", IDC_SCRIPT_VAR6_ENABLE, u"Enable", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 295, 341, 48, 10},
        {u"Static", IDC_SCRIPT_LOOP_PROTECTION, u"Infinite Loop Protection", kChild | SS_LEFT, 0, 143, 362, 90, 8},
        {u"ComboBox", IDC_SCRIPT_TIMEOUT, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 237, 360, 106,
         60},
        {u"Button", IDOK, u"Close", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 141, 394, 207, 14},
        {u"Button", IDCANCEL, u"Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 8, 394, 50, 14},
    }};

// The objects pane.
const DialogTemplate k233{
    kPane, 0, 0, 0, 125, 387, u"", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_OBJECTS_PREVIEW_FRAME, u"", kFrame, 0, 9, 8, 111, 57},
        {u"Button", IDC_OBJECTS_OPEN_MAIN_IMAGE, u"Open Main Image", kButton, 0, 9, 68, 111, 14},
        {u"Static", IDC_OBJECTS_PROCESSING_HEAD, u"Image Processing", kChild | SS_LEFT, 0, 7, 88, 111, 8},
        {u"Static", IDC_OBJECTS_PROCESSING_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 7, 99, 111, 56},
        {u"Static", IDC_OBJECTS_BLOCKS_HEAD, u"Building Blocks", kChild | SS_LEFT, 0, 7, 183, 111, 8},
        {u"Static", IDC_OBJECTS_BLOCKS_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 7, 192, 111, 56},
        {u"Static", IDC_OBJECTS_LIBRARY_HEAD, u"User Library", kChild | SS_LEFT, 0, 7, 253, 111, 8},
        {u"Static", IDC_OBJECTS_LIBRARY_FRAME, u"", kFrame, 0, 7, 267, 111, 113},
    }};

// The adjustment pane.
const DialogTemplate k234{
    kPane, 0, 0, 0, 130, 309, u"", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_ADJUST_PROPERTIES_HEAD, u"Properties", kChild | SS_LEFT, 0, 7, 2, 116, 9},
        {u"Static", IDC_ADJUST_CURVE_FRAME, u"", kFrame, 0, 7, 16, 116, 66},
        {u"Static", IDC_ADJUST_EDITOR_FRAME, u"", kFrame, 0, 7, 88, 116, 205},
        {u"Static", IDC_ADJUST_BUTTONS_FRAME, u"", kFrame, 0, 7, 298, 115, 10},
    }};

// The folder browser.
const DialogTemplate k224{
    kPane, 0, 0, 0, 554, 223, u"", u"MS Sans Serif", 8,
    {
        {u"Button", IDC_BROWSER_FOLDER_UP, u"Folder Up", kButton, 0, 2, 0, 44, 14},
        {u"Button", IDC_BROWSER_LOAD_MANUALLY, u"Load Manually", kButton, 0, 69, 0, 60, 14},
        {u"Button", IDC_BROWSER_PREVIEW, u"Preview", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 136, 0, 35, 14},
        {u"Button", IDC_BROWSER_ADD_FAVORITE, u"Add to Favorities", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 137, 0,
         61, 14},
        {u"Button", IDC_BROWSER_CLOSE, u"", kButton, 0, 432, 1, 14, 14},
        {u"Button", IDCANCEL, u"Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 439, 202, 50, 14},
        {u"Static", IDC_BROWSER_PATH_FRAME, u"", kFrame, 0, 2, 18, 129, 177},
        {u"Static", IDC_BROWSER_GRID_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 135, 18, 412, 174},
    }};

// The question for a file that carries a flow.
const DialogTemplate k315{
    kPopup, 0, 0, 0, 262, 133, u"Embedded Flow Master", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"Load as &Flow", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 147, 112, 60, 14},
        {u"Button", IDCANCEL, u"Load as &Image", kButton, 0, 55, 112, 60, 14},
        {u"Static", IDC_EMBEDDED_FLOW_HEAD, u"This image can be imported as a flow", kChild | SS_LEFT, 0, 7, 7, 248,
         14},
        {u"Static", -1, u"Glow-Furnace can recreate the complete flow that was used to produce the image.",
         kChild | SS_LEFT, 0, 14, 30, 234, 18},
        {u"Static", -1,
         u"Do you want to load the file as a flow or just as an image?\nIf you want to load the flow, you may also "
         u"save changes to your current flow.",
         kChild | SS_LEFT, 0, 14, 52, 234, 28},
        {u"Button", IDC_EMBEDDED_FLOW_SAVE_CHANGES, u"&Save Changes to:", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14,
         88, 234, 10},
    }};

// The question before a changed flow is closed.
const DialogTemplate k316{
    kPopup, 0, 0, 0, 213, 105, u"Glow-Furnace", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"&Yes", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 156, 84, 50, 14},
        {u"Button", IDC_SAVE_CHANGES_NO, u"&No", kButton, 0, 102, 84, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 7, 84, 50, 14},
        {u"Button", IDC_SAVE_CHANGES_DONT_REMIND, u"Don't remind me until the next start of the application",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 66, 199, 10},
        {u"Static", -1, u"Do you want to save the changes?", kChild | SS_LEFT, 0, 40, 12, 166, 8},
        {u"Static", -1, u"#128", kChild | SS_ICON, 0, 10, 9, 20, 20},
        {u"Static", IDC_SAVE_CHANGES_DOCUMENT, u"", kChild | SS_LEFT, 0, 40, 28, 166, 30},
    }};

// The settings dialog.
const DialogTemplate k303{
    kPopup, 0, 0, 0, 300, 262, u"Settings", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 243, 241, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 189, 241, 50, 14},
        {u"Static", IDC_SETTINGS_BACKUP_HEAD, u"Project Backup", kChild | SS_LEFT, 0, 7, 7, 286, 10},
        {u"Button", IDC_SETTINGS_EMBED_FLOW, u"Embed Flow with the exported JPG file",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 22,
         150, 10},
        {u"Static", -1,
         u"The project Flow will be embedded in the JPG file you are exporting.\nLater, you just need to drag and "
         u"drop the JPG file back to the Furnace and it will recreate the project.",
         kChild | SS_LEFT, 0, 24, 34, 266, 26},
        {u"Static", -1, u"(It adds only about 30kB)", kChild | SS_LEFT, 0, 166, 23, 124, 8},
        {u"Static", -1,
         u"Note: Any external editing of the JPG file will likely drop the data so this is more like a \"soft\" "
         u"backup!",
         kChild | SS_LEFT, 0, 24, 62, 266, 18},
        {u"Button", IDC_SETTINGS_ARCHIVE_BACKUP,
         u"Save Archive Backup of the flow each time you Export a File (*.farch)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 86, 280, 10},
        {u"Static", -1, u"This is a real backup of your Flow and can be later opened with file open.",
         kChild | SS_LEFT, 0, 24, 98, 266, 10},
        {u"Static", IDC_SETTINGS_PASS_KEY_HEAD, u"Lock Virtual Effects and Embedded Flow with a Pass-key",
         kChild | SS_LEFT, 0, 7, 120, 286,
         10},
        {u"Static", -1,
         u"If you don't want other people to unwrap your Virtual Effects or Embedded Flow, you can lock them with a "
         u"pass-key",
         kChild | SS_LEFT, 0, 12, 136, 278, 18},
        {u"Static", -1, u"Pass-Key", kChild | SS_LEFT, 0, 12, 160, 40, 8},
        {u"Edit", IDC_SETTINGS_PASS_KEY, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0, 56,
         158, 140, 12},
        {u"Static", IDC_SETTINGS_PASS_KEY_PLACE, u"", kChild | SS_LEFT, 0, 200, 156, 92, 17},
        {u"Static", IDC_SETTINGS_PASS_KEY_FILE, u"", kChild | SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX, 0, 56, 174,
         236, 8},
        {u"Static", -1,
         u"Locked objects can be used as an effect, but cannot be uwrapped back without the same pass-key",
         kChild | SS_LEFT, 0, 12, 185, 278, 18},
        {u"Button", IDC_SETTINGS_EXPORT_STEP, u"Use Export Settings Step for  \"Export Output Image...\"",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 208, 280, 10},
    }};

// The "About" box: the splash picture in its frame, the version line, the close button.
const DialogTemplate k133{
    kPopup, 0, 0, 0, 361, 271, u"About GlowFurnace", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_ABOUT_PICTURE_FRAME, u"", kChild | SS_BLACKFRAME, 0, 10, 5, 346, 217},
        {u"Static", -1, u"Glow-Furnace 1.9U BETA", kChild | SS_LEFT, 0, 11, 228, 200, 8},
        {u"Button", IDOK, u"Close this Thing", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 250, 80, 14},
    }};

// The external images check.
const DialogTemplate k326{
    kPopup, 0, 0, 0, 440, 250, u"External Images Check", u"MS Sans Serif", 8,
    {
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 383, 229, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 329, 229, 50, 14},
        {u"ListBox", IDC_MISSING_IMAGES_LIST, u"",
         kChild | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7,
         7, 426, 150},
        {u"Static", IDC_MISSING_IMAGES_FOLDERS_HEAD,
         u"Additional Folders where Glow-Furnace looks for missing external files",
         kChild | SS_LEFT, 0, 7, 166, 426, 10},
        {u"Edit", IDC_MISSING_IMAGES_FOLDERS, u"",
         kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 7, 180,
         426, 40},
    }};

// The Quick Help pane: the page control fills it.
const DialogTemplate k228{kPane, 0, 0, 0, 130, 196, u"", u"MS Sans Serif", 8, {}};

// The editors laid over the workspace (mask and crop): empty, borderless.
const DialogTemplate k296{kPane, 0, 0, 0, 320, 200, u"", u"MS Sans Serif", 8, {}};
// The Quick Access pane: its strip covers it.
const DialogTemplate k242{kPane, 0, 0, 0, 445, 50, u"", u"MS Sans Serif", 8, {}};

// The quick tutorial.
const DialogTemplate k241{
    kPopup, 0, 0, 0, 353, 166, u"Quick Tutorial", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_TUTORIAL_PICTURE_FRAME, u"", kFrame, 0, 9, 4, 134, 135},
        {u"Static", IDC_TUTORIAL_PAGE_FRAME, u"", kFrame, 0, 148, 3, 198, 136},
        {u"Button", IDC_TUTORIAL_HOME, u"Home", kButton, 0, 7, 145, 50, 14},
        {u"Button", IDC_TUTORIAL_PREVIOUS, u"Previous", kButton, 0, 135, 145, 50, 14},
        {u"Button", IDC_TUTORIAL_NEXT, u"Next", kButton, 0, 189, 145, 50, 14},
        {u"Button", IDC_TUTORIAL_MINIMIZE, u"Minimize", kButton, 0, 251, 145, 50, 14},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 305, 145, 50, 14},
    }};

// The welcome page.
const DialogTemplate k332{
    kPopup, 0, 0, 0, 533, 357, u"Welcome", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_WELCOME_PAGE_FRAME, u"", kFrame, 0, 7, 2, 521, 322},
        {u"Button", IDC_WELCOME_SHOW_ON_START, u"Show on Start (or from menu View->Show Welcome)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 340, 220, 10},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 442, 336, 50, 14},
    }};

// The export settings.
const DialogTemplate k314{
    kPopup, 0, 0, 0, 330, 236, u"Export Settings", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_EXPORT_SETTINGS_TYPE_HEAD, u"Export Type", kChild | SS_LEFT, 0, 7, 7, 170, 10},
        {u"Button", IDC_EXPORT_SETTINGS_STANDARD_RGB, u"Standard RGB Image (jpg, png, bmp...)",
         kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 12, 22, 165, 10},
        {u"Button", IDC_EXPORT_SETTINGS_PNG_32, u"32-bit PNG with transparency",
         kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 12, 36, 165,
         10},
        {u"Static", IDC_EXPORT_SETTINGS_EMBED_HEAD, u"Embedded Project (JPG files only)", kChild | SS_LEFT, 0, 7, 56,
         170, 10},
        {u"Button", IDC_EXPORT_SETTINGS_LOCK, u"Lock with your Pass-key",
         kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 12, 71,
         110, 10},
        {u"Static", IDC_EXPORT_SETTINGS_PASS_KEY_STATE, u"(No Pass-key)", kChild | SS_LEFT, 0, 24, 84, 98, 8},
        {u"Button", IDC_EXPORT_SETTINGS_PASS_KEY_SETTINGS, u"Settings", kButton, 0, 127, 69, 50, 14},
        {u"Static", IDC_EXPORT_SETTINGS_MISC_HEAD, u"Misc", kChild | SS_LEFT, 0, 7, 102, 170, 10},
        {u"Static", -1, u"JPG Quality", kChild | SS_LEFT, 0, 12, 118, 50, 8},
        {u"msctls_trackbar32", IDC_EXPORT_SETTINGS_JPG_QUALITY, u"", kChild | WS_TABSTOP | TBS_HORZ, 0, 12, 130, 110,
         14},
        {u"Edit", IDC_EXPORT_SETTINGS_JPG_QUALITY_EDIT, u"",
         kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, WS_EX_CLIENTEDGE, 127,
         131, 24, 12},
        {u"Button", IDC_EXPORT_SETTINGS_JPG_QUALITY_DEFAULT, u"Default", kButton, 0, 154, 130, 23, 14},
        {u"Button", IDC_EXPORT_SETTINGS_OPEN_IN_VIEWER, u"Open in default viewer when finished",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 152,
         165, 10},
        {u"Button", IDC_EXPORT_SETTINGS_IN_OUT_PREVIEW, u"Add Input && Output Preview",
         WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 166, 165,
         10},
        {u"Button", IDC_EXPORT_SETTINGS_USE_STEP, u"Use this Step in the future",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 194, 165, 10},
        {u"Static", IDC_EXPORT_SETTINGS_PREVIEW_FRAME, u"", kFrame, 0, 187, 22, 136, 160},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 273, 215, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 219, 215, 50, 14},
    }};

// The final image export.
const DialogTemplate k288{
    kPopup, 0, 0, 0, 340, 262, u"Save Final Image", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_FINAL_EXPORT_OUTPUT_HEAD, u"Output File:", kChild | SS_LEFT, 0, 7, 7, 326, 10},
        {u"Edit", IDC_FINAL_EXPORT_OUTPUT_FILE, u"", kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY,
         WS_EX_CLIENTEDGE, 7, 20, 326, 12},
        {u"Static", IDC_FINAL_EXPORT_OBJECT_HEAD, u"Currently Processing Object", kChild | SS_LEFT, 0, 7, 40, 160, 10},
        {u"Static", IDC_FINAL_EXPORT_OBJECT_FRAME, u"", kFrame, 0, 7, 53, 160, 60},
        {u"Static", IDC_FINAL_EXPORT_IMAGE_HEAD, u"With Image", kChild | SS_LEFT, 0, 173, 40, 160, 10},
        {u"Static", IDC_FINAL_EXPORT_IMAGE_FRAME, u"", kFrame, 0, 173, 53, 160, 110},
        {u"Static", IDC_FINAL_EXPORT_TIME_HEAD, u"Time and Memory", kChild | SS_LEFT, 0, 7, 120, 160, 10},
        {u"Static", IDC_FINAL_EXPORT_MEMORY_FRAME, u"", kFrame, 0, 7, 133, 160, 44},
        {u"Static", IDC_FINAL_EXPORT_TIME_FRAME, u"", kFrame, 0, 7, 181, 160, 44},
        {u"msctls_progress32", IDC_FINAL_EXPORT_PROGRESS, u"", kChild, 0, 173, 170, 160, 10},
        {u"Static", IDC_FINAL_EXPORT_STATUS, u"Idle", kChild | SS_LEFT, 0, 173, 185, 160, 10},
        {u"Button", IDC_FINAL_EXPORT_AUTO_CLOSE, u"Auto-close when finished", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
         173, 201, 160, 10},
        {u"Button", IDC_FINAL_EXPORT_ABORT, u"Abort", kButton, 0, 173, 241, 50, 14},
        // Done takes Start's place once the run has ended, beside Close.
        {u"Button", IDC_FINAL_EXPORT_DONE, u"Done", kButton, 0, 283, 241, 50, 14},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 229, 241, 50, 14},
        {u"Button", IDOK, u"Start", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 283, 241, 50, 14},
    }};

// The plug-in source generator.
const DialogTemplate k294{
    kPopup, 0, 0, 0, 470, 330, u"Generate Plug-In Source Code", u"MS Sans Serif", 8,
    {
        {u"Static", -1, u"Class Name", kChild | SS_LEFT, 0, 7, 9, 40, 8},
        {u"Static", -1, u"CGraph", kChild | SS_LEFT, 0, 50, 9, 26, 8},
        {u"Edit", IDC_GENCODE_CLASS_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 78,
         7, 100, 12},
        {u"Static", IDC_GENCODE_CONTROLS_HEAD, u"UI Controls", kChild | SS_LEFT, 0, 7, 26, 220, 10},
        {u"ComboBox", IDC_GENCODE_CONTROL_TYPE, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 7, 40,
         150, 200},
        {u"Button", IDC_GENCODE_ADD_NEW, u"Add New >>", kButton, 0, 162, 39, 65, 14},
        {u"Button", IDC_GENCODE_NORMAL, u"Normal", kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 7, 58, 45,
         10},
        {u"Button", IDC_GENCODE_CHECK_DISABLE, u"Check Disable", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 54, 58,
         60, 10},
        {u"Button", IDC_GENCODE_CHECK_ENABLE, u"Check Enable", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 116, 58,
         58, 10},
        {u"Edit", IDC_GENCODE_CHECK_COUNT, u"1", kChild | WS_TABSTOP | WS_BORDER | ES_NUMBER, WS_EX_CLIENTEDGE, 178,
         57, 30, 12},
        {u"msctls_updown32", IDC_GENCODE_CHECK_COUNT_SPIN, u"Spin1", kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 208,
         57, 10, 12},
        {u"Static", -1, u"Text", kChild | SS_LEFT, 0, 7, 74, 40, 8},
        {u"Edit", IDC_GENCODE_TEXT, u"",
         kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
         WS_EX_CLIENTEDGE, 7, 84, 220, 36},
        {u"Static", -1, u"Current Value", kChild | SS_LEFT, 0, 7, 126, 52, 8},
        {u"Edit", IDC_GENCODE_CURRENT_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         7, 136, 52, 12},
        {u"Static", -1, u"Minimum Value", kChild | SS_LEFT, 0, 63, 126, 52, 8},
        {u"Edit", IDC_GENCODE_MINIMUM_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         63, 136, 52, 12},
        {u"Static", -1, u"Maximum Value", kChild | SS_LEFT, 0, 119, 126, 52, 8},
        {u"Edit", IDC_GENCODE_MAXIMUM_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         119, 136, 52, 12},
        {u"Static", -1, u"Special Value", kChild | SS_LEFT, 0, 175, 126, 52, 8},
        {u"Edit", IDC_GENCODE_SPECIAL_VALUE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         175, 136, 52, 12},
        {u"Static", -1, u"Internal Variable Name", kChild | SS_LEFT, 0, 7, 154, 90, 8},
        {u"Edit", IDC_GENCODE_VARIABLE_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         100, 152, 127, 12},
        {u"Static", -1, u"UI Preview", kChild | SS_LEFT, 0, 7, 170, 60, 8},
        {u"Static", IDC_GENCODE_PREVIEW_FRAME, u"", kFrame, 0, 7, 180, 165, 120},
        {u"Button", IDC_GENCODE_UP, u"UP", kButton, 0, 177, 180, 50, 14},
        {u"Button", IDC_GENCODE_DOWN, u"Down", kButton, 0, 177, 198, 50, 14},
        {u"Button", IDC_GENCODE_REMOVE, u"Remove", kButton, 0, 177, 216, 50, 14},
        {u"Static", IDC_GENCODE_GLOBALS_HEAD, u"Globals", kChild | SS_LEFT, 0, 240, 7, 223, 10},
        {u"Static", -1, u"Title", kChild | SS_LEFT, 0, 240, 24, 40, 8},
        {u"Edit", IDC_GENCODE_TITLE, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 285, 22,
         178, 12},
        {u"Static", -1, u"Description", kChild | SS_LEFT, 0, 240, 40, 42, 8},
        {u"Edit", IDC_GENCODE_DESCRIPTION, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         285, 38, 178, 12},
        {u"Static", -1, u"Thumbnail", kChild | SS_LEFT, 0, 240, 56, 42, 8},
        {u"Edit", IDC_GENCODE_THUMBNAIL, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 285,
         54, 110, 12},
        {u"Static", -1, u".png  (160x100)", kChild | SS_LEFT, 0, 398, 56, 65, 8},
        {u"Static", -1, u"Inputs", kChild | SS_LEFT, 0, 240, 73, 30, 8},
        {u"ComboBox", IDC_GENCODE_INPUTS, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 270, 71, 30, 60},
        {u"Static", -1, u"Output ", kChild | SS_LEFT, 0, 306, 73, 30, 8},
        {u"ComboBox", IDC_GENCODE_OUTPUTS, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 336, 71, 30, 60},
        {u"Static", -1, u"Category", kChild | SS_LEFT, 0, 372, 73, 34, 8},
        {u"ComboBox", IDC_GENCODE_CATEGORY, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 406, 71, 57, 60},
        {u"Static", IDC_GENCODE_FLAGS_HEAD, u"Flags", kChild | SS_LEFT, 0, 240, 92, 223, 10},
        {u"Button", IDC_GENCODE_FAST_PROCESS, u"Fast Process - updates immediately",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 245, 107,
         215, 10},
        {u"Button", IDC_GENCODE_INTERACTIVE, u"Interractive - Add Mouse Handling code",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 245,
         119, 215, 10},
        {u"Button", IDC_GENCODE_HELPER_OBJECT, u"Helper Object - doesn't process data",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 245, 131,
         215, 10},
        {u"Button", IDC_GENCODE_BINDING_OBJECT, u"Binding Object (Change value of other objects)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
         245, 143, 215, 10},
        {u"Button", IDC_GENCODE_DUMMY, u"Dummy, does not need data (Text label)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 245,
         155, 215, 10},
        {u"Button", IDC_GENCODE_SKIP_IN_FINAL, u"Skip in Final calculation (Monitor)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 245, 167,
         215, 10},
        {u"Button", IDC_GENCODE_NEEDS_SIZE_AND_ZOOM, u"Needs Input Size and Zoom Info",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 245, 179, 215,
         10},
        {u"Button", IDC_GENCODE_LONG_PROCESS, u"Long Process > 1 sec (Prevents Thread Termination)",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX,
         0, 245, 191, 215, 10},
        {u"Static", IDC_GENCODE_OBJECT_FRAME, u"", kFrame, 0, 240, 208, 110, 70},
        {u"Static", -1, u"Color Scheme", kChild | SS_LEFT, 0, 356, 208, 50, 8},
        {u"Static", IDC_GENCODE_BOX_COLOR_FRAME, u"", kFrame, 0, 410, 206, 53, 12},
        {u"Static", -1, u"Title Color", kChild | SS_LEFT, 0, 356, 224, 50, 8},
        {u"Static", IDC_GENCODE_TITLE_COLOR_FRAME, u"", kFrame, 0, 410, 222, 53, 12},
        {u"Button", IDC_GENCODE_DRAW_WITH_THUMBNAIL, u"Draw with Thumbnail", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
         356, 240, 107, 10},
        {u"Static", -1, u"Size", kChild | SS_LEFT, 0, 356, 256, 20, 8},
        {u"Edit", IDC_GENCODE_WIDTH, u"", kChild | WS_TABSTOP | WS_BORDER | ES_NUMBER, WS_EX_CLIENTEDGE, 378, 254, 30,
         12},
        {u"Static", -1, u"x", kChild | SS_CENTER, 0, 409, 256, 8, 8},
        {u"Edit", IDC_GENCODE_HEIGHT, u"", kChild | WS_TABSTOP | WS_BORDER | ES_NUMBER, WS_EX_CLIENTEDGE, 418, 254, 30,
         12},
        {u"Static", -1, u"Draw Code", kChild | SS_LEFT, 0, 240, 284, 40, 8},
        {u"ComboBox", IDC_GENCODE_DRAW_CODE, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 282, 282, 80, 60},
        {u"Static", -1, u"Generate Code for:", kChild | SS_LEFT, 0, 7, 310, 70, 8},
        {u"Button", IDC_GENCODE_PLUGIN, u"Plug-In", kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 80, 309,
         45, 10},
        {u"Button", IDC_GENCODE_INTERNAL_CLASS, u"Internal Class", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 128,
         309, 60, 10},
        {u"Button", IDOK, u"Generate Code", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 343, 309, 65, 14},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 413, 309, 50, 14},
    }};

// The batch process.
const DialogTemplate k301{
    kPopup, 0, 0, 0, 474, 268, u"Batch Process", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_BATCH_FILES_HEAD, u"List of Files in Batch", kChild | SS_LEFT, 0, 7, 7, 170, 10},
        {u"Static", IDC_BATCH_FILES_FRAME, u"", kFrame, 0, 7, 20, 170, 196},
        {u"Button", IDC_BATCH_ADD_FOLDER, u"Add Folder", kButton, 0, 7, 220, 55, 14},
        {u"Button", IDC_BATCH_REMOVE_ALL, u"Remove All", kButton, 0, 66, 220, 55, 14},
        {u"Button", IDC_BATCH_KEEP_FILES, u"Kepp the Files in Batch", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 238,
         170, 10},
        {u"Static", IDC_BATCH_OUTPUT_HEAD, u"Output files", kChild | SS_LEFT, 0, 185, 7, 135, 10},
        {u"Button", IDC_BATCH_SAME_FOLDER, u"Same Folder as original",
         kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 185, 21,
         135, 10},
        {u"Button", IDC_BATCH_ONE_FOLDER, u"One Output Folder", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 185, 33,
         135, 10},
        {u"Button", IDC_BATCH_RELATIVE_FOLDERS, u"Relative Sub-folders", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0,
         185, 45, 135, 10},
        {u"Static", IDC_BATCH_OUTPUT_FOLDER_HEAD, u"Output Folder", kChild | SS_LEFT, 0, 185, 60, 135, 10},
        {u"Edit", IDC_BATCH_OUTPUT_FOLDER, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
         185, 73, 113, 12},
        {u"Button", IDC_BATCH_BROWSE, u"...", kButton, 0, 301, 72, 19, 14},
        {u"Static", IDC_BATCH_NAME_HEAD, u"Name/Format", kChild | SS_LEFT, 0, 185, 92, 135, 10},
        {u"Static", -1, u"Prefix", kChild | SS_LEFT, 0, 185, 107, 30, 8},
        {u"Edit", IDC_BATCH_PREFIX, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 217, 105,
         103, 12},
        {u"Static", -1, u"Suffix", kChild | SS_LEFT, 0, 185, 123, 30, 8},
        {u"Edit", IDC_BATCH_SUFFIX, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 217, 121,
         103, 12},
        {u"Static", IDC_BATCH_FORMAT_HEAD, u"Format", kChild | SS_LEFT, 0, 185, 140, 135, 10},
        {u"ComboBox", IDC_BATCH_FORMAT, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 185, 153, 135, 60},
        {u"Static", IDC_BATCH_MEMORY_FRAME, u"", kFrame, 0, 185, 172, 135, 44},
        {u"Static", IDC_BATCH_PROGRESS_HEAD, u"Progress", kChild | SS_LEFT, 0, 328, 7, 139, 10},
        {u"Static", IDC_BATCH_PREVIEW_FRAME, u"", kFrame, 0, 328, 20, 139, 100},
        {u"Static", IDC_BATCH_INPUT_FILE, u"Input File", kChild | SS_LEFT, 0, 328, 125, 139, 9},
        {u"Static", IDC_BATCH_OUTPUT_FILE, u"Out FIle", kChild | SS_LEFT, 0, 328, 136, 139, 9},
        {u"Static", IDC_BATCH_STATUS, u"Progress", kChild | SS_LEFT, 0, 328, 147, 139, 9},
        {u"Static", IDC_BATCH_TIME, u"Time:", kChild | SS_LEFT, 0, 328, 158, 139, 9},
        {u"Static", -1, u"Current", kChild | SS_LEFT, 0, 328, 172, 30, 8},
        {u"msctls_progress32", IDC_BATCH_FILE_PROGRESS, u"", kChild, 0, 360, 171, 107, 10},
        {u"Static", -1, u"Total", kChild | SS_LEFT, 0, 328, 186, 30, 8},
        {u"msctls_progress32", IDC_BATCH_TOTAL_PROGRESS, u"", kChild, 0, 360, 185, 107, 10},
        {u"Static", IDC_BATCH_STOPPING, u" Stopping...Wait...", kChild | SS_LEFT, 0, 328, 201, 139, 9},
        // Beside Close, which stays (disabled) while Stop shows.
        {u"Button", IDC_BATCH_STOP, u"Stop", kButton, 0, 309, 247, 50, 14},
        {u"Button", IDOK, u"Start", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 417, 247, 50, 14},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 363, 247, 50, 14},
    }};

// Add to Library.
const DialogTemplate k291{
    kPopup, 0, 0, 0, 186, 236, u"Add to Library", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_ADD_LIBRARY_NAME_HEAD, u"Name", kChild | SS_LEFT, 0, 7, 7, 172, 10},
        {u"Edit", IDC_ADD_LIBRARY_NAME, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 7, 21, 172, 12},
        {u"Static", IDC_ADD_LIBRARY_PREVIEW_HEAD, u"Preview", kChild | SS_LEFT, 0, 7, 40, 172, 10},
        {u"Static", IDC_ADD_LIBRARY_PREVIEW_FRAME, u"", kFrame, 0, 7, 54, 172, 80},
        {u"Static", IDC_ADD_LIBRARY_THUMBNAIL_HEAD, u"Generate Library Thumbnail", kChild | SS_LEFT, 0, 7, 140, 172,
         10},
        {u"Button", IDC_ADD_LIBRARY_CURRENT_PREVIEW, u"Current Preview",
         kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 12, 155, 160,
         10},
        {u"Button", IDC_ADD_LIBRARY_GENERIC_ICON, u"Generic Icon", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 12,
         168, 160, 10},
        {u"Button", IDC_ADD_LIBRARY_OUTPUT_IMAGE, u"Output Image", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 12,
         181, 160, 10},
        {u"Button", IDC_ADD_LIBRARY_FROM_FILE, u"Load From File...", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 12,
         194, 160, 10},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 74, 215, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 129, 215, 50, 14},
    }};

// Object Crumbs.
const DialogTemplate k322{
    kPopup, 0, 0, 0, 340, 262, u"Object Crumbs", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_CRUMBS_SELECTED_HEAD, u"Crumbs of currently Selected Object(s)", kChild | SS_LEFT, 0, 7, 7,
         326, 10},
        {u"Static", -1, u"Shows Object-Crumbs of selected items. Each line represent one object.", kChild | SS_LEFT,
         0, 7, 20, 326, 8},
        {u"Edit", IDC_CRUMBS_SELECTED, u"",
         kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
         WS_EX_CLIENTEDGE, 7, 31, 326, 70},
        {u"Static", IDC_CRUMBS_ADD_HEAD, u"Add Object(s) using Object Crumbs", kChild | SS_LEFT, 0, 7, 108, 326, 10},
        {u"Static", -1, u"Manually add number of objects. Each line represent one object.", kChild | SS_LEFT, 0, 7,
         121, 326, 8},
        {u"Edit", IDC_CRUMBS_ADD, u"",
         kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL |
             WS_HSCROLL,
         WS_EX_CLIENTEDGE, 7, 132, 326, 70},
        {u"Static", -1,
         u"Object-Crumbs are short textual items that represent basic objects with parameters. They can be used to "
         u"quickly paste a short sequence of objects and can be shared on web boards, publications or email.",
         kChild | SS_LEFT, 0, 7, 208, 326, 26},
        {u"Button", IDOK, u"Add", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 228, 241, 50, 14},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 283, 241, 50, 14},
    }};

// The effect player.
const DialogTemplate k323{
    kPopup, 0, 0, 0, 460, 290, u"Furnace Player", u"MS Sans Serif", 8,
    {
        {u"Static", IDC_PLAYER_LIBRARY_HEAD, u"Virtual Effect Library", kChild | SS_LEFT, 0, 7, 7, 120, 10},
        {u"Static", IDC_PLAYER_LIBRARY_FRAME, u"", kFrame, 0, 7, 20, 120, 214},
        {u"Button", IDC_PLAYER_IMPORT, u"Import Virtual Effect", kButton, 0, 7, 238, 120, 14},
        {u"Static", IDC_PLAYER_PREVIEW_HEAD, u"Preview", kChild | SS_LEFT, 0, 135, 7, 190, 10},
        {u"Static", IDC_PLAYER_PREVIEW_FRAME, u"", kFrame, 0, 135, 20, 190, 214},
        {u"msctls_progress32", IDC_PLAYER_PROGRESS, u"", kChild, 0, 135, 240, 190, 8},
        {u"Static", IDC_PLAYER_PARAMETERS_HEAD, u"Parameters", kChild | SS_LEFT, 0, 333, 7, 120, 10},
        {u"Static", IDC_PLAYER_PARAMETERS_FRAME, u"", kFrame, 0, 333, 20, 120, 232},
        {u"Button", IDC_PLAYER_LINK, u"http://Powered by Glow-Furnace", kButton, 0, 7, 270, 120, 12},
        {u"Button", IDC_PLAYER_ABORT, u"Abort", kButton, 0, 293, 269, 50, 14},
        {u"Button", IDOK, u"Process", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 348, 269, 50, 14},
        {u"Button", IDCANCEL, u"Close", kButton, 0, 403, 269, 50, 14},
    }};

// The effect player's mask editing window: the editor fills it.
const DialogTemplate k331{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | DS_SETFONT, 0, 0, 0, 320, 240,
    u"Mini Editor", u"MS Sans Serif", 8, {}};
// The virtual-effect editor: the published list on the left, the project's objects
// and their parameters on the right, the row editor and the box below.
const DialogTemplate k304{
    kPopup, 0, 0, 0, 520, 382, u"Create Virtual Effect", u"MS Sans Serif", 8,
    {
        {u"Static", -1, u"Visible Parameters", kChild | SS_LEFT, 0, 7, 7, 150, 8},
        {u"Static", IDC_VIRTUAL_PUBLISHED_FRAME, u"", kFrame, 0, 7, 18, 150, 180},
        {u"Button", IDC_VIRTUAL_ADD_LABEL, u"+ Label", kButton, 0, 7, 202, 36, 12},
        {u"Button", IDC_VIRTUAL_ADD_TEXT, u"+Text", kButton, 0, 45, 202, 36, 12},
        {u"Button", IDC_VIRTUAL_ADD_SPACE, u"+ Space", kButton, 0, 83, 202, 36, 12},
        {u"Button", IDC_VIRTUAL_REMOVE, u"Remove", kButton, 0, 121, 202, 36, 12},
        {u"Button", IDC_VIRTUAL_UP, u"Up", kButton, 0, 7, 216, 36, 12},
        {u"Button", IDC_VIRTUAL_DOWN, u"Down", kButton, 0, 45, 216, 36, 12},
        {u"Button", IDC_VIRTUAL_LOCATE, u"Locate on Canvas", kButton, 0, 83, 216, 74, 12},
        {u"Button", IDC_VIRTUAL_ADD_ITEM, u"<< Add Item", kButton, 0, 163, 100, 50, 14},
        {u"Static", -1, u"Add Parameters from Project", kChild | SS_LEFT, 0, 219, 7, 140, 8},
        {u"ListBox", IDC_VIRTUAL_PROJECT_LIST, u"", kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 219,
         18, 140, 100},
        {u"Static", IDC_VIRTUAL_ITEM_ID, u"ID:", kChild | SS_LEFT, 0, 219, 121, 140, 8},
        {u"Static", IDC_VIRTUAL_PROJECT_FRAME, u"", kFrame, 0, 365, 18, 148, 180},
        {u"Static", IDC_VIRTUAL_SNAPSHOT_FRAME, u"", WS_CHILD | SS_BLACKFRAME, 0, 219, 132, 140, 66},
        {u"Static", -1, u"Adjust Values", kChild | SS_LEFT, 0, 7, 234, 100, 8},
        {u"Edit", IDC_VIRTUAL_ADJUST_VALUES, u"",
         kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
         WS_EX_CLIENTEDGE, 7, 244, 150, 40},
        {u"Static", -1, u"Current Value", kChild | SS_LEFT, 0, 7, 289, 60, 8},
        {u"Edit", IDC_VIRTUAL_CURRENT_VALUE, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 70, 287, 50,
         12},
        {u"Static", -1, u"Minimum Value", kChild | SS_LEFT, 0, 7, 303, 60, 8},
        {u"Edit", IDC_VIRTUAL_MINIMUM_VALUE, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE,
         70, 301, 50, 12},
        {u"Static", -1, u"Maximum Value", kChild | SS_LEFT, 0, 7, 317, 60, 8},
        {u"Edit", IDC_VIRTUAL_MAXIMUM_VALUE, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE,
         70, 315, 50, 12},
        {u"Static", -1, u"Special Value", kChild | SS_LEFT, 0, 7, 331, 60, 8},
        {u"Edit", IDC_VIRTUAL_SPECIAL_VALUE, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 70, 329, 50,
         12},
        {u"Button", IDC_VIRTUAL_UPDATE_VALUES, u"Update Values", kButton, 0, 124, 287, 56, 12},
        {u"ComboBox", IDC_VIRTUAL_SLIDER_LOOK, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 124, 301,
         80, 80},
        {u"Static", -1, u"Title", kChild | SS_LEFT, 0, 219, 206, 40, 8},
        {u"Edit", IDC_VIRTUAL_TITLE, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 262, 204, 97, 12},
        {u"Static", -1, u"Author/Notes", kChild | SS_LEFT, 0, 219, 220, 40, 8},
        {u"Edit", IDC_VIRTUAL_NOTES, u"",
         kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
         WS_EX_CLIENTEDGE, 262, 218, 97, 36},
        {u"Static", -1, u"Thumbnail", kChild | SS_LEFT, 0, 219, 260, 40, 8},
        {u"Edit", IDC_VIRTUAL_THUMBNAIL, u"", kChild | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, 262, 258, 61,
         12},
        {u"Button", IDC_VIRTUAL_PICK_THUMBNAIL, u"...", kButton, 0, 325, 258, 16, 12},
        {u"Button", IDC_VIRTUAL_CLEAR_THUMBNAIL, u"X", kButton, 0, 343, 258, 16, 12},
        {u"Static", -1, u"W", kChild | SS_LEFT, 0, 219, 276, 10, 8},
        {u"Edit", IDC_VIRTUAL_WIDTH, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, WS_EX_CLIENTEDGE, 231, 274,
         30, 12},
        {u"Static", -1, u"H", kChild | SS_LEFT, 0, 267, 276, 10, 8},
        {u"Edit", IDC_VIRTUAL_HEIGHT, u"", kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, WS_EX_CLIENTEDGE, 279,
         274, 30, 12},
        {u"Static", -1, u"BG Color", kChild | SS_LEFT, 0, 219, 292, 40, 8},
        {u"Static", IDC_VIRTUAL_BOX_COLOR_FRAME, u"", kFrame, 0, 262, 290, 40, 12},
        {u"Static", -1, u"Title Color", kChild | SS_LEFT, 0, 219, 308, 40, 8},
        {u"Static", IDC_VIRTUAL_TITLE_COLOR_FRAME, u"", kFrame, 0, 262, 306, 40, 12},
        {u"Static", IDC_VIRTUAL_ITEM_FRAME, u"", kFrame, 0, 365, 204, 148, 80},
        {u"Static", IDC_VIRTUAL_ERRORS, u"You should go back and fix the Errors in the Flow", WS_CHILD | SS_CENTER, 0,
         365, 286, 148, 18},
        {u"Button", IDC_VIRTUAL_SHOW_FIRST_ERROR, u"Show First Error", kButton, 0, 365, 307, 70, 12},
        {u"Button", IDC_VIRTUAL_PROTECT, u"Protect with Pass-key ", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 211, 352,
         158, 10},
        {u"Button", IDC_VIRTUAL_PASS_KEY_SETTINGS, u"Settings", kButton, 0, 371, 351, 28, 12},
        {u"Button", IDC_VIRTUAL_CREATE_GROUP, u"Create Parameters Group to store the settings",
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 375, 200, 10},
        {u"Button", IDC_VIRTUAL_BINDING_NODE, u"Add Binding Node", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 219, 366,
         110, 10},
        {u"Button", IDC_VIRTUAL_HIDDEN_BUTTON, u"", WS_CHILD | BS_PUSHBUTTON, 0, 437, 307, 20, 12},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 408, 361, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 463, 361, 50, 14},
    }};

// The question about image files before a virtual effect is saved.
const DialogTemplate k328{
    kPopup, 0, 0, 0, 280, 214, u"External Images inside Virtual Effect", u"MS Sans Serif", 8,
    {
        {u"Static", -1, u"The Virtual Effect is linked to one or more external images", kChild | SS_LEFT, 0, 7, 7,
         266, 8},
        {u"ListBox", IDC_VIRTUAL_IMAGES_LIST, u"", kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 7, 18,
         266, 50},
        {u"Static", -1, u"Export the Virtual Effect as", kChild | SS_LEFT, 0, 7, 74, 266, 8},
        {u"Button", IDC_VIRTUAL_IMAGES_LINKED, u"VFBOX with Externaly Linked images",
         kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 12, 86, 260, 10},
        {u"Static", -1,
         u"This is a good option if you are going to use the VFBOX file primary on your computer. The external "
         u"images will be loaded from the original linked files on your hard drive.",
         kChild | SS_LEFT, 0, 24, 97, 249, 26},
        {u"Button", IDC_VIRTUAL_IMAGES_EMBEDDED, u"VFBOX with Embedded images",
         kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 12, 126, 260, 10},
        {u"Static", -1,
         u"This will include the external images inside the VFBOX file and they will be unpacked on the destination "
         u"computer during loading. This is a good option if you are creating transferrable VBOX file for other "
         u"people or computers.",
         kChild | SS_LEFT, 0, 24, 137, 249, 34},
        {u"Static", -1, u"(Only 24-bit images will be embedded)", kChild | SS_LEFT, 0, 24, 174, 249, 8},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 168, 193, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kButton, 0, 223, 193, 50, 14},
    }};

// One row of the lookup table: pairs the numeric id a caller asks for with the template it gets
// back. The id is chosen per row and is not read from the template itself. A template is therefore
// reachable only under the number written for it in kTemplates.
struct Entry
{
    // Number matched exactly against the argument of FindDialogTemplate; it has the same UINT type
    // as that argument, so no conversion takes place.
    UINT id;
    // Points at one of the constant templates above. These are namespace-scope objects, so the
    // pointer stays valid for the whole run of the program. The caller must not free it, and must
    // treat the template as read-only.
    const DialogTemplate* tmpl;
};

// Registry of every template defined above, each with one row; twenty-six rows in all. The rows
// are not sorted, and nothing requires them to be, since the lookup scans all of them. A new
// template must be added here, or FindDialogTemplate returns nullptr for its id. Each id must
// appear once: if a number were listed twice, only the earlier row could ever be returned. For
// example, a second {312, ...} placed after the script editor's row would never be found. Being
// inside the unnamed namespace, the table has internal linkage and can be reached only through
// FindDialogTemplate.
const Entry kTemplates[] = {
    {133, &k133}, {134, &k134}, {224, &k224}, {233, &k233}, {234, &k234}, {299, &k299}, {303, &k303}, {315, &k315},
    {316, &k316}, {326, &k326},
    {228, &k228}, {241, &k241}, {332, &k332},
    {312, &k312},
    {314, &k314}, {288, &k288},
    {294, &k294},
    {301, &k301},
    {296, &k296},
    {322, &k322}, {291, &k291},
    {242, &k242},
    {323, &k323}, {331, &k331},
    {304, &k304}, {328, &k328},
};
} // namespace

namespace gf::res
{
// Maps a dialog id to its in-memory template. For example, FindDialogTemplate(301) walks the rows
// until it reaches {301, &k301}, the eighteenth, and returns the batch process template.
// FindDialogTemplate(134) stops at the second row and returns the message box. Any number without
// a row, such as 0 or 100, returns nullptr.
const DialogTemplate* FindDialogTemplate(UINT id)
{
    // Linear scan in table order, stopping at the first row whose id matches. With this few rows
    // the cost is small, and order matters only if an id were ever duplicated.
    for (const Entry& e : kTemplates)
        if (e.id == id)
            return e.tmpl;
    // Reached only when no row matched, including for id 0. Callers must check for nullptr before
    // building a dialog from the result.
    return nullptr;
}
} // namespace gf::res
