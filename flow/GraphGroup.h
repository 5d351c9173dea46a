#pragma once
// CGraphGroup: a group of objects of a flow. This holds what the flow and its
// run read of a group: identity, name, the Black Box and Device Box states and
// the mask channel with the state the last run left it in.

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CGraphGroup
{
public:
    CGraphGroup() = default;
    virtual ~CGraphGroup() = default;
    CGraphGroup(const CGraphGroup&) = delete;
    CGraphGroup& operator=(const CGraphGroup&) = delete;

    int m_bMinimized = 0;
    int m_bDevice = 0;
    // Mask channel: 0 intensity of the source's output, 1 its alpha.
    BYTE m_nMaskMode = 0;
    // Object feeding the mask, 0 = none.
    int m_nMaskSource = 0;
    BYTE m_bHasMask = 0;
    // 0 ok, 1 still waiting at the end of the run, 2 no mask data, 3 waiting for the source.
    int m_nMaskState = 0;
    CString m_strName;
    int m_nID = 0;
};
