#include "objects/adjust/UserData.h"

#include "platform/files/Paths.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
struct DocumentsAt
{
    explicit DocumentsAt(const CString& folder) { CUserData::SetDocumentsFolderOverride(folder); }
    ~DocumentsAt() { CUserData::SetDocumentsFolderOverride(CString()); }
};
} // namespace

TEST(UserData, FoldersAreMadeBelowTheDocumentsFolder)
{
    TempDir dir;
    DocumentsAt docs(CString::FromUtf8(dir.Path() + "/"));
    CUserData data(_T("GlowFurnace"), 0);

    EXPECT_EQ(CUserData::GetDocumentsFolder(), CString::FromUtf8(dir.Path()));
    const CString film = data.CreateFolder(_T("film"));
    EXPECT_EQ(film, dir / "GlowFurnace/film");
    EXPECT_TRUE(gf::FolderExists(film));

    const CString tex = data.GetFilePath(_T("Textures"), _T("photo.jpg"));
    EXPECT_EQ(tex, dir / "GlowFurnace/Textures/photo.jpg");
    EXPECT_TRUE(gf::FolderExists(dir / "GlowFurnace/Textures"));
    EXPECT_FALSE(CUserData::FileExists(tex));
}

TEST(UserData, InvalidFileNameCharactersBecomeUnderscores)
{
    EXPECT_EQ(CUserData::MakeValidFileName(_T("a<b>c:d\"e/f\\g|h?i*j.k")), CString(_T("a_b_c_d_e_f_g_h_i_j.k")));
    EXPECT_EQ(CUserData::MakeValidFileName(_T("plain name")), CString(_T("plain name")));
}
