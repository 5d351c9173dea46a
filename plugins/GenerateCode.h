#pragma once
// CGenerateCode: the "Generate Plug-In Source Code" dialog. The user describes a
// new flow object (its globals, flags, look and parameter rows) while a preview
// box and a parameter panel show it, and "Generate Code" writes the plug-in's
// C++ source through the source generator. The parameter panel is the only
// store of the rows; the variable names stay with their row positions.

#include "plugins/SourceGenerator.h"

#include "flow/GraphNode.h"
#include "objects/compose/outputs/GraphItemWnd.h"
#include "platform/toolkit/ColorPicker.h"
#include "ui/controls/BlackComboBox.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/MultiControl.h"

class CGenerateCode : public CBlackDlg
{
public:
    static constexpr UINT IDD = 294;

    explicit CGenerateCode(CWnd* parent = nullptr);

    // The globals, flags and look (the rows live in m_wndRows).
    CSourceDescription m_desc;
    CString m_strWidth{u"70"}, m_strHeight{u"50"};
    // The row fields.
    CString m_strRowText{u"Item Text"};
    double m_dValue = 0, m_dMin = 0, m_dMax = 1, m_dSpecial = 0;
    int m_nRowType = 0;
    int m_nCheckMode = 0; // "Normal", "Check Disable", "Check Enable"
    int m_nCheckCount = 0;
    CString m_strVariable;
    int m_nMode = 0; // 0 plug-in; the internal class cannot be chosen
    int m_nRowCount = 0;
    int m_nLastNotifiedRow = -1;

    CMultiControl m_wndRows;
    CGraphItemWnd m_wndPreview;
    CGraphNode m_PreviewNode;
    CColorPicker m_wndBoxColour, m_wndTitleColour;
    CBlackComboBox m_cbType, m_cbInputs, m_cbOutputs, m_cbCategory, m_cbDrawCode;
    CHeadStatic m_wndHeads[3]; // 202, 1018, 203

    // The row actions of the buttons.
    void AddRow();
    void RemoveCurrentRow();
    void MoveCurrentRow(int step);
    // Row i from the fields; the current row into the fields.
    void StoreRow(int row);
    void LoadCurrentRow();
    void RefreshPreview();
    // Box width and height as used: the typed numbers kept within 20..200.
    int BoxWidth() const;
    int BoxHeight() const;
    // The description the generator writes, rows read from the panel.
    CSourceDescription Description() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    LRESULT OnPanelNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ReadAll();
    void WriteAll();
    void ShowCheckControls();
    bool HasCurrentRow() const { return m_wndRows.m_nCurrentRow >= 0 && m_wndRows.m_nCurrentRow < m_nRowCount; }
    int m_bWriting = 0;
};
