#pragma once
// CVirtualDeviceDlg: the editor of a virtual effect's face: the published
// parameters (the flow's Parameters Group), how each published row looks, the
// box that stands for the effect (title, notes, size, colours, thumbnail) and
// whether the effect is locked with the user's pass-key.
//
// Group mode stores into the Parameters Group only; create mode also writes the
// flow to a new temporary ".vfbox" file, from which the document builds the
// effect; export mode (neither) asks for a file and writes it there. Changes
// reach the flow only through OK.
//
// The editing steps work on the dialog's own list and members and touch the
// child windows only where they exist, so they also run before the dialog is
// shown.
//
// The window is VirtualDeviceDlg.cpp, the published list VirtualDevicePublished.cpp,
// storing and the ".vfbox" export VirtualDeviceExport.cpp.

#include "flow/GraphNode.h"
#include "flow/GraphParameter.h"
#include "imaging/QuickBitmap.h"
#include "objects/compose/outputs/GraphItemWnd.h"
#include "platform/base/Geometry.h"
#include "platform/toolkit/ColorPicker.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/MultiControl.h"
#include "ui/controls/PreviewWnd.h"

#include <set>
#include <utility>
#include <vector>

class CGlowFurnaceDoc;
class CGraphMaster;

class CVirtualDeviceDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 304;
    // Box sizes typed into W and H: below kBoxTooSmall gives kBoxSmallDefault,
    // above kBoxTooLarge gives kBoxLargeDefault.
    static constexpr int kBoxTooSmall = 20, kBoxSmallDefault = 50;
    static constexpr int kBoxTooLarge = 200, kBoxLargeDefault = 150;
    static constexpr int kThumbWidth = 160, kThumbHeight = 100;
    // Timers: the snapshot preview hides itself; the dialog comes back after Locate on Canvas.
    static constexpr UINT_PTR kHidePreviewTimer = 1, kMoveBackTimer = 3;
    static constexpr UINT kPreviewLongMs = 3000, kPreviewShortMs = 1000, kErrorPreviewMs = 2000;
    static constexpr UINT kMoveBackMs = 1200;

    explicit CVirtualDeviceDlg(CWnd* parent = nullptr);
    ~CVirtualDeviceDlg() override;

    // Set by the caller before the dialog runs.
    CGlowFurnaceDoc* m_pDocument = nullptr;
    int m_bGroupMode = 0;
    int m_nObjectId = 0;
    int m_nParamIndex = -1;
    int m_bCreateMode = 0;
    // Create mode, set by OK: the temporary file and whether the effect was written to it.
    CString m_strTempPath;
    int m_bTempWritten = 0;
    // Set by OK when values edited here went into the objects they publish.
    int m_bValuesApplied = 0;

    // Values of the controls.
    CString m_strAdjust;   // 1072, one list item per line
    double m_dCurrent = 0; // 1074..1077
    double m_dMin = 0;
    double m_dMax = 0;
    double m_dSpecial = 0;
    CString m_strTitle;     // 1083
    CString m_strNotes;     // 1084
    CString m_strThumbName; // 1090
    CString m_strWidth;     // 1088
    CString m_strHeight;    // 1089
    int m_bProtect = 0;     // 143
    int m_bCreateGroup = 1; // 1098
    int m_bBindingNode = 0; // 1121
    int m_nSliderLook = 0;  // 1037

    // The published records being edited.
    CGraphParameter m_Params;
    int m_nCurrentRow = 0;
    // The parameters (object id, row) whose value, second value or text was
    // changed here: storing gives them to their objects.
    std::set<std::pair<int, int>> m_EditedValues;
    // The ids of the project list, in list order, and the one selected (0: none).
    std::vector<int> m_ProjectIds;
    int m_nSelectedObject = 0;
    // How the effect's box will look.
    CGraphNode m_Preview;
    COLORREF m_clrBox = 0x483D38;
    COLORREF m_clrText = 0x828282;
    CQuickBitmap m_bmpThumbnail;
    CPoint m_ptSaved;
    // The text of the object preview window ("2 errors" when the flow has errors).
    CString m_strErrorText;

    // The flow being edited (the document's).
    CGraphMaster* Flow() const;
    // The Parameters Group that is edited: the flow's first one, or the object the
    // caller named when that is another Parameters Group (then primary is 0). 0: none.
    int FindGroupId(int* primary = nullptr) const;

    // Fills the dialog from the flow: the group's settings or the binding controls'
    // parameters, the project list; then selects and publishes what the caller named.
    void FillFromFlow();
    void FillProjectList();
    // Records whose object is gone become labels "Object %d No longer exists!".
    void ValidateRecords();
    // Shows a project object: the snapshot, its id and its parameters on the right.
    void SelectProjectObject(int id, UINT previewMs);
    // Publishes row `row` of the selected project object; FALSE when nothing was
    // added (no object, no such row, or the record exists already: then the user is told).
    BOOL PublishParameter(int row);
    // "+ Label", "+Text", "+ Space".
    void AddLabelRecord();
    void AddTextRecord();
    void AddSpaceRecord();
    // "Remove", "Up" (direction -1) and "Down" (+1) on the current row.
    void RemoveRecord(int row);
    void MoveRecord(int direction);
    // The current row into the edits, and the edits back into the current row.
    void ShowCurrentRow();
    void TakeEdits();
    // A typed box size as the box takes it.
    static int LimitBoxSize(int typed);
    // "Protect with Pass-key " and what it says of the user's pass-key: none set, or
    // set but kept in a store out of reach now.
    static CString ProtectCaption();
    // The preview box from the title, W, H, the colours and "Add Binding Node".
    void UpdatePreviewBox();
    // The thumbnail from a picture file, fitted into 160 x 100 and centred; FALSE
    // (thumbnail unchanged) when the file gives no picture.
    BOOL LoadThumbnailFile(const CString& path);
    void ClearThumbnail();
    // The pass-key an export locks the effect with ("" when not protected or none is set).
    CString ExportPassKey() const;
    // Stores the settings into the flow's Parameters Group (made when missing and
    // wanted); the values edited here become the values of the objects they publish.
    void StoreIntoGroup();
    // Writes the flow as a ".vfbox" file without textures; TRUE when written.
    BOOL ExportFile(const CString& path);
    // Create mode's OK: a new temporary ".vfbox" file with the effect
    // (m_strTempPath, m_bTempWritten). A file that could not be written is removed.
    BOOL WriteTemporaryEffect();

    // The open-file dialog of "..." ("" when cancelled); tests answer it.
    virtual CString AskThumbnailFile();
    // The save dialog of export mode ("" when cancelled); tests answer it.
    virtual CString AskExportFile();

    CMultiControl m_wndPublished; // left, over 199
    CMultiControl m_wndProject;   // right, over 198
    CColorPicker m_wndBoxColor;   // over 1052, id 1001
    CColorPicker m_wndTextColor;  // over 1054, id 1002
    CGraphItemWnd m_wndItem;      // over 1051
    CPreviewWnd m_wndSnapshot;    // over 1096
    CHeadStatic m_wndErrorBar;    // 1091

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    LRESULT OnEditorNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimerMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnWheelMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The values of the edits and the check boxes from and into the controls
    // (nothing before the dialog exists).
    void ReadControls();
    void WriteControls();
    void RefillPublished(int current);
    void ShowSnapshot(int id, UINT ms);
    void OnLocateOnCanvas();
    void OnShowFirstError();
    void OnPickThumbnail();
    void OnListSelection();
    void OnPublishedRowSelected();
    void SetItemNumber(int id, double value);
    // Set while the dialog writes its own controls, so that their change notices are not taken as edits.
    int m_nUpdating = 0;
};
