#pragma once
// PSDRead: reads the layers of a Photoshop file on its own (no composite image). Every
// RGB layer (8 or 16 bits per channel) becomes a CPSDLayer with its position, name, blend mode ("Blend Layers" mode
// numbers), opacity and layer-group number; group names are collected in file order.
// Why nothing (or not everything) was imported is told by m_strMessage.
//
// Everything read from the file is checked against the file and the tables: a damaged
// file gives fewer layers, never a crash.

#include "imaging/QuickBitmap.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <cstdint>
#include <string>
#include <vector>

// One imported layer: the pixels (B, G, R, A, bottom-up) and where and how it is placed.
class CPSDLayer : public CQuickBitmap
{
public:
    int m_nLeft = 0;
    int m_nTop = 0;
    CString m_strName;
    int m_nBlendMode = 0;
    int m_nOpacity = 255; // the file's byte, 0..255
    int m_nGroup = 0;     // 0 outside groups; k: the group named m_GroupNames[k - 1]
};

class PSDRead
{
public:
    static constexpr int kMaxLayers = 100;
    static constexpr int kMaxChannels = 30;
    static constexpr int kMaxSide = 30000; // the format's limit per side, canvas and layers

    struct ChannelRecord
    {
        int id = 0; // 0 red, 1 green, 2 blue, -1 transparency, -2 user mask
        uint32_t length = 0;
        int64_t position = 0; // of the channel's data in the file
        int width = 0;
        int height = 0;
    };

    struct LayerRecord
    {
        int left = 0, top = 0, width = 0, height = 0;
        int channelCount = 0;
        ChannelRecord channels[kMaxChannels];
        char blendKey[4] = {};
        BYTE opacity = 0;
        std::string name;
        int maskLeft = 0, maskTop = 0, maskWidth = 0, maskHeight = 0;
    };

    PSDRead();
    virtual ~PSDRead();
    PSDRead(const PSDRead&) = delete;
    PSDRead& operator=(const PSDRead&) = delete;

    // Reads the file (UTF-8 path). Earlier results are dropped first.
    void Load(const char* path);

    // "Blend Layers" mode of a four-character blend key; unknown keys give 0.
    static int BlendKeyToMode(const char* key);

    int m_nLayerCount = 0;             // records the file announces
    std::vector<LayerRecord> m_Layers; // the records read, at most kMaxLayers
    UINT16 m_nColorMode = 0;
    CTypedPtrList<CPSDLayer*> m_LayerList; // owned; file order, bottom layer first
    CString m_strMessage;
    CStringArray m_GroupNames;
    int m_nDocWidth = 0;
    int m_nDocHeight = 0;

    class File; // checked reads of the file being loaded (PSDRead.cpp)

private:
    void Clear();
    bool ReadLayerSection(File& f);
    void ProduceLayer(File& f, const LayerRecord& rec);
    bool ApplyUserMasks(File& f, const LayerRecord& rec, CPSDLayer& layer, bool& zip);
    bool CompositeFits(File& f, uint32_t channels);

    int m_nGroupCounter = 0;
    bool m_bInGroup = false;
    int m_nBytesPerSample = 1;  // 2 in 16-bit files: each sample keeps its high byte
    int64_t m_nImageDataAt = -1; // where the composite picture starts
    CStringArray m_EmptiedLayers; // names of the layers whose ZIP data was left unread
};
