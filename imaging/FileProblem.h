#pragma once
// Why a file the user gave could not be used, and the one wording of each
// reason. Every way a file enters the program (the command line, the open
// commands, the browsers, drops, imports) reports through these texts, so the
// same fault reads the same wherever it is met.

#include "platform/base/String.h"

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
// empty); None when it can be read.
FileProblem CheckReadableFile(const CString& path);
// Whether a file the user picked can be a picture: readable and of a format
// the program reads (judged by its first bytes, or a camera-RAW name); None when so.
FileProblem CheckPictureFile(const CString& path);
// Why a picture file did not load, given the image library's error code (0 when
// unknown): what the file itself shows first, then the code, then its content.
FileProblem DiagnosePictureFile(const CString& path, int loadError);
// The message for the user: a heading naming the file, a line break, the
// reason and what to do (the program's message box splits heading and body there).
CString FileProblemText(const CString& path, FileProblem problem);
