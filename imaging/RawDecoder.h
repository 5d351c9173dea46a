#pragma once
// Camera-RAW adapter over LibRaw: develops a RAW file into an 8-bit R, G, B buffer and
// copies the camera's embedded JPEG preview into a file. The decoder's state is one
// process-wide object; every entry point holds one process-wide lock for its whole call,
// so only one decode or extraction runs at a time and other callers wait for it.
// Paths are narrow (UTF-8) strings.

#include "platform/base/Types.h"

// A new buffer of width * height * 3 bytes (rows top-down, pixels R, G, B, no gaps) that
// the caller releases with free(), or null when the file can't be read, is not a RAW file
// the decoder knows, fails to decode or memory runs out (LastRawDecodeFailure tells which).
// The sizes are those of the developed image with the camera's orientation applied.
BYTE* DecodeRawFile(const char* path, int* width, int* height);

// Why the calling thread's last DecodeRawFile gave null: OutOfMemory when memory ran out,
// Failed for every other reason (the file itself shows which); None after one that gave a
// buffer.
enum class RawDecodeFailure
{
    None,
    Failed,
    OutOfMemory,
};
RawDecodeFailure LastRawDecodeFailure();

// 1: the camera's JPEG preview was written to outPath; 3: the file has a preview in
// another form (nothing written); 0: no preview, or the RAW file or outPath can't be used.
int ExtractRawThumbnail(const char* rawPath, const char* outPath);

// The output stage of DecodeRawFile: prepares the tone curve from the developed image
// (1 % white level, gamma 0.45 with toe slope 4.5) and, with a buffer, writes the image
// in display order as 8-bit R, G, B. Writes nothing unless width and height are the
// developed image's display size.
void WriteRawToBuffer(BYTE* buffer, int width, int height);

// Diagnostics: a function called at the start of every entry point, inside the lock.
// Null removes it.
void SetRawDecoderProbe(void (*probe)());
// Diagnostics: a function called inside the lock right before the decoder unpacks a
// file's raw data, where it allocates the declared picture. Null removes it.
void SetRawUnpackProbe(void (*probe)());
