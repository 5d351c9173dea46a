#pragma once
// CGraphPlugin: the flow object (type 0xFFFFFF) that stands for a plug-in
// library. Its title, look, parameters and processing come from the library's
// plug-in object once AttachPlugin hands it the library's path; the keyword keeps
// the plug-in id, by which a loaded flow finds the library again.
//
// Without a plug-in (the library is missing, refused, incomplete, makes no
// object, or its object failed by throwing) the object keeps the name, keyword
// and parameters it was loaded with, passes its input through and shows
// "Plugin Error".
//
// The plug-in's parameter table is shared by processing on the flow's worker and
// drawing, mouse and buttons on the UI thread: every call into the plug-in, with
// the table rewrite before it, holds the object's plug-in lock, so the plug-in is
// never in two operations at once. Drawing and size news do not wait for a
// processing call that holds it: while the plug-in is busy the box is drawn from
// the drawing mode it last gave, without its own picture, and the size data is
// handed to it as soon as that call is over.

#include "plugins/PluginInterface.h"

#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CGraphPlugin : public CGraphNode
{
public:
    CGraphPlugin();
    ~CGraphPlugin() override;

    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseUp(CPoint point) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;
    // Loads the library and builds the object from its plug-in. Once per object:
    // a second call does nothing.
    void AttachPlugin(LPCTSTR libraryPath) override;

    // Rewrites the table from the parameters (values, texts of text types,
    // second values of position types). The caller holds the plug-in lock.
    void SyncParameters();
    // The thumbnail: the ".png" beside the library, else the generic picture.
    void LoadIcon(LPCTSTR libraryPath);
    // Loads the flow's main image file for image-file mode, once per path.
    void LoadSourceImage();
    // The small plug-in mark in the box's lower right corner.
    void DrawMark(CDC* dc, int sx, int sy, int selectedId, float z);

    // True while a working plug-in object is attached.
    bool HasPlugin() const { return m_pPlugin != nullptr && !m_bPluginFailed; }
    int GetRecordCount() const { return m_nRecordCount; }
    const PluginParameter* GetTable() const { return m_pTable.get(); }

    // The main window, whose handle image-file mode hands to the plug-in.
    using MainWindowLookup = HWND (*)();
    static void SetMainWindowLookup(MainWindowLookup lookup);
    static MainWindowLookup GetMainWindowLookup();

    // Fields, in their order.
    void* m_hLibrary = nullptr;
    double m_dZoom = 1.0;
    double m_dLeft = 0, m_dTop = 0, m_dRight = 1, m_dBottom = 1;
    int m_nWorkWidth = 0, m_nWorkHeight = 0;
    int m_bNeedsSize = 0;
    int m_bNeedsMouse = 0;
    PluginCreateExport m_pCreate = nullptr;
    PluginReleaseExport m_pRelease = nullptr;
    CPluginObject* m_pPlugin = nullptr;
    std::unique_ptr<PluginParameter[]> m_pTable;
    int m_nRecordCount = 0;
    CQuickBitmap m_bmpMark;
    CString m_strMarkName;
    int m_bImageFileMode = 0;
    CString m_strPlainTitle;
    int m_bGenericIcon = 0;
    CString m_strLastSourcePath;
    CISImageEx m_SourceImage;
    // Set when the plug-in threw out of a call: it is called no more (but released).
    // Read by drawing while the worker may set it.
    std::atomic<int> m_bPluginFailed{0};
    // Why no plug-in is attached (the library did not load, lacks its exports, or its
    // object failed while being set up); kept as the object's error at each run.
    CString m_strLoadError;

private:
    // Runs one call into the plug-in; a throw marks the plug-in failed. True when
    // the call returned.
    template <typename Call> bool Guarded(Call&& call);
    // After a mouse or button result: a binding control takes record 1's value.
    void TakeControlValue(int result);
    int ProcessImageFile(CQuickBitmap* input);
    void DrawFace(CDC* dc, int sx, int sy, int selectedId, float z);
    // The box as DrawFace draws it for the drawing mode, without calling the plug-in.
    void DrawFaceInMode(CDC* dc, int sx, int sy, int selectedId, float z, int mode,
                        const std::function<void()>& pluginDraw);
    // Hands the plug-in size data that came while it was busy. The caller holds the lock.
    void DeliverPendingSize();
    void Detach();

    mutable std::mutex m_PluginLock;
    // The drawing mode the plug-in gave last (-1: none yet).
    std::atomic<int> m_nLastDrawMode{-1};
    // Size data kept for the plug-in while it was busy.
    struct SizeData
    {
        int refWidth, refHeight, imageWidth, imageHeight;
        double r0, r1, r2, r3, scale;
    };
    std::mutex m_SizeLock;
    bool m_bSizePending = false;
    SizeData m_PendingSize{};
};
