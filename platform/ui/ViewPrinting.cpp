// A view's printing: the dialog, the printer DC, the pages drawn through the
// view's own drawing, and where they go; the print preview; print setup.

#include "platform/files/Paths.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/PrintPreview.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The framework's DC over a printer DC it does not own.
class CPrinterCDC : public CDC
{
public:
    // Uses the printer DC as both output and attribute DC; the destructor clears both handles,
    // since the DC belongs to the print dialog's m_pd.
    explicit CPrinterCDC(HDC dc) { m_hDC = m_hAttribDC = dc; }
    ~CPrinterCDC() override { m_hDC = m_hAttribDC = nullptr; }
    // Lets the view's drawing tell paper from the screen.
    BOOL IsPrinting() const override { return TRUE; }
};

std::u16string DocumentTitle(const CView* view)
{
    // Falls back from the document's title to the application's name, then to "Untitled", so the
    // result is never empty.
    std::u16string title;
    if (const CDocument* doc = view->GetDocument())
        title = doc->GetTitle().GetString();
    if (title.empty())
        title = AfxGetAppName().GetString();
    if (title.empty())
        title = u"Untitled";
    return title;
}

// A PDF named after the document in the documents folder: the document's own
// extension gives way to ".pdf".
std::u16string SuggestedFile(const CView* view)
{
    std::u16string name = DocumentTitle(view);
    // Slashes become underscores so the title cannot name a subfolder; a dot at position 0 is
    // kept, so ".notes" stays whole while "Report.txt" gives "Report".
    for (char16_t& c : name)
        if (c == u'/' || c == u'\\')
            c = u'_';
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    std::u16string folder = gf::GetDocumentsFolder().GetString();
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder + name + u".pdf";
}

void Complain(const std::u16string& text)
{
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

HWND TopLevelOf(HWND wnd)
{
    // Climbs parents until GetParent gives null; a window without a parent is returned as it is.
    while (HWND parent = ::GetParent(wnd))
        wnd = parent;
    return wnd;
}
} // namespace

BOOL CView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    CPrintDialog* dialog = info->m_pPD;
    // A file name already in the dialog's choice is kept; only an empty one gets the suggestion.
    if (dialog->m_choice.fileName.empty())
        dialog->m_choice.fileName = SuggestedFile(this);
    // Only ordinary printing shows the dialog; direct printing to a printer only checks that one
    // exists, and preview goes straight to the printer DC.
    if (!info->m_bDirect && !info->m_bPreview)
    {
        if (dialog->DoModal() != IDOK)
            return FALSE;
    }
    else if (info->m_bDirect && !dialog->m_choice.toFile)
    {
        // Printing direct goes to the session's printer; without one there is nowhere to go.
        const gf::print::Destinations found = gf::print::ListDestinations();
        if (found.names.empty())
        {
            Complain(u"Printing Failed\n" + found.why + u" Choose Print to File in the Print dialog (Ctrl+P).");
            return FALSE;
        }
    }
    if (!dialog->CreatePrinterDC())
    {
        Complain(u"Printing Failed\nThe page for this paper size could not be made.");
        return FALSE;
    }
    return TRUE;
}

void CView::OnPrepareDC(CDC*, CPrintInfo* info)
{
    // A view that sets no page count prints its first page alone.
    if (info && info->m_nCurPage > 1 && info->GetMaxPage() == 0xFFFF)
        info->m_bContinuePrinting = FALSE;
}

void CView::PrintScreenPicture(CDC* dc, CPrintInfo* info)
{
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    const CRect page = info->m_rectDraw;
    // Nothing is drawn when the view or the printable area has no size, which also keeps the
    // divisions below from dividing by zero.
    if (w <= 0 || h <= 0 || page.Width() <= 0 || page.Height() <= 0)
        return;
    // The picture is drawn at screen size into a bitmap compatible with the printer DC, then
    // stretched onto the page.
    HDC memory = ::CreateCompatibleDC(dc->m_hDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc->m_hDC, w, h);
    if (memory && bitmap)
    {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        {
            CDC picture;
            picture.Attach(memory);
            OnDraw(&picture);
            picture.Detach();
        }
        // The width decides, unless the height would run off the page.
        long long pw = page.Width(), ph = (static_cast<long long>(h) * page.Width() + w / 2) / w;
        if (ph > page.Height())
        {
            ph = page.Height();
            pw = (static_cast<long long>(w) * page.Height() + h / 2) / h;
        }
        // The old stretch mode and the memory DC's old object are put back before the bitmap and
        // the memory DC are freed.
        const int mode = ::SetStretchBltMode(dc->m_hDC, HALFTONE);
        ::StretchBlt(dc->m_hDC, page.left, page.top, static_cast<int>(std::max(pw, 1LL)),
                     static_cast<int>(std::max(ph, 1LL)), memory, 0, 0, w, h, SRCCOPY);
        ::SetStretchBltMode(dc->m_hDC, mode);
        ::SelectObject(memory, old);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
    if (memory)
        ::DeleteDC(memory);
}

void CView::OnFilePrint()
{
    PrintPages(FALSE);
}

void CView::OnFilePrintDirect()
{
    PrintPages(TRUE);
}

void CView::PrintPages(BOOL direct)
{
    CPrintInfo info;
    info.m_bDirect = direct;
    // A refused preparation, or a dialog that left no printer DC, ends the job without a message.
    if (!OnPreparePrinting(&info) || !info.m_pPD->m_pd.hDC)
        return;
    const gf::print::Choice choice = info.m_pPD->m_choice;
    const std::u16string title = DocumentTitle(this);
    std::u16string output = choice.fileName;
    if (!choice.toFile)
    {
        // Pages for a printer wait in a PDF of their own until the job is handed over.
        output = gf::CreateTempFile(CString(u"gfprint"), CString(u".pdf")).GetString();
        if (output.empty())
        {
            Complain(u"Printing Failed\nNo temporary file could be made for the pages.");
            return;
        }
    }
    CPrinterCDC dc(info.m_pPD->m_pd.hDC);
    OnBeginPrinting(&dc, &info);
    DOCINFO doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = title.c_str();
    doc.lpszOutput = output.c_str();
    // After a failed StartDoc, OnEndPrinting still pairs the OnBeginPrinting call, and only a
    // temporary file is removed; a file the user chose is left alone.
    bool ok = ::StartDoc(dc.m_hDC, &doc) > 0;
    if (!ok)
    {
        OnEndPrinting(&dc, &info);
        if (!choice.toFile)
            std::remove(gf::Utf16ToUtf8(output).c_str());
        Complain(u"Printing Failed\nThe file \"" + output + u"\" could not be written.");
        return;
    }
    // Pages run from GetFromPage to GetToPage and stop early when OnPrepareDC clears
    // m_bContinuePrinting or EndPage fails.
    for (info.m_nCurPage = info.GetFromPage(); ok && info.m_nCurPage <= info.GetToPage(); ++info.m_nCurPage)
    {
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        ::StartPage(dc.m_hDC);
        // Each page gets the full printable area in device units, and SaveDC with RestoreDC keeps
        // one page's DC changes out of the next.
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        const int saved = dc.SaveDC();
        OnPrint(&dc, &info);
        dc.RestoreDC(saved);
        ok = ::EndPage(dc.m_hDC) > 0;
    }
    // EndDoc closes a good job; a failed page aborts the document and leaves ok false.
    ok = ok ? ::EndDoc(dc.m_hDC) > 0 : (::AbortDoc(dc.m_hDC), false);
    OnEndPrinting(&dc, &info);
    if (!ok)
    {
        if (!choice.toFile)
            std::remove(gf::Utf16ToUtf8(output).c_str());
        Complain(u"Printing Failed\nThe pages could not be written to \"" + output + u"\".");
        return;
    }
    // The PDF is handed to the chosen printer only once it is complete.
    if (!choice.toFile)
        gf::print::SendToPrinter(choice, gf::Utf16ToUtf8(output), title);
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info) || !info.m_pPD->m_pd.hDC)
        return;
    CPrinterCDC dc(info.m_pPD->m_pd.hDC);
    OnBeginPrinting(&dc, &info);
    // The preview draws page 1 alone, without StartDoc, and does not look at m_bContinuePrinting;
    // the preview window is opened with the view's top-level window, the view and the DC holding
    // the page.
    info.m_nCurPage = 1;
    OnPrepareDC(&dc, &info);
    ::StartPage(dc.m_hDC);
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    const int saved = dc.SaveDC();
    OnPrint(&dc, &info);
    dc.RestoreDC(saved);
    ::EndPage(dc.m_hDC);
    OnEndPrinting(&dc, &info);
    CPrintPreviewWnd::Open(TopLevelOf(m_hWnd), m_hWnd, dc.m_hDC);
}

void CWinApp::OnFilePrintSetup()
{
    // The dialog's result is not used here.
    CPrintDialog dialog(TRUE, m_pMainWnd);
    dialog.DoModal();
}
