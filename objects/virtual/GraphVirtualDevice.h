#pragma once
// CGraphVirtualDevice: the Virtual Effect object (type id 72), a whole flow held
// as one object. It owns an inner flow, shows the parameters that flow publishes
// as its own, and processes its input by running the inner flow on the calling
// (the outer flow's worker) thread. A ".vfbox" file holds one effect: this class
// reads and writes it for any flow, parameter list and header.

#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/ImageFileUsers.h"
#include "objects/virtual/VfboxHeader.h"

#include <string>

class CArchive;

class CGraphVirtualDevice : public CGraphNode, public IInnerFlowImages
{
public:
    static constexpr int kVfboxMagic = 333888;
    static constexpr int kOldVfboxMagic = 333555;

    CGraphVirtualDevice();
    ~CGraphVirtualDevice() override;

    // The virtual operations of the object.
    void OnAbort() override;
    void SerializeData(CArchive& ar, int snapshot) override;
    void OnLoaded() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    // The rest of the archive (a flow body with the version flag) becomes the inner
    // flow; the effect takes its name, description and published parameters from the
    // inner Parameters Group, else from the inner flow's binding controls. Damaged
    // data raises CArchiveException and leaves the effect as it was.
    void LoadInnerFlow(CArchive& ar, int flag);
    // Locks the effect: it cannot be unwrapped without this key (empty: unlocked).
    void SetPassKey(const CString& key) { m_strPassKey = key; }
    // The inner flow's Main Image object, or null.
    CGraphNode* GetInnerMainImage();
    // 1 when the effect may be unwrapped: no key, or exactly the user's key.
    int CheckPassKey() const;

    // Files. LoadFile leaves the effect as it was and gives FALSE when the file is
    // not an effect; a file that cannot be opened raises CFileException with the
    // reason, a damaged one CArchiveException, also leaving it. SaveFile writes the
    // whole file or nothing: 1 when written, else 0 with any former file at path
    // untouched.
    BOOL LoadFile(LPCTSTR path);
    int SaveFile(LPCTSTR path, int withTextures);
    // Asks for a ".vfbox" file and loads it.
    void BrowseAndLoad();
    // Loads a file the user chose; one that fails is said so (with its name and
    // why) and sets m_bLoadRefused. TRUE when loaded.
    BOOL LoadChosenFile(const CString& path);
    // The last file the user chose for this effect was refused.
    BOOL m_bLoadRefused = FALSE;

    // The ".vfbox" layout for any flow, list and header; the direction follows the
    // archive. Loading reads everything before it changes flow, list or header
    // (damage raises CArchiveException with all three as they were); textures are
    // written into the per-user Textures folder and the flow's Image objects are
    // pointed at them. FALSE when a loaded file was refused for its magic.
    static BOOL SerializeVfbox(CArchive& ar, CGraphMaster& flow, CGraphParameter& params, VfboxHeader& header,
                               int withTextures);
    // The older layout, after its magic was read.
    static void ReadOldVfbox(CArchive& ar, CGraphMaster& flow, CGraphParameter& params, VfboxHeader& header);
    // Maps every byte through a fixed table that is its own inverse.
    static std::string SubstituteBytes(const std::string& text);
    // The same mapping, in place.
    static void SubstituteBytes(BYTE* bytes, size_t length);
    // The pass-key as files store it, and back.
    static CString EncodePassKey(const CString& key);
    static CString DecodePassKey(const CString& stored);
    // Where a texture stored under path is unpacked: <folder>/E_<name>.jpg from the
    // bare file name; empty when the path names no file.
    static CString TextureFileName(const CString& path);

    // The inner flow's image files, for the outer flow's lists.
    int CollectImageStatus(CStringArray& names, CUIntArray& found) override;
    void CollectImagePaths(CStringArray& names) override;
    void ReplaceImagePaths(const CStringArray& oldNames, const CStringArray& newNames) override;

    CString m_strPassKey;
    // The inner flow: Main Image and Output until an effect is loaded. It has no
    // notification window.
    CGraphMaster m_Flow;
    // The last size broadcast: the reference size, then zoom and view region.
    int m_nRefWidth = 0, m_nRefHeight = 0;
    double m_dZoom = 0;
    double m_dView[4] = {0, 0, 0, 0};

private:
    // Lets each published record refresh its copy from the bound object in flow.
    static void RefreshPublished(CGraphMaster& flow, CGraphParameter& params);
};
