/*
 * Starts external programs with posix_spawnp, either detached or one at a time, and lets a
 * replacement starter take over every start. The starter is kept in s_starter under s_lock and
 * copied out before each call, so it runs without the lock held. Each spawned child is waited for
 * on a detached thread so none is left a zombie. Also splits a command line into words and turns
 * an errno value into text.
 */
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

// Starts the program; 0 with its process id, else an errno value.
int Spawn(const CString& program, const std::vector<CString>& args, pid_t* pid)
{
    // words owns the UTF-8 strings and argv points into them, so words must stay alive until
    // posix_spawnp returns.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(program.ToUtf8());
    for (const CString& arg : args)
        words.push_back(arg.ToUtf8());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // A name without a '/' is looked up on PATH, as a shell or the desktop would.
    return ::posix_spawnp(pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
}

void Reap(pid_t pid)
{
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

int SpawnDetached(const CString& program, const std::vector<CString>& args)
{
    pid_t pid = 0;
    const int error = Spawn(program, args, &pid);
    if (error != 0)
        return error;
    // The program runs on its own; its exit status is collected so that it
    // leaves no zombie behind.
    std::thread([pid] { Reap(pid); }).detach();
    return 0;
}

ProgramStarter CurrentStarter()
{
    std::lock_guard lock(s_lock);
    return s_starter;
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
        // Quotes toggle quoting and are dropped, yet a pair of quotes alone still makes a word: a
        // "" b gives three words, the middle one empty.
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
    // A starter set with SetProgramStarter replaces spawning entirely, including the empty-program
    // check.
    if (ProgramStarter starter = CurrentStarter())
        return starter(program, args);
    if (program.IsEmpty())
        return ENOENT;
    return SpawnDetached(program, args);
}

int StartProgramInTurn(const CString& program, const std::vector<CString>& args)
{
    if (ProgramStarter starter = CurrentStarter())
        return starter(program, args);
    if (program.IsEmpty())
        return ENOENT;
    // The lambda copies program and args because it outlives the call. The static mutex makes each
    // such program wait until the previous one has exited, while the caller gets 0 at once, so a
    // failure to start never reaches the caller.
    std::thread([program, args] {
        static std::mutex turn;
        std::lock_guard lock(turn);
        pid_t pid = 0;
        if (Spawn(program, args, &pid) == 0)
            Reap(pid);
    }).detach();
    return 0;
}

ProgramStarter SetProgramStarter(ProgramStarter starter)
{
    std::lock_guard lock(s_lock);
    // Returns the previous starter, so a caller can put it back.
    std::swap(s_starter, starter);
    return starter;
}

CString SystemErrorText(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r, which returns a pointer to the text, not necessarily into buffer.
    const char* text = ::strerror_r(code, buffer, sizeof(buffer));
    return CString::FromUtf8(text ? std::string(text) : std::string());
}
} // namespace gf
