#pragma once
// The "Add to Library" dialog: the name of a library item (or, in export mode,
// the confirmation of a device export) and the choice of its thumbnail: the
// rendered flow, the generic icon, the output image or a picture file.

#include "imaging/QuickBitmap.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/PreviewWnd24.h"

class CAddToLibraryDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 291;
    enum Source
    {
        kCurrentPreview = 0,
        kGenericIcon = 1,
        kOutputImage = 2,
        kLoadFromFile = 3
    };

    explicit CAddToLibraryDlg(CWnd* parent = nullptr);

    CString m_strName;          // edit 1017
    int m_nSource = 0;          // radios 178..181
    CQuickBitmap m_bmpPreview;  // the rendered 160 x 100 thumbnail, set by the caller
    CQuickBitmap m_bmpOutput;   // the output image fitted into 160 x 160, set by the caller
    CQuickBitmap m_bmpThumbnail; // the thumbnail chosen through sources 1 to 3
    CString m_strTitle;         // caption ("" keeps "Add to Library")
    int m_bExportMode = 0;      // 1: "Export Settings", name read-only
    CPreviewWnd24 m_wndPreview; // over placeholder 199
    CHeadStatic m_wndNameHead;      // 202
    CHeadStatic m_wndPreviewHead;   // 203
    CHeadStatic m_wndGenerateHead;  // 1018

    // The thumbnail to write: the chosen one when the source is not the
    // rendered preview and it has pixels, else fallback.
    const CQuickBitmap* ChosenThumbnail(const CQuickBitmap* fallback) const;
    // Applies m_nSource: what the preview shows and what m_bmpThumbnail holds.
    // Source 3 asks for the file (AskThumbnailFile).
    void UpdateThumbnail();
    // Loads a picture file as a thumbnail fitted onto 160 x 100; FALSE (and
    // m_bmpThumbnail unchanged) when the file gives no pixels.
    BOOL LoadThumbnailFile(const CString& path);
    // The open-file dialog of "Load From File..." ("" when cancelled).
    virtual CString AskThumbnailFile();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnThumbnailSource();
    // What the preview window shows now (null: nothing).
    const CQuickBitmap* m_pShown = nullptr;
    CQuickBitmap m_bmpShown;
};
