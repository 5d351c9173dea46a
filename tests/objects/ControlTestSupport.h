#pragma once
// What the tests of the workspace controls share: a flow with a control bound to an
// object, a flow with a Switch Bypass, and a canvas.

#include "ObjectHarness.h"
#include "flow/GraphMaster.h"
#include "objects/compose/controls/GraphSwitchBypass.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/gdi/Testing.h"

#include <cairo.h>

#include <vector>

namespace controltest
{
using namespace objtest;

// A default flow Main Image -> Brightness/Contrast -> Output, and a control of a
// type placed at (x, y) and wired to the Brightness/Contrast object (which binds it).
struct ControlledFlow
{
    explicit ControlledFlow(int type, int x = 300, int y = 100)
    {
        SetTestMainImage(flow, 48, 32);
        target = flow.CreateNode(NODE_CONTRAST, 1);
        flow.AddNode(target);
        target->m_nX = 100;
        target->m_nY = 100;
        target->m_nInput1 = flow.m_nMainImageID;
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = target->m_nID;
        control = flow.CreateNode(type, 1);
        flow.AddNode(control);
        control->m_nX = x;
        control->m_nY = y;
        flow.Connect(target->m_nID, control->m_nID, 1);
    }
    // A press, optional drags and the release, as the workspace sends them.
    void Click(CPoint press, std::initializer_list<CPoint> drags = {})
    {
        flow.OnLButtonDown(press, nullptr);
        for (CPoint p : drags)
        {
            flow.OnMouseDrag(p, 0);
            flow.ApplyControlValue(control->m_nID);
        }
        flow.OnLButtonUp(drags.size() ? *(drags.end() - 1) : press);
    }

    CGraphMaster flow;
    CGraphNode* target = nullptr;
    CGraphNode* control = nullptr;
};

// A surface device context of w x h pixels, white.
class Canvas
{
public:
    Canvas(int w, int h) : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h))
    {
        m_dc.Attach(gf::CreateSurfaceDC(m_surface, POINT{0, 0}, nullptr));
        m_dc.FillSolidRect(0, 0, w, h, 0xFFFFFF);
    }
    ~Canvas()
    {
        m_dc.DeleteDC();
        cairo_surface_destroy(m_surface);
    }
    CDC* dc() { return &m_dc; }
    gf::Pixels Read() { return gf::ReadPixels(m_dc.m_hDC); }

private:
    cairo_surface_t* m_surface;
    CDC m_dc;
};

// A flow Main Image -> Brightness/Contrast -> Output with a Switch Bypass at
// (300, 100) wired to the Brightness/Contrast object, and more objects on demand.
struct BypassFlow
{
    BypassFlow()
    {
        SetTestMainImage(flow, 48, 32);
        target = Add(NODE_CONTRAST, 100, 100);
        target->m_nInput1 = flow.m_nMainImageID;
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = target->m_nID;
        sw = Switch(target, 300, 100);
    }
    CGraphNode* Add(int type, int x, int y)
    {
        CGraphNode* node = flow.CreateNode(type, 1);
        flow.AddNode(node);
        node->m_nX = x;
        node->m_nY = y;
        return node;
    }
    CGraphSwitchBypass* Switch(CGraphNode* linked, int x, int y)
    {
        auto* node = static_cast<CGraphSwitchBypass*>(Add(NODE_SWITCHBYPASS, x, y));
        if (linked)
            flow.Connect(linked->m_nID, node->m_nID, 1);
        return node;
    }
    void Press(CPoint p)
    {
        flow.OnLButtonDown(p, nullptr);
        flow.OnLButtonUp(p);
    }

    CGraphMaster flow;
    CGraphNode* target;
    CGraphSwitchBypass* sw;
};} // namespace controltest
