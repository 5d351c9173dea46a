#pragma once
// CGraphGroup: a group of objects of a flow. Each member names the group in its
// m_nGroup. A group carries a frame with a name and colour, twelve parameters
// edited like an object's, the Black Box, Device Box and circuit-board states,
// a face-plate picture, and a mask channel with the state the last run left it in.

#include "flow/GraphParameter.h"
#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"
#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CArchive;

class CGraphGroup
{
public:
    CGraphGroup();
    virtual ~CGraphGroup();
    CGraphGroup(const CGraphGroup&) = delete;
    CGraphGroup& operator=(const CGraphGroup&) = delete;

    void SetID(int id) { m_nID = id; }
    // Parameter 0 becomes an edit row holding the name.
    void SetName(LPCTSTR name);
    CString GetName() const { return m_strName; }
    COLORREF GetColor(BOOL highlighted) const;
    int GetMaskSource() const { return m_nMaskSource; }
    // Bottom centre of the frame.
    CPoint GetMaskPinPos() const;
    int HitTestMaskPin(CPoint point) const;
    // Takes name, solid colour and mask mode from the parameters, then the face plate.
    void ApplyParams();
    void LoadFacePlate();
    // The group record; snapshot 1 in undo snapshots (no face plate).
    void Serialize(CArchive& ar, int snapshot);

    // Face-plate file of kind 1..7 in the program's "Modules" folder; empty otherwise.
    static CString GetFacePlateFile(int kind);

    // Fields, in their order.
    CRect m_rcTitle;
    CRect m_rcFrame;
    int m_bMinimized = 0;
    int m_bDevice = 0;
    COLORREF m_clrSolid = 0x463E35;
    CQuickBitmap m_bmpFacePlate;
    int m_nLoadedPlate = 0;
    int m_nCustomPlate = 8;
    CGraphParameter m_Params;
    int m_bCircuit = 0;
    CQuickBitmap m_bmpCircuit;
    CQuickBitmap8 m_bmpMask;
    // Mask channel: 0 intensity of the source's output, 1 its alpha.
    BYTE m_nMaskMode = 0;
    // Object feeding the mask, 0 = none.
    int m_nMaskSource = 0;
    BYTE m_bHasMask = 0;
    // 0 ok, 1 still waiting at the end of the run, 2 no mask data, 3 waiting for the source.
    int m_nMaskState = 0;
    int m_nReserved = 0;
    CString m_strName;
    int m_nID = 0;
    // What the cached circuit picture shows (members, their links and status, the
    // scale); the picture is dropped when this changes.
    size_t m_nCircuitKey = 0;

    static constexpr int kMaskPinBase = 1000000;
    static constexpr int kMaxPlateSide = 512;
};
