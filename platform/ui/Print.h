#pragma once
// The framework's printing: what a view's printing passes around (CPrintInfo),
// the print and print-setup dialog (CPrintDialog), the printer choice kept for
// the session, and where finished pages go: a PDF file ("Print to File"), or a
// printer of the desktop's printing system (CUPS), to which the PDF is sent on
// a thread of its own. The views' side is in View.h.

#include "platform/base/String.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrameworkIds.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <string>
#include <vector>

namespace gf::print
{
// A paper size the dialogs offer, portrait, with its name in the printing system.
struct Paper
{
    const char16_t* caption;
    const char* media;
    double widthMm;
    double heightMm;
};
const std::vector<Paper>& Papers();

// The printer choice. With toFile the pages go to fileName as a PDF; otherwise
// to the printing system's destination `printer` (its default when empty).
struct Choice
{
    std::u16string printer;
    bool toFile = false;
    std::u16string fileName;
    int copies = 1;
    int paper = 0; // index in Papers()
    bool landscape = false;
};
// The choice the dialogs start from and keep for the rest of the session.
Choice& SessionChoice();

// The printers the printing system offers. `answered` is false when no
// printing system could be reached; `why` then says so in a line for the user
// (also when it answered with no printer).
struct Destinations
{
    bool answered = false;
    std::u16string why;
    std::vector<std::u16string> names;
    int defaultIndex = -1;
};
Destinations ListDestinations();

// The sheet for a choice: the paper turned as asked, with the printer's
// margins for that paper where the printing system knows them (none for a file).
PrinterPage PageFor(const Choice& choice);

// Hands a finished PDF to the printing system on a thread of its own and
// removes the file afterwards. When the printer refuses the job or is gone, one
// message box says so on the calling thread, whose message loop must run.
void SendToPrinter(const Choice& choice, const std::string& pdfPath, const std::u16string& title);
// Waits until every job handed over so far was answered, then delivers the
// answers (tests).
void WaitForJobs();
// How many jobs are being handed over now.
int RunningJobs();
// Runs the calling thread's messages until every job has been handed over, then
// takes their answers (a failed job is told before this returns); returns at once
// when none runs. For a program that quits: a job is not cut off. A WM_QUIT met
// meanwhile is posted again on the way out.
void FinishJobs();
// The hand-over the jobs use (SubmitJob); tests put their own. Returns the one it
// replaced; an empty one restores SubmitJob.
using JobSubmitter = std::function<std::u16string(const std::u16string& printer, const std::string& pdfPath,
                                                  const std::u16string& title, int copies, const char* media,
                                                  bool landscape)>;
JobSubmitter SetJobSubmitter(JobSubmitter submitter);

// The blocking hand-over to CUPS; empty on success, else the reason.
std::u16string SubmitJob(const std::u16string& printer, const std::string& pdfPath, const std::u16string& title,
                         int copies, const char* media, bool landscape);
// The margins the printer keeps on a paper, in millimetres (left, top, right,
// bottom); false when the printing system does not say.
bool PrinterMargins(const std::u16string& printer, const char* media, double margins[4]);
} // namespace gf::print

// What the framework and the view pass each other while a view prints.
struct PRINTDLG
{
    HDC hDC = nullptr;
    DWORD Flags = 0;
    WORD nFromPage = 1;
    WORD nToPage = 0xFFFF;
    WORD nMinPage = 1;
    WORD nMaxPage = 0xFFFF;
    WORD nCopies = 1;
};

// The print dialog (printer, copies, paper, orientation, Print to File with a
// file name) and, made with printSetupOnly, the print-setup dialog (printer,
// paper, orientation). Dialogs of this layer, so they run headless too.
class CPrintDialog : public CDialog
{
public:
    explicit CPrintDialog(BOOL printSetupOnly, CWnd* parent = nullptr);
    ~CPrintDialog() override;

    // IDOK when a choice was made: it becomes the session's choice.
    INT_PTR DoModal() override;
    // A printer DC for the chosen sheet, kept in m_pd.hDC and deleted with the
    // dialog unless taken; null when the sheet cannot be made.
    HDC CreatePrinterDC();

    gf::print::Choice m_choice;
    PRINTDLG m_pd;

    // Control ids.
    enum
    {
        IDC_PRINTER = 1139,
        IDC_PRINTER_NOTE = 1140,
        IDC_COPIES = 1154,
        IDC_COPIES_LABEL = 1142,
        IDC_PAPER = 1137,
        IDC_PORTRAIT = 1056,
        IDC_LANDSCAPE = 1057,
        IDC_TO_FILE = 1040,
        IDC_FILE_NAME = 1152,
        IDC_BROWSE = 1141
    };

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableFileRow();
    bool m_setupOnly;
    gf::print::Destinations m_destinations;
    DialogTemplate m_layout;
};

// What a view's printing carries from page to page.
class CPrintInfo
{
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = static_cast<WORD>(page); }
    void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(page); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
    UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

    CPrintDialog* m_pPD;
    BOOL m_bDirect = FALSE;  // print without the dialog
    BOOL m_bPreview = FALSE; // drawn for the print preview
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    void* m_lpUserData = nullptr;
    CRect m_rectDraw; // the printable area of the current page, device units
};
