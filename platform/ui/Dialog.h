#pragma once
// Dialogs made from templates: a dialog window of the class "#32770" whose
// controls are created from the template's items at the pixel places their
// dialog units give, the dialog procedure, modal and modeless dialogs, keyboard
// navigation (IsDialogMessage) and the by-id helpers.
//
// Dialog units come from the template font as Windows measures it: the base
// width is the width of "A".."Z" "a".."z" in that font divided by 52 (rounded),
// the base height the font's character height; x units are a quarter of the
// base width, y units an eighth of the base height.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <vector>

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// One control of a template; place and size in dialog units.
struct DialogItemTemplate
{
    const char16_t* className;
    int id;
    const char16_t* text;
    DWORD style; // WS_CHILD is implied
    DWORD exStyle;
    short x, y, cx, cy;
};

// A dialog template; place and size in dialog units, the font in points.
struct DialogTemplate
{
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char16_t* caption;
    const char16_t* fontFace;
    int pointSize;
    std::vector<DialogItemTemplate> items;
};

// Creates the dialog and its controls (each gets the template font through
// WM_SETFONT), then sends WM_INITDIALOG (wParam: the first tab stop, lParam:
// param); when the procedure returns TRUE the focus goes to that tab stop. A
// child-style template (WS_CHILD) makes a child of parent, any other a
// pop-up owned by it. Null when a control's class does not exist.
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param);
// Runs the dialog modally: the owner and the thread's other top-level windows are
// disabled until EndDialog (a gf::ui::ModalRun), messages go through
// IsDialogMessage; the dialog is destroyed and EndDialog's result returned (-1
// when it could not be made).
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param);
// Ends a modal dialog's loop with result (hiding it) once control returns to it.
BOOL EndDialog(HWND dlg, INT_PTR result);
// The default handling of a dialog window's messages.
LRESULT DefDlgProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);

// Keyboard navigation of a dialog: Tab and Shift+Tab move between tab stops,
// arrows within a group, Enter presses the focused push button or else the
// default one (IDOK without one), Esc sends IDCANCEL. Controls opt out through
// WM_GETDLGCODE. TRUE when the message was for the dialog (it is then handled).
BOOL IsDialogMessage(HWND dlg, LPMSG msg);
// The next (previous) visible, enabled tab stop after ctl, wrapping round; the
// first (last) one for a null ctl.
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
// The next (previous) visible, enabled control of ctl's group (from a
// WS_GROUP control up to the next one), wrapping round inside the group.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);

// Dialog units of rect to pixels, in the dialog's own font.
BOOL MapDialogRect(HWND dlg, LPRECT rect);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dlg, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dlg, int id, LPTSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
// The item's text as a decimal number (leading and trailing blanks allowed);
// *translated is FALSE for text that is no number or out of range.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
// Checks `check` and clears every other button of first..last.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);

namespace gf::ui
{
// The base units (width, height in pixels) of a face at a point size, measured
// on the screen's 96 pixels per inch.
SIZE DialogBaseUnits(const char16_t* face, int pointSize);
// Registers the standard control classes ("Button", "Static", "Edit", "ListBox",
// "ScrollBar", "ComboBox", "msctls_trackbar32") once.
void RegisterControlClasses();
// The focus leaves `from` (or a window inside it), which is being hidden or disabled:
// inside a dialog it goes to the next control that can take it, else (and when none
// can) to the parent. A push button that gets it so is not the dialog's default:
// Enter presses the default button until the user moves the focus.
void PassFocusOn(HWND from);
// A control of a dialog: a child window whose parent is a dialog window.
bool IsDialogChild(HWND h);
} // namespace gf::ui

#include "platform/ui/Wnd.h"

class CDataExchange;

namespace gf::ui
{
// Where CDialog finds templates by id; the program installs its resources here.
using DialogTemplateLookup = const DialogTemplate* (*)(UINT id);
void SetDialogTemplateLookup(DialogTemplateLookup lookup);
const DialogTemplate* FindDialogTemplate(UINT id);
} // namespace gf::ui

// The framework's dialog: a CWnd bound to a dialog window made from a template.
// Modal through DoModal (the owner and the other windows are disabled until
// EndDialog) or modeless through Create; a modeless dialog that deletes itself
// does so in PostNcDestroy.
class CDialog : public CWnd
{
public:
    CDialog() = default;
    CDialog(UINT templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_parent(parent) {}
    CDialog(const DialogTemplate* tmpl, CWnd* parent = nullptr) : m_template(tmpl), m_parent(parent) {}

    // The end value; -1 when the template is missing or the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modeless: the window lives until destroyed (by the object's destructor at the latest).
    using CWnd::Create;
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* tmpl, CWnd* parent = nullptr);
    void EndDialog(int result);

    // Called by WM_INITDIALOG: exchanges data into the controls; TRUE lets the
    // dialog put the focus on its first tab stop.
    virtual BOOL OnInitDialog();
    // Enter and the OK button: takes the data back and ends with IDOK when it is valid.
    virtual void OnOK();
    // Esc, the Cancel button and the close box: ends with IDCANCEL.
    virtual void OnCancel();
    // WM_COMMAND; TRUE when handled. IDOK and IDCANCEL go to OnOK and OnCancel.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // From the controls into the members (save) or back; FALSE when a field
    // did not validate (the focus is then on it).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    HWND GetDlgItemHandle(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void SetDlgItemText(int id, LPCTSTR text) const { ::SetDlgItemText(m_hWnd, id, text); }
    void CheckDlgButton(int id, UINT check) const { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    const DialogTemplate* Template() const;
    // The window a modal run stands over: the parent, else the window the user works in
    // (the main window or the dialog open over it).
    HWND ModalOwner() const;
    UINT m_templateId = 0;
    const DialogTemplate* m_template = nullptr;
    CWnd* m_parent = nullptr;
    bool m_modal = false;

private:
    static INT_PTR DialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
};
