#include "platform/files/Programs.h"

#include <cstring>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace gf
{
namespace
{
std::mutex s_lock;
ProgramStarter s_starter;

int SpawnDetached(const CString& program, const std::vector<CString>& args)
{
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(program.ToUtf8());
    for (const CString& arg : args)
        words.push_back(arg.ToUtf8());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A name without a '/' is looked up on PATH, as a shell or the desktop would.
    const int error = ::posix_spawnp(&pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return error;
    // The program runs on its own; its exit status is collected so that it
    // leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return 0;
}
} // namespace

std::vector<CString> SplitArgumentWords(const CString& text)
{
    std::vector<CString> words;
    CString word;
    bool inWord = false, quoted = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char16_t c = text[i];
        if (c == u'"')
        {
            quoted = !quoted;
            inWord = true;
        }
        else if (!quoted && (c == u' ' || c == u'\t'))
        {
            if (inWord)
                words.push_back(word);
            word.Empty();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

int StartProgram(const CString& program, const std::vector<CString>& args)
{
    ProgramStarter starter;
    {
        std::lock_guard lock(s_lock);
        starter = s_starter;
    }
    if (starter)
        return starter(program, args);
    if (program.IsEmpty())
        return ENOENT;
    return SpawnDetached(program, args);
}

ProgramStarter SetProgramStarter(ProgramStarter starter)
{
    std::lock_guard lock(s_lock);
    std::swap(s_starter, starter);
    return starter;
}

CString SystemErrorText(int code)
{
    char buffer[256] = {};
    const char* text = ::strerror_r(code, buffer, sizeof(buffer));
    return CString::FromUtf8(text ? std::string(text) : std::string());
}
} // namespace gf
