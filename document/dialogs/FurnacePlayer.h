#pragma once
// CFurnacePlayer: the "Furnace Player" dialog, which applies one virtual effect
// from the user's library (the ".vfbox" files of the per-user "VFBOX" folder) to
// the caller's image with a private flow engine: a preview at screen size, the
// effect's published parameters, mask painting in a "Mini Editor", importing
// effects into the library, and "Process", a full-size run whose result goes
// into the caller's buffer before the dialog ends with IDOK.
//
// The private flow reports to the dialog with synchronous messages from its
// worker: 2049 progress (wParam percent, lParam object id), WM_COMMAND 2050
// finished and 2051 aborted. The flow is stopped before anything it reports to
// or reads from goes away.

#include "document/dialogs/EffectList.h"
#include "flow/GraphParameter.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/String.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/PreviewWndSimple.h"

#include <memory>
#include <vector>

class CCmdUI;
class CGraphMaster;
class CGraphNode;
class CMultiControl;
class CPlayerEditDlg;
class IMaskWindow;

class CFurnacePlayer : public CBlackDlg
{
public:
    static constexpr UINT IDD = 323;
    // What the private flow sends the player.
    static constexpr UINT kFinishedCmd = 2050;
    static constexpr UINT kAbortedCmd = 2051;
    static constexpr UINT kProgressMsg = 2049;
    // The Mini Editor's context menu; its one command is cmd::kFinishMaskEditing.
    static constexpr UINT kEditMenu = 308;
    // Controls.
    static constexpr int kLibraryFrame = IDC_PLAYER_LIBRARY_FRAME, kPreviewFrame = IDC_PLAYER_PREVIEW_FRAME,
                         kParamsFrame = IDC_PLAYER_PARAMETERS_FRAME;
    static constexpr int kImport = IDC_PLAYER_IMPORT, kProgress = IDC_PLAYER_PROGRESS,
                         kAbort = IDC_PLAYER_ABORT, kLink = IDC_PLAYER_LINK;
    // The default thumbnail of effects that carry none.
    static constexpr UINT kDefaultThumbnail = 325;
    // Timer 1 starts the first preview after opening.
    static constexpr UINT_PTR kFirstPreviewTimer = 1;
    // Timer 2 starts the preview that the flow dropped within its 300 ms window
    // of the last request, once that window is over.
    static constexpr UINT_PTR kTrailingPreviewTimer = 2;
    static constexpr UINT kPreviewWindowMs = 300;

    explicit CFurnacePlayer(CWnd* parent = nullptr);
    ~CFurnacePlayer() override;

    // The caller's image: with is32 1, 32-bit B, G, R, A rows bottom-up (as a
    // CQuickBitmap holds them); with 0, top-down 24-bit R, G, B rows. Not owned.
    void SetSourceImage(const BYTE* pixels, int width, int height, int is32);
    // Where the processed image goes, in the source's layout and at this size. Not owned.
    void SetResultBuffer(BYTE* pixels, int width, int height);

    // Lists the ".vfbox" files of the per-user "VFBOX" folder, sorted.
    void FillEffectList();
    // Loads an effect into the private flow and the parameter panel; 0 while
    // the flow runs, or when the file cannot be opened, is refused or is damaged,
    // which leaves the loaded effect, the panel and the preview as they were.
    int LoadEffect(const CString& path);
    // An effect chosen in the list: loaded, remembered and previewed.
    void ChooseEffect(const CString& path, const CString& name);
    // Runs the preview on the preview source.
    void RunPreviewNow();
    // Starts a preview or full-size run of the private flow on image; 0 when the
    // flow drops the request (within 300 ms of the last one, or busy). A dropped
    // preview is remembered: one preview follows when the window is over.
    int RunPreview(const CQuickBitmap& image);
    int RunFull(const CQuickBitmap& image);
    // The panel's values into the records and the flow, then a preview.
    void ApplyPanel();
    // Fills the parameter panel from the records.
    void FillPanel();
    // Mask editing of a Mask object of the private flow in the Mini Editor.
    void BeginMaskEditing(CGraphNode* object);
    void EndMaskEditing(int discard);
    BOOL IsMaskEditing() const;
    // "Import Virtual Effect" after the file was chosen.
    void ImportEffect(const CString& path);
    // The handlers of the flow's notifications.
    void OnRunProgress(int percent, int id);
    void OnRunFinished();
    void OnRunAborted();
    void OnAbort();

    // One effect of the library as listed.
    struct Effect
    {
        CString path;
        CString name;
        BOOL defaultThumbnail = FALSE; // the file has no thumbnail of its own
    };
    std::vector<Effect> m_Effects;
    // The name the list marks for the loaded effect: a refused choice puts the mark back.
    CString m_strListedEffect;

    // Source and result (not owned).
    const BYTE* m_pSource = nullptr;
    int m_nSourceWidth = 0, m_nSourceHeight = 0;
    int m_bSource32 = 1;
    BYTE* m_pResult = nullptr;
    int m_nResultWidth = 0, m_nResultHeight = 0;

    std::unique_ptr<CGraphMaster> m_pFlow;
    CGraphParameter m_Params;
    std::unique_ptr<CMultiControl> m_pPanel;
    std::unique_ptr<IEffectList> m_pList;
    CPreviewWndSimple m_wndPreview;
    double m_dScale = 1.0;
    CQuickBitmap m_bmpPreviewSource;
    // The Mask object being edited (by id: the flow may be replaced meanwhile),
    // its editor and the Mini Editor holding it.
    int m_nMaskId = 0;
    IMaskWindow* m_pMaskWindow = nullptr;
    std::unique_ptr<CPlayerEditDlg> m_pEditDlg;
    // A Mini Editor closed from inside its own message handling: deleted later.
    std::unique_ptr<CPlayerEditDlg> m_pRetiredEditDlg;
    // The run under way is a full-size one.
    int m_bFinalRun = 0;
    // Runs started (preview, full size); a dropped request counts for neither.
    int m_nPreviewRuns = 0;
    int m_nFullRuns = 0;
    // Set while the window goes: notifications of the stopping flow are ignored.
    int m_bClosing = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGraphNodeRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteRetired(WPARAM wParam, LPARAM lParam);
    void OnFinishMaskEditing();
    void OnUpdateFinishMaskEditing(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

    // The file dialog of "Import Virtual Effect"; FALSE when cancelled.
    virtual BOOL AskImportPath(CString& path);

private:
    // The source as a 32-bit bitmap; FALSE without a source.
    BOOL BuildSourceBitmap(CQuickBitmap& bitmap) const;
    // Enables or disables what a full-size run must not be disturbed by.
    void EnableControls(BOOL enable);
    void SetProgressPos(int pos);
    void OnImport();
    // The Mask object being edited, or null.
    CGraphNode* EditedMask() const;
    // Forgets a preview owed to a request the flow dropped.
    void CancelTrailingPreview();
    // Stops the flow and lets go of the mask editor and the Mini Editor.
    void ShutDown();
};
