// Fonts through fontconfig and FreeType, text drawn with Cairo in grey levels, and
// the text layout of DrawText.

#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiInternal.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace gf::gdi
{
// One realisation of a LOGFONT: the Cairo scaled font plus Windows-style metrics. It is shared
// through shared_ptr by every Font whose key matches in g_realised. Callers hold the shared_ptr
// while they measure and draw, so it outlives a Font deleted in the meantime.
struct FontData
{
    // Null when fontconfig found no file or FreeType could not load it. Measuring then gives 0,
    // DrawRun draws nothing, and tm stays all zero.
    cairo_scaled_font_t* scaled = nullptr;
    TEXTMETRIC tm{};
    // The underline's pixel offset below the baseline, and the thickness of the underline and
    // strike-out bars. RealiseNew sets both from the em size.
    double underlinePos = 1;
    double lineThickness = 1;
    ~FontData()
    {
        // Destroyed under the text lock, like every other use of the scaled font.
        if (scaled)
        {
            const auto lock = gf::LockText();
            cairo_scaled_font_destroy(scaled);
        }
    }
};

Font::~Font() = default;

namespace
{
// A loaded font file with its metrics in font units (upem per em). LoadFace reads it once and
// caches it in g_faces.
struct FaceEntry
{
    FT_Face ft = nullptr;
    cairo_font_face_t* face = nullptr;
    // Stays 2048 when the font reports 0 units per em.
    int upem = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int lineGap = 0;
    int avgWidth = 0;
    int maxWidth = 0;
    bool fixedPitch = false;
    bool fromBoldFile = false;
};

// The FreeType library is made on the first LoadFace. Faces are cached by file, face index and the
// two synthesis flags and are never removed, so pointers LoadFace returns stay valid.
FT_Library g_ft = nullptr;
std::map<std::tuple<std::string, int, bool, bool>, FaceEntry> g_faces;

// Returns the cached face for the key, or loads it. It is reached only from RealiseNew, which
// Realise calls under LockText, so the globals are not locked here. A file that fails to load
// returns null and is not cached, so it is tried again next time.
const FaceEntry* LoadFace(const std::string& file, int index, bool synthBold, bool synthItalic)
{
    auto key = std::make_tuple(file, index, synthBold, synthItalic);
    auto it = g_faces.find(key);
    if (it != g_faces.end())
        return &it->second;
    // If FreeType cannot start, g_ft stays null and the next call tries again.
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0)
        return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(g_ft, file.c_str(), index, &ft) != 0)
        return nullptr;
    FaceEntry e;
    e.ft = ft;
    e.upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    e.fixedPitch = FT_IS_FIXED_WIDTH(ft);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // Line spacing comes from the OS/2 win ascent and descent when the table is there, its version
    // is not 0xFFFF and the two sum above 0. Otherwise it comes from the face's ascender and
    // descender, with the descender negated because FreeType gives it as negative below the
    // baseline.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    {
        e.winAscent = os2->usWinAscent;
        e.winDescent = os2->usWinDescent;
        e.avgWidth = os2->xAvgCharWidth;
    }
    else
    {
        e.winAscent = ft->ascender;
        e.winDescent = -ft->descender;
    }
    // With no average width from the table, half an em is used, e.g. 1024 for 2048 upem.
    if (e.avgWidth <= 0)
        e.avgWidth = e.upem / 2;
    // Line spacing beyond ascent plus descent, never negative. E.g. height 2355, ascender 1854 and
    // descender -434 give 2355 - 2288 = 67.
    e.lineGap = std::max(0, int(ft->height) - (ft->ascender - ft->descender));
    e.maxWidth = int(ft->bbox.xMax - ft->bbox.xMin);
    // The synthesis flags below ask Cairo to embolden or slant the outlines when the matched file
    // lacks the requested weight or slant.
    e.face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    unsigned synth = 0;
    if (synthBold)
        synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (synthItalic)
        synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synth)
        cairo_ft_font_face_set_synthesize(e.face, synth);
    return &g_faces.emplace(key, e).first->second;
}

// Lowercases byte by byte for the case-insensitive comparison in MapFaceName.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Stops at the first null or at LF_FACESIZE units, so an unterminated name still ends at the
// array's end.
CString FaceOf(const LOGFONT& lf)
{
    int n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    return CString(lf.lfFaceName, n);
}

// The file and face index fontconfig chose, plus the weight and slant it actually gave. The
// regular and roman defaults remain where fontconfig gives no value, and file stays empty when
// nothing matched.
struct Match
{
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// fontconfig's answer for a family, weight and slant; asked once per combination.
const Match& MatchFont(const std::string& family, int weight, bool italic)
{
    // Never cleared, and misses are cached too: a family with no match keeps an empty file and is
    // not asked again. There is no lock here because the only caller, RealiseNew, runs under
    // LockText.
    static std::map<std::tuple<std::string, int, bool>, Match> cache;
    auto key = std::make_tuple(family, weight, italic);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    Match m;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The weight is converted from the OpenType scale (400 regular, 700 bold) to fontconfig's
    // scale.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only scalable fonts are accepted, since every realisation scales outlines.
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Configuration substitution and then default substitution must run before FcFontMatch, which
    // fills the fields left unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (match)
    {
        FcChar8* s = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch)
            m.file = reinterpret_cast<const char*>(s);
        // A missing index, weight or slant leaves the Match default in place.
        FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &m.weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &m.slant);
        FcPatternDestroy(match);
    }
    return cache.emplace(key, m).first->second;
}

// Realised fonts by everything of the LOGFONT that changes the result: fonts are
// made and deleted around single captions, so equal ones share their realisation.
using FontKey = std::tuple<std::u16string, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, BYTE>;
// Realisations keyed by FontKey. The map is cleared whole once it reaches 512 entries.
std::map<FontKey, std::shared_ptr<FontData>> g_realised;

std::shared_ptr<FontData> RealiseNew(const LOGFONT& lf);

// Returns the font's own realisation if it has one. Otherwise it returns the shared one for an
// equal LOGFONT, or makes a new one and stores it in both places. The lock covers the maps and the
// Cairo calls in RealiseNew.
std::shared_ptr<FontData> Realise(Font* f)
{
    const auto lock = gf::LockText();
    if (f->data)
        return f->data;
    const LOGFONT& lf = f->lf;
    const FontKey key(FaceOf(lf).str(), lf.lfHeight, lf.lfWidth, lf.lfWeight, lf.lfItalic, lf.lfUnderline,
                      lf.lfStrikeOut, lf.lfQuality, lf.lfPitchAndFamily);
    auto it = g_realised.find(key);
    if (it != g_realised.end())
        return f->data = it->second;
    // Clearing drops only the map's references. Fonts that already hold data keep it, and later
    // equal fonts are realised anew.
    if (g_realised.size() >= 512)
        g_realised.clear();
    return f->data = g_realised[key] = RealiseNew(lf);
}

std::shared_ptr<FontData> RealiseNew(const LOGFONT& lf)
{
    // A weight of 0 or below means FW_NORMAL.
    const int weight = lf.lfWeight > 0 ? int(lf.lfWeight) : FW_NORMAL;
    const bool italic = lf.lfItalic != 0;
    const Match& match = MatchFont(MapFaceName(FaceOf(lf)), weight, italic);
    const std::string& file = match.file;
    const int index = match.index, gotWeight = match.weight, gotSlant = match.slant;
    auto data = std::make_shared<FontData>();
    // Bold is synthesised when at least FW_SEMIBOLD was asked for and fontconfig chose something
    // lighter than demibold. Italic is synthesised when italic was asked for and the match is
    // roman; an oblique match counts as slanted.
    const bool synthBold = weight >= FW_SEMIBOLD && gotWeight < FC_WEIGHT_DEMIBOLD;
    const bool synthItalic = italic && gotSlant == FC_SLANT_ROMAN;
    const FaceEntry* e = file.empty() ? nullptr : LoadFace(file, index, synthBold, synthItalic);
    // With no file, the result is an empty realisation: a null scaled font and zero metrics.
    if (!e)
        return data;
    double em;
    // A negative height is the em size in pixels. A positive height is the cell height (ascent
    // plus descent), and 0 means a 16-pixel cell. E.g. lfHeight 16 with upem 2048, win ascent 1854
    // and win descent 434 gives em = 16 * 2048 / 2288 ≈ 14.32.
    if (lf.lfHeight < 0)
        em = -double(lf.lfHeight);
    else
    {
        const double cell = lf.lfHeight > 0 ? lf.lfHeight : 16.0;
        em = cell * e->upem / double(e->winAscent + e->winDescent);
    }
    // k is pixels per font unit.
    const double k = em / e->upem;
    cairo_matrix_t fm, ctm;
    double sx = em;
    // A positive lfWidth stretches the x scale so the average character width comes out as
    // lfWidth. E.g. em 16, upem 2048 and avgWidth 1000 give a natural 7.81 pixels, and lfWidth 10
    // makes sx = 10 / 7.81 * 16 ≈ 20.48.
    if (lf.lfWidth > 0 && e->avgWidth > 0)
        sx = lf.lfWidth / (e->avgWidth * k) * em;
    cairo_matrix_init_scale(&fm, sx, em);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* opt = cairo_font_options_create();
    // Only NONANTIALIASED_QUALITY turns antialiasing off; every other quality draws grey levels.
    cairo_font_options_set_antialias(opt, lf.lfQuality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE
                                                                                 : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_SLIGHT);
    // Metric hinting rounds advances to whole pixels, so measured widths match what is drawn.
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
    data->scaled = cairo_scaled_font_create(e->face, &fm, &ctm, opt);
    cairo_font_options_destroy(opt);
    TEXTMETRIC& tm = data->tm;
    // With the example above (em 14.32, k ≈ 0.00699), ascent 12.96 rounds to 13 and descent 3.03
    // to 3. That gives height 16 and internal leading 16 - 14 = 2.
    tm.tmAscent = LONG(std::lround(e->winAscent * k));
    tm.tmDescent = LONG(std::lround(e->winDescent * k));
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LONG(std::lround(em)));
    tm.tmExternalLeading = LONG(std::lround(e->lineGap * k));
    // Widths include the horizontal stretch sx / em.
    tm.tmAveCharWidth = LONG(std::lround(e->avgWidth * k * sx / em));
    tm.tmMaxCharWidth = LONG(std::lround(e->maxWidth * k * sx / em));
    tm.tmWeight = weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // As on Windows, the low bit set means a variable-pitch font; 4 = outline font.
    tm.tmPitchAndFamily = BYTE((e->fixedPitch ? 0 : 1) | 4 | (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;
    // E.g. em 24 puts the underline 2 pixels below the baseline, with thickness 2 (24 / 14 ≈ 1.7,
    // rounded). Neither value goes below 1.
    data->underlinePos = std::max(1.0, std::round(em / 10.0));
    data->lineThickness = std::max(1.0, std::round(em / 14.0));
    return data;
}

Font* CurrentFont(DC* dc)
{
    // A DC with no font selected uses the SYSTEM_FONT stock object.
    return dc->st.font ? dc->st.font : static_cast<Font*>(Stock(SYSTEM_FONT));
}

// Width in pixels of a UTF-8 run: Cairo's rounded advance plus `extra` for each counted character.
// The caller supplies charCount, and Measure passes UTF-16 units, so a surrogate pair counts
// twice. An empty run or a missing scaled font measures 0, with no extra added.
int MeasureUtf8(const FontData& fd, const std::string& utf8, int charCount, int extra)
{
    if (!fd.scaled || utf8.empty())
        return 0;
    cairo_text_extents_t ext;
    const auto lock = gf::LockText();
    cairo_scaled_font_text_extents(fd.scaled, utf8.c_str(), &ext);
    return int(std::lround(ext.x_advance)) + extra * charCount;
}

int Measure(const FontData& fd, std::u16string_view s, int extra)
{
    return MeasureUtf8(fd, gf::Utf16ToUtf8(s), int(s.size()), extra);
}

// Draws one run with its top-left cell corner at device (x, y).
void DrawRun(DC* dc, const Target& t, const std::vector<RECT>& clip, const FontData& fd, int x, int y,
             std::u16string_view s, int underlineAt)
{
    // Without a scaled font, or with an empty clip, nothing is drawn, not even the background.
    if (!fd.scaled || clip.empty())
        return;
    const std::string utf8 = gf::Utf16ToUtf8(s);
    const int width = MeasureUtf8(fd, utf8, int(s.size()), dc->st.charExtra);
    // An opaque background fills the whole cell height from x across the measured width, inside
    // the clip.
    if (dc->st.bkMode == OPAQUE)
    {
        Painter p(t, clip, R2_COPYPEN);
        for (int yy = y; yy < y + fd.tm.tmHeight; ++yy)
            p.Span(yy, x, x + width, dc->st.bkColor);
    }
    if (s.empty())
        return;
    const Font* f = CurrentFont(dc);
    // LockText is recursive, so the MeasureUtf8 calls below may lock it again while it is held
    // here.
    const auto lock = gf::LockText();
    cairo_t* cr = cairo_create(t.surface);
    // x, y and the clip rectangles are all taken relative to the target origin ox, oy.
    cairo_translate(cr, t.ox, t.oy);
    for (const RECT& r : clip)
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    cairo_set_scaled_font(cr, fd.scaled);
    const COLORREF c = dc->st.textColor;
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    const double baseline = y + fd.tm.tmAscent;
    // Without character spacing, the run is shown in one call. With it, each UTF-16 unit is shown
    // on its own, and the pen moves by that unit's measured width plus charExtra, which matches
    // the width measured above.
    if (dc->st.charExtra == 0)
    {
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, utf8.c_str());
    }
    else
    {
        double cx = x;
        for (size_t i = 0; i < s.size(); ++i)
        {
            const std::string one = gf::Utf16ToUtf8(s.substr(i, 1));
            cairo_move_to(cr, cx, baseline);
            cairo_show_text(cr, one.c_str());
            cx += MeasureUtf8(fd, one, 1, dc->st.charExtra);
        }
    }
    // Bars are filled without antialiasing so their edges land on whole pixels.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    auto bar = [&](double x0, double w, double yTop)
    {
        cairo_rectangle(cr, x0, yTop, w, fd.lineThickness);
        cairo_fill(cr);
    };
    if (f->lf.lfUnderline)
        bar(x, width, baseline + fd.underlinePos);
    // The strike-out bar sits a third of the ascent above the baseline, rounded. E.g. ascent 13
    // with the baseline at 113 gives y = round(108.67) = 109.
    if (f->lf.lfStrikeOut)
        bar(x, width, std::round(baseline - fd.tm.tmAscent / 3.0));
    // The mnemonic mark goes one pixel below the baseline, under the character at underlineAt,
    // offset by the width of the text before it. A value of -1, or an index past the end, draws no
    // mark.
    if (underlineAt >= 0 && size_t(underlineAt) < s.size())
    {
        const int a = Measure(fd, s.substr(0, size_t(underlineAt)), dc->st.charExtra);
        const int w = Measure(fd, s.substr(size_t(underlineAt), 1), dc->st.charExtra);
        bar(x + a, w, baseline + 1);
    }
    cairo_destroy(cr);
    cairo_surface_flush(t.surface);
}

// Cuts each clip rectangle to r and drops rectangles left empty. The result may be empty, and
// DrawRun then draws nothing.
std::vector<RECT> IntersectClip(const std::vector<RECT>& clip, RECT r)
{
    std::vector<RECT> out;
    for (const RECT& c : clip)
    {
        RECT i{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
               std::min(c.bottom, r.bottom)};
        if (i.left < i.right && i.top < i.bottom)
            out.push_back(i);
    }
    return out;
}
} // namespace
} // namespace gf::gdi

using namespace gf::gdi;

namespace gf
{
// Compared case-insensitively against the three lists. An empty name maps like the sans names, and
// a name in no list goes to fontconfig as given, keeping its case.
std::string MapFaceName(const CString& face)
{
    const std::string f = Lower(face.ToUtf8());
    static const char* const sans[] = {
        "",          "ms sans serif", "ms shell dlg", "ms shell dlg 2", "microsoft sans serif",
        "tahoma",    "arial",         "segoe ui",     "verdana",        "system",
        "helvetica", "small fonts"};
    static const char* const mono[] = {"courier",        "courier new", "consolas",
                                       "lucida console", "fixedsys",    "terminal"};
    static const char* const serif[] = {"times", "times new roman", "ms serif"};
    for (const char* s : sans)
        if (f == s)
            return "Liberation Sans";
    for (const char* s : mono)
        if (f == s)
            return "Liberation Mono";
    for (const char* s : serif)
        if (f == s)
            return "Liberation Serif";
    return face.ToUtf8();
}

// One process-wide recursive mutex guards FreeType, fontconfig and Cairo font use. It is recursive
// because holders call code that locks again, such as Realise clearing a map whose FontData
// destructors lock.
std::unique_lock<std::recursive_mutex> LockText()
{
    static std::recursive_mutex textMutex;
    return std::unique_lock<std::recursive_mutex>(textMutex);
}

// Unlike MatchFont, this asks fontconfig every time and does not require a scalable font. It
// returns only the file path, which is empty when nothing matches.
std::string ResolveFontFile(const CString& face, int weight, bool italic)
{
    const auto lock = LockText();
    const std::string family = MapFaceName(face);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    std::string file;
    if (match)
    {
        FcChar8* s = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch)
            file = reinterpret_cast<const char*>(s);
        FcPatternDestroy(match);
    }
    return file;
}

LOGFONT SystemFont()
{
    LOGFONT lf{};
    // A negative height, so the em is 12 pixels. sizeof face includes the terminator, which is
    // copied too.
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    const char16_t face[] = u"Segoe UI";
    std::memcpy(lf.lfFaceName, face, sizeof face);
    return lf;
}

// Distinct family names of scalable fonts, in fontconfig's order. Each pattern contributes its
// first family name, and a linear search drops repeats.
std::vector<CString> InstalledFontFamilies()
{
    const auto lock = LockText();
    std::vector<CString> names;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pat, fields);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pat);
    if (!fonts)
        return names;
    for (int i = 0; i < fonts->nfont; ++i)
    {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        const CString name = CString::FromUtf8(reinterpret_cast<const char*>(family));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    FcFontSetDestroy(fonts);
    return names;
}
} // namespace gf

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return nullptr;
    auto* f = new Font;
    f->lf = *lf;
    // The face name is always terminated, even when the caller filled all LF_FACESIZE units.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCTSTR face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    // lf starts zeroed and at most LF_FACESIZE - 1 units are copied, so the name stays terminated.
    // A null face leaves it empty, which MapFaceName treats like the sans names.
    if (face)
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            lf.lfFaceName[i] = face[i];
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm)
{
    auto dc = AsDC(hdc);
    if (!dc || !tm)
        return FALSE;
    *tm = Realise(CurrentFont(dc))->tm;
    return TRUE;
}

int GetTextFace(HDC hdc, int count, LPTSTR face)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return 0;
    const CString name = FaceOf(CurrentFont(dc)->lf);
    // With no buffer, returns the length needed including the terminator.
    if (!face)
        return name.GetLength() + 1;
    // At most count - 1 units are copied, then a terminator. E.g. a five-unit name with count 4
    // writes three units and returns 3. A count of 0 or less writes nothing and returns 0.
    const int n = std::min(count - 1, name.GetLength());
    if (n < 0)
        return 0;
    std::copy(name.GetString(), name.GetString() + n, face);
    face[n] = 0;
    return n;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int length, LPSIZE size)
{
    auto dc = AsDC(hdc);
    // A null text is accepted only with length 0, which measures 0 wide but still one line high.
    if (!dc || !size || length < 0 || (!text && length > 0))
        return FALSE;
    auto fd = Realise(CurrentFont(dc));
    size->cx = length ? Measure(*fd, std::u16string_view(text, size_t(length)), dc->st.charExtra) : 0;
    size->cy = fd->tm.tmHeight;
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int length)
{
    auto dc = AsDC(hdc);
    if (!dc || length < 0 || (!text && length > 0))
        return FALSE;
    auto fd = Realise(CurrentFont(dc));
    // A null text with length 0 becomes an empty view.
    const std::u16string_view s(text ? text : u"", size_t(length));
    const int width = Measure(*fd, s, dc->st.charExtra);
    const UINT align = dc->st.textAlign;
    if (align & TA_UPDATECP)
    {
        x = dc->st.curPos.x;
        y = dc->st.curPos.y;
    }
    int left = x;
    // TA_CENTER includes the TA_RIGHT bit, so the whole mask is tested first; TA_BASELINE likewise
    // includes TA_BOTTOM. E.g. with width 40 at x 100, centred text starts at 80 and right-aligned
    // text at 60.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - fd->tm.tmAscent;
    else if (align & TA_BOTTOM)
        top = y - fd->tm.tmHeight;
    // The current position moves past the text; centred text leaves it in place.
    if ((align & TA_UPDATECP) && (align & TA_CENTER) != TA_CENTER)
        dc->st.curPos.x = (align & TA_RIGHT) ? x - width : x + width;
    else if (!(align & TA_UPDATECP) && g_recordings.load(std::memory_order_relaxed) &&
             KeepCall(dc.get(), nullptr,
                      [x, y, kept = std::u16string(s)](HDC d) { TextOut(d, x, y, kept.data(), int(kept.size())); }))
        return TRUE;
    // Drawing happens now in three cases: TA_UPDATECP moved the current position (such calls never
    // go to KeepCall), no recording was active, or KeepCall declined. The declined lambda would
    // have repeated this TextOut with its own copy of the text. An invalid target still returns
    // TRUE.
    const Target t = GetTarget(dc);
    if (!t.Valid())
        return TRUE;
    const std::vector<RECT> clip = ClipRects(dc, t);
    // DrawRun takes device coordinates, so the DC's offsets are added to the aligned position.
    DrawRun(dc, t, clip, *fd, left + OffX(dc), top + OffY(dc), s, -1);
    MarkDirty(t);
    return TRUE;
}

namespace
{
struct Line
{
    std::u16string text;
    // Index into text of the character to underline as a mnemonic, or -1 for none.
    int underline = -1;
};

// Paints laid-out lines of DrawText, the first at logical y.
void PaintLines(DC* dc, const FontData& fd, const std::vector<Line>& lines, const RECT& rect, int y, UINT fmt,
                int lineH)
{
    const Target t = GetTarget(dc);
    if (!t.Valid())
        return;
    const int extra = dc->st.charExtra;
    std::vector<RECT> clip = ClipRects(dc, t);
    // Unless DT_NOCLIP is set, drawing is also cut to the layout rectangle, shifted into device
    // coordinates like the text.
    if (!(fmt & DT_NOCLIP))
        clip = IntersectClip(clip, RECT{rect.left + OffX(dc), rect.top + OffY(dc), rect.right + OffX(dc),
                                        rect.bottom + OffY(dc)});
    // With DT_HIDEPREFIX, prefixes stay removed but no mnemonic mark is drawn.
    const bool hidePrefix = (fmt & DT_HIDEPREFIX) != 0;
    int ly = y;
    for (const Line& l : lines)
    {
        const int w = Measure(fd, l.text, extra);
        int x = rect.left;
        // E.g. with a rect from 0 to 100 and a 40-pixel line, a centred line starts at x 30 and a
        // right-aligned one at 60.
        if (fmt & DT_CENTER)
            x = (rect.left + rect.right - w) / 2;
        else if (fmt & DT_RIGHT)
            x = rect.right - w;
        DrawRun(dc, t, clip, fd, x + OffX(dc), ly + OffY(dc), l.text, hidePrefix ? -1 : l.underline);
        ly += lineH;
    }
    MarkDirty(t);
}

// Removes prefix characters: "&&" is "&", "&x" underlines x.
std::u16string StripPrefix(std::u16string_view s, int& underline)
{
    // E.g. "&File" gives "File" with underline 0, and "A&&B" gives "A&B" with none. Only the first
    // marked character counts, and a lone trailing '&' is dropped.
    std::u16string out;
    underline = -1;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == u'&')
        {
            if (i + 1 >= s.size())
                break;
            ++i;
            if (s[i] != u'&' && underline < 0)
                underline = int(out.size());
        }
        out += s[i];
    }
    return out;
}

// The longest prefix of `s` that fits `maxWidth` followed by "...".
std::u16string WithEllipsis(const FontData& fd, const std::u16string& s, int maxWidth, int extra)
{
    static const std::u16string dots = u"...";
    // Text that fits is returned unchanged, so callers detect shortening by comparing.
    if (Measure(fd, s, extra) <= maxWidth)
        return s;
    size_t lo = 0, hi = s.size();
    // Binary search on the kept length; widths grow with length.
    while (lo < hi)
    {
        // mid rounds up so lo always advances. lo ends as the longest kept length whose prefix
        // plus dots fits, which relies on widths growing with length.
        const size_t mid = (lo + hi + 1) / 2;
        if (Measure(fd, s.substr(0, mid) + dots, extra) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    // If not even bare dots fit, dots are dropped from the end until the rest fits, down to an
    // empty string.
    if (lo > 0 || Measure(fd, dots, extra) <= maxWidth)
        return s.substr(0, lo) + dots;
    std::u16string d = dots;
    while (!d.empty() && Measure(fd, d, extra) > maxWidth)
        d.pop_back();
    return d;
}

// `s` shortened in the middle to fit `maxWidth`: a path keeps its last part (from
// its last separator on) whole and loses the end of what comes before it; text
// without a separator, or whose last part alone does not fit, keeps as much of its
// beginning as of its end. Returns the length of the beginning kept in `head`.
std::u16string WithMiddleEllipsis(const FontData& fd, const std::u16string& s, int maxWidth, int extra,
                                  size_t& head)
{
    static const std::u16string dots = u"...";
    head = s.size();
    if (Measure(fd, s, extra) <= maxWidth)
        return s;
    // A separator at index 0 does not count, so "/file" is shortened as plain text.
    const size_t slash = s.find_last_of(u"/\\");
    if (slash != std::u16string::npos && slash > 0)
    {
        // tail includes the separator. E.g. "C:\dir\file.txt" keeps "\file.txt" and shortens
        // "C:\dir" from its end.
        const std::u16string tail = s.substr(slash);
        if (Measure(fd, dots + tail, extra) <= maxWidth)
        {
            size_t lo = 0, hi = slash;
            while (lo < hi)
            {
                const size_t mid = (lo + hi + 1) / 2;
                if (Measure(fd, s.substr(0, mid) + dots + tail, extra) <= maxWidth)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            head = lo;
            return s.substr(0, lo) + dots + tail;
        }
    }
    // Kept characters, split evenly between the two ends (the beginning takes the odd one).
    auto cut = [&s](size_t kept) { return s.substr(0, (kept + 1) / 2) + dots + s.substr(s.size() - kept / 2); };
    // E.g. keeping 5 characters of "abcdefgh" gives "abc...gh". Keeping all of them would be s
    // itself, already known not to fit, so the search tops out at s.size() - 1.
    size_t lo = 0, hi = s.size() - 1;
    while (lo < hi)
    {
        const size_t mid = (lo + hi + 1) / 2;
        if (Measure(fd, cut(mid), extra) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    // head matches the number of beginning characters that cut keeps.
    head = (lo + 1) / 2;
    if (lo > 0 || Measure(fd, dots, extra) <= maxWidth)
        return cut(lo);
    // Even "..." does not fit, so WithEllipsis trims the dots and no character of s is kept.
    head = 0;
    return WithEllipsis(fd, s, maxWidth, extra);
}
} // namespace

namespace gf
{
std::u16string CompactPath(HDC hdc, std::u16string_view text, int width)
{
    auto dc = AsDC(hdc);
    const std::u16string s(text);
    // A bad DC returns the text unchanged. A negative width counts as 0.
    if (!dc)
        return s;
    auto fdp = Realise(CurrentFont(dc));
    size_t head = 0;
    return WithMiddleEllipsis(*fdp, s, std::max(0, width), dc->st.charExtra, head);
}
} // namespace gf

// Splits the text into lines, wraps and shortens them as the format asks, and then either measures
// them (DT_CALCRECT) or paints them. Returns the height used, or 0 on a bad argument.
int DrawText(HDC hdc, LPCTSTR text, int length, LPRECT rect, UINT fmt)
{
    auto dc = AsDC(hdc);
    if (!dc || !rect || !text)
        return 0;
    // A negative length means the text is null-terminated.
    if (length < 0)
    {
        length = 0;
        while (text[length])
            ++length;
    }
    auto fdp = Realise(CurrentFont(dc));
    const FontData& fd = *fdp;
    const int extra = dc->st.charExtra;
    // A tab is blank: eight spaces with DT_EXPANDTABS, else one (a font has no glyph for
    // it and would draw its box for a missing character).
    std::u16string src;
    src.reserve(size_t(length));
    for (char16_t ch : std::u16string_view(text, size_t(length)))
        if (ch != u'\t')
            src += ch;
        else
            src += (fmt & DT_EXPANDTABS) ? u"        " : u" ";
    const int width = rect->right - rect->left;
    // Split into lines.
    std::vector<std::u16string> raw;
    // DT_SINGLELINE drops CR and LF and joins the pieces into one line.
    if (fmt & DT_SINGLELINE)
    {
        std::u16string one;
        for (char16_t ch : src)
            if (ch != u'\r' && ch != u'\n')
                one += ch;
        raw.push_back(one);
    }
    else
    {
        std::u16string cur;
        for (size_t i = 0; i < src.size(); ++i)
        {
            if (src[i] == u'\r' || src[i] == u'\n')
            {
                raw.push_back(cur);
                cur.clear();
                // CR, LF and CR LF each end one line, and a trailing break leaves an empty last
                // line. E.g. a, CR LF, b, LF gives the lines a, b and an empty one.
                if (src[i] == u'\r' && i + 1 < src.size() && src[i + 1] == u'\n')
                    ++i;
            }
            else
                cur += src[i];
        }
        raw.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::u16string& r : raw)
    {
        Line whole;
        // Prefixes are stripped before wrapping, so widths are measured on the text as drawn.
        whole.text = (fmt & DT_NOPREFIX) ? r : StripPrefix(r, whole.underline);
        if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE))
        {
            lines.push_back(whole);
            continue;
        }
        // Greedy word wrap at spaces; a word wider than the rectangle keeps its own line.
        const std::u16string& s = whole.text;
        size_t start = 0;
        while (true)
        {
            size_t fitEnd = std::u16string::npos;
            // fitEnd becomes the end of the longest run of whole words from start that fits. If
            // even the first word is too wide, it ends after that word. An empty line yields one
            // empty Line, so it keeps its height.
            size_t scan = start;
            while (true)
            {
                size_t next = s.find(u' ', scan);
                if (next == std::u16string::npos)
                    next = s.size();
                const bool fits = Measure(fd, s.substr(start, next - start), extra) <= width;
                if (!fits && fitEnd != std::u16string::npos)
                    break;
                fitEnd = next;
                if (!fits || next >= s.size())
                    break; // the end, or an over-long first word on a line of its own
                scan = next + 1;
            }
            Line l;
            l.text = s.substr(start, fitEnd - start);
            // The mnemonic moves into the line that holds it, relative to that line's start. A
            // mark on a dropped space is lost.
            if (whole.underline >= int(start) && whole.underline < int(fitEnd))
                l.underline = whole.underline - int(start);
            lines.push_back(l);
            start = fitEnd;
            // Spaces at the break are dropped, not carried to the next line.
            while (start < s.size() && s[start] == u' ')
                ++start;
            if (start >= s.size())
                break;
        }
    }
    // DT_PATH_ELLIPSIS takes precedence over the end ellipses, and DT_WORD_ELLIPSIS is handled the
    // same as DT_END_ELLIPSIS.
    if (fmt & DT_PATH_ELLIPSIS)
        for (Line& l : lines)
        {
            size_t head = 0;
            const std::u16string e = WithMiddleEllipsis(fd, l.text, width, extra, head);
            if (e != l.text)
            {
                // The mark stays only on a character still drawn where it was.
                if (l.underline >= int(head))
                    l.underline = -1;
                l.text = e;
            }
        }
    else if (fmt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Line& l : lines)
        {
            const std::u16string e = WithEllipsis(fd, l.text, width, extra);
            if (e != l.text)
            {
                // A mark on or after the position of the dots is cleared.
                if (l.underline >= int(e.size()) - 3)
                    l.underline = -1;
                l.text = e;
            }
        }
    // E.g. height 16 and external leading 2 give 18-pixel lines with DT_EXTERNALLEADING, and 16
    // without.
    const int lineH = fd.tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? fd.tm.tmExternalLeading : 0);
    const int total = lineH * int(lines.size());
    // DT_CALCRECT measures only and draws nothing. right becomes left plus the widest line after
    // wrapping and ellipsis, and bottom becomes top plus all lines. Empty text gives a zero-size
    // rectangle and returns 0.
    if (fmt & DT_CALCRECT)
    {
        int maxW = 0;
        for (const Line& l : lines)
            maxW = std::max(maxW, Measure(fd, l.text, extra));
        if (length == 0)
        {
            rect->right = rect->left;
            rect->bottom = rect->top;
            return 0;
        }
        rect->right = rect->left + maxW;
        rect->bottom = rect->top + total;
        return total;
    }
    if (length == 0)
        return 0;
    int y = rect->top;
    // Vertical placement applies to single lines only. E.g. top 0, bottom 30 and lineH 16 put the
    // line at 7 with DT_VCENTER and at 14 with DT_BOTTOM.
    if (fmt & DT_SINGLELINE)
    {
        if (fmt & DT_VCENTER)
            y = (rect->top + rect->bottom - lineH) / 2;
        else if (fmt & DT_BOTTOM)
            y = rect->bottom - lineH;
    }
    const RECT r = *rect;
    // During a recording, KeepCall gets the rectangle as a clip unless DT_NOCLIP is set. It also
    // gets a lambda holding the realisation and a shared copy of the lines, so both outlive this
    // call and its font; the lambda paints on whatever DC it is given. With no recording, or if
    // KeepCall declines, the lines are painted now.
    if (!g_recordings.load(std::memory_order_relaxed) ||
        !KeepCall(dc.get(), (fmt & DT_NOCLIP) ? nullptr : &r,
                  [fdp, kept = std::make_shared<const std::vector<Line>>(lines), r, y, fmt, lineH](HDC d)
                  {
                      if (auto band = AsDC(d))
                          PaintLines(band, *fdp, *kept, r, y, fmt, lineH);
                  }))
        PaintLines(dc, fd, lines, r, y, fmt, lineH);
    // The height used is the offset of the first line plus all lines, e.g. 7 + 16 = 23 for a
    // centred single line.
    return (y - rect->top) + total;
}

BOOL SystemParametersInfo(UINT action, UINT, void* data, UINT)
{
    // Parameters other than action and data are ignored. A null data fails for every action.
    if (!data)
        return FALSE;
    if (action == SPI_GETICONTITLELOGFONT)
    {
        *static_cast<LOGFONT*>(data) = gf::SystemFont();
        return TRUE;
    }
    if (action == SPI_GETDRAGFULLWINDOWS)
    {
        // The desktop here always shows a window's contents while it is dragged or sized.
        *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    }
    if (action == SPI_GETNONCLIENTMETRICS)
    {
        auto* m = static_cast<NONCLIENTMETRICS*>(data);
        // The caller's cbSize decides how many bytes are written, at most the full structure, so a
        // smaller structure is not overrun. A cbSize of 0 means the full size.
        const UINT size = m->cbSize ? m->cbSize : UINT(sizeof(NONCLIENTMETRICS));
        NONCLIENTMETRICS n{};
        n.cbSize = size;
        n.iBorderWidth = 1;
        n.iScrollWidth = 17;
        n.iScrollHeight = 17;
        n.iCaptionWidth = 36;
        n.iCaptionHeight = 22;
        n.lfCaptionFont = gf::SystemFont();
        n.iSmCaptionWidth = 22;
        n.iSmCaptionHeight = 22;
        n.lfSmCaptionFont = gf::SystemFont();
        n.iMenuWidth = 19;
        n.iMenuHeight = 19;
        n.lfMenuFont = gf::SystemFont();
        n.lfStatusFont = gf::SystemFont();
        n.lfMessageFont = gf::SystemFont();
        n.iPaddedBorderWidth = 0;
        std::memcpy(m, &n, std::min<size_t>(size, sizeof n));
        return TRUE;
    }
    return FALSE;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps blocks of its configuration parse for the life of the process.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    // Weak, so a definition elsewhere in the program takes precedence over this one.
    return "leak:libfontconfig.so\n";
}
#endif
