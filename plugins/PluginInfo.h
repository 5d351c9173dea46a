#pragma once
// CPluginInfo: one plug-in library the plug-in manager registered.

#include "platform/base/String.h"

#include <cstdint>

class CPluginInfo
{
public:
    CString m_strPath;     // the library file's full path
    CString m_strName;     // GetPluginName's text, letter case kept
    int m_nCategory = 0;   // GetCategory's value, 0 when the library has none
    CString m_strID;       // GetPluginID's text in lower case
    // The file's size and modification time when it was probed: a later scan
    // probes the file again only when they change.
    int64_t m_nFileSize = 0;
    int64_t m_nFileTimeNs = 0;
};
