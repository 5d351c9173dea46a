// Layered PSD import: every layer with pixels becomes a PNG file with
// transparency, the first one the main image, and each further one an Image
// object blended over the layers below it by a "Blend Layers" object.
//
// The layer files are the project's images from then on, so they go into a
// folder of their own per import (never shared, never reused, never deleted
// with the document). The user's flow is replaced only once at least one
// layer file is written.

#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "imaging/PSDRead.h"
#include "platform/base/Exceptions.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace
{
constexpr int kPsdImageType = 7, kPsdBlendType = 5;
constexpr int kPsdImageFileParam = 1, kPsdImageSizingParam = 2;
constexpr int kPsdBlendOpacityParam = 0, kPsdBlendModeParam = 3;
constexpr int kPsdFolderTries = 10000;

struct PsdLayerFile
{
    CString path, name;
    int blendMode = 0, opacity = 255;
};

// Where the canvas's left (top) edge falls on a layer placed at `at`, worked in 64 bits and
// held to [-canvas, layer]: beyond either end the layer is off the canvas all the same.
int CanvasOffset(int at, int canvas, int layer)
{
    return int(std::clamp<int64_t>(-int64_t(at), -int64_t(canvas), int64_t(std::max(layer, 0))));
}

// Whether the file starts as a Photoshop file does.
bool IsPsdSignature(const CString& path)
{
    char signature[4] = {};
    std::FILE* file = std::fopen(path.ToUtf8().c_str(), "rb");
    if (!file)
        return false;
    const bool read = std::fread(signature, 1, 4, file) == 4;
    std::fclose(file);
    return read && std::memcmp(signature, "8BPS", 4) == 0;
}

CString ShortLayerName(const CString& name)
{
    return name.GetLength() > 23 ? name.Left(21) + u"..." : name;
}
} // namespace

CString CGlowFurnaceDoc::CreatePsdLayerFolder(const CString& psdPath)
{
    const CString parent = gf::PathJoin(gf::GetCommonAppDataFolder(), u"PSD Layers");
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(parent.ToUtf8()), error);
    CString base = gf::PathFileName(psdPath);
    const int dot = base.ReverseFind(u'.');
    if (dot > 0)
        base = base.Left(dot);
    if (base.IsEmpty())
        base = u"layers";
    for (int n = 1; n <= kPsdFolderTries; ++n)
    {
        CString name;
        name.Format(u"%s_%d", static_cast<LPCTSTR>(base), n);
        const CString folder = gf::PathJoin(parent, name);
        // Made here and now, private to the user; an existing one belongs to an earlier import.
        if (::mkdir(folder.ToUtf8().c_str(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            return CString();
    }
    return CString();
}

void CGlowFurnaceDoc::ReadPsdLayers(const CString& path, PSDRead& reader)
{
    // Nothing read is told by the caller, with why.
    if (CheckReadableFile(path) != FileProblem::None)
        return;
    reader.Load(path.ToUtf8().c_str());
}

void CGlowFurnaceDoc::OnImportLayeredPsd()
{
    if (!SaveModified())
        return;
    CString path;
    if (!PromptOpenFileName(u"Load PSD", u"Adobe PhotoShop (*.psd)|*.psd||", u"*.psd", u"*.psd", CString(), path))
        return;
    ImportPsdAsFlow(path);
}

void CGlowFurnaceDoc::ImportPsdAsFlow(const CString& path)
{
    const gf::WaitCursor wait;
    PSDRead reader;
    ReadPsdLayers(path, reader);
    if (!reader.m_strMessage.IsEmpty())
    {
        AskDocumentMessage(u"Can't import this file as flow:\n" + reader.m_strMessage +
                               u"\nMake sure you save the PSD with Maximize Compatibility set to ON",
                           MB_OK);
        return;
    }

    // The reader gives no words when the file cannot be read, is no PSD at all
    // or breaks off within its header.
    if (reader.m_LayerList.IsEmpty())
    {
        FileProblem problem = CheckReadableFile(path);
        if (problem == FileProblem::None && !IsPsdSignature(path))
            problem = FileProblem::NotAPicture;
        else if (problem == FileProblem::None && reader.m_nDocWidth == 0 && reader.m_nDocHeight == 0)
            problem = FileProblem::Damaged;
        if (problem != FileProblem::None)
        {
            ReportFileProblem(path, problem);
            return;
        }
    }

    int width = reader.m_nDocWidth, height = reader.m_nDocHeight;
    if ((width <= 0 || height <= 0) && reader.m_LayerList.GetCount() > 0)
    {
        const CPSDLayer* first = reader.m_LayerList.GetHead();
        width = first->GetWidth(), height = first->GetHeight();
    }
    if (width > PSDRead::kMaxSide || height > PSDRead::kMaxSide)
        width = height = 0; // no canvas beyond what the format holds

    CString folder;
    std::vector<PsdLayerFile> written;
    CStringArray files;
    int index = 0;
    for (POSITION pos = reader.m_LayerList.GetHeadPosition(); pos;)
    {
        CPSDLayer* layer = reader.m_LayerList.GetNext(pos);
        ++index;
        if (!layer || !layer->IsValid() || width <= 0 || height <= 0)
            continue;
        if (folder.IsEmpty())
            folder = CreatePsdLayerFolder(path);
        if (folder.IsEmpty())
            break;
        CQuickBitmap canvas;
        try
        {
            canvas.CropFrom(layer, width, height, CanvasOffset(layer->m_nLeft, width, layer->GetWidth()),
                            CanvasOffset(layer->m_nTop, height, layer->GetHeight()));
        }
        catch (const CMemoryException&)
        {
            canvas.Free(); // too large a canvas: this layer is left out
        }
        catch (const std::bad_alloc&)
        {
            canvas.Free();
        }
        CString name;
        name.Format(u"psd_img%d.png", index);
        const CString file = gf::PathJoin(folder, name);
        if (canvas.IsValid() && CISImageEx::WriteBGRAasPNG(file, canvas.GetBits(), width, height))
        {
            written.push_back({file, layer->m_strName, layer->m_nBlendMode, layer->m_nOpacity});
            files.Add(file);
        }
        layer->Free();
    }

    if (written.empty())
    {
        if (!folder.IsEmpty())
            ::rmdir(folder.ToUtf8().c_str());
        AskDocumentMessage(u"Import Layered PSD\nNo layer of this file could be written; the flow is unchanged.",
                           MB_OK);
        return;
    }

    m_Flow.NewFlow();
    m_nMonitorLockId = 0;
    CGraphNode* mainImage = m_Flow.FindNode(m_Flow.m_nMainImageID);
    if (mainImage && written[0].name.GetLength() < 24)
        mainImage->m_strName = written[0].name;

    int chain = m_Flow.m_nMainImageID;
    int x = 210;
    for (size_t i = 1; i < written.size(); ++i, x += 150)
    {
        const PsdLayerFile& layer = written[i];
        CGraphNode* image = m_Flow.CreateNode(kPsdImageType, 1);
        CGraphNode* blend = m_Flow.CreateNode(kPsdBlendType, 1);
        if (image)
        {
            image->m_nX = x - 30, image->m_nY = 30;
            image->m_Params.SetLabel(kPsdImageFileParam, layer.path);
            image->SetParamValue(kPsdImageSizingParam, 2);
            image->m_strName = ShortLayerName(layer.name);
            m_Flow.AddNode(image);
        }
        if (blend)
        {
            blend->m_nX = x, blend->m_nY = 150;
            blend->SetParamValue(kPsdBlendModeParam, layer.blendMode);
            blend->SetParamValue(kPsdBlendOpacityParam, layer.opacity * (1.0 / 255.0) * 100.0);
            m_Flow.AddNode(blend);
            m_Flow.Connect(chain, blend->m_nID, 2);
            if (image)
                m_Flow.Connect(image->m_nID, blend->m_nID, 1);
            chain = blend->m_nID;
        }
    }
    if (CGraphNode* output = m_Flow.FindNode(m_Flow.m_nOutputID))
    {
        m_Flow.Connect(chain, output->m_nID, 1);
        output->m_nX = 150 * static_cast<int>(written.size()) + 60;
        output->m_nY = 150;
    }
    if (m_pFrame)
    {
        m_pFrame->SetQuickAccessFiles(files, folder);
        m_pFrame->RefreshQuickAccess();
    }
    LoadMainImage(written[0].path, 0);
    // The workspaces show where the new flow starts, the panes and counts its objects.
    RefreshAfterFlowChange();
    m_Flow.StartHistory();
}
