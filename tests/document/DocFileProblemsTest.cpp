// Files that cannot be used, through every way the document takes a file in:
// each gives one message naming the file and the reason, and leaves the
// document, the flow and the main image as they were. Also the command-line
// open, the save question before an example and the failed effect import.
#include "DocFakes.h"

#include "imaging/FileProblem.h"
#include "platform/ui/Document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using namespace doctest;

namespace
{
// A document whose effect import takes the file named by `chosen` as the user's pick.
class ImportingDoc : public CGlowFurnaceDoc
{
public:
    CString chosen;
    void BrowseVirtualEffect(CGraphVirtualDevice& effect) override
    {
        if (!chosen.IsEmpty())
            effect.LoadChosenFile(chosen);
    }
};

std::string JunkBytes(size_t n)
{
    std::string out(n, '\0');
    unsigned state = 12345;
    for (char& c : out)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return out;
}

class DocFileProblems : public DocTest
{
protected:
    DocFileProblems()
    {
        real.SetFrame(&frame);
        real.SetShell(&shell);
        real.SetTitle(u"Untitled");
        real.OnNewDocument();
        WritePicture(dir.Utf8("good.png"), IMAGEFILE_PNG);
        EXPECT_TRUE(real.LoadMainImage(dir / "good.png", 0));
        AddResize(real);
        real.m_Flow.Checkpoint();
        real.SetPathName(dir / "mine.flow", FALSE);
        real.SetModifiedFlag(FALSE); // as saved: the ways in go ahead without a question
        messages.clear();
    }
    ~DocFileProblems() override { real.m_Flow.Stop(); }

    // The bytes of a whole project file of another document.
    std::string ProjectBytes()
    {
        CGlowFurnaceDoc other;
        other.OnNewDocument();
        AddResize(other);
        EXPECT_TRUE(other.WriteProjectFile(dir / "whole.flow"));
        return ReadFileBytes(dir.Utf8("whole.flow"));
    }

    // Each file of `files` (under the test's folder) through every way in: one message naming
    // it (or the readers' own words for a file of another kind), and nothing changed.
    void ExpectEachSaidOnceThroughEveryWayIn(const std::vector<const char*>& files);

    ImportingDoc real;
};

void DocFileProblems::ExpectEachSaidOnceThroughEveryWayIn(const std::vector<const char*>& files)
{
    struct Way
    {
        const char* name;
        std::function<void(const CString&)> open;
    };
    const Way ways[] = {
        {"command line", [&](const CString& p) { real.OpenCommandLineFile(p); }},
        {"Open Project", [&](const CString& p) { real.OpenDocumentFile(p); }},
        {"Open Main Image, the browsers, a drop on the preview", [&](const CString& p) { real.LoadMainImage(p, 0); }},
        {"Import from VFBOX", [&](const CString& p) {
             real.chosen = p;
             real.OnImportFromVfbox();
         }},
        {"a drop on the preview", [&](const CString& p) {
             CStringArray dropped;
             dropped.Add(p);
             EXPECT_FALSE(real.OpenDroppedImage(dropped, 0));
         }},
        {"a drop on the workspace", [&](const CString& p) {
             CStringArray dropped;
             dropped.Add(p);
             EXPECT_FALSE(real.KeepLoadablePictures(dropped));
             EXPECT_EQ(dropped.GetSize(), 0);
         }},
        {"Import Layered PSD", [&](const CString& p) { real.ImportPsdAsFlow(p); }},
    };

    const std::string body = Body(real.m_Flow);
    const int nextId = real.m_Flow.m_nNextID;
    const INT_PTR undo = real.m_Flow.m_UndoList.GetCount();
    const CString imagePath = real.m_strMainImagePath;
    const int width = real.m_MainImage.GetWidth();
    for (const Way& way : ways)
        for (const char* name : files)
        {
            SCOPED_TRACE(std::string(way.name) + ": " + name);
            messages.clear();
            way.open(dir / name);
            ASSERT_EQ(messages.size(), 1u);
            // The readers' own words for a file of another kind stand as they are.
            const bool kindText = messages[0] == "Error opening file\nThis isn't GlowFurnace Project file" ||
                                  messages[0] == "Error\nThis is not Virtual Device compatible file.";
            EXPECT_TRUE(kindText || messages[0].find(name) != std::string::npos) << messages[0];
            EXPECT_EQ(Body(real.m_Flow), body);
            EXPECT_EQ(real.m_Flow.m_nNextID, nextId);
            EXPECT_EQ(real.m_Flow.m_UndoList.GetCount(), undo);
            EXPECT_EQ(real.m_strMainImagePath, imagePath);
            EXPECT_EQ(real.m_MainImage.GetWidth(), width);
            EXPECT_EQ(Utf8(real.GetPathName()), dir.Utf8("mine.flow"));
            EXPECT_EQ(Utf8(real.GetTitle()), "mine.flow");
        }
}
} // namespace

TEST_F(DocFileProblems, EveryBadFileThroughEveryWayInIsSaidOnceAndChangesNothing)
{
    // The bad files.
    WritePicture(dir.Utf8("whole.jpg"), IMAGEFILE_JPG);
    const std::string jpeg = ReadFileBytes(dir.Utf8("whole.jpg"));
    WriteFileBytes(dir.Utf8("cut.jpg"), jpeg.substr(0, 20));
    WriteFileBytes(dir.Utf8("empty.jpg"), "");
    WriteFileBytes(dir.Utf8("noise.jpg"), JunkBytes(3000));
    WriteFileBytes(dir.Utf8("noise.flow"), JunkBytes(3000));
    WriteFileBytes(dir.Utf8("empty.flow"), "");
    const std::string project = ProjectBytes();
    WriteFileBytes(dir.Utf8("cut.flow"), project.substr(0, project.size() / 2));
    WriteFileBytes(dir.Utf8("noise.furnace"), JunkBytes(3000));
    WriteFileBytes(dir.Utf8("empty.furnace"), "");
    WriteFileBytes(dir.Utf8("noise.vfbox"), JunkBytes(3000));
    WriteFileBytes(dir.Utf8("empty.vfbox"), "");
    std::filesystem::create_directory(dir.Utf8("folder.flow"));
    std::filesystem::create_directory(dir.Utf8("folder.jpg"));
    WriteFileBytes(dir.Utf8("project.jpg"), project); // a project under a picture's name
    WriteFileBytes(dir.Utf8("noise.psd"), JunkBytes(3000));
    WriteFileBytes(dir.Utf8("cut.psd"), std::string("8BPS\0\1\0\0", 8));
    WriteFileBytes(dir.Utf8("empty.psd"), "");
    // Pipes stand for files nobody can read, root included: reading one would wait forever.
    for (const char* pipe : {"pipe.jpg", "pipe.flow", "pipe.psd", "pipe.vfbox"})
        ASSERT_EQ(::mkfifo(dir.Utf8(pipe).c_str(), 0600), 0) << pipe;
    ExpectEachSaidOnceThroughEveryWayIn(
        {"cut.jpg",       "empty.jpg",     "noise.jpg",   "noise.flow",  "empty.flow",  "cut.flow",
         "noise.furnace", "empty.furnace", "noise.vfbox", "empty.vfbox", "folder.flow", "folder.jpg",
         "missing.flow",  "missing.jpg",   "project.jpg", "noise.psd",   "cut.psd",     "empty.psd",
         "pipe.jpg",      "pipe.flow",     "pipe.psd",    "pipe.vfbox"});
}

// A file its owner may not read says so the same way; the pipes above stand for such files
// where the tests run as root, who reads a file of mode 0000 all the same.
TEST_F(DocFileProblems, AFileWithoutReadPermissionIsSaidOnceAndChangesNothing)
{
    WriteFileBytes(dir.Utf8("locked.flow"), ProjectBytes());
    ::chmod(dir.Utf8("locked.flow").c_str(), 0);
    const bool canLock = ::access(dir.Utf8("locked.flow").c_str(), R_OK) != 0;
    if (!canLock)
    {
        ::chmod(dir.Utf8("locked.flow").c_str(), 0600);
        GTEST_SKIP()
            << "running as root, which reads a file of mode 0000: no file here lacks read permission";
    }
    ExpectEachSaidOnceThroughEveryWayIn({"locked.flow"});
    ::chmod(dir.Utf8("locked.flow").c_str(), 0600);
}

TEST(FileProblemWording, EachReasonHasItsOwnTextNamingTheFile)
{
    const FileProblem all[] = {FileProblem::Missing,     FileProblem::Folder,  FileProblem::CannotRead,
                               FileProblem::Empty,       FileProblem::NotAPicture, FileProblem::Damaged,
                               FileProblem::NotOurs,     FileProblem::TooLarge, FileProblem::OutOfMemory};
    std::set<std::string> seen;
    for (FileProblem p : all)
    {
        const std::string text = FileProblemText(u"/photos/beach.jpg", p).ToUtf8();
        EXPECT_TRUE(StartsWith(text, "Cannot open beach.jpg\n")) << text;
        EXPECT_NE(text.find("/photos/beach.jpg"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), std::size(all));

    // Several files in one message: a count, then each path with its reason.
    EXPECT_EQ(FileProblemsText({{u"/photos/a.jpg", FileProblem::Empty}}),
              FileProblemText(u"/photos/a.jpg", FileProblem::Empty));
    EXPECT_EQ(FileProblemsText({{u"/photos/a.jpg", FileProblem::Empty}, {u"/b.png", FileProblem::Damaged}}),
              u"Cannot open 2 files\n/photos/a.jpg: " + FileProblemReason(FileProblem::Empty) + u"\n/b.png: " +
                  FileProblemReason(FileProblem::Damaged));
    EXPECT_TRUE(FileProblemsText({}).IsEmpty());
}

// A project given at start is opened as the framework opens it: it takes its
// path and title; a picture given at start becomes the main image.
TEST_F(DocFileProblems, TheCommandLineGivesAProjectItsPathAndTitle)
{
    {
        CGlowFurnaceDoc other;
        other.OnNewDocument();
        AddResize(other);
        ASSERT_TRUE(other.WriteProjectFile(dir / "started.flow"));
    }
    ImportingDoc fresh;
    fresh.SetShell(&shell);
    fresh.SetTitle(u"Untitled");
    fresh.OnNewDocument();
    ASSERT_TRUE(fresh.OpenCommandLineFile(dir / "started.flow"));
    EXPECT_EQ(Utf8(fresh.GetPathName()), dir.Utf8("started.flow"));
    EXPECT_EQ(Utf8(fresh.GetTitle()), "started.flow");
    EXPECT_EQ(fresh.m_Flow.GetNodeCount(), 3);
    EXPECT_EQ(gf::ui::GetRecentFileList().front(), dir / "started.flow");
    EXPECT_TRUE(messages.empty());

    WritePicture(dir.Utf8("start.png"), IMAGEFILE_PNG);
    ASSERT_TRUE(fresh.OpenCommandLineFile(dir / "start.png"));
    EXPECT_EQ(fresh.m_strMainImagePath, dir / "start.png");
    EXPECT_EQ(Utf8(fresh.GetPathName()), dir.Utf8("started.flow")) << "a picture is no document";
    fresh.m_Flow.Stop();
}

// An example replaces the flow: unsaved work is offered for saving first, and
// Cancel leaves everything as it was.
TEST_F(DocFileProblems, AnExampleAsksBeforeItReplacesUnsavedWork)
{
    real.SetModifiedFlag(TRUE);
    const std::string body = Body(real.m_Flow);
    shell.answer = IDCANCEL;
    real.OpenExample(u"soft-glow.flow");
    EXPECT_EQ(shell.asked, std::vector<std::string>{"mine.flow"});
    EXPECT_EQ(Body(real.m_Flow), body);
    EXPECT_EQ(Utf8(real.GetPathName()), dir.Utf8("mine.flow"));
    EXPECT_TRUE(real.IsModified());

    shell.answer = IDNO;
    real.OpenExample(u"soft-glow.flow");
    EXPECT_EQ(shell.asked.size(), 2u);
    EXPECT_NE(Body(real.m_Flow), body);
    EXPECT_EQ(real.m_Flow.m_UndoList.GetCount(), 1) << "the example starts its own history";
    EXPECT_EQ(Utf8(real.GetTitle()), "Untitled");
    EXPECT_TRUE(messages.empty());
}

// An effect file that fails to load adds nothing: no object, no undo step, the
// same ids; a cancelled file dialog keeps the empty effect as before.
TEST_F(DocFileProblems, AFailedEffectImportLeavesTheFlowUnchanged)
{
    const std::string body = Body(real.m_Flow);
    const int count = real.m_Flow.GetNodeCount();
    WriteFileBytes(dir.Utf8("bad.vfbox"), JunkBytes(500));
    real.chosen = dir / "bad.vfbox";
    real.OnImportFromVfbox();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Body(real.m_Flow), body);

    real.chosen.Empty(); // the user cancels the file dialog
    real.OnImportFromVfbox();
    EXPECT_EQ(real.m_Flow.GetNodeCount(), count + 1);
    EXPECT_EQ(real.m_Flow.GetSelectedNode()->m_nType, NODE_VIRTUALDEVICE);
}

// What a reader throws names the reason the user is told: memory, a file gone or
// unreadable part of the way, or else a damaged file.
TEST(ReadFailure, WhatTheReaderThrewNamesTheReason)
{
    const struct
    {
        std::function<void()> thrower;
        FileProblem expected;
    } cases[] = {
        {[] { throw CMemoryException(); }, FileProblem::OutOfMemory},
        {[] { throw CFileException(CFileException::fileNotFound); }, FileProblem::Missing},
        {[] { throw CFileException(CFileException::badPath); }, FileProblem::Missing},
        {[] { throw CFileException(CFileException::hardIO); }, FileProblem::CannotRead},
        {[] { throw CFileException(CFileException::accessDenied); }, FileProblem::CannotRead},
        {[] { throw CArchiveException(CArchiveException::badIndex); }, FileProblem::Damaged},
    };
    for (const auto& c : cases)
    {
        FileProblem got = FileProblem::None;
        try
        {
            c.thrower();
        }
        catch (const CException& e)
        {
            got = ReadFailureProblem(e);
        }
        EXPECT_EQ(got, c.expected) << FileProblemReason(c.expected).ToUtf8();
    }
}
