#pragma once
// Why a file the user gave could not be used, and the one wording of each
// reason. Every way a file enters the program (the command line, the open
// commands, the browsers, drops, imports) reports through these texts, so the
// same fault reads the same wherever it is met.

#include "platform/base/Exceptions.h"
#include "platform/base/String.h"

#include <vector>

enum class FileProblem
{
    None,
    Missing,     // no such file
    Folder,      // a folder where a file was expected
    CannotRead,  // no permission, or the system could not read it
    Empty,       // zero bytes
    NotAPicture, // no picture format this program reads
    Damaged,     // the right kind of file, but cut short or corrupt
    NotOurs,     // not a project, effect or exchange file of this program
    TooLarge,    // larger than the program can open
    OutOfMemory, // memory ran out while reading it
};

// What stops the file from being read at all (missing, folder, unreadable,
// a pipe or device rather than a plain file,
// empty); None when it can be read.
FileProblem CheckReadableFile(const CString& path);
// Whether a file the user picked can be a picture: readable and of a format
// the program reads (judged by its first bytes, or a camera-RAW name); None when so.
FileProblem CheckPictureFile(const CString& path);
// Why a picture file did not load, given the error code of the load (the image
// library's, or the program's own 1 for memory that ran out; 0 when unknown): what
// the file itself shows first, then the code, then its content.
FileProblem DiagnosePictureFile(const CString& path, int loadError);
// Like CheckPictureFile, and then reads the whole picture: a file cut short or
// corrupt past its first bytes is Damaged. Slower; for files about to be used.
FileProblem CheckPictureLoads(const CString& path);
// Why reading a file stopped, from what the reader threw: memory that ran out,
// a file gone or unreadable part of the way, else a damaged file.
FileProblem ReadFailureProblem(const CException& thrown);
// What stops a folder from being listed (missing or not a folder: Missing;
// no permission: CannotRead); None when it can be listed.
FileProblem CheckReadableFolder(const CString& path);

// The reason alone, with what to do, as one sentence or two.
CString FileProblemReason(FileProblem problem);
// The message for the user: a heading naming the file, a line break, the
// reason and what to do (the program's message box splits heading and body there).
CString FileProblemText(const CString& path, FileProblem problem);
// One message for several files: the single file's text for one, else a
// heading with the count and one line per file with its reason.
struct FileProblemEntry
{
    CString path;
    FileProblem problem = FileProblem::None;
};
CString FileProblemsText(const std::vector<FileProblemEntry>& files);
// The note a browser shows in place of a folder it cannot list.
CString FolderProblemText(const CString& path, FileProblem problem);
