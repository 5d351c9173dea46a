// The pages the program ships in its help, tutorial and Examples folders: each
// one draws as a page (not as the missing page), and each link on it is one
// the dialog showing it acts on, naming pages that exist.

#include "app/HelpPaneDlg.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"

#include "platform/ui/Testing.h"

#include "PageDlgSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The shipped data folder, two levels above GF_TEST_DATA.
const fs::path kShipped = fs::path(GF_TEST_DATA) / ".." / ".." / "data";

// directory_iterator does not descend into subfolders and gives no set order, so the pages are
// sorted to keep failures in a stable order.
std::vector<fs::path> ShippedPages(const char* folder)
{
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(kShipped / folder))
        if (e.path().extension() == ".htm" || e.path().extension() == ".html")
            pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Reads the whole file; the regex takes double-quoted href values in any letter case, so
// single-quoted or unquoted links are not collected.
std::vector<std::string> LinksOf(const fs::path& page)
{
    std::ifstream in(page, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> links;
    const std::regex href(R"re(href\s*=\s*"([^"]*)")re", std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it)
        links.push_back((*it)[1]);
    return links;
}

bool Web(const std::string& link)
{
    // rfind with position 0 matches only at the start, so this checks for these prefixes.
    return link.rfind("http:", 0) == 0 || link.rfind("https:", 0) == 0 || link.rfind("mailto:", 0) == 0;
}

TEST(ShippedPages, EveryPageDrawsAsAPage)
{
    ASSERT_NE(gf::html::RegisterHtmlClass(), nullptr);
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 400}, nullptr, 0));
    HWND host = frame.m_hWnd;
    auto make = [&](const char16_t* text)
    {
        HWND h = CreateWindowEx(0, gf::html::kHtmlClassName, text, WS_CHILD | WS_VISIBLE, 0, 0, 400, 400, host,
                                reinterpret_cast<HMENU>(102), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        gf::testing::RunUntilIdle();
        return h;
    };
    // The missing-page control is drawn first as a baseline; every shipped page must differ from
    // it in pixels.
    HWND missing = make(gf::html::kHtmlMissingPage);
    const gf::Pixels missingPixels = gf::testing::WindowPixels(missing);
    std::vector<fs::path> all;
    for (const char* folder : {"help", "tutorial", "Examples"})
        for (const fs::path& p : ShippedPages(folder))
            all.push_back(p);
    // Needs at least eight pages across the three folders, so an empty or misplaced data folder
    // fails instead of passing trivially.
    ASSERT_GE(all.size(), 8u);
    for (const fs::path& page : all)
    {
        SCOPED_TRACE(page.string());
        HWND h = make(u"");
        const CString path = CString::FromUtf8(page.string());
        // The path's characters go as the LPARAM of the load-file message, and a nonzero result is
        // expected; the CString stays alive through the synchronous SendMessage.
        EXPECT_TRUE(SendMessage(h, gf::html::kHtmlLoadFile, 0, reinterpret_cast<LPARAM>(path.GetString())));
        gf::testing::RunUntilIdle();
        EXPECT_NE(gf::testing::WindowPixels(h).bgra, missingPixels.bgra);
        // Each control is destroyed before the next is made, so only one page lies over the frame
        // at a time.
        DestroyWindow(h);
    }
    frame.DestroyWindow();
    gf::testing::RunUntilIdle();
}

TEST(ShippedPages, HelpLinksAreCommandsWebAddressesOrHelpPagesThatExist)
{
    // Links with these bare words are commands for the dialog, not files.
    const std::vector<std::string> words{"manual", "browser", "save", "print", "quicktutorial"};
    for (const fs::path& page : ShippedPages("help"))
        for (const std::string& link : LinksOf(page))
        {
            SCOPED_TRACE(page.filename().string() + ": " + link);
            if (Web(link) || std::find(words.begin(), words.end(), link) != words.end())
                continue;
            std::string name = link;
            // A name that ends in neither "html" nor ".htm" gets ".html": "index" is checked as
            // index.html, while "faq.htm" stays as it is.
            if (name.size() < 4 || (name.substr(name.size() - 4) != "html" && name.substr(name.size() - 4) != ".htm"))
                name += ".html";
            EXPECT_TRUE(fs::exists(kShipped / "help" / name));
        }
}

TEST(ShippedPages, TutorialLinksNameTopicsAndPagesThatExist)
{
    int topics = 0;
    for (const fs::path& page : ShippedPages("tutorial"))
        for (const std::string& link : LinksOf(page))
        {
            SCOPED_TRACE(page.filename().string() + ": " + link);
            if (Web(link) || link == "manual" || link.rfind("close:", 0) == 0)
                continue;
            // A link beginning with "tutorial:" names a topic; for "tutorial:basics", substr(9)
            // gives "basics", whose first page basics0.htm must exist.
            const size_t topic = link.find("tutorial:");
            if (topic != std::string::npos)
            {
                ++topics;
                EXPECT_TRUE(fs::exists(kShipped / "tutorial" / (link.substr(9) + "0.htm")));
            }
            else
                EXPECT_TRUE(fs::exists(kShipped / "tutorial" / link));
        }
    // At least one topic link keeps the topic branch from going untested.
    EXPECT_GT(topics, 0);
    EXPECT_TRUE(fs::exists(kShipped / "tutorial" / "tutorialindex0.htm"));
}

TEST(ShippedPages, TheTutorialHasAPictureOnEveryPageAndTheStepsItsFirstPagePromises)
{
    const auto read = [](const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int pages = 0;
    // Counts consecutive pages from 0 up to the first gap: with pages 0 to 3 present, pages
    // becomes 4.
    while (fs::exists(kShipped / "tutorial" / ("tutorialindex" + std::to_string(pages) + ".htm")))
        ++pages;
    ASSERT_GE(pages, 2);
    for (int i = 0; i < pages; ++i)
    {
        const fs::path picture = kShipped / "tutorial" / ("tutorialindex" + std::to_string(i) + ".jpg");
        const std::string bytes = read(picture);
        // Each page needs a picture over 1000 bytes that starts with these three bytes.
        EXPECT_TRUE(bytes.size() > 1000 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
            << picture << " is no picture the page can show";
        if (i > 0)
        {
            // Step i is page i, under its number.
            const std::string page = read(kShipped / "tutorial" / ("tutorialindex" + std::to_string(i) + ".htm"));
            // Page i must carry a heading "<h1>i. ", for instance "<h1>2. ".
            EXPECT_NE(page.find("<h1>" + std::to_string(i) + ". "), std::string::npos) << "page " << i;
        }
    }
    // The first page says how many steps follow, in words.
    const char* const counts[] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
    // counts has eight words, so no more than eight steps can be checked; pages of at least 2
    // keeps pages - 2 from being negative.
    ASSERT_LE(pages - 1, 8);
    // The steps are pages - 1, and counts[pages - 2] names them: with 4 pages, counts[2] is
    // "three", so page 0 must say "In three pages".
    EXPECT_NE(read(kShipped / "tutorial" / "tutorialindex0.htm").find(std::string("In ") + counts[pages - 2] + " pages"),
              std::string::npos)
        << pages - 1 << " steps follow the first page";
}

TEST(ShippedPages, WelcomeLinksAreExamplesTheTutorialTheManualOrPages)
{
    ASSERT_TRUE(fs::exists(kShipped / "Examples" / "welcome.htm"));
    for (const fs::path& page : ShippedPages("Examples"))
        for (const std::string& link : LinksOf(page))
        {
            SCOPED_TRACE(page.filename().string() + ": " + link);
            if (Web(link) || link == "manual" || link.rfind("close:", 0) == 0)
                continue;
            // A flow link must be a bare file name in the Examples folder itself.
            if (link.find(".flow") != std::string::npos)
            {
                EXPECT_EQ(link.find('/'), std::string::npos); // a flow of the Examples folder itself
                EXPECT_TRUE(fs::exists(kShipped / "Examples" / link));
            }
            else if (link.find("tutorial:") != std::string::npos)
                EXPECT_TRUE(fs::exists(kShipped / "tutorial" / (link.substr(link.find("tutorial:") + 9) + "0.htm")));
            else
                EXPECT_TRUE(fs::exists(kShipped / "Examples" / link));
        }
}
// The example projects open as projects and lead the Main Image through their
// objects to the Output.
TEST(ShippedPages, ExamplesAreProjectsWiredFromTheMainImageToTheOutput)
{
    int examples = 0;
    for (const auto& e : fs::directory_iterator(kShipped / "Examples"))
    {
        if (e.path().extension() != ".flow")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        ++examples;
        CFile file;
        ASSERT_TRUE(file.Open(CString::FromUtf8(e.path().string()), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        int magic = 0;
        // The first int in the file must be the project magic before the flow is read.
        ar >> magic;
        EXPECT_EQ(magic, CGlowFurnaceDoc::kProjectMagic);
        CGraphMaster flow;
        flow.Serialize(ar, 0);
        // Back from the Output along the first inputs: two objects or more, then the Main Image.
        int id = flow.FindNode(flow.m_nOutputID) ? flow.FindNode(flow.m_nOutputID)->GetInputId(1) : 0;
        int between = 0;
        // Walks back through first inputs; the limit of 10 steps ends a loop that never reaches
        // the Main Image.
        while (id != 0 && id != flow.m_nMainImageID && between < 10)
        {
            const CGraphNode* node = flow.FindNode(id);
            ASSERT_NE(node, nullptr);
            ++between;
            id = node->GetInputId(1);
        }
        EXPECT_EQ(id, flow.m_nMainImageID);
        // At least two objects must lie between the Main Image and the Output.
        EXPECT_GE(between, 2);
    }
    // Exactly two example flows are expected in the folder.
    EXPECT_EQ(examples, 2);
}
} // namespace
