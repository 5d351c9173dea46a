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

#include <memory>

class CWorkspaceSurface : public IOffscreenSurface
{
public:
    struct KeptStore;
    // While one lives, surfaces made on this thread are the kept ones: the
    // workspace view holds one around its paint. Other pictures drawn through
    // the maker (snapshots, small windows) get a surface of their own each time.
    class KeepScope
    {
    public:
        KeepScope();
        ~KeepScope();
        KeepScope(const KeepScope&) = delete;
        KeepScope& operator=(const KeepScope&) = delete;
    };

    CWorkspaceSurface(CDC* target, const CRect& rect, double scale, KeptStore* store,
                      std::unique_ptr<KeptStore> own);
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
    KeptStore* m_store;
    std::unique_ptr<KeptStore> m_own; // a surface of this paint alone
    int m_saved = 0;
};
