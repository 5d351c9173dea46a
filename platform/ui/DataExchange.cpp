// Dialog data exchange.

#include "platform/ui/DataExchange.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace
{
CString ControlText(HWND h)
{
    return CString(gf::ui::detail::TextOf(h));
}

void SetControlText(HWND h, const std::string& utf8)
{
    SetWindowText(h, CString::FromUtf8(utf8));
}

// The whole text as a number, blanks around it allowed.
bool ParseDouble(const CString& text, double* out)
{
    // strtod reads narrow characters, so the text goes to UTF-8 first. errno is cleared so that
    // ERANGE can only come from this call. strtod skips leading blanks itself, but after the
    // number only spaces are allowed: " 2.5 " gives 2.5, while "2.5x", "inf" and an empty text all
    // fail.
    const std::string s = text.ToUtf8();
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ')
        ++end;
    if (*end)
        return false;
    *out = v;
    return true;
}
} // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
    // The handle is stored even when it is null, so Fail after a missing control moves no focus.
    m_lastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return m_lastControl;
}

void CDataExchange::Fail()
{
    if (m_lastControl)
        SetFocus(m_lastControl);
    throw DataExchangeFailure{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareCtrl(id);
    // A missing control is skipped and leaves value unchanged.
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = ControlText(h);
    else
        SetWindowText(h, value);
}

namespace
{
// Whole numbers through GetDlgItemInt, signed for int.
template <typename T> void ExchangeInteger(CDataExchange* dx, int id, T& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate)
    {
        SetControlText(h, std::to_string(value));
        return;
    }
    BOOL ok = FALSE;
    // The result is the bit pattern of the number, and for int the cast restores the sign: "-5"
    // gives 0xFFFFFFFB, which becomes -5.
    const UINT v = GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, std::is_signed_v<T>);
    if (!ok)
        dx->Fail();
    value = static_cast<T>(v);
}
} // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeInteger(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    ExchangeInteger(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate)
    {
        // The shortest form that reads back as the same value.
        char buffer[32];
        // Tries precisions from 1 to 17 and keeps the first that reads back equal: 0.1 stops at
        // "%.1g", while 1.0/3 needs 16 or more. A value that never compares equal keeps the
        // 17-digit form.
        for (int digits = 1; digits <= 17; ++digits)
        {
            std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
            if (std::strtod(buffer, nullptr) == value)
                break;
        }
        SetControlText(h, buffer);
        return;
    }
    double v = 0;
    // value is assigned only after the whole text has parsed.
    if (!ParseDouble(ControlText(h), &v))
        dx->Fail();
    value = v;
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessage(h, BM_GETCHECK, 0, 0));
    else
        SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (!first)
        return;
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    // The group: from the first button up to the next WS_GROUP control; only
    // radio buttons count.
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT))
    {
        // The first control may carry WS_GROUP itself, because it opens the group.
        if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls are skipped without using an index, so radio, static, radio gives the
        // indices 0 and 1.
        if (!(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate)
        {
            if (SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        }
        else
            SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        ++index;
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A control that is already bound is left alone, so a repeated exchange does not subclass it
    // again.
    if (control.m_hWnd)
        return;
    HWND h = dx->PrepareCtrl(id);
    if (h)
        control.SubclassWindow(h);
}
