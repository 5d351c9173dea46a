// The favourites and their file "browseravg.fav".
#include "BrowserFixture.h"

#include "AllocWatch.h"
#include "FileContents.h"
#include "platform/ui/MessageBox.h"

#include <filesystem>

namespace
{
// The data folder must exist before a favourite can be written. Read builds a fresh browser, which
// loads the favourites file as it is made, so it shows what is on disk rather than what is in
// memory.
class BrowserFavorites : public browsertest::BrowserEnvironment
{
protected:
    BrowserFavorites() { std::filesystem::create_directories(Root() + "/data/GlowFurnace"); }
    std::string FavFile() const { return FavoritesFile().ToUtf8(); }
    std::vector<std::string> Read() const
    {
        auto b = MakeBrowser();
        std::vector<std::string> out;
        for (int i = 0; i < b->m_arrFavorites.GetSize(); ++i)
            out.push_back(b->m_arrFavorites[i].ToUtf8());
        return out;
    }
};

// Each int is cut down to one char, which lets a test state the exact bytes of a file.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}
} // namespace

TEST_F(BrowserFavorites, OneFavouriteIsWrittenInTheArchiveForm)
{
    auto b = MakeBrowser();
    b->AddFavorite(CString(u"ab"), POINT{0, 0});
    // The whole file must match these bytes, so any change to the archive form breaks this test.
    EXPECT_EQ(ReadFileBytes(FavFile()), Bytes({0x01, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x02, 0x61, 0, 0x62, 0}));
}

TEST_F(BrowserFavorites, TheListRoundTripsInOrder)
{
    {
        auto b = MakeBrowser();
        b->AddFavorite(CString::FromUtf8(Work() + "/Ürlaub"), POINT{0, 0});
        b->AddFavorite(CString(u"/media/card/DCIM"), POINT{0, 0});
        EXPECT_TRUE(b->IsFavorite(CString(u"/media/card/DCIM")));
        EXPECT_FALSE(b->IsFavorite(CString(u"/media/card/dcim")));
    }
    EXPECT_EQ(Read(), (std::vector<std::string>{Work() + "/Ürlaub", "/media/card/DCIM"}));
}

// The file is removed between the two calls: the fact that it stays absent proves that adding the
// same text again writes nothing. The repeat only starts the blink of entry 0, with a countdown of
// 10.
TEST_F(BrowserFavorites, ThePresentTextAddsNothingAndWritesNothing)
{
    auto b = MakeBrowser();
    b->AddFavorite(CString(u"/photos"), POINT{0, 0});
    std::filesystem::remove(FavFile());
    b->AddFavorite(CString(u"/photos"), POINT{0, 0});
    EXPECT_EQ(b->m_arrFavorites.GetSize(), 1);
    EXPECT_FALSE(std::filesystem::exists(FavFile()));
    EXPECT_EQ(b->m_nBlinkIndex, 0);
    EXPECT_EQ(b->m_nBlinkCountdown, 10);
    // Another letter case is another favourite.
    b->AddFavorite(CString(u"/Photos"), POINT{0, 0});
    EXPECT_EQ(b->m_arrFavorites.GetSize(), 2);
    EXPECT_EQ(Read(), (std::vector<std::string>{"/photos", "/Photos"}));
}

// Each case writes its bytes, or no file at all for "missing". It then checks what a fresh browser
// keeps, which is every entry read before the damage. Last, it checks what
// SerializeFavorites(TRUE) returns on its own.
TEST_F(BrowserFavorites, DamagedFilesReadAsFarAsTheyAreSound)
{
    const std::string ab = Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x61, 0, 0x62, 0});
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> favourites;
        BOOL loaded;
    };
    const Case cases[] = {
        {"missing", "", {}, FALSE},
        {"count zero", Bytes({0, 0, 0, 0}), {}, TRUE},
        {"short count", Bytes({1, 0}), {}, FALSE},
        {"truncated string",
         Bytes({2, 0, 0, 0}) + ab + Bytes({0xFF, 0xFE, 0xFF, 0x05, 0x61, 0}),
         {"ab"},
         FALSE},
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + ab, {}, TRUE},
        {"absurd count", Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + ab, {"ab"}, FALSE},
        {"absurd length",
         Bytes({1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 0x61, 0}),
         {},
         FALSE},
        {"narrow string", Bytes({1, 0, 0, 0, 0x02, 0x61, 0x62}), {"ab"}, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(FavFile());
        if (!c.bytes.empty())
            WriteFileBytes(FavFile(), c.bytes);
        // An absurd count or length must not lead to an allocation of 1 MiB or more, which Largest
        // is checked against.
        AllocWatch watch;
        auto b = MakeBrowser();
        std::vector<std::string> got;
        for (int i = 0; i < b->m_arrFavorites.GetSize(); ++i)
            got.push_back(b->m_arrFavorites[i].ToUtf8());
        EXPECT_EQ(got, c.favourites);
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
        // The list is emptied first, so the second load starts from nothing, just as the one in
        // the constructor did.
        b->m_arrFavorites.RemoveAll();
        EXPECT_EQ(b->SerializeFavorites(TRUE), c.loaded);
    }
}

TEST_F(BrowserFavorites, ADamagedFileIsRewrittenOnTheNextChange)
{
    // The count claims three entries, but only the one-character string x is sound; it is kept,
    // and the next change rewrites the file with two entries.
    WriteFileBytes(FavFile(), Bytes({3, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 0x78, 0, 0xFF}));
    auto b = MakeBrowser();
    b->AddFavorite(CString(u"y"), POINT{0, 0});
    EXPECT_EQ(Read(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(BrowserFavorites, AFailedWriteIsReportedOnce)
{
    // The data folder is a file: nothing can be written below it.
    std::filesystem::remove_all(Root() + "/data");
    // A plain file in place of the data folder makes every write of the favourites fail.
    browsertest::Touch(Root() + "/data");
    int reports = 0;
    // The hook counts the message boxes and answers OK. It is put back right after the two adds,
    // so later tests see the previous hook.
    MessageBoxHook old = SetMessageBoxHook(
        [&](const CString&, UINT)
        {
            ++reports;
            return IDOK;
        });
    auto b = MakeBrowser();
    b->AddFavorite(CString(u"/one"), POINT{0, 0});
    b->AddFavorite(CString(u"/two"), POINT{0, 0});
    SetMessageBoxHook(old);
    // Two failed writes bring up a single message.
    EXPECT_EQ(reports, 1);
    // The list in memory keeps the changes.
    EXPECT_EQ(b->m_arrFavorites.GetSize(), 2);
}
