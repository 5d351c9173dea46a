/* Starts a program and tells how long it took until its first window and its main
 * window were mapped on the X display of DISPLAY.
 *
 *   first_window [-n title] [-s settle-seconds] [-c] -- program [arguments...]
 *
 * Prints one line "first=<s> main=<s> cpu=<s>" (seconds from the fork, -1 when never
 * seen; cpu: the processor time the program had used, all its threads, when its main
 * window was seen: a figure a loaded machine shifts less than the wall clock).
 * A window is the program's when its _NET_WM_PID is the started process or one it
 * started; the main
 * window is the first of them whose title contains the -n text ("GlowFurnace").
 * With -c, after the main window has shown and -s seconds more have passed (first-run
 * work after the window), the main window is asked to close (WM_DELETE_WINDOW); the
 * program is killed when it has not ended 10 s later. Without -c it is killed.
 * Built by bench/first_start.sh with the C compiler and Xlib alone. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int g_badWindow;
static int IgnoreErrors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    g_badWindow = 1; /* windows come and go while we look */
    return 0;
}

static long WindowPid(Display* d, Window w, Atom pidAtom)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

static int TitleHas(Display* d, Window w, Atom nameAtom, Atom utf8, const char* text)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    int found = 0;
    if (XGetWindowProperty(d, w, nameAtom, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data)
        found = strstr((const char*)data, text) != NULL;
    if (data)
        XFree(data);
    if (!found)
    {
        char* name = NULL;
        if (XFetchName(d, w, &name) && name)
        {
            found = strstr(name, text) != NULL;
            XFree(name);
        }
    }
    return found;
}

/* User and system time of process pid so far, in seconds; -1 when it cannot be read. */
static double ProcessCpu(long pid)
{
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    const char* got = fgets(line, sizeof line, f);
    fclose(f);
    const char* close = got ? strrchr(line, ')') : NULL;
    unsigned long user = 0, system = 0;
    if (!close || sscanf(close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return -1;
    return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

/* Whether process p is pid or started by it (the program may run under strace). */
static int FromProcess(long p, long pid)
{
    for (int hops = 0; p > 1 && hops < 8; ++hops)
    {
        if (p == pid)
            return 1;
        char path[64], line[512];
        snprintf(path, sizeof path, "/proc/%ld/stat", p);
        FILE* f = fopen(path, "r");
        if (!f)
            return 0;
        const char* got = fgets(line, sizeof line, f);
        fclose(f);
        const char* close = got ? strrchr(line, ')') : NULL;
        if (!close || sscanf(close + 1, " %*c %ld", &p) != 1)
            return 0;
    }
    return 0;
}

/* The program's client window at or below w (a window manager's frame holds it), or None. */
static Window FindClient(Display* d, Window w, long pid, Atom pidAtom, int depth)
{
    if (FromProcess(WindowPid(d, w, pidAtom), pid))
        return w;
    if (depth == 0)
        return None;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = None;
    if (XQueryTree(d, w, &root, &parent, &children, &n))
        for (unsigned int i = 0; i < n && found == None; ++i)
            found = FindClient(d, children[i], pid, pidAtom, depth - 1);
    if (children)
        XFree(children);
    return found;
}

int main(int argc, char** argv)
{
    const char* title = "GlowFurnace";
    double settle = 0;
    int closeIt = 0;
    int opt;
    while ((opt = getopt(argc, argv, "n:s:c")) != -1)
    {
        if (opt == 'n')
            title = optarg;
        else if (opt == 's')
            settle = atof(optarg);
        else if (opt == 'c')
            closeIt = 1;
        else
            return 2;
    }
    if (optind >= argc)
    {
        fprintf(stderr, "usage: first_window [-n title] [-s settle] [-c] -- program [arguments]\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d)
    {
        fprintf(stderr, "first_window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window rootWindow = DefaultRootWindow(d);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSelectInput(d, rootWindow, SubstructureNotifyMask);
    XSync(d, False);

    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        execvp(argv[optind], argv + optind);
        _exit(127);
    }
    if (pid < 0)
        return 1;

    double first = -1, mainAt = -1, cpu = -1;
    Window mainWindow = None;
    const double giveUp = start + 30;
    const int fd = ConnectionNumber(d);
    int exited = 0, status = 0;
    while (!exited)
    {
        const double now = Now();
        if (now > giveUp)
            break;
        if (mainAt >= 0 && now >= start + mainAt + settle)
            break;
        while (XPending(d))
        {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != MapNotify)
                continue;
            g_badWindow = 0;
            const Window client = FindClient(d, e.xmap.window, pid, pidAtom, 2);
            if (client == None || g_badWindow)
                continue;
            const double at = Now() - start;
            if (first < 0)
                first = at;
            if (mainAt < 0 && TitleHas(d, client, nameAtom, utf8, title))
            {
                mainAt = at;
                mainWindow = client;
                /* The program itself: under strace it is strace's child. */
                long program = pid;
                if (WindowPid(d, client, pidAtom) > 0)
                    program = WindowPid(d, client, pidAtom);
                cpu = ProcessCpu(program);
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            exited = 1;
            break;
        }
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 20);
    }
    printf("first=%.3f main=%.3f cpu=%.2f\n", first, mainAt, cpu);
    fflush(stdout);
    if (!exited)
    {
        if (closeIt && mainWindow != None)
        {
            XEvent e;
            memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = mainWindow;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)deleteWindow;
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, mainWindow, False, NoEventMask, &e);
            XFlush(d);
            for (int i = 0; i < 500 && !exited; ++i)
            {
                if (waitpid(pid, &status, WNOHANG) == pid)
                    exited = 1;
                else
                    poll(NULL, 0, 20);
            }
        }
        if (!exited)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    XCloseDisplay(d);
    return mainAt >= 0 ? 0 : 1;
}
