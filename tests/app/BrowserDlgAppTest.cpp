// The folder browser dialog in the program: "Open Main Image" lays it over the
// preview view, and a double-clicked file becomes the main image and closes it.

#include "tests/app/AppFixture.h"

#include "app/BrowserDlg.h"
#include "imaging/ISImageEx.h"
#include "resources/CommandIds.h"
#include "views/GlowFurnaceView.h"

#include <filesystem>

namespace
{
// The preview view's services are the process's: only the browser's maker is
// installed here, and what was there before comes back afterwards.
class BrowserDlgAppTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        PreviewServices services = saved;
        services.makeBrowser = []() -> std::unique_ptr<IPreviewBrowser> { return std::make_unique<CBrowserDlg>(); };
        gf::views::SetPreviewServices(services);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        gf::views::SetPreviewServices(saved);
    }

    const PreviewServices saved = gf::views::GetPreviewServices();
};
} // namespace

TEST_F(BrowserDlgAppTest, ADoubleClickedFileBecomesTheMainImageAndTheDialogCloses)
{
    const std::string folder = dir.Path() + "/pictures";
    std::filesystem::create_directories(folder);
    const CString photo = CString::FromUtf8(folder + "/photo.png");
    {
        CISImageEx image;
        ASSERT_EQ(image.Create(40, 30, 24), 0);
        ASSERT_EQ(image.Save(photo, IMAGEFILE_PNG), 0);
    }
    Start();
    WriteProfileString(u"browser", u"init", CString::FromUtf8(folder + "/"));
    ASSERT_NE(Doc(), nullptr);
    auto* view = dynamic_cast<CGlowFurnaceView*>(Doc()->GetViews()[0]);
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, cmd::kOpenMainImage, 0);
    Drain();
    auto* browser = dynamic_cast<CBrowserDlg*>(view->GetBrowser());
    ASSERT_NE(browser, nullptr);
    RECT over, under;
    browser->GetWindowRect(&over);
    view->GetWindowRect(&under);
    EXPECT_EQ(over.left, under.left);
    EXPECT_EQ(over.top, under.top);
    EXPECT_EQ(over.right, under.right);
    EXPECT_EQ(over.bottom, under.bottom);

    int file = -1;
    for (int i = 0; i < browser->m_wndGrid.GetEntryCount(); ++i)
        if (browser->m_wndGrid.GetEntry(i).m_strPath == photo)
            file = i;
    ASSERT_GE(file, 0);
    // As the press before the double click leaves them.
    browser->m_wndGrid.m_nSelected = file;
    browser->m_wndGrid.m_nHot = file;
    browser->m_wndGrid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    Drain();
    EXPECT_EQ(view->GetBrowser(), nullptr);
    EXPECT_EQ(Doc()->m_strMainImagePath, photo);
    EXPECT_EQ(static_cast<int>(GetProfileInt(u"browser", u"selected", 99)), file);
}
