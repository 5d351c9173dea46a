// The print and print-setup dialog, the papers it offers and the choice the
// session keeps.

#include "platform/files/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"

#include <algorithm>
#include <cstdlib>

namespace gf::print
{
// Index i of this table is both the Paper combo box's row i and the value of Choice::paper, so
// order and combo rows must stay in step. Sizes are the portrait width and height in millimetres;
// media is the name passed to CUPS for margins and jobs.
const std::vector<Paper>& Papers()
{
    static const std::vector<Paper> papers{
        {u"A4", "iso_a4_210x297mm", 210.0, 297.0},
        {u"Letter", "na_letter_8.5x11in", 215.9, 279.4},
        {u"Legal", "na_legal_8.5x14in", 215.9, 355.6},
        {u"A3", "iso_a3_297x420mm", 297.0, 420.0},
        {u"A5", "iso_a5_148x210mm", 148.0, 210.0},
    };
    return papers;
}

// One Choice shared for the process: each CPrintDialog copies it when built and writes it back
// only when DoModal ends with IDOK.
Choice& SessionChoice()
{
    static Choice choice;
    return choice;
}

// Builds the page in millimetres for the chosen paper and orientation. An out-of-range paper index
// is clamped (7 gives A5, -1 gives A4). Margins are asked of CUPS only when printing to a printer;
// printing to a file, or a failed lookup, leaves all four at zero.
PrinterPage PageFor(const Choice& choice)
{
    const auto& papers = Papers();
    const Paper& paper = papers[size_t(std::clamp(choice.paper, 0, static_cast<int>(papers.size()) - 1))];
    PrinterPage page;
    page.widthMm = paper.widthMm;
    page.heightMm = paper.heightMm;
    double m[4] = {0, 0, 0, 0}; // left, top, right, bottom of the portrait sheet
    if (!choice.toFile)
        PrinterMargins(choice.printer, paper.media, m);
    page.leftMm = m[0];
    page.topMm = m[1];
    page.rightMm = m[2];
    page.bottomMm = m[3];
    // e.g. portrait A4 with margins left 4, top 5, right 6, bottom 7 becomes a 297 x 210 page with
    // left 5, top 6, right 7, bottom 4.
    if (choice.landscape)
    {
        // Turned a quarter anticlockwise: the portrait's left edge becomes the bottom.
        std::swap(page.widthMm, page.heightMm);
        page.leftMm = m[1];
        page.topMm = m[2];
        page.rightMm = m[3];
        page.bottomMm = m[0];
    }
    return page;
}
} // namespace gf::print

namespace
{
// Style every control in the layout starts from.
constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;

// Coordinates are dialog units. The control ids here are the ones OnInitDialog and OnOK read.
// WS_GROUP on Portrait opens the radio group and WS_GROUP on the Copies edit closes it, so arrow
// keys cycle only the two orientation buttons.
DialogTemplate PrintLayout(const char16_t* title)
{
    using D = CPrintDialog;
    return DialogTemplate{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 260, 141, title,
        u"MS Sans Serif", 8,
        {
            {u"Static", -1, u"&Printer:", kItem | SS_LEFT, 0, 7, 9, 45, 8},
            {u"ComboBox", D::IDC_PRINTER, u"", kItem | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 60, 7, 193, 80},
            {u"Static", D::IDC_PRINTER_NOTE, u"", kItem | SS_LEFT, 0, 7, 23, 246, 17},
            {u"Button", D::IDC_TO_FILE, u"Print to &File", kItem | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 45, 52, 10},
            {u"Edit", D::IDC_FILE_NAME, u"", kItem | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 44, 147, 12},
            {u"Button", D::IDC_BROWSE, u"&Browse...", kItem | WS_TABSTOP | BS_PUSHBUTTON, 0, 211, 43, 42, 14},
            {u"Static", -1, u"Paper &size:", kItem | SS_LEFT, 0, 7, 66, 45, 8},
            {u"ComboBox", D::IDC_PAPER, u"", kItem | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 60, 64, 100, 80},
            {u"Static", -1, u"Orientation:", kItem | SS_LEFT, 0, 7, 84, 45, 8},
            {u"Button", D::IDC_PORTRAIT, u"P&ortrait", kItem | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 60, 83,
             50, 10},
            {u"Button", D::IDC_LANDSCAPE, u"&Landscape", kItem | BS_AUTORADIOBUTTON, 0, 115, 83, 60, 10},
            {u"Static", D::IDC_COPIES_LABEL, u"&Copies:", kItem | SS_LEFT, 0, 7, 102, 45, 8},
            {u"Edit", D::IDC_COPIES, u"1", kItem | WS_TABSTOP | WS_BORDER | ES_NUMBER | WS_GROUP, 0, 60, 100, 30, 12},
            {u"Button", IDOK, u"OK", kItem | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP, 0, 149, 120, 50, 14},
            {u"Button", IDCANCEL, u"Cancel", kItem | WS_TABSTOP | BS_PUSHBUTTON, 0, 203, 120, 50, 14},
        }};
}

// The buffer holds length + 1 characters for the terminator and is then cut to the count actually
// copied, since GetWindowTextLength may report more than GetWindowText returns.
std::u16string ItemText(HWND dlg, int id)
{
    const HWND item = ::GetDlgItem(dlg, id);
    std::u16string text(size_t(std::max(0, ::GetWindowTextLength(item))) + 1, u'\0');
    text.resize(::GetWindowText(item, text.data(), static_cast<int>(text.size())));
    return text;
}

// A file name as the user typed it: blanks around it dropped, ".pdf" added when it has no extension.
std::u16string PdfName(std::u16string name)
{
    // Only spaces are trimmed. e.g. "  report  " gives "report.pdf"; "dir.v2/out" has its last dot
    // before the last slash, so it gives "dir.v2/out.pdf"; "a.txt" is kept. A name of only spaces
    // gives an empty string, which OnOK rejects.
    const auto first = name.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return {};
    name = name.substr(first, name.find_last_not_of(u' ') - first + 1);
    const auto slash = name.find_last_of(u'/');
    const auto dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        name += u".pdf";
    return name;
}
} // namespace

CPrintDialog::CPrintDialog(BOOL printSetupOnly, CWnd* parent)
    : CDialog(static_cast<const DialogTemplate*>(nullptr), parent), m_choice(gf::print::SessionChoice()),
      m_setupOnly(printSetupOnly != FALSE)
{
}

// Deletes the DC left by the last CreatePrinterDC call.
CPrintDialog::~CPrintDialog()
{
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal()
{
    // Printers are queried again on each open, so printers added since the last open are offered;
    // this call blocks until CUPS answers. The layout lives in a member because m_template points
    // at it for the whole DoModal.
    m_destinations = gf::print::ListDestinations();
    m_layout = PrintLayout(m_setupOnly ? u"Print Setup" : u"Print");
    m_template = &m_layout;
    const INT_PTR result = CDialog::DoModal();
    // On Cancel the session choice is left as it was.
    if (result == IDOK)
        gf::print::SessionChoice() = m_choice;
    return result;
}

HDC CPrintDialog::CreatePrinterDC()
{
    // The dialog owns the returned DC: it stays valid until the next call or the dialog's
    // destruction, and each new call deletes the previous one.
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
    m_pd.hDC = gf::CreatePrinterDC(gf::print::PageFor(m_choice));
    // Copies are clamped to 1..999 to fit the WORD field.
    m_pd.nCopies = static_cast<WORD>(std::clamp(m_choice.copies, 1, 999));
    return m_pd.hDC;
}

BOOL CPrintDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const HWND printers = ::GetDlgItem(m_hWnd, IDC_PRINTER);
    for (const std::u16string& name : m_destinations.names)
        ::SendMessage(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    const bool none = m_destinations.names.empty();
    if (!none)
    {
        const auto& names = m_destinations.names;
        // Selects the previously chosen printer if it is still listed, otherwise the default; a
        // negative defaultIndex selects the first entry.
        auto it = std::find(names.begin(), names.end(), m_choice.printer);
        const int index = it != names.end() ? static_cast<int>(it - names.begin())
                                            : std::max(0, m_destinations.defaultIndex);
        ::SendMessage(printers, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    ::EnableWindow(printers, none ? FALSE : TRUE);
    ::SetDlgItemText(m_hWnd, IDC_PRINTER_NOTE, m_destinations.why.c_str());

    const HWND papers = ::GetDlgItem(m_hWnd, IDC_PAPER);
    for (const auto& paper : gf::print::Papers())
        ::SendMessage(papers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.caption));
    ::SendMessage(papers, CB_SETCURSEL, static_cast<WPARAM>(std::max(0, m_choice.paper)), 0);
    ::CheckDlgButton(m_hWnd, m_choice.landscape ? IDC_LANDSCAPE : IDC_PORTRAIT, BST_CHECKED);
    ::SetDlgItemText(m_hWnd, IDC_COPIES, gf::Utf8ToUtf16(std::to_string(std::max(1, m_choice.copies))).c_str());
    // Without a printer the pages can only go to a file.
    ::CheckDlgButton(m_hWnd, IDC_TO_FILE, (m_choice.toFile || none) ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TO_FILE), none ? FALSE : TRUE);
    ::SetDlgItemText(m_hWnd, IDC_FILE_NAME, m_choice.fileName.c_str());
    if (m_setupOnly)
    {
        // Print setup chooses the printer and the sheet; where the pages go is the print dialog's.
        for (int id : {IDC_TO_FILE, IDC_FILE_NAME, IDC_BROWSE, IDC_COPIES, IDC_COPIES_LABEL})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
    // Runs after the checkbox is set so the file name and Browse follow its state.
    EnableFileRow();
    return TRUE;
}

// Enables the file name box and Browse button only while Print to File is checked.
void CPrintDialog::EnableFileRow()
{
    const BOOL toFile = ::IsDlgButtonChecked(m_hWnd, IDC_TO_FILE) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILE_NAME), toFile);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BROWSE), toFile);
}

BOOL CPrintDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDC_TO_FILE:
        // Only clicks matter; other notifications from these controls are swallowed by returning
        // TRUE.
        if (HIWORD(wParam) == BN_CLICKED)
            EnableFileRow();
        return TRUE;
    case IDC_BROWSE:
    {
        if (HIWORD(wParam) != BN_CLICKED)
            return TRUE;
        const std::u16string current = ItemText(m_hWnd, IDC_FILE_NAME);
        // A save dialog with "pdf" as the default extension, starting from the name already typed.
        CFileDialog files(FALSE, u"pdf", current.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                          u"PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||", this);
        if (files.DoModal() == IDOK)
            ::SetDlgItemText(m_hWnd, IDC_FILE_NAME, files.GetPathName().GetString());
        return TRUE;
    }
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Works on a copy so that a rejected field leaves m_choice unchanged and keeps the dialog open. A
// printer selection of CB_ERR (-1) or out of range keeps the previous printer.
void CPrintDialog::OnOK()
{
    gf::print::Choice choice = m_choice;
    const LRESULT printer = ::SendMessage(::GetDlgItem(m_hWnd, IDC_PRINTER), CB_GETCURSEL, 0, 0);
    if (printer >= 0 && printer < static_cast<LRESULT>(m_destinations.names.size()))
        choice.printer = m_destinations.names[size_t(printer)];
    const LRESULT paper = ::SendMessage(::GetDlgItem(m_hWnd, IDC_PAPER), CB_GETCURSEL, 0, 0);
    if (paper >= 0)
        choice.paper = static_cast<int>(paper);
    choice.landscape = ::IsDlgButtonChecked(m_hWnd, IDC_LANDSCAPE) == BST_CHECKED;
    // Print setup leaves the destination, copies and file name as they were.
    if (!m_setupOnly)
    {
        choice.toFile = ::IsDlgButtonChecked(m_hWnd, IDC_TO_FILE) == BST_CHECKED;
        // atoi gives 0 for empty or non-numeric text, so those are rejected along with values like
        // 1000.
        const int copies = std::atoi(gf::Utf16ToUtf8(ItemText(m_hWnd, IDC_COPIES)).c_str());
        if (copies < 1 || copies > 999)
        {
            AfxMessageBox(u"Copies\nEnter a number of copies from 1 to 999.", MB_OK | MB_ICONEXCLAMATION);
            ::SetFocus(::GetDlgItem(m_hWnd, IDC_COPIES));
            return;
        }
        choice.copies = copies;
        if (choice.toFile)
        {
            const std::u16string name = PdfName(ItemText(m_hWnd, IDC_FILE_NAME));
            if (name.empty())
            {
                AfxMessageBox(u"Print to File\nEnter the name of the PDF file to write.", MB_OK | MB_ICONEXCLAMATION);
                ::SetFocus(::GetDlgItem(m_hWnd, IDC_FILE_NAME));
                return;
            }
            choice.fileName = name;
        }
        else if (m_destinations.names.empty())
            return; // nowhere to print to; the note says why
    }
    // The choice is committed only once every check has passed.
    m_choice = choice;
    EndDialog(IDOK);
}

// CPrintInfo owns a full print (not setup) dialog and deletes it in its destructor.
CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) {}

CPrintInfo::~CPrintInfo()
{
    delete m_pPD;
}
