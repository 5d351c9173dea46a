// The folder browser's favourites file "browseravg.fav": the input is that file, read as
// a browser reads it when it is made, and each favourite looked up as the bar draws it.

#include "FileInput.h"
#include "PrivateHome.h"

#include "browser/MultipleSelectorBrowser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrivateHome();
    if (size > (1u << 20))
        return 0;
    static const std::string path = CMultipleSelectorBrowser::FavoritesPath().ToUtf8();
    static const bool folder = [] {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return true;
    }();
    (void)folder;
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CMultipleSelectorBrowser browser;
    for (int i = 0; i < browser.m_arrFavorites.GetSize(); ++i)
        browser.IsFavorite(browser.m_arrFavorites[i]);
    return 0;
}
