#include "platform/html/Html.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

TEST(HtmlControlSmoke, Creates)
{
    ASSERT_NE(gf::html::RegisterHtmlClass(), nullptr);
    HWND h = CreateWindowEx(0, gf::html::kHtmlClassName, u"<body>Missing Help file</body>", WS_POPUP | WS_VISIBLE, 0,
                            0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    gf::testing::RunUntilIdle();
    gf::Pixels px = gf::testing::WindowPixels(h);
    gf::WritePng(px, "/tmp/html_smoke.png");
    DestroyWindow(h);
}
