/*
 * Exercises the document framework through LineDoc, whose one string goes to and from a file by
 * Serialize, and CountingView, which tallies OnUpdate calls. The fixture points XDG_CONFIG_HOME
 * into a temporary folder and resets the profile store, so the recent-file list starts empty. It
 * also hooks every message box to record its text and reply with the fixture's answer field. The
 * tests cover opening, failing to open, the save question, saving and its error texts, the
 * recent-file list and view updates.
 */
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Profile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"

#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFailures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A document of one text line; a file whose line is "damaged" fails to read after
// the old contents were dropped.
class LineDoc : public CDocument
{
public:
    // The starting text lets a test tell whether a failed open left the contents untouched.
    CString line = CString(u"initial");
    int saveQuestions = 0;
    int answer = IDNO;
    // Counts OnNewDocument calls, which separates a read failure (one new document) from a file
    // that could not be opened at all (none).
    int newDocuments = 0;

    // Storing writes the line. Loading reads into a local and throws badSchema on "damaged" before
    // assigning, so the line keeps whatever DeleteContents left.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar << line;
            return;
        }
        CString read;
        ar >> read;
        if (read == u"damaged")
            AfxThrowArchiveException(CArchiveException::badSchema);
        line = read;
    }
    void DeleteContents() override { line.Empty(); }
    BOOL OnNewDocument() override
    {
        ++newDocuments;
        return CDocument::OnNewDocument();
    }
};

// Records how many times it was updated and the last hint, so a test can see which views
// UpdateAllViews reached.
struct CountingView : CView
{
    int updates = 0;
    LPARAM lastHint = 0;
    void OnUpdate(CView*, LPARAM hint, CObject*) override
    {
        ++updates;
        lastHint = hint;
    }
};

class Document : public ::testing::Test
{
protected:
    // config is declared after dir, so dir already exists when this path is built from it.
    Document() : config("XDG_CONFIG_HOME", dir.Utf8("config"))
    {
        gf::ResetProfileStore();
        // Each message box is recorded and answered with answer, read at call time, so a test can
        // change its reply between calls; the previous hook is kept for the destructor.
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            messages.push_back(text.ToUtf8());
            return answer;
        });
    }
    ~Document() override
    {
        SetMessageBoxHook(oldHook);
        gf::ResetProfileStore();
    }
    CString Path(const char* name) const { return CString::FromUtf8(dir.Utf8(name)); }
    // Saves through a LineDoc of its own, so the file holds exactly what Serialize reads back.
    void WriteLine(const char* name, const CString& text)
    {
        LineDoc d;
        d.line = text;
        ASSERT_TRUE(d.OnSaveDocument(Path(name)));
    }

    TempDir dir;
    EnvVar config;
    MessageBoxHook oldHook;
    std::vector<std::string> messages;
    // IDNO by default: a save question discards the changes and lets the open go on.
    int answer = IDNO;
};
} // namespace

TEST_F(Document, OpenTakesThePathAndListsIt)
{
    WriteLine("a.txt", u"hello");
    LineDoc doc;
    ASSERT_TRUE(doc.OpenDocumentFile(Path("a.txt")));
    EXPECT_EQ(doc.line, CString(u"hello"));
    EXPECT_EQ(doc.GetPathName(), Path("a.txt"));
    EXPECT_EQ(doc.GetTitle(), CString(u"a.txt"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(gf::ui::GetRecentFileList(), std::vector<CString>{Path("a.txt")});
}

TEST_F(Document, AFileThatCannotBeOpenedLeavesTheDocumentAsItWas)
{
    LineDoc doc;
    doc.SetPathName(Path("mine.txt"), FALSE);
    EXPECT_FALSE(doc.OpenDocumentFile(Path("missing.txt")));
    EXPECT_EQ(doc.line, CString(u"initial"));
    EXPECT_EQ(doc.GetPathName(), Path("mine.txt"));
    EXPECT_EQ(doc.newDocuments, 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to open document."});
}

// With its old contents already gone, the document ends as a fresh untitled one instead, and the
// bad file never enters the recent list.
TEST_F(Document, AReadErrorStartsANewDocument)
{
    WriteLine("bad.txt", u"damaged");
    LineDoc doc;
    doc.SetPathName(Path("mine.txt"), FALSE);
    EXPECT_FALSE(doc.OpenDocumentFile(Path("bad.txt")));
    EXPECT_EQ(doc.newDocuments, 1);
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_EQ(doc.GetTitle(), CString(u"Untitled"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(gf::ui::GetRecentFileList().empty());
}

TEST_F(Document, ARefusedSaveQuestionStopsTheOpen)
{
    WriteLine("a.txt", u"hello");
    LineDoc doc;
    doc.SetModifiedFlag(TRUE);
    // Cancelling the save question refuses the open; the one recorded message is that question.
    answer = IDCANCEL;
    EXPECT_FALSE(doc.OpenDocumentFile(Path("a.txt")));
    EXPECT_EQ(doc.line, CString(u"initial"));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(messages.size(), 1u);
    answer = IDNO;
    EXPECT_TRUE(doc.OpenDocumentFile(Path("a.txt")));
    EXPECT_EQ(doc.line, CString(u"hello"));
}

TEST_F(Document, SaveWritesUnderThePathNameAndReplacesTheFileWhole)
{
    LineDoc doc;
    doc.SetPathName(Path("s.txt"), FALSE);
    doc.SetModifiedFlag(TRUE);
    doc.line = u"first";
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.IsModified());
    LineDoc back;
    ASSERT_TRUE(back.OnOpenDocument(Path("s.txt")));
    EXPECT_EQ(back.line, CString(u"first"));
    // The folder "missing" does not exist, so the error text ends with the system's reason.
    EXPECT_FALSE(doc.OnSaveDocument(Path("missing/s.txt")));
    EXPECT_EQ(messages,
              std::vector<std::string>{"Failed to save document.\nThe file could not be written:\n" +
                                       dir.Utf8("missing/s.txt") + "\nNo such file or directory"});
}

// Every save the framework reports names the file and the reason the system gave.
TEST_F(Document, AFailedSaveNamesTheFileAndTheReason)
{
    LineDoc doc;
    doc.line = u"kept";
    // This save must succeed, so a file exists at kNotAFolder before the failure cases run.
    ASSERT_TRUE(doc.OnSaveDocument(Path(gf::testing::kNotAFolder)));
    for (const auto& c : gf::testing::kWriteFailures)
    {
        SCOPED_TRACE(c.reason);
        messages.clear();
        const std::string name = c.Target("s.txt");
        {
            gf::testing::ScopedOpenFault fault(c.fault);
            EXPECT_FALSE(doc.OnSaveDocument(Path(name.c_str())));
        }
        EXPECT_EQ(messages,
                  std::vector<std::string>{"Failed to save document.\nThe file could not be written:\n" +
                                           dir.Utf8(name.c_str()) + "\n" + c.reason});
    }
}

TEST_F(Document, TheRecentFilesKeepTheNewestFourOnce)
{
    // After 1 to 4 the list is 4,3,2,1. The second 2 moves to the front (2,4,3,1) rather than
    // repeating. Then 5 pushes out the oldest, 1, giving 5,2,4,3, and the newest is stored as
    // File1.
    for (const char* name : {"1", "2", "3", "4", "2", "5"})
        gf::ui::AddToRecentFileList(CString::FromUtf8(name));
    EXPECT_EQ(gf::ui::GetRecentFileList(), (std::vector<CString>{u"5", u"2", u"4", u"3"}));
    EXPECT_EQ(GetProfileString(u"Recent File List", u"File1"), CString(u"5"));
}

TEST_F(Document, UpdateAllViewsSkipsTheSenderAndViewsLeaveWhenDestroyed)
{
    LineDoc doc;
    CountingView a, b;
    doc.AddView(&a);
    doc.AddView(&b);
    EXPECT_EQ(a.GetDocument(), &doc);
    doc.UpdateAllViews(&a, 7);
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(b.lastHint, 7);
    {
        CountingView c;
        doc.AddView(&c);
        // c leaves the document's list on its own when it goes out of scope, with no RemoveView.
        EXPECT_EQ(doc.GetViews().size(), 3u);
    }
    EXPECT_EQ(doc.GetViews().size(), 2u);
    doc.RemoveView(&a);
    EXPECT_EQ(a.GetDocument(), nullptr);
    // A null sender skips no view; a was removed, so only b gets its second update.
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(b.updates, 2);
}
