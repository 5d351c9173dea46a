// The workspace printed: the view's part of the flow, and nothing of it beyond.

#include "WorkspaceViewTest.h"

#include "platform/ui/Print.h"
#include "tests/support/PdfPage.h"

#include <cstdlib>

namespace workspace_view_test
{
namespace
{
TEST_F(WorkspaceView, APrintedWorkspaceDrawsNothingOutsideTheView)
{
    if (!PdfPage::ToolPresent())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    // Objects in view linked to objects below and right of it, and objects across its
    // bottom and right edges: links and objects reach past the view.
    CGraphNode* low = AddPlain(doc.m_Flow, u"Low", u"", 300, 480);
    CGraphNode* below = AddPlain(doc.m_Flow, u"Below", u"", 200, 900);
    CGraphNode* right = AddPlain(doc.m_Flow, u"Right", u"", 620, 120);
    CGraphNode* beyond = AddPlain(doc.m_Flow, u"Beyond", u"", 1100, 300);
    AddPlain(doc.m_Flow, u"Across", u"", 500, 570);
    AddPlain(doc.m_Flow, u"Edge", u"", 760, 300);
    below->m_nInput1 = low->m_nID;
    beyond->m_nInput1 = right->m_nID;
    doc.m_Flow.m_nSelectedID = 0;

    // Printed direct to a file: an A4 page, the view three dots a pixel at its top left.
    TempDir dir;
    const std::string pdf = dir.Utf8("workspace.pdf");
    gf::print::Choice& choice = gf::print::SessionChoice();
    const gf::print::Choice kept = choice;
    choice = gf::print::Choice{};
    choice.toFile = true;
    choice.fileName = gf::Utf8ToUtf16(pdf);
    view.SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
    Pump();
    choice = kept;
    if (const char* folder = std::getenv("GF_PRINT_SHOTS"))
        std::filesystem::copy_file(pdf, std::string(folder) + "/workspace-print.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    // At 100 dpi a workspace pixel is a page pixel: the view is the page's top-left 800 x 600.
    const PdfPage page = PdfPage::Read(pdf, 100.0);
    ASSERT_GT(page.width, kWidth + 10);
    ASSERT_GT(page.height, kHeight + 10);
    const PdfPage::Rgb workspace{0x66, 0x6B, 0x79}, paper{255, 255, 255};
    EXPECT_TRUE(page.Near(10, 10, workspace));
    EXPECT_TRUE(page.Near(kWidth - 20, kHeight - 3, workspace));
    // One pixel beyond its right and bottom edges, the paper stays blank (the edge itself
    // may be blended by the reading).
    int marked = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = y <= kHeight ? kWidth + 1 : 0; x < page.width; ++x)
            if (!page.Near(x, y, paper) && ++marked <= 3)
                ADD_FAILURE() << "printed outside the view at " << x << "," << y;
    EXPECT_EQ(marked, 0);
}
} // namespace
} // namespace workspace_view_test
