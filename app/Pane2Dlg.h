#pragma once
// The content of the "Adjustment" pane: the selected object's (or group's)
// name, its tone curve or a histogram of its output, the parameter editor, the
// "Add Parameters Group" button and a row of toggles. Every change in the
// editor or the curve is written into the object at once; while a value is
// dragged, objects marked "Update Immediately" are processed alone; a committed
// change tells the flow which row changed and re-runs the preview.

#include "app/MiniButton.h"
#include "app/MiniButtons.h"
#include "imaging/LUTfunc.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/BlackProfile.h"
#include "ui/controls/HistoWnd2.h"
#include "ui/controls/MultiControl.h"

#include <functional>

class CGraphGroup;
class CGraphMaster;
class CGraphNode;
class CGlowFurnaceDoc;

class CPane2Dlg : public CBlackPaneDlg
{
public:
    static constexpr UINT IDD = 234;
    static constexpr int kCaptionId = IDC_ADJUST_PROPERTIES_HEAD;
    static constexpr int kCurveId = IDC_ADJUST_CURVE_FRAME;
    static constexpr int kEditorId = IDC_ADJUST_EDITOR_FRAME;
    static constexpr int kButtonsId = IDC_ADJUST_BUTTONS_FRAME;
    static constexpr UINT kToggleCommand = 1002;
    static constexpr UINT kGroupCommand = 1003;
    static constexpr UINT kGroupEditCommand = 1004;
    static constexpr UINT kTogglePictures = 318;
    enum Toggle
    {
        kBypass,
        kUpdateImmediately,
        kLongProcess,
        kForceRecalc,
        kPause,
        kForceStop,
        kFindFirstError,
        kFindThisObject,
        kGoToInput,
        kGoToOutput,
        kToggleCount
    };
    static constexpr int kParametersGroupType = 100;
    static constexpr int kMaskType = 78;
    static constexpr int kMainImageType = 0;

    // Document operations of the Parameters Group and of the navigation
    // commands, provided by the document's command handlers and registered
    // once at start-up. An empty entry does nothing.
    struct DocumentCommands
    {
        std::function<void(CGlowFurnaceDoc*, int id, int row)> addParameterToGroup;
        std::function<void(CGlowFurnaceDoc*)> addParametersGroupObject;
        std::function<BOOL(CGlowFurnaceDoc*)> selectParametersGroup;
        std::function<void(CGlowFurnaceDoc*)> editParametersGroup;
        std::function<void(CGlowFurnaceDoc*, int flag)> goToSelectedObject;
        std::function<void(CGlowFurnaceDoc*, int flag)> goToInputLink;
        std::function<void(CGlowFurnaceDoc*, int flag)> goToOutputLink;
    };
    static DocumentCommands& Commands();

    explicit CPane2Dlg(CWnd* parent = nullptr);
    ~CPane2Dlg() override;

    // Shows an object's parameters; the same object again only with force.
    void SetObject(CGraphNode* node, int force);
    // Shows a group's parameters (no object selected).
    void SetGroup(CGraphGroup* group);
    void RefreshHistogram(int id);
    void UpdateMiniButtons();

    CMultiControl m_wndEditor;
    CBlackProfile m_wndCurve;
    CHistoWnd2 m_wndHisto;
    CLUTfunc m_Counter;
    CMiniButtons m_wndToggles;
    CMiniButton m_wndGroupButton;
    int m_nCurrentId = 0;
    int m_nCurrentGroup = 0;

protected:
    BOOL OnInitDialog() override;
    LRESULT OnHScrollMessage(WPARAM, LPARAM);
    LRESULT OnWheelMessage(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    void OnToggle();
    void OnGroupButton();
    void OnGroupEdit();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CGraphMaster* Flow() const;
    CGraphNode* CurrentNode() const;
    CGraphGroup* CurrentGroup() const;
    void Layout(int width, int height);
    void CopyCurveIcon(CGraphNode* node);
    // The histogram window in the curve editor's place.
    void ShowHistogramWindow();
    // Steps of a committed change; FALSE when the handler ends there.
    BOOL CommitObject(CGraphNode* node);
    void CommitGroup(CGraphGroup* group);
    void ChangingObject(CGraphNode* node);
    // The dialog's placeholder frames, by id.
    CWnd* Placeholder(int id);
    CWnd m_wndPlace[4];
};
