#pragma once
// One entry of the icon selector: a picture with a name, search tags that are
// never drawn, a description handed out with a drop, and the owner's id.

#include "imaging/ISImageEx.h"
#include "platform/base/String.h"

struct SelectorItem
{
    CString m_strName;
    CString m_strTags;
    CString m_strDescription;
    CISImageEx m_imgIcon; // 24 bits per pixel, or empty
    int m_nId = 0;
};
