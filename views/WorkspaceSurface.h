#pragma once
// CWorkspaceSurface: the off-screen surface the workspace is drawn on, three
// times the window's size, then shrunk onto the window. Its bitmap is kept from
// paint to paint (one per thread, grown when a larger one is needed), so that a
// repaint does not allocate and fault in tens of megabytes each time. The
// device context's state is saved before each paint and restored after it, so
// every paint starts from the same state as on a fresh surface.
//
// The shrunk picture is kept too. A shrunk row depends only on the rows it is
// made from, so after a paint only the rows whose source rows changed are shrunk
// again; rows whose source rows only moved by whole shrunk rows (a vertical
// scroll) are copied from where they were. The window always receives the whole
// picture, which is the one a full shrink makes.

#include "flow/WorkspaceServices.h"
#include "platform/gdi/Gdi.h"

class CWorkspaceSurface : public IOffscreenSurface
{
public:
    CWorkspaceSurface(CDC* target, const CRect& rect, double scale);
    ~CWorkspaceSurface() override;
    CWorkspaceSurface(const CWorkspaceSurface&) = delete;
    CWorkspaceSurface& operator=(const CWorkspaceSurface&) = delete;
    CDC* GetDC() override;

    // The maker to install with SetOffscreenSurfaceMaker; a printing target gets none.
    static IOffscreenSurface* Make(CDC* target, const CRect& rect, double scale);
    // Bytes held by the calling thread's kept bitmap (0 when none).
    static long long KeptBytes();
    // Frees the calling thread's kept bitmap.
    static void ReleaseKept();

private:
    // The shrink by a whole factor through the kept picture.
    void ShrinkKept(int factor);

    CDC* m_target;
    CRect m_rect;
    double m_scale;
    int m_saved = 0;
};
