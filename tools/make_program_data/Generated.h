#pragma once
// The program folder's generated files, each made in memory: the example flows,
// the end-of-batch sound and the manual.

#include <string>
#include <vector>

namespace datagen
{
// One object kind as the factory makes it.
struct Kind
{
    int type;
    std::string keyword, name, description;
    int category;
};
// Every built-in kind from type 2 up to the engine's type count, in type order.
std::vector<Kind> FactoryKinds();

struct NamedBytes
{
    std::string name; // relative to the program folder
    std::string bytes;
};
// The example projects of the welcome page (Examples/<name>.flow), saved as the
// program saves a project.
std::vector<NamedBytes> ExampleFlows();
// done.wav: a short two-note chime, 16-bit mono PCM.
std::string DoneSound();
// The PDF manual: an introduction and every kind with its picture and description.
std::string Manual(const std::vector<Kind>& kinds);
// The number of pages a PDF of ours declares (its page tree's /Count), 0 when none is found.
int PdfPageCount(const std::string& pdf);
} // namespace datagen
