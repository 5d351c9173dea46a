/*
 * Tests exporting the flow's Output to an image file and dropping such a file back onto the
 * document. SaveFinalImage writes a ".farch" archive of the flow beside the export target, and the
 * packed archive may be put into a JPEG's APP2 segment. OpenDroppedImage finds that segment, asks
 * through the fake shell whether to load it, and loads either the flow or the plain image. The
 * byte-level tests check the packed forms directly through PackEmbeddedFlow and
 * UnpackEmbeddedFlow. The fixture records launched programs instead of starting them and gives the
 * Output a picture, so every export has something to write.
 */
#include "DocFakes.h"

#include "../flow/FlowTestObjects.h"
#include "document/dialogs/FinalExport.h"
#include "tests/imagelib/PngChunk.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/ui/Testing.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace doctest;

namespace
{
// One APP or COM segment as ReadSegments returns it.
struct Segment
{
    // The JPEG marker code; 226 (0xE2) is APP2, the segment the flow is embedded in.
    UINT32 type;
    std::string payload; // without the 4 bytes of marker and length
};

// The APP and COM segments of a JPEG file, as the library reads them.
std::vector<Segment> ReadSegments(const CString& path)
{
    std::vector<Segment> out;
    // A file that cannot be opened gives an empty list, which the tests read as "no segment".
    HISSRC source = _is5_OpenFileSourceW(path);
    if (!source)
        return out;
    // The markers go into the library's input-marker list, so the loop below reads them after the
    // source is closed.
    _is5_ReadJPGMarkers(source, 0);
    _is5_CloseSource(source);
    for (UINT32 i = 0; i < _is5_GetJPGInputMarkerCount(); ++i)
    {
        // The first call gives the segment's length so that the buffer can be sized for the second
        // call, which fills it.
        UINT32 length = 0, type = 0;
        _is5_GetJPGInputMarkerInfo(i, &length, &type);
        std::string data(length, '\0');
        _is5_GetJPGInputMarker(i, reinterpret_cast<BYTE*>(data.data()), &length, &type);
        out.push_back({type, data.substr(4)});
    }
    // Without this, the next ReadSegments would also see this file's markers.
    _is5_ClearJPGInputMarkers();
    return out;
}

// Only the APP2 segments, in file order; more than one means the flow was embedded twice.
std::vector<Segment> App2(const CString& path)
{
    std::vector<Segment> all = ReadSegments(path), app2;
    for (auto& s : all)
        if (s.type == 226)
            app2.push_back(s);
    return app2;
}

// Takes a copy because SubstituteBytes changes the bytes in place.
std::string Substituted(std::string bytes)
{
    CGlowFurnaceDoc::SubstituteBytes(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    return bytes;
}

// An archive-like buffer of n bytes: the fallback magic, then text that compresses.
std::string ArchiveOfSize(size_t n)
{
    std::string bytes;
    // The first 4 bytes are the fallback magic, so a packed raw archive begins with its
    // substituted form, which the tests call the raw signature.
    const int magic = CGlowFurnaceDoc::kFallbackMagic;
    bytes.append(reinterpret_cast<const char*>(&magic), 4);
    // A fixed seed gives the same archive on every run, and numbers 0 to 49 keep the text
    // repetitive enough to compress.
    unsigned state = 7;
    while (bytes.size() < n)
    {
        state = state * 1103515245u + 12345u;
        bytes += "object " + std::to_string((state >> 16) % 50) + ";";
    }
    // Cuts the last phrase to exactly n bytes; with n of 4 only the magic is left.
    bytes.resize(n);
    return bytes;
}

// An empty result means the archive is not embedded.
std::string Pack(const std::string& archive)
{
    const auto p = CGlowFurnaceDoc::PackEmbeddedFlow(reinterpret_cast<const BYTE*>(archive.data()),
                                                     static_cast<UINT>(archive.size()));
    return std::string(p.begin(), p.end());
}

// The archive is assigned even when unpacking fails, so the tests can check that a refused payload
// yields nothing.
bool Unpack(const std::string& payload, std::string& archive)
{
    std::vector<BYTE> out;
    const BOOL ok = CGlowFurnaceDoc::UnpackEmbeddedFlow(reinterpret_cast<const BYTE*>(payload.data()),
                                                        static_cast<UINT>(payload.size()), out);
    archive.assign(out.begin(), out.end());
    return ok;
}

// A JPEG whose APP2 segment carries payload.
void WriteJpegWithApp2(const CString& path, const std::string& payload)
{
    // Clearing before and after keeps the marker to this one save, so it cannot leak into later
    // saves.
    _is5_ClearJPGOutputMarkers();
    _is5_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(payload.data()),
                            static_cast<UINT32>(payload.size()), 226);
    CISImageEx image;
    // A small 6 x 4, 24-bit picture; only the APP2 payload matters to the tests that read it back.
    ASSERT_EQ(image.Create(6, 4, 24), 0);
    image.FillColor(RGB(10, 200, 30));
    ASSERT_EQ(image.Save(path, IMAGEFILE_JPG), 0);
    _is5_ClearJPGOutputMarkers();
}

class FinalImage : public DocTest
{
protected:
    // Each program the document starts is recorded as "program [arg] [arg]" instead of being run,
    // so the tests can check the launch without opening anything.
    FinalImage()
    {
        oldStarter = gf::SetProgramStarter(
            [this](const CString& program, const std::vector<CString>& args)
            {
                std::string line = Utf8(program);
                for (const auto& a : args)
                    line += " [" + Utf8(a) + "]";
                started.push_back(line);
                return 0;
            });
        // An 8 x 6 opaque Output, so SaveFinalImage has a picture to write.
        CQuickBitmap* out = doc.m_Flow.GetOutputImage();
        out->Create(8, 6);
        out->Fill(RGB(40, 90, 160), 255);
        // The added object makes this flow's body differ from a new document's, so a restore can
        // be told from a reset.
        AddResize(doc);
    }
    // Restores the real starter so that later tests launch programs normally.
    ~FinalImage() override { gf::SetProgramStarter(oldStarter); }

    // Exports to name with the export target set as the export dialog does.
    BOOL Export(const char* name, CQuickBitmap* bitmap = nullptr, int batch = 0)
    {
        // The ".farch" path is taken from the export target, so the target must be set before the
        // save.
        doc.m_strExportTarget = dir / name;
        return doc.SaveFinalImage(dir / name, bitmap, batch);
    }
    CStringArray Dropped(const char* name)
    {
        CStringArray files;
        files.Add(dir / name);
        return files;
    }

    gf::ProgramStarter oldStarter;
    std::vector<std::string> started;
};
} // namespace

// Runs all 256 byte values through the table: one pass must change something, and a second pass
// must give back the input.
TEST(EmbeddedFlowBytes, SubstitutionIsItsOwnInverseAndGivesTheRawSignature)
{
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[static_cast<size_t>(b)] = static_cast<char>(b);
    const std::string once = Substituted(all);
    EXPECT_NE(once, all);
    EXPECT_EQ(Substituted(once), all);
    // The table is the one pass-keys of virtual effects go through.
    EXPECT_EQ(once, CGraphVirtualDevice::SubstituteBytes(all));

    // A 100-byte archive is packed raw, so its first 4 bytes are the substituted magic.
    const std::string archive = ArchiveOfSize(100);
    EXPECT_EQ(Pack(archive).substr(0, 4), Substituted(archive.substr(0, 4)));
}

// The expected limits: up to 10,000 bytes the archive is packed raw, from 10,001 to 63,999 it is
// compressed behind a "COMP" tag, and from 64,000 it is not embedded at all.
TEST(EmbeddedFlowBytes, SizeDecidesRawCompressedOrNotEmbedded)
{
    const struct
    {
        size_t size;
        const char* form; // "raw", "COMP" or "none"
    } cases[] = {{100, "raw"},    {10000, "raw"},  {10001, "COMP"},
                 {30000, "COMP"}, {63999, "COMP"}, {64000, "none"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::string archive = ArchiveOfSize(c.size);
        const std::string payload = Pack(archive);
        if (std::string(c.form) == "none")
        {
            EXPECT_TRUE(payload.empty());
            continue;
        }
        // The raw form is the substituted archive byte for byte, with no tag or length.
        if (std::string(c.form) == "raw")
            EXPECT_EQ(payload, Substituted(archive));
        else
        {
            EXPECT_EQ(payload.substr(0, 4), "COMP");
            EXPECT_LT(payload.size(), archive.size());
        }
        // Each embedded form has to unpack to the exact archive.
        std::string back;
        ASSERT_TRUE(Unpack(payload, back));
        EXPECT_EQ(back, archive);
    }
}

TEST(EmbeddedFlowBytes, AnArchiveThatDoesNotCompressIsNotEmbedded)
{
    // The fallback magic followed by 19,996 pseudo-random bytes; the high byte of each state
    // hardly compresses.
    std::string noise = ArchiveOfSize(4);
    unsigned state = 99;
    while (noise.size() < 20000)
    {
        state = state * 1664525u + 1013904223u;
        noise.push_back(static_cast<char>(state >> 24));
    }
    // 20,000 bytes lies in the compressed range, yet nothing is embedded because compressing does
    // not make it smaller.
    EXPECT_TRUE(Pack(noise).empty());
}

TEST(EmbeddedFlowBytes, DamagedPayloadsAreRefused)
{
    const std::string archive = ArchiveOfSize(20000);
    const std::string good = Pack(archive);
    ASSERT_EQ(good.substr(0, 4), "COMP");

    // A stream that decompresses to more than any embedded archive: literal runs of
    // 32 bytes, enough for 64,000.
    std::string tooLong = "COMP";
    for (int i = 0; i < 2000; ++i)
        tooLong += std::string(1, '\x1F') + std::string(32, 'a');
    // Exactly 63,999 bytes of literals is still accepted.
    std::string atLimit = "COMP";
    // 1999 × 32 = 63,968, and a final 0x1E run of 31 bytes makes 63,999.
    for (int i = 0; i < 1999; ++i)
        atLimit += std::string(1, '\x1F') + std::string(32, 'a');
    atLimit += std::string(1, '\x1E') + std::string(31, 'a');

    const struct
    {
        const char* name;
        std::string payload;
        bool accepted;
    } cases[] = {
        {"empty", "", false},
        {"tag only", "COMP", false},
        {"truncated stream", good.substr(0, good.size() / 2), false},
        {"literal run beyond the input",
         "COMP\x05"
         "ab",
         false},
        {"back reference before the start", std::string("COMP\x01xy\x20\x05", 8), false},
        {"back reference as first command", std::string("COMP\xE0\x10\x00", 7), false},
        {"long back reference cut", std::string("COMP\x00x\xE0", 7), false},
        {"garbage", "COMP\xFF\xFF\xFF\xFF\xFF", false},
        {"claims more than 63,999", tooLong, false},
        {"exactly 63,999", atLimit, true},
        {"unknown tag", "ABCD\x00x", false},
        {"intact", good, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string back;
        EXPECT_EQ(Unpack(c.payload, back), c.accepted);
        // A refused payload must also leave the output empty, not half filled.
        if (!c.accepted)
        {
            EXPECT_TRUE(back.empty());
        }
    }
    // Checks the size as well, since acceptance alone would not show that all 63,999 bytes came
    // back.
    std::string back;
    ASSERT_TRUE(Unpack(atLimit, back));
    EXPECT_EQ(back.size(), 63999u);
}

TEST_F(FinalImage, AJpgCarriesTheFlowThatADropRestores)
{
    // Keeps the ".farch" on disk so the test can compare it with the APP2 payload.
    WriteProfileInt(u"Settings", u"KeepFarch", 1);
    const std::string body = Body(doc.m_Flow);
    ASSERT_TRUE(Export("x.jpg"));
    const std::string farch = ReadFileBytes(dir.Utf8("x.farch"));
    ASSERT_FALSE(farch.empty());
    // An archive of at most 10,000 bytes is embedded raw, which is what the next comparison
    // expects.
    ASSERT_LE(farch.size(), 10000u);

    const auto app2 = App2(dir / "x.jpg");
    ASSERT_EQ(app2.size(), 1u);
    EXPECT_EQ(app2[0].payload, Substituted(farch));
    EXPECT_TRUE(started.empty()) << "\"RunAfter\" is 0 by default";

    // A new document has a different body, so the drop has to restore the exported flow.
    doc.OnNewDocument();
    ASSERT_NE(Body(doc.m_Flow), body);
    // The fake box answers "load as flow" with the save box unticked.
    shell.flowAnswer = IDOK;
    shell.flowTick = FALSE;
    ASSERT_TRUE(doc.OpenDroppedImage(Dropped("x.jpg"), 0));
    ASSERT_EQ(shell.flowAsked.size(), 1u);
    EXPECT_EQ(shell.flowAsked[0], "Untitled 1") << "the box starts as \"SaveIfEmbeddedFlow\" says";
    EXPECT_EQ(Body(doc.m_Flow), body);
    // The unticked box is stored as 0, which overrides the default of 1.
    EXPECT_EQ(GetProfileInt(u"Settings", u"SaveIfEmbeddedFlow", 1), 0u) << "the box state is kept";
    // The box was unticked, so no save dialog is shown.
    EXPECT_EQ(shell.prompts, 0);
}

// Expected results: APP2 only for a ".jpg" name in any case, and not for ".jpeg"; a batch export
// embeds nothing and keeps no ".farch"; a given snapshot embeds even with EmbedData at 0 but keeps
// no ".farch"; a PNG keeps its ".farch" when asked.
TEST_F(FinalImage, WhereTheFarchGoesDependsOnTargetAndCaller)
{
    CQuickBitmap snapshot;
    snapshot.Create(5, 3);
    snapshot.Fill(RGB(1, 2, 3), 255);
    const struct
    {
        const char* name;
        int embedData, keepFarch;
        bool snapshot;
        int batch;
        bool app2, farchKept;
    } cases[] = {
        {"a.jpeg", 1, 0, false, 0, false, false}, {"b.jpeg", 1, 1, false, 0, false, true},
        {"c.jpg", 0, 0, false, 0, false, false},  {"d.jpg", 0, 1, false, 0, false, true},
        {"e.JPG", 1, 0, false, 0, true, false},   {"f.jpg", 1, 1, false, 1, false, false},
        {"g.jpg", 0, 1, true, 0, true, false},    {"h.png", 1, 1, false, 0, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteProfileInt(u"Settings", u"EmbedData", c.embedData);
        WriteProfileInt(u"Settings", u"KeepFarch", c.keepFarch);
        // The snapshot, when given, is written instead of the Output.
        ASSERT_TRUE(Export(c.name, c.snapshot ? &snapshot : nullptr, c.batch));
        EXPECT_TRUE(gf::FileExists(dir / c.name));
        EXPECT_EQ(App2(dir / c.name).size(), c.app2 ? 1u : 0u);
        const CString farch = gf::PathRemoveExtension(dir / c.name) + u".farch";
        EXPECT_EQ(gf::FileExists(farch) != 0, c.farchKept);
        std::remove(Utf8(farch).c_str());
    }
}

TEST_F(FinalImage, AFlowTooLargeToEmbedStaysBesideTheImageAndTheStatusSaysSo)
{
    // With KeepFarch at 0 the ".farch" survives only because the flow could not be embedded.
    WriteProfileInt(u"Settings", u"KeepFarch", 0);
    doc.m_strMainImagePath = CString(std::u16string(33000, u'p').c_str()); // 66,000 bytes in the archive
    ASSERT_TRUE(Export("big.jpg"));
    // An archive of 64,000 bytes or more is not embedded.
    EXPECT_TRUE(App2(dir / "big.jpg").empty());
    EXPECT_TRUE(gf::FileExists(dir / "big.farch"));
    EXPECT_GE(ReadFileBytes(dir.Utf8("big.farch")).size(), 64000u);
    EXPECT_NE(Utf8(frame.status).find("big.farch"), std::string::npos) << Utf8(frame.status);
}

TEST_F(FinalImage, ThePassKeyGoesInOnlyWhenTheExportIsLocked)
{
    // Keeps the ".farch" so its bytes can be searched for the 14-byte UTF-16LE pattern.
    WriteProfileInt(u"Settings", u"KeepFarch", 1);
    ASSERT_TRUE(Export("open.jpg"));
    EXPECT_EQ(ReadFileBytes(dir.Utf8("open.farch")).find("S\0u\0n\0r\0i\0s\0e", 0, 14), std::string::npos);
    // LockEmbed is the only setting changed between the two exports.
    WriteProfileInt(u"Settings", u"LockEmbed", 1);
    ASSERT_TRUE(Export("locked.jpg"));
    EXPECT_NE(ReadFileBytes(dir.Utf8("locked.farch")).find("S\0u\0n\0r\0i\0s\0e", 0, 14), std::string::npos);
}

// The pixels vary with every byte, so the file size depends on the JPEG quality; quality 20 must
// give the smaller file.
TEST_F(FinalImage, QualityAndNoImage)
{
    WriteProfileInt(u"Settings", u"JPGQuality", 20);
    CQuickBitmap* out = doc.m_Flow.GetOutputImage();
    out->Create(64, 64);
    for (int i = 0; i < 64 * 64 * 4; ++i)
        out->GetBits()[i] = static_cast<BYTE>(i * 37);
    ASSERT_TRUE(Export("low.jpg"));
    WriteProfileInt(u"Settings", u"JPGQuality", 98);
    ASSERT_TRUE(Export("high.jpg"));
    EXPECT_LT(ReadFileBytes(dir.Utf8("low.jpg")).size(), ReadFileBytes(dir.Utf8("high.jpg")).size());

    // An empty path is refused.
    EXPECT_FALSE(doc.SaveFinalImage(CString(), nullptr, 0));
    // With no Output picture the export fails and writes no file.
    out->Free();
    EXPECT_FALSE(Export("none.jpg"));
    EXPECT_FALSE(gf::FileExists(dir / "none.jpg"));
}

// The name with a space and a semicolon reaches the program as one argument, with no shell
// quoting.
TEST_F(FinalImage, RunAfterOpensTheFileWithoutAShell)
{
    WriteProfileInt(u"Settings", u"RunAfter", 1);
    ASSERT_TRUE(Export("a b;c.jpg"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "xdg-open [" + dir.Utf8("a b;c.jpg") + "]");
    // m_bSendToHost suppresses the launch, so the count stays at 1.
    doc.m_bSendToHost = 1;
    ASSERT_TRUE(Export("host.jpg"));
    EXPECT_EQ(started.size(), 1u) << "a picture for the host is not opened";
}

// The stored index is (row × width + column) × 4 + 3 for alpha.
TEST_F(FinalImage, Png32CarriesAlphaAndResolutionPerMetre)
{
    CQuickBitmap* out = doc.m_Flow.GetOutputImage();
    out->Create(3, 2);
    out->Fill(RGB(10, 20, 30), 255);
    // Stored rows are bottom-up: stored row 1 is the picture's top row.
    out->GetBits()[(1 * 3 + 0) * 4 + 3] = 7;
    out->GetBits()[(0 * 3 + 2) * 4 + 3] = 99;
    doc.m_bExportPng32 = 1;
    doc.m_nResolutionUnit = 3;
    doc.m_dResolutionX = doc.m_dResolutionY = 72;

    // 11811 is 300 per inch expressed per metre (300 / 0.0254) when the flow's own 300 is used;
    // the other rows take the document's 72, giving 7200 for unit 3, and 72 with PNG unit 0 (no
    // unit) for unit 1.
    const struct
    {
        int fromInput, unit;
        UINT32 ppu;
        INT32 pngUnit;
    } cases[] = {{0, 2, 11811, 1}, {1, 3, 7200, 1}, {1, 1, 72, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit);
        doc.m_Flow.m_nDpi = 300;
        doc.m_Flow.m_bDpiFromInput = c.fromInput;
        doc.m_nResolutionUnit = c.unit;
        ASSERT_TRUE(Export("a.png"));
        HISSRC source = _is5_OpenFileSourceW(dir / "a.png");
        ASSERT_NE(source, nullptr);
        UINT32 w = 0, h = 0, depth = 0, type = 0;
        ISRESOLUTION res{};
        ASSERT_TRUE(_is5_GetPNGDims(source, &w, &h, &depth, &type, &res));
        _is5_CloseSource(source);
        // PNG colour type 6 is RGB with alpha.
        EXPECT_EQ(type, 6u);
        EXPECT_EQ(static_cast<UINT32>(res.x), c.ppu);
        EXPECT_EQ(static_cast<UINT32>(res.y), c.ppu);
        EXPECT_EQ(res.unit, c.pngUnit);
    }
    CISImageEx back;
    // Without m_bWantAlpha the PNG would come back without its alpha channel.
    back.m_bWantAlpha = 1;
    ASSERT_EQ(back.Load(dir / "a.png", IMAGEFILE_AUTO, 0), 0);
    ASSERT_EQ(back.m_nBpp, 32);
    const BYTE* px = back.GetBits(); // top-down R, G, B, A
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[3], 7) << "top-left pixel";
    // Index (1 × 3 + 2) × 4 + 3 = 23 is the alpha of the bottom-right pixel, which is stored row
    // 0, column 2.
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 3], 99) << "bottom-right pixel";
    EXPECT_EQ(px[(1 * 3 + 0) * 4 + 3], 255);
}

// A visible window with focus makes the held Ctrl key show in GetKeyState while the file is
// dropped.
TEST_F(FinalImage, CtrlHeldLoadsThePlainImageWithoutAsking)
{
    ASSERT_TRUE(Export("x.jpg"));
    const std::string body = Body(doc.m_Flow);
    shell.flowAnswer = IDOK;
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = u"GfFinalImageKeys";
        RegisterClass(&wc);
        HWND hwnd = CreateWindowEx(0, u"GfFinalImageKeys", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
        SetFocus(hwnd);
        gf::testing::KeyDown(VK_CONTROL);
        gf::testing::RunUntilIdle();
        // Guards the test itself: if Ctrl is not down, the drop below tests nothing.
        ASSERT_LT(GetKeyState(VK_CONTROL), 0);
        EXPECT_TRUE(doc.OpenDroppedImage(Dropped("x.jpg"), 0));
        gf::testing::KeyUp(VK_CONTROL);
        gf::testing::RunUntilIdle();
        DestroyWindow(hwnd);
    }
    // With Ctrl held, no question is asked; the file becomes the main image and the flow stays as
    // it was.
    EXPECT_TRUE(shell.flowAsked.empty());
    EXPECT_EQ(Utf8(doc.m_strMainImagePath), dir.Utf8("x.jpg"));
    EXPECT_EQ(Body(doc.m_Flow), body);
}

// The document is modified on purpose, so that "Save Changes to" has something to save.
TEST_F(FinalImage, DecliningOrACancelledSaveLeavesTheFlow)
{
    ASSERT_TRUE(Export("x.jpg"));
    doc.OnNewDocument();
    AddResize(doc);
    AddResize(doc);
    doc.SetModifiedFlag(TRUE);
    const std::string body = Body(doc.m_Flow);

    shell.flowAnswer = IDCANCEL; // "Load as Image"
    ASSERT_TRUE(doc.OpenDroppedImage(Dropped("x.jpg"), 0));
    EXPECT_EQ(Body(doc.m_Flow), body);
    EXPECT_EQ(Utf8(doc.m_strMainImagePath), dir.Utf8("x.jpg"));
    // A default of 5 coming back shows that nothing was written.
    EXPECT_EQ(GetProfileInt(u"Settings", u"SaveIfEmbeddedFlow", 5), 5u) << "a refusal writes no setting";

    shell.flowAnswer = IDOK; // "Load as Flow" with "Save Changes to" ticked, the save dialog cancelled
    shell.flowTick = TRUE;
    // shell.chosen is still empty, so the save dialog is cancelled, the drop returns FALSE and the
    // flow stays modified.
    EXPECT_FALSE(doc.OpenDroppedImage(Dropped("x.jpg"), 1));
    EXPECT_EQ(shell.prompts, 1);
    EXPECT_EQ(Body(doc.m_Flow), body);
    EXPECT_TRUE(doc.IsModified());

    shell.chosen = dir / "saved.flow"; // the save goes through: the flow is replaced
    EXPECT_TRUE(doc.OpenDroppedImage(Dropped("x.jpg"), 1));
    EXPECT_TRUE(gf::FileExists(dir / "saved.flow"));
    EXPECT_NE(Body(doc.m_Flow), body);
    EXPECT_EQ(shell.flowAsked.back(), "Untitled 1") << "asked before the save";
}

// Each payload is refused by UnpackEmbeddedFlow or LoadEmbeddedFlow, so the drop falls back to
// loading the picture.
TEST_F(FinalImage, DamagedEmbeddedFlowsLoadAsImages)
{
    const std::string body = Body(doc.m_Flow);
    shell.flowAnswer = IDOK;
    shell.flowTick = FALSE;
    std::string tooLong = "COMP";
    for (int i = 0; i < 2100; ++i)
        tooLong += std::string(1, '\x1F') + std::string(32, 'z');
    const std::string payloads[] = {
        "COMP\x05"
        "ab",
        std::string("COMP\x01xy\x20\x05", 8),
        tooLong,
        "COMP" + std::string(300, '\xE7'),
        Substituted(ArchiveOfSize(4)) + std::string(20, '\x01'), // the raw signature, then no archive
    };
    int n = 0;
    for (const auto& payload : payloads)
    {
        SCOPED_TRACE(n);
        const std::string name = "bad" + std::to_string(n++) + ".jpg";
        WriteJpegWithApp2(dir / name.c_str(), payload);
        ASSERT_TRUE(doc.OpenDroppedImage(Dropped(name.c_str()), 0));
        EXPECT_EQ(Utf8(doc.m_strMainImagePath), dir.Utf8(name.c_str()));
        EXPECT_EQ(Body(doc.m_Flow), body);
        // With 1 as the second argument, a file that carries no usable flow returns FALSE.
        EXPECT_FALSE(doc.OpenDroppedImage(Dropped(name.c_str()), 1)) << "left to the caller";
    }

    // A raw payload cut at every byte never loads and never crashes.
    WriteProfileInt(u"Settings", u"KeepFarch", 1);
    // A 4 x 4 Output keeps the flow's archive small; the loop below treats its payload as raw.
    doc.m_Flow.GetOutputImage()->Create(4, 4);
    ASSERT_TRUE(Export("small.jpg"));
    const std::string payload = App2(dir / "small.jpg").at(0).payload;
    // Only the prefixes that still unpack reach LoadEmbeddedFlow; the whole payload, the one
    // intact case, is not tried.
    for (size_t cut = 0; cut < payload.size(); ++cut)
    {
        std::string archive;
        if (!Unpack(payload.substr(0, cut), archive))
            continue;
        EXPECT_FALSE(doc.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(archive.data()),
                                          static_cast<UINT>(archive.size())))
            << "cut at " << cut;
        EXPECT_EQ(Body(doc.m_Flow), body);
    }
}

TEST_F(FinalImage, AFarchThatCannotBeWrittenLeavesTheImageWithoutItsFlow)
{
    // The export target names a folder that does not exist: the ".farch" fails,
    // the image itself is written.
    doc.m_strExportTarget = dir / "missing/x.jpg";
    // The image is written to dir, while the ".farch" is placed beside the target in the missing
    // folder.
    ASSERT_TRUE(doc.SaveFinalImage(dir / "x.jpg", nullptr, 0));
    EXPECT_TRUE(gf::FileExists(dir / "x.jpg"));
    // A failed ".farch" means no flow to embed, so the JPEG has no APP2.
    EXPECT_TRUE(App2(dir / "x.jpg").empty());
    ASSERT_EQ(messages.size(), 1u) << "the failed save is reported";
    EXPECT_NE(messages[0].find("Failed to save"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(Utf8(dir / "missing/x.farch") + "\nNo such file or directory"),
              std::string::npos)
        << "the archive and the reason are named: " << messages[0];
}

// The export writes from the Output's own block: the file is byte for byte the one its
// R, G, B copy gives with the same quality, resolution and embedded flow.
TEST_F(FinalImage, TheFileIsTheOneTheOutputsRGBCopyGives)
{
    // KeepFarch keeps x.farch, whose bytes are packed again for the reference JPEG.
    WriteProfileInt(u"Settings", u"KeepFarch", 1);
    WriteProfileInt(u"Settings", u"JPGQuality", 88);
    doc.m_Flow.m_nDpi = 240;
    CQuickBitmap* out = doc.m_Flow.GetOutputImage();
    out->Create(53, 37);
    for (int i = 0; i < 53 * 37 * 4; ++i)
        out->GetBits()[i] = static_cast<BYTE>(i * 29 + i / 5);
    for (const char* name : {"x.jpg", "x.jpeg", "x.png", "x.bmp"})
    {
        ASSERT_TRUE(Export(name)) << name;
        // The reference keeps the extension, so IMAGEFILE_AUTO picks the same format.
        const std::string ext = std::strrchr(name, '.');
        const std::string reference = "ref" + ext;
        // Only ".jpg" gets the APP2 marker; ".jpeg", ".png" and ".bmp" are compared without one.
        _is5_ClearJPGOutputMarkers();
        if (ext == ".jpg")
        {
            const std::string farch = ReadFileBytes(dir.Utf8("x.farch"));
            ASSERT_FALSE(farch.empty());
            const auto payload = CGlowFurnaceDoc::PackEmbeddedFlow(reinterpret_cast<const BYTE*>(farch.data()),
                                                                   static_cast<UINT>(farch.size()));
            ASSERT_TRUE(_is5_AddJPGOutputMarker(payload.data(), static_cast<UINT32>(payload.size()), 226));
        }
        CISImageEx rgb;
        const SIZE size{53, 37};
        ASSERT_EQ(rgb.Create24(&size), 0);
        out->ToRGB24(rgb.GetBits(), 53, 37);
        rgb.m_nJpegQuality = 88;
        rgb.m_dSaveResX = rgb.m_dSaveResY = 240;
        // Unit 2 and 240 match the m_nDpi set above, so the two files carry the same resolution.
        rgb.m_nSaveResUnit = 2;
        ASSERT_EQ(rgb.Save(dir / reference.c_str(), IMAGEFILE_AUTO), 0);
        _is5_ClearJPGOutputMarkers();
        const std::string got = ReadFileBytes(dir.Utf8(name)), want = ReadFileBytes(dir.Utf8(reference.c_str()));
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(got == want) << name;
    }
}

namespace
{
// A full-size run that reports to nobody, as the export dialog would take it.
struct QuietExport : CFinalExport
{
    // Progress and the end of the run are ignored, so a full-size run needs no dialog window.
    void OnProcessProgress(CGraphMaster*, int, int) override {}
    void OnProcessFinished() override {}
    void OnProcessAborted() override {}
};

// Writes small PNG and GIF files through the library and adds a tRNS chunk by hand, so
// transparency can be traced through a load, a full-size run and a 32-bit export.
class TransparentPictures : public DocTest
{
protected:
    // The run's messages reach the document through this forwarder, which WaitForRun depends on.
    TransparentPictures() { frame.notifyWindow = &forwarder; }
    // Writes through a library writer, then puts a chunk before the first IDAT when asked.
    void Write(const char* name, const std::function<UINT32(HISDEST)>& write, const std::vector<BYTE>& trns = {})
    {
        HISDEST d = _is5_OpenFileDestW(dir / name, 0);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(write(d), 0u);
        _is5_CloseDest(d);
        if (trns.empty())
            return;
        std::ifstream in(dir.Utf8(name), std::ios::binary);
        std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), {});
        in.close();
        // Starts after the 8-byte PNG signature; each chunk takes 12 bytes (length, type, CRC)
        // plus its big-endian data length.
        size_t at = 8;
        while (at + 8 <= file.size() && std::memcmp(&file[at + 4], "IDAT", 4) != 0)
            at += 12 + (size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3]);
        const std::vector<BYTE> chunk = pngtest::PngChunk("tRNS", trns);
        // PNG requires tRNS before the first IDAT, so it is inserted at that chunk's offset.
        file.insert(file.begin() + long(at), chunk.begin(), chunk.end());
        std::ofstream(dir.Utf8(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    NotifyForwarder forwarder{doc};
};
} // namespace

TEST_F(TransparentPictures, PaletteGreyAndGifTransparencyReachesA32BitPngExport)
{
    // 4 x 2 pixels of the values 0..3.
    const std::vector<BYTE> values = {0, 1, 2, 3, 3, 2, 1, 0};
    // The fourth RGBQUAD byte is 0 in every entry; transparency comes only from the tRNS chunk or
    // the GIF key.
    const RGBQUAD palette[4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {200, 210, 220, 0}};
    const std::vector<BYTE> greys = {0, 77, 150, 255, 255, 150, 77, 0};
    struct Case
    {
        const char* name;
        BYTE alpha[4]; // by value
    };
    // For the palette, tRNS {0, 153} gives alpha 0 to index 0, 153 to index 1 and 255 to the rest.
    Write("palette.png",
          [&](HISDEST d) { return _is5_WritePNG(d, values.data(), 4, 2, 4, 8, 4, palette, 3, 0.0, nullptr, 0); },
          {0, 153});
    // For grey, the two bytes form one 16-bit grey value, 77, so only pixels of grey 77 (value 1)
    // become transparent.
    Write("grey.png", [&](HISDEST d) { return _is5_WritePNG(d, greys.data(), 4, 2, 4, 8, 0, nullptr, 0, 0.0, nullptr, 0); },
          {0, 77});
    Write("keyed.gif", [&](HISDEST d) { return _is5_WriteGIF(d, values.data(), 4, 2, 4, 0, 2, 2, palette, 0); });
    // Alpha per pixel value 0 to 3; each pixel's expected alpha is c.alpha[values[i]].
    const Case cases[] = {
        {"palette.png", {0, 153, 255, 255}},
        {"grey.png", {255, 0, 255, 255}},
        {"keyed.gif", {255, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.LoadMainImage(dir / c.name, 0));
        // The load starts a preview run, which is stopped before the full-size run takes over.
        doc.m_Flow.Stop();
        QuietExport exporter;
        doc.m_pFinalExportDlg = &exporter;
        doc.RunFullSize();
        flowtest::WaitForRun(doc.m_Flow);
        // Cleared so that the document keeps no pointer to the exporter once it goes out of scope.
        doc.m_pFinalExportDlg = nullptr;
        doc.m_bExportPng32 = 1;
        const std::string out = std::string("out-") + c.name + ".png";
        doc.m_strExportTarget = dir / out.c_str();
        ASSERT_TRUE(doc.SaveFinalImage(dir / out.c_str(), nullptr, 0));

        CISImageEx source, written;
        ASSERT_EQ(source.Load(dir / c.name, IMAGEFILE_AUTO, 0), 0);
        written.m_bWantAlpha = 1;
        ASSERT_EQ(written.Load(dir / out.c_str(), IMAGEFILE_AUTO, 0), 0);
        ASSERT_EQ(written.m_nBpp, 32);
        ASSERT_EQ(written.m_nWidth, 4);
        ASSERT_EQ(written.m_nHeight, 2);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const BYTE* rgba = written.GetBits() + 4 * i;
            // The colour must equal the source loaded as 24-bit RGB, so transparency changes only
            // alpha.
            EXPECT_EQ(std::vector<BYTE>(rgba, rgba + 3), std::vector<BYTE>(source.GetBits() + 3 * i, source.GetBits() + 3 * i + 3))
                << "pixel " << i;
            EXPECT_EQ(rgba[3], c.alpha[values[i]]) << "pixel " << i;
        }
    }
}
