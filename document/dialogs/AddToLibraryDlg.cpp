// CAddToLibraryDlg: naming a library item and choosing its thumbnail.

#include "document/dialogs/AddToLibraryDlg.h"

#include "document/GlowFurnaceDoc.h"
#include "imaging/ISImageEx.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/files/Paths.h"
#include "platform/ui/FileDialog.h"
#include "resources/DialogItems.h"

namespace
{
// The four source radios need consecutive ids from kLibFirstRadio to kLibLastRadio, in the order
// of the Source values, for both DDX_Radio and the range test in OnCommand.
constexpr int kLibNameEdit = IDC_ADD_LIBRARY_NAME, kLibFirstRadio = IDC_ADD_LIBRARY_CURRENT_PREVIEW,
              kLibLastRadio = IDC_ADD_LIBRARY_FROM_FILE, kLibPlaceholder = IDC_ADD_LIBRARY_PREVIEW_FRAME;

// A picture file as a bitmap (empty when the file gives no pixels).
void LoadLibraryPicture(const CString& path, CQuickBitmap& out)
{
    // Freed first, so any failure below leaves out empty rather than holding an earlier picture.
    out.Free();
    CISImageEx picture;
    if (picture.Load(path, IMAGEFILE_AUTO, 0) != 0 || picture.IsEmpty())
        return;
    // Only 24-bit and 32-bit pictures reach PictureToBitmap; other depths are converted to 24
    // bits, and a failed conversion gives no bitmap.
    if (picture.m_nBpp != 24 && picture.m_nBpp != 32 && picture.ConvertTo24() != 0)
        return;
    PictureToBitmap(picture, out);
}
} // namespace

CAddToLibraryDlg::CAddToLibraryDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
}

void CAddToLibraryDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_ADD_LIBRARY_NAME_HEAD, m_wndNameHead);
    DDX_Control(dx, IDC_ADD_LIBRARY_PREVIEW_HEAD, m_wndPreviewHead);
    DDX_Control(dx, IDC_ADD_LIBRARY_THUMBNAIL_HEAD, m_wndGenerateHead);
    DDX_Text(dx, kLibNameEdit, m_strName);
    DDX_Radio(dx, kLibFirstRadio, m_nSource);
}

BOOL CAddToLibraryDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    m_wndPreview.CreateOver(this, CWndHandle(::GetDlgItem(m_hWnd, kLibPlaceholder)).Get());
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    // Export mode's caption is set after m_strTitle, so it replaces that title.
    if (m_bExportMode)
    {
        SetWindowText(u"Export Settings");
        SetItemReadOnly(kLibNameEdit, TRUE);
    }
    // Runs after the preview window exists, so the initial source is shown.
    UpdateThumbnail();
    return TRUE;
}

BOOL CAddToLibraryDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id >= kLibFirstRadio && id <= kLibLastRadio && HIWORD(wParam) == BN_CLICKED)
    {
        OnThumbnailSource();
        return TRUE;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

void CAddToLibraryDlg::OnThumbnailSource()
{
    // Reads the clicked radio into m_nSource before the thumbnail is updated to match it.
    UpdateData(TRUE);
    UpdateThumbnail();
    if (m_wndPreview.m_hWnd)
        m_wndPreview.Invalidate(FALSE);
}

const CQuickBitmap* CAddToLibraryDlg::ChosenThumbnail(const CQuickBitmap* fallback) const
{
    // With source 0 the caller's own rendered preview is wanted, so fallback is returned; sources
    // 1 to 3 give m_bmpThumbnail only when it holds pixels.
    return m_nSource != kCurrentPreview && m_bmpThumbnail.IsValid() ? &m_bmpThumbnail : fallback;
}

void CAddToLibraryDlg::UpdateThumbnail()
{
    switch (m_nSource)
    {
    case kCurrentPreview:
        m_pShown = &m_bmpPreview;
        break;
    case kGenericIcon:
    {
        // If the icon file gives no pixels, m_bmpThumbnail ends empty and ChosenThumbnail returns
        // the fallback.
        const CString path = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), u"Modules"), u"library.png");
        LoadLibraryPicture(path, m_bmpThumbnail);
        m_pShown = &m_bmpThumbnail;
        break;
    }
    case kOutputImage:
        m_bmpThumbnail.CopyFrom(&m_bmpOutput);
        m_pShown = &m_bmpThumbnail;
        break;
    case kLoadFromFile:
    {
        // On a cancel, or a file with no pixels, m_bmpThumbnail keeps what it held before, and
        // that is what the preview shows.
        const CString path = AskThumbnailFile();
        if (!path.IsEmpty())
            LoadThumbnailFile(path);
        m_pShown = &m_bmpThumbnail;
        break;
    }
    default:
        m_pShown = nullptr;
        break;
    }
    if (m_wndPreview.m_hWnd)
        m_wndPreview.SetBitmap(m_pShown, FALSE);
}

BOOL CAddToLibraryDlg::LoadThumbnailFile(const CString& path)
{
    CQuickBitmap picture;
    LoadLibraryPicture(path, picture);
    if (!picture.IsValid())
        return FALSE;
    // The picture is fitted onto a black background; m_bmpThumbnail changes only here, after a
    // successful load.
    CGlowFurnaceDoc::FitThumbnail(picture, m_bmpThumbnail, RGB(0, 0, 0));
    return TRUE;
}

CString CAddToLibraryDlg::AskThumbnailFile()
{
    const CString filter = CString(u"All Supported Image Files|") +
                           u"*.bmp;*.jpg;*.pcd;*.pcx;*.png;*.psd;*.tga;*.tif;*.wmf;*.emf;" + u"|" +
                           u"Windows Bitmap (*.BMP)|*.bmp|" + u"JPEG Files (*.JPG)|*.jpg|" +
                           u"Kodak PhotoCD (*.PCD)|*.pcd|" + u"ZSoft (*.PCX)|*.pcx|" +
                           u"Portable Graphics (*.PNG)|*.png|" + u"Adobe Photoshop (*.PSD)|*.psd|" +
                           u"Targa (*.TGA)|*.tga|" + u"TIFF Files (*.TIF)|*.tif|" +
                           u"Windows Metafile (*.WMF)|*.wmf|" + u"Enhanced Metafile (*.EMF)|*.emf|" +
                           u"All files (*.*)|*.*||";
    // Accepts only an existing file; any answer but OK gives an empty path.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER, filter, this);
    dialog.m_ofn.lpstrTitle = u"Load Thumbnail";
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}
