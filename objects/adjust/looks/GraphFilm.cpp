/*
 * Recolours images through a Hald colour lookup image picked from a list of PNG presets.
 * BuildPresetList gathers and sorts the presets of the program's and the user's film folders.
 * Process builds that list on first use, loads the selected file through LoadClut whenever the
 * selected path changes, and maps every pixel by trilinear interpolation in parallel bands, mixed
 * with the input by strength. LoadClut checks the image's shape and derives the level;
 * BuildFractions then caches the entries as doubles when the table is small enough, otherwise each
 * entry is scaled from the image per pixel. The preset list is shared across threads under
 * m_listLock, and the selection is stored by file name.
 */
#include "objects/adjust/looks/GraphFilm.h"

#include "objects/common/UserData.h"
#include "imaging/SimdLanes.h"
#include "platform/base/Parallel.h"
#include "platform/files/Archive.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

// The lane helpers pass vectors by value; they are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

GF_REGISTER_NODE(NODE_FILM, CGraphFilm)

namespace
{
std::mutex s_programFolderLock;
CString s_programFolderOverride;

// A non-empty override wins over the program folder; the lock pairs with SetProgramFolderOverride,
// which may run on another thread.
CString ProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(s_programFolderLock);
        if (!s_programFolderOverride.IsEmpty())
            return s_programFolderOverride;
    }
    return gf::GetProgramFolder();
}

CString Lower(CString s)
{
    s.MakeLower();
    return s;
}

// The text shown for a preset: its file name without the extension, underscores
// as spaces, the first letter upper case.
CString DisplayName(const CString& path)
{
    CString name = path;
    // Only a separator past the first character cuts the name, and only a dot past the first
    // character ends it, so a bare ".png" keeps its dot.
    const int slash = gf::LastPathSeparator(name);
    if (slash > 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind(u'.');
    if (dot > 0)
        name = name.Left(dot);
    name.Replace(u'_', u' ');
    if (!name.IsEmpty())
    {
        const char16_t first = name[0];
        // A surrogate half is not a character on its own, so it is left as is rather than passed
        // to towupper.
        if (first < 0xD800 || first > 0xDFFF)
            name.SetAt(0, static_cast<char16_t>(std::towupper(static_cast<wint_t>(first))));
    }
    return name;
}

// Entry values as fractions: 8-bit values over 255, 16-bit over 65535.
struct EntryScale8
{
    double v[256];
    // Filled once; the pixel loop then turns a byte into a fraction by lookup instead of division.
    EntryScale8()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = i / 255.0;
    }
};
struct EntryScale16
{
    std::vector<double> v;
    // 65536 doubles (512 KB), held in a vector rather than inline in the object.
    EntryScale16() : v(65536)
    {
        for (int i = 0; i < 65536; ++i)
            v[i] = i / 65535.0;
    }
};

const double* Scale8()
{
    // A function-local static is initialised once, even when several threads make the first call
    // at once.
    static const EntryScale8 scale;
    return scale.v;
}

const double* Scale16()
{
    static const EntryScale16 scale;
    return scale.v.data();
}

// Per input byte: the lower grid index and the fraction toward the next one.
struct GridAxis
{
    int index[256];
    double frac[256];
    explicit GridAxis(int n)
    {
        for (int v = 0; v < 256; ++v)
        {
            // Example with n = 4: v = 128 gives t = 3 * 128 / 255 ≈ 1.506, so index 1 and frac ≈
            // 0.506; v = 255 gives t = 3, clamped below to index 2 with frac 1.
            const double t = (n - 1) * (v / 255.0);
            int i = static_cast<int>(t);
            // Keeps index + 1 inside the table, so the top value interpolates fully onto the last
            // entry; this needs n >= 2, which LoadClut guarantees.
            i = std::max(0, std::min(i, n - 2));
            index[v] = i;
            frac[v] = t - i;
        }
    }
};

// Table entries as three fractions in lanes 0..2 of a vector: read from the
// lookup image's values (byte or 16-bit) through scale, or loaded whole from the
// table of fractions (four doubles per entry).
template <class Entry> struct ImageEntries
{
    const Entry* table;
    const double* scale;
    GF_LANE_INLINE gf::algo::VecD At(size_t i) const
    {
        const Entry* q = table + i * 3;
        // Each entry holds three consecutive values; lane 3 stays 0.
        return gf::algo::VecD{scale[q[0]], scale[q[1]], scale[q[2]], 0};
    }
};
struct FractionEntries
{
    const double* table;
    // Four doubles per entry let one load fill the whole vector; lane 3 was stored as 0 by
    // FractionsOf.
    GF_LANE_INLINE gf::algo::VecD At(size_t i) const { return gf::algo::LoadD(table + i * 4); }
};

// What the pixel kernel needs: the entries of a table of N per channel.
template <class Entries> struct ClutJob
{
    Entries entries;
    const GridAxis* axis;
    int n;
    const BYTE* in;
    BYTE* out;
    double s;
    bool alpha; // also copy the alpha byte from in to out
};

// Pixels p0..p1: trilinear interpolation, red first, then green, then blue, the
// three channels in the lanes of one vector (lane arithmetic is the scalar one).
template <class Entries> GF_LANE_INLINE void ClutPixels(const ClutJob<Entries>* job, long long p0, long long p1)
{
    using gf::algo::VecD;
    const GridAxis& axis = *job->axis;
    const Entries entries = job->entries;
    const size_t n = static_cast<size_t>(job->n);
    const size_t stepG = n, stepB = n * n;
    const double s = job->s;
    // At full strength the mix with the source is skipped.
    const bool pure = s == 1;
    for (long long p = p0; p < p1; ++p)
    {
        const BYTE* src = job->in + p * 4;
        BYTE* dst = job->out + p * 4;
        const int r = src[2], g = src[1], b = src[0];
        const double fr = axis.frac[r], fg = axis.frac[g], fb = axis.frac[b];
        const double nr = 1 - fr, ng = 1 - fg, nb = 1 - fb;
        // Red steps fastest, then green by n, then blue by n², matching stepG and stepB.
        const size_t e = axis.index[r] + n * axis.index[g] + n * n * axis.index[b];
        // The four edges along red are blended first, then pairs along green, then the two results
        // along blue, giving the eight corners weights that sum to 1.
        const VecD c00 = entries.At(e) * nr + entries.At(e + 1) * fr;
        const VecD c10 = entries.At(e + stepG) * nr + entries.At(e + stepG + 1) * fr;
        const VecD c01 = entries.At(e + stepB) * nr + entries.At(e + stepB + 1) * fr;
        const VecD c11 = entries.At(e + stepB + stepG) * nr + entries.At(e + stepB + stepG + 1) * fr;
        const VecD c0 = c00 * ng + c10 * fg;
        const VecD c1 = c01 * ng + c11 * fg;
        VecD v = (c0 * nb + c1 * fb) * 255.0; // R, G, B
        if (!pure)
        {
            const VecD bgra = gf::algo::LoadB4(src);
            // The source bytes arrive as B, G, R, A; the shuffle puts them in R, G, B, A order to
            // line up with the table lanes before mixing.
            v = __builtin_shufflevector(bgra, bgra, 2, 1, 0, 3) * (1 - s) + v * s;
        }
        // Clamped to 0..255 (NaN gives 0), truncated; the pixel is B, G, R.
        const VecD zero = {}, top = {255, 255, 255, 255};
        // A comparison with NaN is false, so a NaN lane becomes 0 here.
        v = v > 0 ? v : zero;
        v = v >= 255 ? top : v;
        // The conversion truncates: 254.9 becomes 254.
        const gf::algo::VecI4 bytes = __builtin_convertvector(v, gf::algo::VecI4);
        if (job->alpha)
        {
            // The three channels and the source alpha are packed into one 32-bit value, low byte
            // first, and written with a single store.
            const UINT32 pixel = static_cast<UINT32>(bytes[2]) | static_cast<UINT32>(bytes[1]) << 8 |
                                 static_cast<UINT32>(bytes[0]) << 16 | static_cast<UINT32>(src[3]) << 24;
            std::memcpy(dst, &pixel, sizeof pixel);
            continue;
        }
        // Without alpha only three bytes are written and dst[3] keeps whatever out held.
        dst[0] = static_cast<BYTE>(bytes[2]);
        dst[1] = static_cast<BYTE>(bytes[1]);
        dst[2] = static_cast<BYTE>(bytes[0]);
    }
}

// Trilinear mapping of every pixel through a table of N entries per channel.
template <class Entries>
void ApplyClut(const Entries& entries, int n, const BYTE* in, BYTE* out, int w, int h, double s, bool alpha)
{
    const GridAxis axis(n);
    const ClutJob<Entries> job{entries, &axis, n, in, out, s, alpha};
    const long long count = static_cast<long long>(w) * h;
    // Work is split into row bands; since pixels are packed at four bytes each, rows y0..y1 are
    // the contiguous pixels y0 * w up to y1 * w.
    gf::ParallelFor(h, gf::BandsFor(h, 8, double(count), 1 << 14),
                    [&](long long y0, long long y1)
                    { gf::LaneKernel<&ClutPixels<Entries>>::Run(&job, y0 * w, y1 * w); });
}

// The lookup image's values as fractions, four per entry (the fourth 0): one load
// per entry in the pixel loop. Empty above kMaxFractionEntries entries.
constexpr size_t kMaxFractionEntries = size_t(1) << 18;
template <class Entry>
void FractionsOf(const Entry* table, const double* scale, size_t entries, std::vector<double>& fractions)
{
    fractions.clear();
    // Example: level 8 gives 64³ = 262144 = 2^18 entries, exactly the limit (8 MB of doubles);
    // level 9 gives 81³ = 531441, so the vector stays empty and Apply scales the image's values
    // per pixel.
    if (entries > kMaxFractionEntries)
        return;
    fractions.resize(entries * 4);
    for (size_t i = 0; i < entries; ++i)
    {
        for (int c = 0; c < 3; ++c)
            fractions[i * 4 + c] = scale[table[i * 3 + c]];
        fractions[i * 4 + 3] = 0;
    }
}
} // namespace

void CGraphFilm::SetProgramFolderOverride(const CString& folder)
{
    // The same lock as ProgramFolder, so a reader sees either the old override or the new one.
    std::lock_guard<std::mutex> lock(s_programFolderLock);
    s_programFolderOverride = folder;
}

namespace
{
constexpr NodeFrame kFilmFrame{.category = CATEGORY_PROCESSING,
                               .width = 90,
                               .height = 60,
                               .box = 0x330066,
                               .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kFilmRows[] = {
    {u"Strength", TYPE_SLIDER, 100, 0, 100},
    {u"Film Presets", TYPE_LABEL, 0, 0, 1},
    {u"", TYPE_COMBO, 0, 0, 0},
    {u"CLUT", TYPE_LABEL, 0, 0, 1},
    {u"GlowFurnace", 100, 0, 0, 1},
    {u"The film presets delivered with GlowFurnace are colour lookup images used under the licence "
     u"given by their authors in the film folder.",
     TYPE_TEXT, 0, 0, 1},
    {u"The trademark names in the Presets are for informational purposes only and to hint at "
     u"similarities with a certain film stock.",
     TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphFilm::CGraphFilm() : CGraphNode(u"Film Simulation", u"Film Simulation", u"Film")
{
    ApplyFrame(*this, kFilmFrame);
    // Rows are added in the order of the row enum, which the row indices used in this file rely
    // on.
    AddRows(*this, kFilmRows);
}

CGraphFilm::~CGraphFilm() = default;

void CGraphFilm::AddPresetFolder(const CString& folder, std::vector<CString>& list)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads never throw: a missing or unreadable folder sets ec, and the loop
    // then adds nothing or stops early.
    fs::directory_iterator it(fs::path(folder.ToUtf8()), ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name == "." || name == "..")
            continue;
        std::error_code dirError;
        // If the check itself fails, dirError is set and the result is false, so the entry is
        // treated as a file.
        if (it->is_directory(dirError))
            continue;
        const CString file = CString::FromUtf8(name);
        // The extension is compared in lower case, so ".PNG" is accepted too.
        if (Lower(gf::PathExtension(file)) != CString(u".png"))
            continue;
        list.push_back(gf::PathJoin(folder, file));
    }
}

void CGraphFilm::BuildPresetList()
{
    std::vector<CString> list;
    // The program folder's presets come first, then the user's, before sorting.
    AddPresetFolder(gf::PathJoin(ProgramFolder(), CString(u"film")), list);
    CUserData user(CString(u"GlowFurnace"), 0);
    AddPresetFolder(user.CreateFolder(CString(u"film")), list);

    // Bubble sort by the lower-case path without its last four characters.
    std::vector<CString> keys;
    keys.reserve(list.size());
    for (const CString& path : list)
    {
        const CString lower = Lower(path);
        // Example: "film/Warm_Tone.PNG" gets the key "film/warm_tone"; a path shorter than four
        // characters gets an empty key.
        keys.push_back(lower.Left(std::max(0, lower.GetLength() - 4)));
    }
    const size_t n = list.size();
    // Bubble sort is stable, so equal keys keep their found order; n - 1 passes are enough for n
    // items.
    for (size_t pass = 1; pass < n; ++pass)
        for (size_t i = 0; i + 1 < n; ++i)
            if (keys[i].Compare(keys[i + 1]) > 0)
            {
                std::swap(keys[i], keys[i + 1]);
                std::swap(list[i], list[i + 1]);
            }

    CString display;
    for (const CString& path : list)
    {
        display += DisplayName(path);
        display += u"|";
    }
    // Drops the trailing bar; an empty list leaves the text empty.
    if (display.GetLength() > 1)
        display = display.Left(display.GetLength() - 1);

    // The list swap and the row redefinition happen under one lock, so readers of m_presets never
    // see a half-built list; the row's maximum becomes the preset count.
    std::lock_guard<std::mutex> lock(m_listLock);
    m_presets.swap(list);
    RedefineParameter(kRowPresets, display, 0, 0, static_cast<double>(m_presets.size()), TYPE_COMBO);
    m_bListBuilt = true;
}

std::vector<CString> CGraphFilm::GetPresetList() const
{
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_presets;
}

int CGraphFilm::FindPreset(const CString& name) const
{
    const CString wanted = Lower(name);
    // Anything that could name a path rather than a file gives the fallback 0.
    if (wanted.IsEmpty() || wanted.Find(u'/') >= 0 || wanted.Find(u'\\') >= 0 || wanted == CString(u"..") ||
        wanted == CString(u"."))
        return 0;
    std::lock_guard<std::mutex> lock(m_listLock);
    int found = 0;
    for (size_t i = 0; i < m_presets.size(); ++i)
        if (Lower(gf::PathFileName(m_presets[i])) == wanted)
            found = static_cast<int>(i);
    return found;
}

void CGraphFilm::SerializeData(CArchive& ar, int)
{
    if (ar.IsStoring())
    {
        // The selection is stored as a file name, not an index, so presets added or resorted later
        // still resolve to the same file.
        const int index = static_cast<int>(GetParamValue(kRowPresets));
        CString name;
        {
            std::lock_guard<std::mutex> lock(m_listLock);
            if (index >= 0 && index < static_cast<int>(m_presets.size()))
                name = gf::PathFileName(m_presets[index]);
        }
        ar << name;
        return;
    }
    // The list is rebuilt before the name is resolved, so the lookup uses the folders as they are
    // now.
    BuildPresetList();
    CString name;
    ar >> name;
    SetParamValue(kRowPresets, FindPreset(name));
}

void CGraphFilm::GetExportedParam(int index, GraphParameterItem* entry)
{
    if (index != kRowPresets || !entry)
        return;
    entry->strLabel = GetParamLabel(kRowPresets);
    entry->dValue = GetParamValue(kRowPresets);
    double min = 0, max = 0;
    m_Params.GetRange(kRowPresets, min, max);
    // Only the maximum of the range is exported; the minimum is read but not used.
    entry->dMax = max;
}

void CGraphFilm::GetExportedParamText(int index, CString& text)
{
    if (index == kRowPresets)
        text = u"<loaded on runtime>";
}

void CGraphFilm::ResetParams()
{
    ResetToDefaults(*this, kFilmRows, {kRowStrength, kRowPresets});
}

void CGraphFilm::LoadClut(const CString& path)
{
    // The path is recorded before loading, failures included, so Process does not retry a failing
    // file on every run until the selection changes.
    m_strCurrentPath = path;
    m_clut.Clear();
    m_fractions.clear();
    m_nLevel = 0;
    if (path.IsEmpty())
        return;
    auto caption = [this](const char16_t* text) { RedefineParameter(kRowStatus, text, 0, 0, 1, TYPE_LABEL); };
    // The 16-bit loader is tried first; only if it fails is the image cleared and loaded again as
    // an ordinary PNG.
    if (m_clut.LoadPNG16(path) == 0 && !m_clut.IsEmpty())
        caption(u"48 bit CLUT loaded");
    else
    {
        m_clut.Clear();
        if (m_clut.Load(path, IMAGEFILE_PNG, 0) == 0 && !m_clut.IsEmpty())
            caption(u"24 bit CLUT loaded");
    }
    if (m_clut.IsEmpty() || (m_clut.m_nBpp != 24 && m_clut.m_nBpp != 48))
    {
        m_clut.Clear();
        caption(u"Invalid CLUT!");
        return;
    }
    const int w = m_clut.m_nWidth;
    int level = 1;
    // Smallest level whose cube reaches the width: 512 x 512 gives level 8 (8³ = 512), so 64
    // entries per channel and 64³ = 262144 entries, one per pixel.
    while (static_cast<long long>(level) * level * level < w)
        ++level;
    // The image must be square with a width that is an exact cube; otherwise the table is dropped.
    if (static_cast<long long>(level) * level * level != w || m_clut.m_nHeight != w)
    {
        m_clut.Clear();
        return;
    }
    // One entry per channel leaves nothing to interpolate between.
    if (level < 2)
    {
        m_clut.Clear();
        caption(u"Invalid CLUT!");
        return;
    }
    m_nLevel = level;
    BuildFractions();
}

int CGraphFilm::Process(CQuickBitmap* input)
{
    if (!BeginProcessUncopied(*this, input))
        return 0;
    const int index = static_cast<int>(GetParamValue(kRowPresets));
    // The list is built lazily on the first run that has not yet built it.
    if (!m_bListBuilt)
        BuildPresetList();
    CString wanted;
    {
        // The path is copied under the lock because BuildPresetList may swap the list from another
        // thread.
        std::lock_guard<std::mutex> lock(m_listLock);
        if (index >= 0 && index < static_cast<int>(m_presets.size()))
            wanted = m_presets[index];
    }
    if (wanted != m_strCurrentPath)
        LoadClut(wanted);
    // The mapping writes every byte of the output, the alpha copied in the same pass, as
    // a copy of the input mapped in place would hold; without a table the output is the
    // input.
    const double s = GetParamValue(kRowStrength) * 0.01;
    // Strength 0..100 became 0..1 above; 100 gives s == 1, the unmixed path in the kernel.
    if (!HasTable())
        m_bmpOutput.CopyFrom(input);
    else if (m_clut.m_nBpp == 48)
        ApplyClut16(input->GetBits(), m_bmpOutput.GetBits(), input->GetWidth(), input->GetHeight(), s, true);
    else
        ApplyClut8(input->GetBits(), m_bmpOutput.GetBits(), input->GetWidth(), input->GetHeight(), s, true);
    return 1;
}

void CGraphFilm::ApplyClut8(const BYTE* in, BYTE* out, int w, int h, double s, bool alpha) const
{
    if (m_clut.m_nBpp == 24)
        Apply(in, out, w, h, s, alpha);
}

void CGraphFilm::ApplyClut16(const BYTE* in, BYTE* out, int w, int h, double s, bool alpha) const
{
    if (m_clut.m_nBpp == 48)
        Apply(in, out, w, h, s, alpha);
}

bool CGraphFilm::HasTable() const
{
    // The same conditions LoadClut enforces, checked again so Apply and Process never index an
    // unloaded or odd-depth table.
    return !m_clut.IsEmpty() && m_nLevel >= 2 && (m_clut.m_nBpp == 24 || m_clut.m_nBpp == 48);
}

void CGraphFilm::Apply(const BYTE* in, BYTE* out, int w, int h, double s, bool alpha) const
{
    if (!HasTable())
        return;
    // The table has level² entries per channel, which GridAxis spreads over the byte range.
    const int n = m_nLevel * m_nLevel;
    // The cached fractions are used when present; otherwise the entries are read from the image
    // and scaled by depth.
    if (!m_fractions.empty())
        ApplyClut(FractionEntries{m_fractions.data()}, n, in, out, w, h, s, alpha);
    else if (m_clut.m_nBpp == 48)
        ApplyClut(ImageEntries<WORD>{reinterpret_cast<const WORD*>(m_clut.GetBits()), Scale16()}, n, in, out, w,
                  h, s, alpha);
    else
        ApplyClut(ImageEntries<BYTE>{m_clut.GetBits(), Scale8()}, n, in, out, w, h, s, alpha);
}

void CGraphFilm::SetFractionTableForTesting(bool on)
{
    // Rebuilt at once, so switching back on restores the cache for the loaded table.
    m_bFractionsOff = !on;
    BuildFractions();
}

void CGraphFilm::BuildFractions()
{
    m_fractions.clear();
    if (m_bFractionsOff || m_clut.IsEmpty() || m_nLevel < 2)
        return;
    // The entry count is n³ = level⁶, the same as the image's pixel count.
    const size_t n = static_cast<size_t>(m_nLevel) * m_nLevel;
    if (m_clut.m_nBpp == 48)
        FractionsOf(reinterpret_cast<const WORD*>(m_clut.GetBits()), Scale16(), n * n * n, m_fractions);
    else if (m_clut.m_nBpp == 24)
        FractionsOf(m_clut.GetBits(), Scale8(), n * n * n, m_fractions);
}
