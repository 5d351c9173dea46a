#pragma once
// Dialog data exchange: moving values between a dialog's controls and its
// members, in either direction.

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_pDlgWnd(dlg), m_bSaveAndValidate(saveAndValidate) {}
    // The control of the id (the last one prepared is the one Fail names).
    HWND PrepareCtrl(int id);
    // Puts the focus on the last prepared control and abandons the exchange.
    [[noreturn]] void Fail();

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    HWND m_lastControl = nullptr;
};

// Thrown by CDataExchange::Fail; UpdateData catches it.
struct DataExchangeFailure
{
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
// A number that does not parse fails the exchange.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// value: the index of the checked button of the group that starts at id (-1 when none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
// value: the selected item of a combo box (-1 when none).
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
// Binds the control to the object (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
