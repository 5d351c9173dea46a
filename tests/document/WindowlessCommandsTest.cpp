// The document's commands driven without a window: every message box and file
// dialog they ask for goes through the registered table of the document's
// windows, where the test answers it; what was asked and what the answers led to
// are checked. The program's own entries of that table show the layer's message
// box and file dialog with what the document gave them.
#include "DocFakes.h"

#include "objects/common/UserData.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Testing.h"

#include <deque>
#include <filesystem>

using namespace doctest;

namespace
{
// The MB_ flags as words: the buttons, then the icon.
std::string BoxKind(UINT type)
{
    // Buttons and icon sit in separate bit fields, so each mask is switched on its own: MB_YESNO |
    // MB_ICONQUESTION gives "YESNO|QUESTION", while MB_OK alone gives just "OK", as in the "box OK
    // Error opening file" case.
    std::string kind;
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
        kind = "OK";
        break;
    case MB_OKCANCEL:
        kind = "OKCANCEL";
        break;
    case MB_YESNOCANCEL:
        kind = "YESNOCANCEL";
        break;
    case MB_YESNO:
        kind = "YESNO";
        break;
    // A button set outside the four named ones is written as its number, so an unexpected flag
    // still shows up in the compared strings instead of vanishing.
    default:
        kind = std::to_string(type & MB_TYPEMASK);
    }
    switch (type & MB_ICONMASK)
    {
    // No icon adds nothing, which keeps a plain box as "OK" with no trailing bar.
    case 0:
        break;
    case MB_ICONQUESTION:
        kind += "|QUESTION";
        break;
    case MB_ICONEXCLAMATION:
        kind += "|EXCLAMATION";
        break;
    case MB_ICONINFORMATION:
        kind += "|INFORMATION";
        break;
    // An icon outside the three named ones is appended as its number after the bar.
    default:
        kind += "|" + std::to_string(type & MB_ICONMASK);
    }
    return kind;
}

// Any modal loop a command runs takes this window's message: the window active
// then is recorded and closed with Esc, so that a window opened past the table
// fails the test at once instead of waiting for a user.
class ModalGuard : public CWnd
{
public:
    // The guard is a 1x1 hidden popup that posts WM_APP to itself; the message is handled only
    // when a loop pumps the queue, which during a command is the loop of whatever modal window it
    // opened.
    ModalGuard()
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        // Posted rather than sent, so the check runs from inside the command's modal loop instead
        // of at construction.
        PostMessage(WM_APP);
    }
    ~ModalGuard() override { DestroyWindow(); }
    std::vector<std::string> opened;

protected:
    // Every other message goes to the default handling; only the posted WM_APP does the check.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        // No active window, or the guard itself being active, means no modal window was open when
        // the message arrived, so nothing is recorded.
        const HWND active = ::GetActiveWindow();
        if (active && active != m_hWnd)
        {
            // The text limit of 127 leaves room for the terminating zero; a longer title is cut to
            // that length.
            char16_t title[128] = {};
            ::GetWindowText(active, title, 127);
            opened.push_back(CString(title).ToUtf8());
            // Esc goes to the active window and ends its modal loop, so the command returns and
            // the test can report the recorded title.
            gf::testing::PressKey(VK_ESCAPE);
        }
        return 0;
    }
};

// A document without a shell whose full-size export is recorded.
class WindowlessDoc : public CGlowFurnaceDoc
{
public:
    // Each path the document hands to RunFinalExport, in call order; the cases compare it against
    // the expected paths.
    std::vector<std::string> exports;
    // Records instead of rendering, so an export or a send to the host is visible as a path
    // without writing a picture.
    void RunFinalExport(const CString& path) override { exports.push_back(Utf8(path)); }
};

// A view whose component import only records the path, so the import command's result can be
// compared without loading a device.
struct RecordingImportWorkspace : FakeWorkspace
{
    void ImportComponentAtCenter(const CString& path) override { imported.push_back(Utf8(path)); }
    std::vector<std::string> imported;
};

// A file the user picks in a file dialog (empty: Cancel), with the filter chosen (0: as offered).
struct FileAnswer
{
    std::string path;
    // Counts from 1, like the index the document offers; a non-zero value replaces the offered
    // index, 0 leaves it as it was.
    int filterIndex = 0;
};

// Needed because CommandCase's callbacks take a WindowlessScene before that class is defined.
class WindowlessScene;

// One row of the parameterised test: arrange runs first and must ask nothing, command runs under a
// ModalGuard, then asked is compared with what the document recorded and outcome checks the state.
struct CommandCase
{
    // Becomes the test's name through WindowlessCaseName, so each row needs a unique name that
    // Google Test accepts.
    const char* name;
    // The files and the flow, and the answers the user gives.
    std::function<void(WindowlessScene&)> arrange;
    std::function<void(WindowlessScene&)> command;
    // What the document asks, in order.
    std::function<std::vector<std::string>(const WindowlessScene&)> asked;
    // What the answers led to.
    std::function<void(WindowlessScene&)> outcome;
};

// A document without a shell, its windows' table answered by the test and every
// message box that reaches the window layer recorded.
class WindowlessScene : public ::testing::Test
{
public:
    // Stored as the user's pass-key under Settings/EbedPSK, so an effect locked with it would
    // count as the user's own; the unwrap case locks with a different key to get the refusal.
    static constexpr const char16_t* kUserKey = u"Sunrise-42";

    // The environment variables point at folders inside dir, which works only because dir is
    // declared before config, data and tmp; MakeFolder creates the tmp folder so TMPDIR names an
    // existing directory.
    WindowlessScene()
        : config("XDG_CONFIG_HOME", dir.Utf8("config")), data("XDG_DATA_HOME", dir.Utf8("data")),
          tmp("TMPDIR", MakeFolder("tmp"))
    {
        // Both stores are reset before the key is written, so no value from an earlier test leaks
        // in.
        gf::ResetProfileStore();
        gf::ResetProtectedStore(nullptr);
        WriteProfileProtectedString(u"Settings", u"EbedPSK", kUserKey);
        // The documents folder is redirected into dir, which is where the default VFBOX export
        // folder in the expected strings comes from.
        CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs")));
        // Any box that gets past the table to the window layer is recorded and answered IDOK; the
        // previous hook is kept so the destructor can restore it.
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            windowBoxes.push_back(Utf8(text));
            return IDOK;
        });
        // The workspace is added as a view before the new document is set up; the title "Untitled"
        // is what the save dialog and the close question show.
        doc.AddView(&workspace);
        doc.SetTitle(u"Untitled");
        doc.OnNewDocument();
    }
    // The flow is stopped first, then the setup is undone in the reverse order of the constructor.
    ~WindowlessScene() override
    {
        doc.m_Flow.Stop();
        SetMessageBoxHook(oldHook);
        CUserData::SetDocumentsFolderOverride(CString());
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }

    // Creates the folder with any missing parents and returns its UTF-8 path.
    std::string MakeFolder(const std::string& name)
    {
        std::filesystem::create_directories(dir.Utf8(name.c_str()));
        return dir.Utf8(name.c_str());
    }
    // Path gives UTF-8 for the file helpers and expected strings, Wide gives the CString the
    // document's methods take; both name the same file inside dir.
    std::string Path(const char* name) const { return dir.Utf8(name); }
    CString Wide(const char* name) const { return CString::FromUtf8(dir.Utf8(name)); }

    // A picture of 6 x 4 pixels made the main image.
    void LoadPhoto(const char* name = "photo.png")
    {
        WritePicture(Path(name), IMAGEFILE_PNG);
        // ASSERT_TRUE here only leaves this helper; the failure still marks the test.
        ASSERT_TRUE(doc.LoadMainImage(Wide(name), 0));
    }

    // An effect whose inner flow is Main Image -> Resize -> Output, locked with key.
    CGraphVirtualDevice* MakeEffect(const CString& key = CString())
    {
        // EXPECT_NE is used instead of ASSERT_NE because Google Test's fatal assertions need a
        // function returning void, and this one returns the effect.
        auto* effect = dynamic_cast<CGraphVirtualDevice*>(doc.m_Flow.CreateNode(NODE_VIRTUALDEVICE, 1));
        EXPECT_NE(effect, nullptr);
        CGraphMaster& inner = effect->m_Flow;
        const int resize = inner.AddNodeAt(NODE_RESIZE, 150, 100, nullptr);
        // The inner flow is wired Main Image to Resize to Output, so it has one node besides its
        // own main image and output.
        inner.Connect(inner.m_nMainImageID, resize, 1);
        inner.Connect(resize, inner.m_nOutputID, 1);
        effect->m_strName = u"Soft Glow";
        effect->SetPassKey(key);
        // The effect is not yet in the document's flow; MakeOneEffectFlow and the wrapping case
        // add it.
        return effect;
    }
    // The flow becomes Main Image -> effect -> Output, the effect selected.
    void MakeOneEffectFlow(const CString& key = CString())
    {
        CGraphVirtualDevice* effect = MakeEffect(key);
        // After this the document's flow has 3 nodes: main image, output and the effect at index
        // 2, which the unwrap case checks.
        doc.m_Flow.AddNode(effect);
        doc.m_Flow.Connect(doc.m_Flow.m_nMainImageID, effect->m_nID, 1);
        doc.m_Flow.Connect(effect->m_nID, doc.m_Flow.m_nOutputID, 1);
        // Selected, because the export, library and unwrap commands act on the selected effect.
        doc.m_Flow.m_nSelectedID = effect->m_nID;
    }

    // An exchange file as a host writes one: key and value records.
    void WriteExchange(const char* name, const std::vector<std::pair<CString, CString>>& records)
    {
        // The file is built in memory: a leading number, a text and the record count, then per
        // record the key, the value, a long long 0 and an int 0, then a final 0.
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << 111111 << CString(u"written by a host") << static_cast<int>(records.size());
            for (const auto& [key, value] : records)
                ar << key << value << static_cast<long long>(0) << 0;
            ar << 0;
            // Closing the archive flushes its buffer into the memory file; reading GetData before
            // that would miss the tail.
            ar.Close();
        }
        // The memory file's bytes are copied out by GetData and GetLength and written as the
        // exchange file.
        WriteFileBytes(Path(name), std::string(reinterpret_cast<const char*>(file.GetData()),
                                               static_cast<size_t>(file.GetLength())));
    }

    // Declared first because the constructor's initialisers build paths from it.
    TempDir dir;
    EnvVar config, data, tmp;
    MessageBoxHook oldHook;
    // Declared before doc, so it is built first and destroyed after the document that holds it as
    // a view.
    RecordingImportWorkspace workspace;
    WindowlessDoc doc;

    // The answers, taken in order; a box without one is answered IDOK.
    std::deque<int> boxAnswers;
    // An empty deque, or an answer with an empty path, makes the dialog return FALSE as a Cancel.
    std::deque<FileAnswer> fileAnswers;
    // Each of these hooks is optional: an unset batch does nothing, and an unset settings or
    // library hook answers FALSE.
    std::function<void(CGlowFurnaceDoc&)> batch;
    std::function<BOOL(ExportSettingsQuestion&)> exportSettings;
    std::function<BOOL(LibraryItemQuestion&)> addToLibrary;
    // Counts runs of the virtual effect editor, which is always answered IDCANCEL.
    int editorRuns = 0;

    std::vector<std::string> asked;       // what the document asked through the table
    std::vector<std::string> windowBoxes; // message boxes that reached the window layer
    // -1 is neither TRUE nor FALSE, so a case that forgets to store the result fails EXPECT_FALSE.
    BOOL result = -1;                     // what the command gave back, where it gives something
    CString resultText;

    // Declared last, so Answers() runs with every member built and the scope is removed first on
    // destruction, before the document goes.
    gf::testing::DocumentTableScope table{Answers()};

private:
    // Each entry appends one line to asked in a fixed format and then takes the next queued
    // answer, so the order of asked lines is the order the document asked.
    DocumentDialogs Answers()
    {
        DocumentDialogs answers;
        answers.showMessage = [this](const CString& text, UINT type) {
            // Example: MB_YESNO with "Send to Host\n..." is recorded as "box YESNO Send to
            // Host\n...".
            asked.push_back("box " + BoxKind(type) + " " + Utf8(text));
            // A box with nothing queued is answered IDOK.
            if (boxAnswers.empty())
                return IDOK;
            const int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        };
        answers.askFileName = [this](FileNameQuestion& question) -> BOOL {
            // Fields are joined with " ; "; an empty field leaves two spaces, as in "Untitled ;  ;
            // 0" when no initial folder is given.
            asked.push_back((question.open ? "open " : "save ") + Utf8(question.title) + " ; " +
                            Utf8(question.filter) + " ; " + Utf8(question.defExt) + " ; " +
                            Utf8(question.initialName) + " ; " + Utf8(question.initialFolder) + " ; " +
                            std::to_string(question.filterIndex));
            // Unlike a box, a dialog with nothing queued is cancelled.
            if (fileAnswers.empty())
                return FALSE;
            const FileAnswer answer = fileAnswers.front();
            fileAnswers.pop_front();
            // An empty path is still taken from the queue, so it counts as used.
            if (answer.path.empty())
                return FALSE;
            question.path = CString::FromUtf8(answer.path);
            // 0 keeps the offered index; a non-zero pick replaces it, which is how the export case
            // picks plain PNG over the offered 32-bit one.
            if (answer.filterIndex)
                question.filterIndex = answer.filterIndex;
            return TRUE;
        };
        // Records the request and then lets the case act while the batch "runs", for instance
        // damaging the main image file.
        answers.showBatchDialog = [this](CGlowFurnaceDoc& document) {
            asked.push_back("batch");
            if (batch)
                batch(document);
        };
        answers.askExportSettings = [this](ExportSettingsQuestion& question) -> BOOL {
            asked.push_back("export settings");
            // Returns FALSE when no hook is set, so an export is cancelled unless a case answers
            // the settings.
            return exportSettings && exportSettings(question);
        };
        answers.askAddToLibrary = [this](LibraryItemQuestion& question) -> BOOL {
            asked.push_back("add to library " + Utf8(question.title) + " ; " + Utf8(question.name));
            return addToLibrary && addToLibrary(question);
        };
        // Always cancelled, so only editorRuns shows whether the editor was reached.
        answers.runVirtualEffectEditor = [this](CGlowFurnaceDoc&, VirtualEffectEdit&) -> INT_PTR {
            ++editorRuns;
            asked.push_back("effect editor");
            return IDCANCEL;
        };
        return answers;
    }
};

// Six filters, counted from 1: JPG 1, PNG 2, 32-bit PNG 3, BMP 4, TIF 5, TGA 6; the export cases
// expect index 1 with *.jpg by default and index 3 with *.png for exportType 1.
constexpr const char* kExportFilter =
    "JPG File (*.jpg)|*.jpg|Portable Graphics (*.png)|*.png|Portable Graphics 32-bit with Alpha (*.png)|*.png|"
    "Windows Bitmap (*.bmp)|*.bmp|Tif File (*.tif)|*.tif|Targa File (*.tga)|*.tga||";
constexpr const char* kVfboxFilter = "Glow-Furnace Virtual Effect (*.vfbox)|*.vfbox||";

// Each entry is arrange, command, expected asked lines, outcome, in the order of CommandCase's
// members.
const CommandCase kWindowlessCases[] = {
    {"SaveAsIntoAMissingFolder",
     [](WindowlessScene& t) {
         // Modified, so the failed save can be shown to leave the flag set.
         t.doc.SetModifiedFlag(TRUE);
         // The chosen file lies in a folder that does not exist, so writing it fails.
         t.fileAnswers = {{t.Path("nowhere/x.flow")}};
     },
     [](WindowlessScene& t) { t.result = t.doc.DoSave(u""); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         // The box text ends with the system's error text for the missing folder.
         return {"save Save Project ; Glow-Furnace Project (*.flow)|*.flow|| ; *.flow ; Untitled ;  ; 0",
                 "box OK|EXCLAMATION Incorrect filename.\nThe file could not be written:\n" + t.Path("nowhere/x.flow") +
                     "\nNo such file or directory"};
     },
     [](WindowlessScene& t) {
         EXPECT_FALSE(t.result);
         EXPECT_TRUE(t.doc.GetPathName().IsEmpty());
         EXPECT_TRUE(t.doc.IsModified());
         // The failed save creates no folder on the way.
         EXPECT_FALSE(std::filesystem::exists(t.Path("nowhere")));
     }},
    {"ExportTakesTheFilterTheUserPicks",
     [](WindowlessScene& t) {
         t.LoadPhoto();
         t.exportSettings = [](ExportSettingsQuestion& question) {
             question.exportType = 1; // a 32-bit PNG: its filter is offered
             return TRUE;
         };
         t.MakeFolder("out");
         // Picks index 2, plain PNG, although index 3 was offered.
         t.fileAnswers = {{t.Path("out/final.png"), 2}};
     },
     [](WindowlessScene& t) { t.doc.OnExportOutputImage(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"export settings",
                 std::string("save Save Final Image ; ") + kExportFilter + " ; *.png ; photo_Final ;  ; 3"};
     },
     [](WindowlessScene& t) {
         EXPECT_EQ(t.doc.exports, std::vector<std::string>{t.Path("out/final.png")});
         EXPECT_EQ(t.doc.m_bExportPng32, 0) << "the filter picked, not the one offered";
         // The folder of the chosen file is remembered as the next export folder.
         EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPath", u"")), t.Path("out"));
     }},
    {"ExportCancelledInTheFileDialog",
     [](WindowlessScene& t) {
         t.LoadPhoto();
         t.exportSettings = [](ExportSettingsQuestion&) { return TRUE; };
         // The user answers the dialog with Cancel.
         t.fileAnswers = {{""}};
     },
     [](WindowlessScene& t) { t.doc.OnExportOutputImage(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"export settings",
                 std::string("save Save Final Image ; ") + kExportFilter + " ; *.jpg ; photo_Final ;  ; 1"};
     },
     [](WindowlessScene& t) {
         EXPECT_TRUE(t.doc.exports.empty());
         // A cancelled export leaves no last export path.
         EXPECT_TRUE(t.doc.m_strLastExportPath.IsEmpty());
     }},
    {"FlowSnapshotIntoAChosenFile",
     [](WindowlessScene& t) {
         t.doc.SetTitle(u"dream.flow");
         t.exportSettings = [](ExportSettingsQuestion& question) {
             question.showInOut = 0;
             return TRUE;
         };
         // The snapshot dialog proposes "dream_snapshot" from the title "dream.flow", with ".jpg"
         // as its extension.
         t.fileAnswers = {{t.Path("dream_snapshot.jpg")}};
     },
     [](WindowlessScene& t) { t.doc.OnSaveFlowSnapshot(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"export settings",
                 "save Save Final Image ; JPG File with Embedded flow (*.jpg)|*.jpg|| ; .jpg ; dream_snapshot ;  ; 0"};
     },
     [](WindowlessScene& t) {
         // The snapshot is written by the document itself, not through RunFinalExport.
         EXPECT_GT(std::filesystem::file_size(t.Path("dream_snapshot.jpg")), 0u);
         EXPECT_EQ(Utf8(t.doc.m_strLastExportPath), t.Path("dream_snapshot.jpg"));
     }},
    {"BatchWithoutAMainImage", [](WindowlessScene&) {},
     [](WindowlessScene& t) { t.doc.OnBatchProcess(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"box OK Not yet ready\nYou need to load and preview at least one image in the current flow to "
                 "make sure there are no errors and that it runs fine."};
     },
     [](WindowlessScene&) {}},
    {"BatchAfterWhichTheMainImageFileIsDamaged",
     [](WindowlessScene& t) {
         t.LoadPhoto();
         // The batch overwrites the main image's file, so reading it again afterwards fails; t is
         // captured by reference and outlives the command.
         t.batch = [&t](CGlowFurnaceDoc&) { WriteFileBytes(t.Path("photo.png"), "damaged meanwhile"); };
     },
     [](WindowlessScene& t) { t.doc.OnBatchProcess(); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         return {"batch", "box OK|EXCLAMATION Main image not reloaded\nThe main image file could not be read "
                          "again:\n" +
                              t.Path("photo.png") + "\nThe picture from before the batch is kept."};
     },
     [](WindowlessScene& t) {
         // The 6 x 4 picture from before the batch is kept along with its path.
         ASSERT_TRUE(t.doc.m_MainImage.IsValid());
         EXPECT_EQ(t.doc.m_MainImage.GetWidth(), 6);
         EXPECT_EQ(t.doc.m_MainImage.GetHeight(), 4);
         EXPECT_EQ(Utf8(t.doc.m_strMainImagePath), t.Path("photo.png"));
     }},
    {"HostOutputThatNamesAFolder",
     [](WindowlessScene& t) {
         WritePicture(t.Path("in.png"), IMAGEFILE_PNG);
         // The output name ends in .png but is a folder, which the document must reject.
         t.MakeFolder("out.png");
         t.WriteExchange("job.furnace", {{u"input", t.Wide("in.png")}, {u"output", t.Wide("out.png")}});
     },
     [](WindowlessScene& t) { t.resultText = t.doc.EnterExternalImageMode(t.Wide("job.furnace")); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         return {"box OK Error\nThe host application's output names a folder:\n" + t.Path("out.png")};
     },
     [](WindowlessScene& t) {
         // On the refusal the method returns an empty text and keeps neither path.
         EXPECT_TRUE(t.resultText.IsEmpty());
         EXPECT_TRUE(t.doc.m_strHostOutputPath.IsEmpty());
         EXPECT_TRUE(t.doc.m_strMainImagePath.IsEmpty()) << "nothing loaded";
     }},
    {"HostOutputThatExistsIsKeptOnNo",
     [](WindowlessScene& t) {
         WritePicture(t.Path("in.png"), IMAGEFILE_PNG);
         WriteFileBytes(t.Path("out.jpg"), "the host's old output");
         t.WriteExchange("job.furnace", {{u"input", t.Wide("in.png")}, {u"output", t.Wide("out.jpg")}});
         // Entering host mode happens in arrange; the test's first check confirms it asked
         // nothing.
         ASSERT_FALSE(t.doc.EnterExternalImageMode(t.Wide("job.furnace")).IsEmpty());
         // The user says No to replacing the host's file.
         t.boxAnswers = {IDNO};
     },
     [](WindowlessScene& t) { t.result = t.doc.DoFileSave(); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         return {"box YESNO Send to Host\nThe file the host application expects back already exists:\n" +
                 t.Path("out.jpg") + "\nReplace it with the Final Output image?"};
     },
     [](WindowlessScene& t) {
         EXPECT_FALSE(t.result);
         EXPECT_TRUE(t.doc.exports.empty()) << "nothing is sent after a no";
         // The host's old file keeps its bytes.
         EXPECT_EQ(ReadFileBytes(t.Path("out.jpg")), "the host's old output");
     }},
    {"ImportDeviceFileAsksForAnExistingFile",
     [](WindowlessScene& t) {
         // The remembered folder becomes the open dialog's initial folder.
         WriteProfileString(u"Document", u"Path1", t.Wide("earlier"));
         t.fileAnswers = {{t.Path("lib/blur.dvbox")}};
     },
     [](WindowlessScene& t) { t.doc.OnImportDeviceFile(); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         return {"open Load Project file ; Glow-Furnace Device|*.dvbox|| ; *.dvbox ; *.dvbox ; " +
                 t.Path("earlier") + " ; 0"};
     },
     [](WindowlessScene& t) {
         EXPECT_EQ(t.workspace.imported, std::vector<std::string>{t.Path("lib/blur.dvbox")});
         // After the pick the remembered folder becomes the chosen file's folder.
         EXPECT_EQ(Utf8(GetProfileString(u"Document", u"Path1", u"")), t.Path("lib"));
     }},
    {"ExportTheSelectedEffectToAFile",
     [](WindowlessScene& t) {
         t.MakeOneEffectFlow();
         t.MakeFolder("out");
         t.fileAnswers = {{t.Path("out/soft.vfbox")}};
     },
     [](WindowlessScene& t) { t.doc.OnExportToVfbox(); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         // With nothing remembered the dialog starts in the documents folder's GlowFurnace/VFBOX
         // with the name "untitled".
         return {std::string("save Export Virtual Device ; ") + kVfboxFilter + " ; *.vfbox ; untitled ; " +
                 t.Path("docs") + "/GlowFurnace/VFBOX ; 0"};
     },
     [](WindowlessScene& t) {
         // Reading the written file back shows the selected effect's name was saved.
         CGraphVirtualDevice written;
         written.LoadFile(t.Wide("out/soft.vfbox"));
         EXPECT_EQ(written.m_strName, CString(u"Soft Glow"));
         // The chosen file's folder is remembered for later effect exports.
         EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPathVirtual", u"")), t.Path("out"));
     }},
    {"SaveAnEffectOverAnExistingFileAsksForAnotherName",
     [](WindowlessScene& t) {
         t.MakeOneEffectFlow();
         t.doc.SetModifiedFlag(TRUE);
         WriteFileBytes(t.Path("old.vfbox"), "old bytes");
         // An existing path makes the document ask for another name; the answer is a new file.
         t.fileAnswers = {{t.Path("new.vfbox")}};
     },
     [](WindowlessScene& t) {
         // The path is passed by reference and receives the name the user chose.
         CString path = t.Wide("old.vfbox");
         t.doc.SaveVirtualEffect(path);
         t.resultText = path;
     },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         // The existing path is proposed as the dialog's initial name, with no initial folder.
         return {std::string("save Export Virtual Device ; ") + kVfboxFilter + " ; *.vfbox ; " +
                 t.Path("old.vfbox") + " ;  ; 0"};
     },
     [](WindowlessScene& t) {
         EXPECT_EQ(Utf8(t.resultText), t.Path("new.vfbox"));
         EXPECT_EQ(ReadFileBytes(t.Path("old.vfbox")), "old bytes");
         EXPECT_TRUE(std::filesystem::exists(t.Path("new.vfbox")));
         // Saving the effect clears the document's modified flag.
         EXPECT_FALSE(t.doc.IsModified());
     }},
    {"AnEffectOverAnExistingLibraryItemIsKeptOnNo",
     [](WindowlessScene& t) {
         t.MakeOneEffectFlow();
         const std::string item = Utf8(CGlowFurnaceDoc::LibraryItemPath(u"Soft Glow"));
         // The library folder is created so an item of that name can exist before the command.
         std::filesystem::create_directories(std::filesystem::path(item).parent_path());
         WriteFileBytes(item, "the item from before");
         t.addToLibrary = [](LibraryItemQuestion&) { return TRUE; };
         // No to replacing, so the old item must stay.
         t.boxAnswers = {IDNO};
     },
     [](WindowlessScene& t) { t.doc.OnAddToLibrary(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"add to library Add Virtual Effect to Library ; Soft Glow",
                 "box YESNO Library Item Exist\nLibrary Item under the name 'Soft Glow' already exists.\nReplace?"};
     },
     [](WindowlessScene&) {
         EXPECT_EQ(ReadFileBytes(Utf8(CGlowFurnaceDoc::LibraryItemPath(u"Soft Glow"))), "the item from before");
     }},
    {"ExportAGroupWithoutOne", [](WindowlessScene&) {},
     [](WindowlessScene& t) { t.doc.OnExportGroupToFile(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"box OK No Group\nNo Selected Group to Add"};
     },
     [](WindowlessScene&) {}},
    {"WrappingAFlowWithAnEffectInsideIsRefusedOnNo",
     [](WindowlessScene& t) {
         // A Resize node plus an effect: the flow now has 4 nodes, the check after the No.
         t.doc.m_Flow.AddNodeAt(NODE_RESIZE, 400, 300, nullptr);
         t.doc.m_Flow.AddNode(t.MakeEffect());
         t.boxAnswers = {IDNO};
     },
     [](WindowlessScene& t) { t.doc.OnCreateVirtualEffect(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"box YESNO|QUESTION Box Inside a Box\nThis Project already has a VFBOX and you are trying to "
                 "wrapping it inside another VFBOX.\nThis isn't a very good idea... Continue Warpping?"};
     },
     [](WindowlessScene& t) {
         // The No stops the command before the editor runs.
         EXPECT_EQ(t.editorRuns, 0);
         EXPECT_EQ(t.doc.m_Flow.GetNodeCount(), 4) << "the flow stays as it was";
     }},
    {"UnwrappingAnEffectLockedByAnother",
     [](WindowlessScene& t) { t.MakeOneEffectFlow(u"Someone-Else"); },
     [](WindowlessScene& t) { t.doc.OnUnwrapVirtualEffect(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"box OK|EXCLAMATION Different Pass-Key\nThe Virtual Effect was locked by its author with a "
                 "pass-key to prevent editing. You need to have the same pass-key in General Settings to be "
                 "able to unwrap the VFbox."};
     },
     [](WindowlessScene& t) {
         // The effect stays in the flow at index 2, not unwrapped.
         ASSERT_EQ(t.doc.m_Flow.GetNodeCount(), 3);
         EXPECT_EQ(t.doc.m_Flow.m_Nodes[2]->m_nType, NODE_VIRTUALDEVICE);
     }},
    {"OpeningAFileThatIsNoProject",
     [](WindowlessScene& t) { WriteFileBytes(t.Path("notes.flow"), "some notes, no flow"); },
     [](WindowlessScene& t) { t.result = t.doc.OnOpenDocument(t.Wide("notes.flow")); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         return {"box OK Error opening file\nThis isn't GlowFurnace Project file"};
     },
     [](WindowlessScene& t) {
         EXPECT_FALSE(t.result);
         // 2 nodes, the main image and output of a new document, so the flow is unchanged.
         EXPECT_EQ(t.doc.m_Flow.GetNodeCount(), 2);
     }},
    {"ClosingWithChangesAsksWithoutAShell",
     [](WindowlessScene& t) {
         t.doc.SetModifiedFlag(TRUE);
         // Cancel on the save-changes question.
         t.boxAnswers = {IDCANCEL};
     },
     [](WindowlessScene& t) { t.result = t.doc.SaveModified(); },
     [](const WindowlessScene&) -> std::vector<std::string> {
         // The question carries only the title line, without a body.
         return {"box YESNOCANCEL|QUESTION Current document: Untitled"};
     },
     [](WindowlessScene& t) {
         EXPECT_FALSE(t.result);
         // Cancelling keeps the document modified.
         EXPECT_TRUE(t.doc.IsModified());
     }},
    {"ImportingALayeredPsdThatIsNoPicture",
     [](WindowlessScene& t) {
         WriteFileBytes(t.Path("art.psd"), "no layers in here");
         // The picked file is no picture, so the import fails after the dialog.
         t.fileAnswers = {{t.Path("art.psd")}};
     },
     [](WindowlessScene& t) { t.doc.OnImportLayeredPsd(); },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         return {"open Load PSD ; Adobe PhotoShop (*.psd)|*.psd|| ; *.psd ; *.psd ;  ; 0",
                 "box OK|EXCLAMATION Cannot open art.psd\nThis is not a picture in a format the program "
                 "reads.\n" +
                     t.Path("art.psd")};
     },
     [](WindowlessScene& t) { EXPECT_EQ(t.doc.m_Flow.GetNodeCount(), 2); }},
    {"DroppedPicturesOfWhichOneIsNone",
     [](WindowlessScene& t) {
         WritePicture(t.Path("good.png"), IMAGEFILE_PNG);
         WriteFileBytes(t.Path("bad.png"), "no picture");
     },
     [](WindowlessScene& t) {
         // Two dropped files; KeepLoadablePictures shrinks the array in place to those it can
         // read.
         CStringArray files;
         files.Add(t.Wide("good.png"));
         files.Add(t.Wide("bad.png"));
         t.result = t.doc.KeepLoadablePictures(files);
         // The survivor's path when exactly one remains, otherwise empty.
         t.resultText = files.GetSize() == 1 ? files[0] : CString();
     },
     [](const WindowlessScene& t) -> std::vector<std::string> {
         return {"box OK|EXCLAMATION Cannot open bad.png\nThe file is damaged or incomplete.\n" + t.Path("bad.png")};
     },
     [](WindowlessScene& t) {
         // TRUE because one picture is left, with a box shown for the bad one.
         EXPECT_TRUE(t.result);
         EXPECT_EQ(Utf8(t.resultText), t.Path("good.png"));
     }},
};

// Combines the scene with the parameter interface; each row of kWindowlessCases becomes its own
// test.
class WindowlessCommands : public WindowlessScene, public ::testing::WithParamInterface<CommandCase>
{
};

std::string WindowlessCaseName(const ::testing::TestParamInfo<CommandCase>& info)
{
    // The row's name becomes the suffix of the test's name.
    return info.param.name;
}
} // namespace

TEST_P(WindowlessCommands, AsksThroughTheTableAndFollowsTheAnswers)
{
    const CommandCase& c = GetParam();
    c.arrange(*this);
    // The streamed message is built only on failure, so front() is never taken on an empty vector.
    ASSERT_TRUE(asked.empty()) << "the scene asked: " << asked.front();
    {
        // The guard lives only around the command, so only windows opened by the command itself
        // are caught.
        ModalGuard guard;
        c.command(*this);
        EXPECT_EQ(guard.opened, std::vector<std::string>{}) << "a window opened past the table";
    }
    EXPECT_EQ(asked, c.asked(*this));
    EXPECT_EQ(windowBoxes, std::vector<std::string>{}) << "a message box reached the window layer";
    // A leftover answer means the command asked fewer questions than arranged.
    EXPECT_TRUE(boxAnswers.empty()) << "an answer was left unasked";
    EXPECT_TRUE(fileAnswers.empty()) << "a file answer was left unasked";
    c.outcome(*this);
}

// The last argument gives each row its own name in the test output.
INSTANTIATE_TEST_SUITE_P(DocumentCommands, WindowlessCommands, ::testing::ValuesIn(kWindowlessCases),
                         WindowlessCaseName);

namespace
{
// Answers the next file dialog from inside its loop: records what it shows (title,
// name, folder, the filter selected), picks filter pick (0: keeps it) and types name
// (empty: keeps the proposed one) before Enter.
class FileDialogReader : public CWnd
{
public:
    // pick counts from 1 like filterIndex; an empty name keeps the proposed file name.
    FileDialogReader(int pick, std::u16string name) : m_pick(pick), m_name(std::move(name))
    {
        // Same posted-message approach as ModalGuard: the check runs from inside the dialog's
        // modal loop.
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        PostMessage(WM_APP);
    }
    ~FileDialogReader() override { DestroyWindow(); }
    std::string shown;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        // The active window at that moment is taken to be the file dialog.
        const HWND dialog = ::GetActiveWindow();
        // Id 0 reads the dialog's own title; any other id reads that control's text.
        const auto text = [dialog](int id) {
            char16_t buffer[300] = {};
            if (id)
                ::GetDlgItemText(dialog, id, buffer, 299);
            else
                ::GetWindowText(dialog, buffer, 299);
            return CString(buffer).ToUtf8();
        };
        const HWND types = ::GetDlgItem(dialog, GF_FILE_TYPE);
        // CB_GETCURSEL counts from 0, so +1 makes it comparable to filterIndex; index 2 in the
        // list reads as "3".
        shown = text(0) + " ; " + text(GF_FILE_NAME) + " ; " + text(GF_FILE_FOLDER) + " ; " +
                std::to_string(::SendMessage(types, CB_GETCURSEL, 0, 0) + 1);
        // CB_SETCURSEL alone does not notify the dialog, so CBN_SELCHANGE is sent by hand to let
        // it react to the new filter.
        if (m_pick)
        {
            ::SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(m_pick - 1), 0);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GF_FILE_TYPE, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(types));
        }
        if (!m_name.empty())
            ::SetDlgItemText(dialog, GF_FILE_NAME, m_name.c_str());
        ::SetFocus(::GetDlgItem(dialog, GF_FILE_NAME));
        gf::testing::PressKey(VK_RETURN);
        return 0;
    }

private:
    int m_pick;
    std::u16string m_name;
};
} // namespace

// The program's entries show the layer's message box with the document's text and
// flags, and give back its answer.
TEST_F(WindowlessScene, TheProgramsTableShowsTheDocumentsBoxesAsTheyAre)
{
    // Every box reaching the layer is recorded with its text and flags; answer is read at each
    // call, so changing it steers the next box.
    std::vector<std::pair<std::string, UINT>> shown;
    int answer = IDOK;
    SetMessageBoxHook([&](const CString& text, UINT type) {
        shown.emplace_back(Utf8(text), type);
        return answer;
    });
    // Installs the program's own entries in place of the test's table for this test.
    gf::testing::DocumentWindowsScope program;

    // No main image yet, so this shows the "Not yet ready" box with MB_OK.
    doc.OnBatchProcess();
    WriteFileBytes(Path("out.jpg"), "the host's old output");
    WritePicture(Path("in.png"), IMAGEFILE_PNG);
    WriteExchange("job.furnace", {{u"input", Wide("in.png")}, {u"output", Wide("out.jpg")}});
    ASSERT_FALSE(doc.EnterExternalImageMode(Wide("job.furnace")).IsEmpty());
    // No keeps the host's file and sends nothing.
    answer = IDNO;
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_TRUE(doc.exports.empty()) << "the box's no is the document's";
    // Yes sends to out.jpg, yet DoFileSave still returns FALSE, as checked.
    answer = IDYES;
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(doc.exports, std::vector<std::string>{Path("out.jpg")}) << "the box's yes is the document's";

    const std::string replace = "Send to Host\nThe file the host application expects back already exists:\n" +
                                Path("out.jpg") + "\nReplace it with the Final Output image?";
    // The flags arrive as the document gave them: MB_OK and MB_YESNO, with no icon added.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, UINT>>{
                         {"Not yet ready\nYou need to load and preview at least one image in the current flow to "
                          "make sure there are no errors and that it runs fine.",
                          MB_OK},
                         {replace, MB_YESNO},
                         {replace, MB_YESNO}}));
    EXPECT_TRUE(asked.empty()) << "the test's own table was not asked";
}

// The program's file dialog entry opens the layer's dialog with the document's title,
// name, folder and filter, and gives back the file and the filter chosen.
TEST_F(WindowlessScene, TheProgramsFileDialogShowsWhatTheDocumentAsks)
{
    // The program's entries, called directly without a scope.
    const DocumentDialogs program = gf::docdialogs::MakeDocumentWindows();
    const std::string folder = MakeFolder("exports");
    FileNameQuestion save;
    save.title = u"Save Final Image";
    save.filter = CString::FromUtf8(kExportFilter);
    save.defExt = u"*.jpg";
    save.initialName = u"photo_Final";
    save.initialFolder = CString::FromUtf8(folder);
    // Index 3 is offered and shown selected in the dialog.
    save.filterIndex = 3;
    {
        // Picks filter 2 and keeps the proposed name.
        FileDialogReader reader(2, u"");
        ASSERT_TRUE(program.askFileName(save));
        EXPECT_EQ(reader.shown, "Save Final Image ; photo_Final ; " + folder + " ; 3");
    }
    // The chosen plain PNG filter gives the name its .png extension inside the initial folder.
    EXPECT_EQ(Utf8(save.path), folder + "/photo_Final.png");
    EXPECT_EQ(save.filterIndex, 2);

    // The file exists so the open dialog can accept it.
    WriteFileBytes(folder + "/art.psd", "layers");
    FileNameQuestion open;
    open.open = 1;
    open.title = u"Load PSD";
    open.filter = u"Adobe PhotoShop (*.psd)|*.psd||";
    open.defExt = u"*.psd";
    open.initialName = u"*.psd";
    open.initialFolder = CString::FromUtf8(folder);
    {
        // Keeps the filter and types the file's name over the proposed "*.psd".
        FileDialogReader reader(0, u"art.psd");
        ASSERT_TRUE(program.askFileName(open));
        EXPECT_EQ(reader.shown, "Load PSD ; *.psd ; " + folder + " ; 1");
    }
    EXPECT_EQ(Utf8(open.path), folder + "/art.psd");
    EXPECT_TRUE(windowBoxes.empty());
}

// Entries left unset are cancelled: the box's answer is the one that changes nothing
// and a file dialog gives no file, and nothing reaches a window.
TEST_F(WindowlessScene, UnsetEntriesAreCancelled)
{
    // An empty table overrides the scene's own for this test, so the scene's entries record
    // nothing.
    gf::testing::DocumentTableScope none{DocumentDialogs{}};
    // Each box gets the answer that changes nothing: No for YESNO, Cancel for YESNOCANCEL and
    // OKCANCEL, OK for a plain OK.
    EXPECT_EQ(AskDocumentMessage(u"Q\nyes or no?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AskDocumentMessage(u"Q\nyes, no or cancel?", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(AskDocumentMessage(u"Q\nok or cancel?", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(AskDocumentMessage(u"Q\nsaid.", MB_OK | MB_ICONEXCLAMATION), IDOK);

    doc.SetModifiedFlag(TRUE);
    // The save-changes question is answered Cancel.
    EXPECT_FALSE(doc.SaveModified()) << "the save-changes question cancelled";
    {
        ModalGuard guard;
        EXPECT_FALSE(doc.DoSave(u"")) << "the save dialog cancelled";
        EXPECT_EQ(guard.opened, std::vector<std::string>{});
    }
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    MakeOneEffectFlow();
    {
        ModalGuard guard;
        doc.OnExportToVfbox();
        EXPECT_EQ(guard.opened, std::vector<std::string>{});
    }
    // No effect file was written into the default export folder.
    EXPECT_TRUE(std::filesystem::is_empty(Path("docs") + "/GlowFurnace/VFBOX"));
    EXPECT_TRUE(windowBoxes.empty());
    EXPECT_TRUE(asked.empty());
}

// With the application's shell the save dialogs are the shell's; the open dialog,
// which the shell has not, is the table's.
TEST_F(WindowlessScene, WithAShellTheSaveDialogsAreItsAndTheOpenDialogTheTables)
{
    FakeShell shell;
    // With a shell attached, the shell's dialogs take over the save prompts.
    doc.SetShell(&shell);
    fileAnswers = {{Path("lib/blur.dvbox")}};
    {
        ModalGuard guard;
        doc.OnImportDeviceFile();
        EXPECT_EQ(guard.opened, std::vector<std::string>{});
    }
    // No folder was remembered in this test, so the initial folder is empty.
    EXPECT_EQ(asked, std::vector<std::string>{"open Load Project file ; Glow-Furnace Device|*.dvbox|| ; *.dvbox ; "
                                              "*.dvbox ;  ; 0"});
    EXPECT_EQ(shell.prompts, 0);

    asked.clear();
    LoadPhoto();
    exportSettings = [](ExportSettingsQuestion&) { return TRUE; };
    // The shell's dialog returns final.png with filter 3 picked.
    shell.chosen = Wide("final.png");
    shell.exportPicks = 3;
    doc.OnExportOutputImage();
    EXPECT_EQ(asked, std::vector<std::string>{"export settings"});
    EXPECT_EQ(shell.prompts, 1);
    EXPECT_EQ(Utf8(shell.shownTitle), "Save Final Image");
    // The shell was offered index 1, as nothing changed the export type.
    EXPECT_EQ(shell.exportOffered, 1);
    EXPECT_EQ(doc.exports, std::vector<std::string>{Path("final.png")});
    // Pick 3 is the 32-bit PNG filter, so the flag is set.
    EXPECT_EQ(doc.m_bExportPng32, 1) << "the filter the shell's dialog gave back";

    asked.clear();
    shell.chosen = Wide("p.flow");
    // The shell's dialog supplies p.flow, so the save succeeds without the table.
    EXPECT_TRUE(doc.DoSave(u""));
    EXPECT_EQ(shell.prompts, 2);
    EXPECT_EQ(Utf8(shell.shownTitle), "Save Project");
    EXPECT_TRUE(asked.empty());
    // Detached because shell is a local that is destroyed before the fixture's document.
    doc.SetShell(nullptr);
}
