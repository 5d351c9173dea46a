#pragma once
// CGraphRunEx, "Run External App": keeps a working image file (by default a
// copy of the main image in the temporary folder), starts a chosen program on
// it, watches the file once a second and, when the program has saved it,
// reloads it as the object's output and has the flow run again.
//
// Only files this object made itself count as temporary: they are the only
// files it ever deletes. The program of a loaded project that is not among the
// user's recent programs starts only after the user agrees.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"
#include "objects/compose/outputs/TimerWnd.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

class CGraphRunEx : public CGraphNode
{
public:
    enum
    {
        kRowProgramCaption,
        kRowProgram,
        kRowRecent,
        kRowRun,
        kRowRightsHint,
        kRowArgumentsCaption,
        kRowArguments,
        kRowFileCaption,
        kRowFile,
        kRowFormat,
        kRowReset,
        kRowSaveAs,
        kRowKeepHint,
    };
    enum
    {
        kFormatBmp,
        kFormatTiff,
        kFormatPng,
        kFormatJpg,
    };
    static constexpr int kMaxRecent = 10;

    // What is compared of the working file: modification time at full
    // resolution and size. A file that cannot be read always counts as changed.
    struct FileStamp
    {
        std::filesystem::file_time_type time{};
        uintmax_t size = 0;
        bool readable = false;
        bool operator==(const FileStamp&) const = default;
    };

    CGraphRunEx();
    ~CGraphRunEx() override;

    void OnCreate() override;
    void SerializeData(CArchive& ar, int snapshot) override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    CPoint GetOutputSocketPos() override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;

    // A file dropped onto the object becomes the source of a new working file.
    void SetDroppedFile(const CString& path);
    // The tick: asks for a reload when the working file changed.
    void CheckFileChanged();

    // Makes a temporary working file from source (empty: the main image file),
    // only when there is no working file.
    void PrepareWorkingFile(const CString& source);
    void SyncFormatFromFile();
    void LoadRecentPrograms();
    void AddRecentProgram(const CString& path);
    void FillRecentList();
    void SaveRecentPrograms();
    void SaveTempFileAs();
    // Whether path names a temporary file this object made and still keeps.
    bool IsOwnTempFile(const CString& path) const;
    // The words handed to the program: the arguments of row 6, then the working file.
    std::vector<CString> GetProgramArguments() const;

    static FileStamp GetFileStamp(const CString& path);
    // The extension of a temporary working file of a format (".bmp", ...).
    static CString GetFormatExtension(int format);

    CString m_strTempFolder;
    CTimerWnd m_TimerWnd;
    FileStamp m_FileStatus;
    CSizeInfo m_Size;
    CString m_strWorkFile;
    CString m_strLoadedFile;
    std::vector<CString> m_RecentPrograms;
    int m_nFormat = 0;

private:
    int RunProgram();
    int ChangeFormat();
    void ChangeWorkingFile();
    // Deletes path when it is one of this object's temporary files.
    void DeleteOwnTempFile(const CString& path);
    void RequestRerun();
    static std::string CanonicalKey(const CString& path);

    std::set<std::string> m_OwnTempFiles; // canonical paths
};
