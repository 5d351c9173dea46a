/*
 * Implements the flow object that is backed by a plug-in library. AttachPlugin loads the library,
 * creates its plug-in object and reads its look, flags and parameter records. It then turns the
 * first records of the shared table into the object's parameters. Processing, drawing, mouse and
 * button calls take m_PluginLock and rewrite the table from the parameters through SyncParameters.
 * They then call the plug-in inside Guarded, where a throw marks it failed for good. Size news
 * that arrives while a call runs is parked under m_SizeLock and handed over by DeliverPendingSize
 * before and after each processing call.
 */
#include "plugins/GraphPlugin.h"

#include "plugins/PluginLibrary.h"

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/NodeRegistry.h"
#include "objects/common/ObjectFrame.h"
#include "platform/files/Paths.h"
#include "platform/gdi/DC.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Pairs NODE_PLUGIN with a factory that makes a fresh CGraphPlugin.
const CNodeRegistration s_pluginRegistration(NODE_PLUGIN, []() -> CGraphNode* { return new CGraphPlugin; });

// One lookup for all instances. It is atomic because it may be set on one thread while
// ProcessImageFile reads it on the flow's worker. Null means no window handle is handed to
// plug-ins.
std::atomic<CGraphPlugin::MainWindowLookup> s_mainWindow{nullptr};

constexpr const char16_t* kPluginSuffix = u" (Plug-In)";
constexpr const char16_t* kPluginError = u"Plugin Error";
// The imaging library's smooth bicubic resize.
constexpr UINT kBicubic = 17;

// The memset leaves the last text byte zero, and strncpy copies at most size - 1 bytes, so the
// text is always terminated. Every other field starts at zero.
void ResetRecord(PluginParameter& record, const char* text)
{
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.text, text, sizeof record.text - 1);
}

CString RecordText(const PluginParameter& record)
{
    // A plug-in may fill all 256 bytes without a terminating zero.
    const size_t length = strnlen(record.text, sizeof record.text);
    return CString::FromUtf8(std::string_view(record.text, length));
}

// The text as UTF-8 in the record's field: at most 255 bytes, cut before a
// character that does not fit whole, always zero-terminated.
void PutRecordText(PluginParameter& record, const CString& text)
{
    // Example: 254 ASCII bytes followed by a two-byte character give 256 bytes, so length starts
    // at 255. Byte 255 is a continuation byte (10xxxxxx), so length backs up to 254 and the split
    // character is dropped whole.
    const std::string utf8 = text.ToUtf8();
    size_t length = std::min(utf8.size(), sizeof record.text - 1);
    if (length < utf8.size())
    {
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(record.text, utf8.data(), length);
    record.text[length] = '\0';
}

// Only records of these types get their text rewritten from the parameter label in SyncParameters.
bool IsTextRecordType(int type)
{
    return type == TYPE_IMGFILE || type == TYPE_EDIT || type == TYPE_FONTCOMBO || type == TYPE_MULTIEDIT ||
           type == TYPE_IMGFILEBROWSER;
}

// Only records of these types get their special (second) value rewritten in SyncParameters.
bool IsPositionRecordType(int type)
{
    return type == TYPE_POSITION || type == TYPE_POSITIONBALL || type == MR_POSITIONBALLFLAT;
}

// The bitmap resampled in place to w x h; nothing when it has that size, is
// empty, or the new pixels cannot be had.
void ResizeInPlace(CQuickBitmap& bitmap, int w, int h)
{
    if (!bitmap.IsValid() || w <= 0 || h <= 0 || (w == bitmap.GetWidth() && h == bitmap.GetHeight()))
        return;
    // The product is taken in 64 bits so a large target cannot wrap. Example: 40000 x 20000 x 4 =
    // 3.2e9, which exceeds INT_MAX and is refused.
    const int64_t bytes = static_cast<int64_t>(w) * h * 4;
    if (bytes > INT_MAX)
        return;
    BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(bytes)));
    if (!block)
        return;
    const int sw = bitmap.GetWidth(), sh = bitmap.GetHeight();
    // Both strides are width * 4, with 4 bytes per pixel. On failure the block was never handed
    // over, so it is freed here.
    if (!_is5_ResizeImage(bitmap.GetBits(), sw, sh, sw * 4, block, w, h, w * 4, 4, kBicubic, 0))
    {
        std::free(block);
        return;
    }
    // On success the new block goes to the bitmap through Attach and is not freed here.
    bitmap.Attach(block, w, h);
}
} // namespace

namespace
{
// The look the object has before any plug-in is attached. AttachPlugin later replaces the inputs,
// width and box colour with the plug-in's own.
constexpr NodeFrame kPluginFrame{.category = CATEGORY_BUILDINGBLOCK,
                                 .inputs = 2,
                                 .width = 60,
                                 .box = 0x4D529D,
                                 .flags = NodeFlag::KeepOutput};
} // namespace

CGraphPlugin::CGraphPlugin() : CGraphNode(u"Plugin", u"plugin", u"")
{
    ApplyFrame(*this, kPluginFrame);
    // The whole table is made and marked "empty", so every record the plug-in may read starts
    // defined, even past the count it uses.
    m_pTable = std::make_unique<PluginParameter[]>(PLUGIN_PARAMETER_COUNT);
    for (int i = 0; i < PLUGIN_PARAMETER_COUNT; ++i)
        ResetRecord(m_pTable[i], "empty");
    // DrawMark loads its thumbnail from this name; it empties the name when that load fails.
    m_strMarkName = u"miniplug";
}

CGraphPlugin::~CGraphPlugin()
{
    // The plug-in object must be released before its library is unloaded, and Detach keeps that
    // order.
    Detach();
}

void CGraphPlugin::Detach()
{
    // Holding the lock means no other call into the plug-in is running while it is released. A
    // plug-in marked failed is still released here.
    std::lock_guard lock(m_PluginLock);
    if (m_pRelease && m_pPlugin)
    {
        try
        {
            // A throw from the release is swallowed, because this runs on the destructor path.
            m_pRelease(m_pPlugin);
        }
        catch (...)
        {
        }
    }
    m_pPlugin = nullptr;
    // The unload comes after the release so that the release function's code is still mapped when
    // it runs.
    CPluginLibrary::Unload(m_hLibrary);
    m_hLibrary = nullptr;
}

void CGraphPlugin::SetMainWindowLookup(MainWindowLookup lookup)
{
    s_mainWindow = lookup;
}

CGraphPlugin::MainWindowLookup CGraphPlugin::GetMainWindowLookup()
{
    return s_mainWindow;
}

// Any exception sets m_bPluginFailed, which turns HasPlugin false, so the object stops calling
// into the plug-in from then on.
template <typename Call> bool CGraphPlugin::Guarded(Call&& call)
{
    try
    {
        call();
        return true;
    }
    catch (...)
    {
        m_bPluginFailed = 1;
        return false;
    }
}

// --- Attaching ---

void CGraphPlugin::AttachPlugin(LPCTSTR libraryPath)
{
    // A failed Load leaves m_hLibrary null, so only a library that did load makes a later call do
    // nothing.
    if (m_hLibrary || !libraryPath)
        return;
    const CString path(libraryPath);
    m_hLibrary = CPluginLibrary::Load(path, &m_strLoadError);
    if (!m_hLibrary)
    {
        m_strError = m_strLoadError;
        return;
    }
    // GetPluginID is optional, but Create_Plugin and Release_Plugin are required. A library
    // lacking them stays loaded until Detach.
    const auto getId = reinterpret_cast<PluginTextExport>(CPluginLibrary::Symbol(m_hLibrary, "GetPluginID"));
    m_pCreate = reinterpret_cast<PluginCreateExport>(CPluginLibrary::Symbol(m_hLibrary, "Create_Plugin"));
    m_pRelease = reinterpret_cast<PluginReleaseExport>(CPluginLibrary::Symbol(m_hLibrary, "Release_Plugin"));
    if (!m_pCreate || !m_pRelease)
    {
        m_strLoadError = u"The library has no Create_Plugin or Release_Plugin: " + path;
        m_strError = m_strLoadError;
        return;
    }
    // The thumbnail is set before the plug-in object is made, so a plug-in that fails in setup
    // still shows its picture.
    LoadIcon(libraryPath);

    // The lock is held through the rest of setup, including the parameter rebuild, so no drawing
    // or processing call sees half a setup.
    std::lock_guard lock(m_PluginLock);
    CString title, description;
    int flags = 0, inputs = 0, outputs = 0, width = 0, count = 0;
    COLORREF box = 0, text = 0;
    CPluginObject* plugin = nullptr;
    // Every setup call runs in one Guarded block. Results go to locals and are applied to the
    // object only when all calls returned and an object was made.
    const bool ok = Guarded([&] {
        if (getId)
            m_strKeyword = CPluginLibrary::TextFromPlugin(getId());
        plugin = m_pCreate();
        if (!plugin)
            return;
        title = CPluginLibrary::TextFromPlugin(plugin->GetTitle());
        description = CPluginLibrary::TextFromPlugin(plugin->GetDescription());
        flags = plugin->GetFlags();
        inputs = plugin->GetInputs();
        outputs = plugin->GetOutputs();
        box = plugin->GetColor();
        text = plugin->GetTextColor();
        width = plugin->GetWidth();
        // The plug-in fills the table and returns how many records it uses. That count is clamped
        // below.
        count = plugin->InitParameters(m_pTable.get());
    });
    if (!ok || !plugin)
    {
        // A plug-in that failed while being set up is not used; it is released
        // at once when it was made.
        if (plugin)
        {
            try
            {
                m_pRelease(plugin);
            }
            catch (...)
            {
            }
        }
        // The failure stays on record: the object shows "Plugin Error" and calls nothing.
        m_bPluginFailed = 1;
        // ok with a null plugin means the library returned no object; not ok means a call threw.
        m_strLoadError = ok ? u"The plug-in made no object: " + path : u"The plug-in failed while being set up: " + path;
        m_strError = m_strLoadError;
        return;
    }
    // The plug-in is stored only after a complete setup, so HasPlugin stays false for any failed
    // attach.
    m_pPlugin = plugin;

    m_strPlainTitle = title;
    m_strName = title + kPluginSuffix;
    m_strDescription = description;
    if (flags & FLAG_UPDATE_IMMEDIATELY)
        SetUpdateImmediately();
    if (flags & FLAG_HELPER)
        SetHelperObject();
    // A binding object gets two parameters of the program's own in front of the plug-in's: a link
    // selector and "Value". Parameter 1 is the value parameter, and TakeControlValue reads record
    // 1.
    const bool binding = (flags & FLAG_BINDING) != 0;
    if (binding)
    {
        SetBindingValues();
        SetValueParamIndex(1);
    }
    if (flags & FLAG_DUMMY)
        SetDummy();
    if (flags & FLAG_SKIPFINAL)
        SetSkipFinal();
    if (flags & FLAG_LONGPROCESS)
        SetLongProcess();
    m_bNeedsSize = (flags & FLAG_NEEDSIZEDATA) ? 1 : 0;
    m_bNeedsMouse = (flags & FLAG_NEEDMOUSE) ? 1 : 0;
    m_bImageFileMode = (flags & FLAG_MAINIMAGEFILE) ? 1 : 0;
    m_nInputs = inputs;
    m_nOutputs = outputs;
    m_clrBox = box;
    m_clrText = text;
    // The plug-in's width is kept within 50..100, so 30 becomes 50 and 150 becomes 100.
    m_nWidth = std::clamp(width, 50, 100);

    // The records in use, the binding pair included, must fit in the table (record
    // 29 belongs to the program in image-file mode).
    const int available = (m_bImageFileMode ? PLUGIN_WINDOW_RECORD : PLUGIN_PARAMETER_COUNT) - (binding ? 2 : 0);
    // A negative count becomes 0, and a count larger than the room left becomes that room.
    count = std::clamp(count, 0, available);

    CGraphParameter saved;
    const bool hadParams = GetParamCount() > 0;
    // An object loaded from a flow already has parameters. Their values are saved, the list is
    // rebuilt from the table, and CopyValues puts the saved values back.
    if (hadParams)
    {
        saved.Copy(m_Params);
        m_Params.RemoveAll();
    }
    if (binding)
    {
        AddParameter(u"<no link>", 0, 0, 0, TYPE_ONEOFMANY, 0);
        AddParameter(u"Value", 0, 0, 1, TYPE_SLIDER, 0);
    }
    // Each of the first count records becomes one parameter with its text, value, range, type and
    // special value, after the binding pair when there is one.
    for (int i = 0; i < count; ++i)
    {
        const PluginParameter& r = m_pTable[i];
        AddParameter(RecordText(r), r.value, r.min, r.max, r.type, r.special);
    }
    // SyncParameters writes back exactly this many records.
    m_nRecordCount = count + (binding ? 2 : 0);
    if (hadParams)
        m_Params.CopyValues(saved);
}

void CGraphPlugin::LoadIcon(LPCTSTR libraryPath)
{
    const CString library(libraryPath);
    const int dot = library.ReverseFind(u'.');
    // "blur.dll" gives "blur.png". A path with no dot past its first character gets ".png"
    // appended whole.
    CString picture = (dot > 0 ? library.Left(dot) : library) + u".png";
    m_bGenericIcon = 0;
    if (!gf::FileExists(picture))
    {
        picture = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"plugin.png"));
        // The generic flag stops DrawMark from drawing a mark over the generic picture.
        m_bGenericIcon = 1;
    }
    CISImageEx image;
    CQuickBitmap icon;
    // When no picture can be read as 24-bit, a 10 x 10 filled icon is used, and the generic flag
    // is cleared again.
    if (image.Load(picture, IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0 || image.m_nBpp != 24)
    {
        icon.Create(10, 10);
        icon.Fill(0, 0);
        m_bGenericIcon = 0;
    }
    else
    {
        icon.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    }
    SetIconPicture(&icon);
}

// --- The table ---

void CGraphPlugin::SyncParameters()
{
    // On a binding object, the control's value goes into parameter 1 first so that record 1
    // carries it.
    if (m_bBinding)
        SetParamValue(1, GetControlValue());
    // Parameter i is written to record i, bounded by both the record count and the table size.
    for (int i = 0; i < m_nRecordCount && i < PLUGIN_PARAMETER_COUNT; ++i)
    {
        PluginParameter& record = m_pTable[i];
        record.value = m_Params.GetValue(i);
        if (IsTextRecordType(record.type))
            PutRecordText(record, m_Params.GetLabel(i));
        if (IsPositionRecordType(record.type))
            record.special = m_Params.GetSpecial(i);
    }
}

// --- Processing ---

int CGraphPlugin::Process(CQuickBitmap* input)
{
    // Checks come before the lock, so a bad call never waits for the plug-in.
    if (!input)
    {
        m_strError = u"Serious Error";
        return 0;
    }
    if (!input->IsValid())
    {
        m_strError = u"No Valid Input";
        return 0;
    }
    std::lock_guard lock(m_PluginLock);
    SyncParameters();
    // The output starts as a copy of the input. Without a plug-in the object therefore passes its
    // input through and returns 1 while its error text is set.
    m_bmpOutput.CopyFrom(input);
    if (!HasPlugin())
    {
        m_strError = m_strLoadError;
        return 1;
    }
    // Size news is delivered before the call so the plug-in works with the latest size, and again
    // after it for news that came during the call.
    DeliverPendingSize();
    if (m_bImageFileMode)
        return ProcessImageFile(input);
    const bool ok = Guarded([&] {
        // The plug-in writes into the output, which already holds a copy of the input at the same
        // size.
        m_pPlugin->Process(m_bmpOutput.GetBits(), input->GetBits(), input->GetWidth(), input->GetHeight(),
                           m_pTable.get());
    });
    DeliverPendingSize();
    if (!ok)
    {
        m_strError = kPluginError;
        return 0;
    }
    return 1;
}

// The input's pixels are ignored here. The plug-in processes the flow's main image file, and the
// result is cropped and resized to the input's size.
int CGraphPlugin::ProcessImageFile(CQuickBitmap* input)
{
    LoadSourceImage();
    // With no source image, or a failed copy below, the output stays the input copy and the run
    // counts as a success.
    if (m_SourceImage.IsEmpty())
        return 1;
    const MainWindowLookup lookup = s_mainWindow;
    if (HWND main = lookup ? lookup() : nullptr)
    {
        PluginParameter& record = m_pTable[PLUGIN_WINDOW_RECORD];
        ResetRecord(record, "window");
        // The record is reset at each run, and the type field carries the main window handle cut
        // to its low 32 bits.
        record.type = static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(main)));
    }
    CISImageEx work;
    if (work.CopyFrom(&m_SourceImage) != 0)
        return 1;
    const bool ok = Guarded([&] {
        m_pPlugin->Process(work.GetBits(), m_SourceImage.GetBits(), m_SourceImage.m_nWidth, m_SourceImage.m_nHeight,
                           m_pTable.get());
    });
    DeliverPendingSize();
    if (!ok)
    {
        m_strError = kPluginError;
        return 0;
    }
    // The crop is done only when the size news gave a region other than the whole image (0, 0, 1,
    // 1).
    if (m_dLeft != 0 || m_dTop != 0 || m_dRight != 1 || m_dBottom != 1)
        work.CropFraction(m_dLeft, m_dTop, m_dRight, m_dBottom);
    m_bmpOutput.SetFromRGBA(work.GetBits(), work.m_nWidth, work.m_nHeight);
    work.Clear();
    // The result is brought to the input's size so that later objects receive the size they
    // expect.
    ResizeInPlace(m_bmpOutput, input->GetWidth(), input->GetHeight());
    return 1;
}

void CGraphPlugin::LoadSourceImage()
{
    CGraphMaster* master = GetMaster();
    if (!master || master->m_strMainImagePath.IsEmpty())
        return;
    const CString path = master->m_strMainImagePath;
    // The file is read once per path. A failed load leaves the old path in place, so it is tried
    // again on the next run.
    if (!m_strLastSourcePath.IsEmpty() && m_strLastSourcePath == path)
        return;
    // Alpha is asked for before loading, and a result that is not 32-bit is converted; the plug-in
    // gets RGBA pixels.
    m_SourceImage.m_bWantAlpha = 1;
    if (m_SourceImage.Load(path, IMAGEFILE_AUTO, 0) != 0)
        m_SourceImage.Clear();
    else if (m_SourceImage.m_nBpp != 32 && m_SourceImage.ConvertTo32() != 0)
        m_SourceImage.Clear();
    if (!m_SourceImage.IsEmpty())
        m_strLastSourcePath = path;
}

int CGraphPlugin::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!input1 || !input2)
    {
        m_strError = u"Serious Error";
        return 0;
    }
    if (!input1->IsValid() || !input2->IsValid())
    {
        m_strError = u"No Valid Input";
        return 0;
    }
    std::lock_guard lock(m_PluginLock);
    SyncParameters();
    m_bmpOutput.CopyFrom(input1);
    if (!HasPlugin())
    {
        m_strError = m_strLoadError;
        return 1;
    }
    // The engine brings both inputs to one size; a caller that did not is refused
    // rather than letting the plug-in read past the second buffer.
    if (input2->GetWidth() != input1->GetWidth() || input2->GetHeight() != input1->GetHeight())
    {
        m_strError = u"No Valid Input";
        return 0;
    }
    DeliverPendingSize();
    const bool ok = Guarded([&] {
        m_pPlugin->Process2(m_bmpOutput.GetBits(), input1->GetBits(), input2->GetBits(), input1->GetWidth(),
                            input1->GetHeight(), m_pTable.get());
    });
    DeliverPendingSize();
    if (!ok)
    {
        m_strError = kPluginError;
        return 0;
    }
    return 1;
}

int CGraphPlugin::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                             double r2, double r3, double scale)
{
    // Zero sizes are refused and 0 is returned, so the pending data never holds a zero dimension.
    if (refWidth == 0 || refHeight == 0 || imageWidth == 0 || imageHeight == 0)
        return 0;
    {
        std::lock_guard sizeLock(m_SizeLock);
        // Newer news overwrites any still pending; only the latest is delivered.
        m_PendingSize = SizeData{refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale};
        m_bSizePending = true;
    }
    // A processing call in progress takes the news before its next call instead.
    std::unique_lock lock(m_PluginLock, std::try_to_lock);
    if (lock.owns_lock())
        DeliverPendingSize();
    return 1;
}

void CGraphPlugin::DeliverPendingSize()
{
    // The data is copied out and the size lock is released before calling the plug-in, so
    // OnSizeInfo never waits on the plug-in.
    SizeData d;
    {
        std::lock_guard sizeLock(m_SizeLock);
        if (!m_bSizePending)
            return;
        d = m_PendingSize;
        m_bSizePending = false;
    }
    // These fields are updated even when the plug-in did not ask for size data. ProcessImageFile
    // crops by the region fields.
    m_nWorkWidth = d.refWidth;
    m_nWorkHeight = d.refHeight;
    m_dLeft = d.r0;
    m_dTop = d.r1;
    m_dRight = d.r2;
    m_dBottom = d.r3;
    m_dZoom = d.scale;
    if (m_bNeedsSize && HasPlugin())
        Guarded([&] {
            m_pPlugin->SetSizeData(d.refWidth, d.refHeight, d.imageWidth, d.imageHeight, d.r0, d.r1, d.r2, d.r3,
                                   d.scale);
        });
}

// --- Drawing ---

void CGraphPlugin::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // A slow processing call holds the lock; the repaint does not wait for it.
    std::unique_lock lock(m_PluginLock, std::try_to_lock);
    const CString storedName = m_strName;
    // Some drawing modes clear the title flag, so it is set again at each draw.
    m_bShowTitle = 1;
    if (!HasPlugin())
    {
        m_strName = u"Error";
        DrawStandard(dc, sx, sy, selectedId, z);
        DrawErrorBox(dc, kPluginError, sx, sy, z);
    }
    else if (!lock.owns_lock())
    {
        m_strName = m_strPlainTitle;
        // Busy case: the box is drawn from the mode recorded last, with no plug-in drawing, so the
        // plug-in is never entered without the lock.
        DrawFaceInMode(dc, sx, sy, selectedId, z, m_nLastDrawMode.load(), {});
    }
    else
    {
        m_strName = m_strPlainTitle;
        DrawFace(dc, sx, sy, selectedId, z);
    }
    // An object without its plug-in keeps the name it was saved with.
    m_strName = HasPlugin() ? m_strPlainTitle + kPluginSuffix : storedName;
}

void CGraphPlugin::DrawFace(CDC* dc, int sx, int sy, int selectedId, float z)
{
    int mode = -1;
    // A throw from GetDrawMode also marks the plug-in failed, so later draws take the error branch
    // of Draw.
    if (!Guarded([&] { mode = m_pPlugin->GetDrawMode(); }))
    {
        DrawStandard(dc, sx, sy, selectedId, z);
        DrawErrorBox(dc, kPluginError, sx, sy, z);
        return;
    }
    // Busy draws in Draw reuse this mode.
    m_nLastDrawMode = mode;
    // The plug-in's picture is passed as a callback so it lands between the box and the selection
    // frame, sockets and status. The table is resynced just before.
    DrawFaceInMode(dc, sx, sy, selectedId, z, mode, [&] {
        SyncParameters();
        const bool ok = Guarded([&] {
            // The box's flow position is offset by the scroll position sx, sy; the last argument
            // is 1 only for the selected object.
            m_pPlugin->Draw(dc ? dc->GetSafeHdc() : nullptr, m_nX + sx, m_nY + sy, m_nWidth, m_nHeight, z,
                            m_nID == selectedId ? 1 : 0, m_pTable.get());
        });
        if (!ok)
            DrawErrorBox(dc, kPluginError, sx, sy, z);
    });
}

// While the plug-in is busy (no pluginDraw), the box is drawn in the mode it last asked for, without the
// plug-in's own part.
void CGraphPlugin::DrawFaceInMode(CDC* dc, int sx, int sy, int selectedId, float z, int mode,
                                  const std::function<void()>& pluginDraw)
{
    // A selected object is drawn in lighter box and text colours.
    const bool selected = m_nID == selectedId;
    const COLORREF fill = selected ? LightenColor(m_clrBox) : m_clrBox;
    const COLORREF text = selected ? LightenColor(m_clrText) : m_clrText;
    switch (mode)
    {
    case DRAW_AUTOMATICALLY:
        DrawStandard(dc, sx, sy, selectedId, z);
        DrawMark(dc, sx, sy, selectedId, z);
        break;
    case DRAW_SIMPLE_A:
    case DRAW_SIMPLE_B:
        // Mode A draws the titled box; mode B draws a plain box and hides the title.
        if (mode == DRAW_SIMPLE_A)
            DrawBox(dc, sx, sy, fill, text, z);
        else
        {
            m_bShowTitle = 0;
            DrawPlainBox(dc, sx, sy, fill, text, z);
        }
        DrawMark(dc, sx, sy, selectedId, z);
        if (pluginDraw)
            pluginDraw();
        if (selected)
            DrawSelectionFrame(dc, sx, sy, RGB(255, 255, 255), z);
        DrawSockets(dc, sx, sy, z);
        DrawStatus(dc, sx, sy, z);
        break;
    case DRAW_SOCKETSONLY:
        m_bShowTitle = 0;
        if (pluginDraw)
            pluginDraw();
        DrawSockets(dc, sx, sy, z);
        DrawStatus(dc, sx, sy, z);
        break;
    default:
        // Before the plug-in was ever asked for its mode, the standard box.
        if (!pluginDraw)
        {
            DrawStandard(dc, sx, sy, selectedId, z);
            DrawMark(dc, sx, sy, selectedId, z);
        }
        break;
    }
}

void CGraphPlugin::DrawMark(CDC* dc, int sx, int sy, int selectedId, float z)
{
    if (m_bGenericIcon)
        return;
    // The mark is loaded on first use only. A failed load empties the name, so it is not tried
    // again.
    if (!m_bmpMark.IsValid() && !m_strMarkName.IsEmpty())
    {
        CISImageEx image;
        if (image.Load(GetThumbnailPath(m_strMarkName), IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0 ||
            image.m_nBpp != 24)
            m_strMarkName.Empty();
        else
            m_bmpMark.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    }
    if (!m_bmpMark.IsValid())
        return;
    const CRect r = GetScreenRect(sx, sy, z);
    const double aspect = static_cast<double>(m_bmpMark.GetWidth()) / m_bmpMark.GetHeight();
    // Example at z = 1 with a 60-wide box whose bottom is 100: bottom is 98, top is 82 and room is
    // 57. An aspect of 2 gives width 32, which fits. An aspect of 5 gives 80, so width becomes 57,
    // height becomes 11, and the mark is centred in the row at 85..96.
    int bottom = static_cast<int>(r.bottom - 2 * z);
    int top = static_cast<int>(bottom - 16 * z);
    int width = static_cast<int>((bottom - top) * aspect);
    const int room = static_cast<int>((r.right - r.left) - 3 * z);
    if (width > room)
    {
        width = room;
        const int height = static_cast<int>(width / aspect);
        top += (bottom - top) / 2 - height / 2;
        bottom = top + height;
    }
    const int right = static_cast<int>(r.right - 2 * z);
    const int left = right - width;
    if (width <= 0 || bottom <= top)
        return;
    m_bmpMark.SetTint(m_nID == selectedId ? LightenColor(m_clrBox) : m_clrBox);
    m_bmpMark.DrawTinted(dc, left, top, width, bottom - top);
}

// --- Mouse, buttons and parameter changes ---

void CGraphPlugin::TakeControlValue(int result)
{
    // A zero result means the plug-in reported no change; only binding objects take the value.
    if (result == 0 || !m_bBinding)
        return;
    const double value = m_pTable[1].value;
    SetControlValue(value);
    SetParamValue(1, value);
}

int CGraphPlugin::OnMouseDown(CPoint point)
{
    // Mouse points are passed relative to the box's top left corner. Only MouseDown resyncs the
    // table; move and up pass the table as the plug-in left it.
    std::lock_guard lock(m_PluginLock);
    if (!m_bNeedsMouse || !HasPlugin())
        return 0;
    SyncParameters();
    int result = 0;
    Guarded([&] { result = m_pPlugin->MouseDown(point.x - m_nX, point.y - m_nY, m_nWidth, m_nHeight, m_pTable.get()); });
    TakeControlValue(result);
    return result;
}

int CGraphPlugin::OnMouseMove(CPoint point)
{
    std::lock_guard lock(m_PluginLock);
    if (!m_bNeedsMouse || !HasPlugin())
        return 0;
    int result = 0;
    Guarded([&] { result = m_pPlugin->MouseMove(point.x - m_nX, point.y - m_nY, m_nWidth, m_nHeight, m_pTable.get()); });
    TakeControlValue(result);
    return result;
}

int CGraphPlugin::OnMouseUp(CPoint point)
{
    std::lock_guard lock(m_PluginLock);
    if (!m_bNeedsMouse || !HasPlugin())
        return 0;
    int result = 0;
    Guarded([&] { result = m_pPlugin->MouseUp(point.x - m_nX, point.y - m_nY, m_nWidth, m_nHeight, m_pTable.get()); });
    TakeControlValue(result);
    return result;
}

int CGraphPlugin::OnButton(int param, int subButton)
{
    std::lock_guard lock(m_PluginLock);
    // Without a plug-in, a button press returns 1.
    if (!HasPlugin())
        return 1;
    int result = 0;
    Guarded([&] { result = m_pPlugin->PushButton(param, subButton, m_pTable.get()); });
    TakeControlValue(result);
    return result;
}

int CGraphPlugin::OnParamChanged(int param)
{
    std::lock_guard lock(m_PluginLock);
    // Only helper objects forward parameter changes to the plug-in.
    if (!m_bHelper || !HasPlugin())
        return 0;
    SyncParameters();
    int result = 0;
    Guarded([&] { result = m_pPlugin->ParameterChanged(m_pTable.get(), param); });
    return result;
}
