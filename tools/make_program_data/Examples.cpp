// The welcome page's example projects, built object by object through the flow
// engine and saved as a project file is saved: the project mark, then the flow.

#include "tools/make_program_data/Generated.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

namespace datagen
{
namespace
{
// Type ids and parameter rows of the objects the examples use.
constexpr int kBlendLayers = 5, kGaussianBlur = 12, kTemperature = 85, kVignette = 97;
constexpr int kBlendOpacity = 0, kBlendType = 3, kBlendScreen = 7;
constexpr int kBlurRadius = 0;
// Below the neutral 6500K the correction warms the picture.
constexpr int kTemperatureChoice = 0, kEarlyMorning4300K = 2;
constexpr int kVignetteAmount = 0;

std::string Save(CGraphMaster& flow)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CGlowFurnaceDoc::kProjectMagic;
        flow.Serialize(ar, 0);
        ar.Close();
    }
    const ULONGLONG size = file.GetLength();
    std::string bytes(static_cast<size_t>(size), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(size));
    return bytes;
}

void Set(CGraphMaster& flow, int id, int row, double value)
{
    if (CGraphNode* node = flow.FindNode(id))
        node->SetParamValue(row, value);
}

// Main Image -> Temperature Correction (towards gold) -> Vignette (light) -> Output.
std::string WarmTones()
{
    CGraphMaster flow; // starts as the default flow: Main Image and Output
    const int warm = flow.AddNodeAt(kTemperature, 140, 40, nullptr);
    const int vignette = flow.AddNodeAt(kVignette, 230, 110, nullptr);
    Set(flow, warm, kTemperatureChoice, kEarlyMorning4300K);
    Set(flow, vignette, kVignetteAmount, 35);
    flow.Connect(flow.m_nMainImageID, warm, 1);
    flow.Connect(warm, vignette, 1);
    flow.Connect(vignette, flow.m_nOutputID, 1);
    return Save(flow);
}

// Main Image -> Gaussian Blur -> Blend Layers (input A, screen at half strength)
// over the Main Image (input B) -> Output.
std::string SoftGlow()
{
    CGraphMaster flow; // starts as the default flow: Main Image and Output
    const int blur = flow.AddNodeAt(kGaussianBlur, 140, 30, nullptr);
    const int blend = flow.AddNodeAt(kBlendLayers, 240, 100, nullptr);
    Set(flow, blur, kBlurRadius, 12);
    Set(flow, blend, kBlendOpacity, 50);
    Set(flow, blend, kBlendType, kBlendScreen);
    flow.Connect(flow.m_nMainImageID, blur, 1);
    flow.Connect(blur, blend, 1);
    flow.Connect(flow.m_nMainImageID, blend, 2);
    flow.Connect(blend, flow.m_nOutputID, 1);
    return Save(flow);
}
} // namespace

std::vector<Kind> FactoryKinds()
{
    std::vector<Kind> kinds;
    CGraphMaster flow;
    for (int type : RegisteredNodeTypes())
    {
        if (type < 2 || type >= CGraphMaster::GetNodeTypeCount())
            continue;
        CGraphNode* node = flow.CreateNode(type, 0);
        if (!node)
            continue;
        kinds.push_back({type, node->m_strKeyword.ToUtf8(), node->m_strName.ToUtf8(), node->m_strDescription.ToUtf8(),
                         node->m_nCategory});
        delete node;
    }
    return kinds;
}

std::vector<NamedBytes> ExampleFlows()
{
    return {{"Examples/warm-tones.flow", WarmTones()}, {"Examples/soft-glow.flow", SoftGlow()}};
}
} // namespace datagen
