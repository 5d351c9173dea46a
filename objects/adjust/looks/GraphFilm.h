#pragma once
// CGraphFilm, "Film Simulation": recolours through a three-dimensional colour
// lookup image in the Hald layout (a level-L table is an L³ x L³ image holding L²
// entries per channel), chosen from the PNG presets of the program's film folder
// and the user's <Documents>/GlowFurnace/film folder, mixed with the input by a
// strength.

#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "objects/common/ObjectFrame.h"

#include <atomic>
#include <mutex>
#include <vector>

class CGraphFilm : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowStrength,
        kRowPresetsCaption,
        kRowPresets,
        kRowStatus,
        kRowPlaceholder,
        kRowCredits,
        kRowNotice,
    };

    CGraphFilm();
    ~CGraphFilm() override;

    void SerializeData(CArchive& ar, int snapshot) override;
    void GetExportedParam(int index, GraphParameterItem* entry) override;
    void GetExportedParamText(int index, CString& text) override;
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;

    // Lists the presets of both folders, sorted, into row 2 (selection reset to 0).
    // The list and row 2 change at once: a reader on another thread sees the old
    // or the new list, never a part of one.
    void BuildPresetList();
    // Appends the path of every PNG file of folder to list, in the order found.
    static void AddPresetFolder(const CString& folder, std::vector<CString>& list);
    // Maps w x h bottom-up B, G, R, A pixels of in into out through the loaded table,
    // mixed with the input by strength s (0..1): ApplyClut8 a table of 24 bits a pixel,
    // ApplyClut16 one of 48; nothing for a table of the other depth or none. The alpha
    // of out is left alone, or with `alpha` copied from in in the same pass.
    void ApplyClut8(const BYTE* in, BYTE* out, int w, int h, double s, bool alpha = false) const;
    void ApplyClut16(const BYTE* in, BYTE* out, int w, int h, double s, bool alpha = false) const;

    std::vector<CString> GetPresetList() const;
    int GetLevel() const { return m_nLevel; }
    // The row-2 index of the preset whose file name equals name regardless of case
    // (the last such), 0 when none does or name is not a plain file name.
    int FindPreset(const CString& name) const;

    // The folder looked in for the program's "film" folder instead of the program
    // folder ("" restores the program folder).
    static void SetProgramFolderOverride(const CString& folder);
    // Off: the table of fractions is neither built nor used (tests compare both forms).
    void SetFractionTableForTesting(bool on);

private:
    // Loads path into the table and captions row 3 with the outcome.
    void LoadClut(const CString& path);

    mutable std::mutex m_listLock;
    std::vector<CString> m_presets;
    std::atomic<bool> m_bListBuilt{false};
    CString m_strCurrentPath;
    // The table's values as fractions, four doubles per entry, for tables of up to
    // 2^18 entries (8 MB); empty otherwise, and the image's values are scaled per pixel.
    void BuildFractions();
    // Whether a usable table is loaded.
    bool HasTable() const;
    // The mapping from in to out (alpha copied when `alpha`); nothing written when no
    // usable table is loaded.
    void Apply(const BYTE* in, BYTE* out, int w, int h, double s, bool alpha) const;

    int m_nLevel = 0;
    CISImageEx m_clut;
    std::vector<double> m_fractions;
    bool m_bFractionsOff = false;
};
