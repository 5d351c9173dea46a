#pragma once
// Small objects and a notification window for tests of a flow and its run.

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace flowtest
{
// A flag of a test object. Each change counts in the object's change count and wakes
// the threads waiting on it, so that a worker waits for a mix of flags without polling.
class WakingFlag
{
public:
    explicit WakingFlag(std::atomic<unsigned>& changes) : m_changes(changes) {}
    WakingFlag& operator=(bool value)
    {
        m_value = value;
        ++m_changes;
        m_changes.notify_all();
        return *this;
    }
    bool load() const { return m_value.load(); }
    operator bool() const { return load(); }

private:
    std::atomic<bool> m_value{false};
    std::atomic<unsigned>& m_changes;
};

// Inverts B, G and R of its input. Optionally blocks inside Process until
// released, or until its abort signal when it watches it.
class CInvert : public CGraphNode
{
public:
    CInvert() : CGraphNode(u"Invert test", u"", u"invert") {}
    ~CInvert() override { CloseHandle(entered); }
    int Process(CQuickBitmap* input) override
    {
        ++calls;
        inside = 1;
        inside.notify_all();
        SetEvent(entered);
        for (unsigned seen = changes.load(); block.load() && !(watchAbort && aborted.load());
             seen = changes.load())
            changes.wait(seen);
        inside = 0;
        inside.notify_all();
        if (!input || !input->IsValid())
            return 0;
        m_bmpOutput.CopyFrom(input);
        BYTE* p = m_bmpOutput.GetBits();
        const size_t n = static_cast<size_t>(m_bmpOutput.GetWidth()) * m_bmpOutput.GetHeight();
        for (size_t i = 0; i < n; ++i, p += 4)
        {
            p[0] = static_cast<BYTE>(255 - p[0]);
            p[1] = static_cast<BYTE>(255 - p[1]);
            p[2] = static_cast<BYTE>(255 - p[2]);
        }
        return 1;
    }
    void OnAbort() override
    {
        aborted = true;
        // Lets the worker run on out of Process before returning, as a slow abort
        // handler would.
        if (abortWaitsForWorker)
            inside.wait(1);
    }

    // Counts every change of block and aborted (declared before them).
    std::atomic<unsigned> changes{0};

    std::atomic<int> calls{0};
    std::atomic<int> inside{0}; // a whole word, waited on
    WakingFlag block{changes};
    WakingFlag aborted{changes};
    // Set (auto-reset) each time Process is entered.
    HANDLE entered = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    bool watchAbort = true;
    bool abortWaitsForWorker = false;
};

// An object without inputs that makes a w x h image of one grey value.
class CSource : public CGraphNode
{
public:
    CSource(int w, int h, BYTE grey)
        : CGraphNode(u"Source test", u"", u"source"), m_w(w), m_h(h), m_grey(grey)
    {
        SetNumInputs(0);
    }
    int Process(CQuickBitmap*) override
    {
        m_bmpOutput.Create(m_w, m_h);
        m_bmpOutput.Fill(RGB(m_grey, m_grey, m_grey), 255);
        return 1;
    }

private:
    int m_w, m_h;
    BYTE m_grey;
};

// Two inputs: records the sizes it was given and outputs a copy of input #1.
class CTwoInputs : public CGraphNode
{
public:
    CTwoInputs() : CGraphNode(u"Two test", u"", u"two") { SetNumInputs(2); }
    int ProcessTwo(CQuickBitmap* a, CQuickBitmap* b) override
    {
        size1 = CSize(a->GetWidth(), a->GetHeight());
        size2 = CSize(b->GetWidth(), b->GetHeight());
        m_bmpOutput.CopyFrom(a);
        return 1;
    }
    CSize size1, size2;
};

// Gives a test object an id and appends it, as the factory and AddNode would.
template <typename T> T* Add(CGraphMaster& flow, T* node, int input1 = 0, int input2 = 0)
{
    node->m_pMaster = &flow;
    node->m_nID = ++flow.m_nNextID;
    node->m_nInput1 = input1;
    node->m_nInput2 = input2;
    flow.AddNode(node);
    return node;
}

// A w x h main image whose pixel i has B = i, G = 2i, R = 3i, A = 255.
inline void SetRampMainImage(CGraphMaster& flow, int w, int h)
{
    std::vector<BYTE> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size() / 4; ++i)
    {
        px[i * 4 + 0] = static_cast<BYTE>(i);
        px[i * 4 + 1] = static_cast<BYTE>(2 * i);
        px[i * 4 + 2] = static_cast<BYTE>(3 * i);
        px[i * 4 + 3] = 255;
    }
    flow.SetMainImage(px.data(), w, h);
}

struct Note
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Note&) const = default;
};

// A window of the test's thread that records the notifications of a run.
class NotifyWindow : public CWnd
{
public:
    NotifyWindow()
    {
        static const bool registered = []
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"GfFlowTestNotify";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        m_hWnd =
            CreateWindowEx(0, u"GfFlowTestNotify", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NotifyWindow() override { ::DestroyWindow(m_hWnd); }

    std::vector<Note> notes;
    std::function<void(const Note&)> onNote;

private:
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self && (m == WM_COMMAND || m == WM_PROCESS_PROGRESS || m >= WM_USER))
        {
            Note note{m, w, l};
            self->notes.push_back(note);
            if (self->onNote)
                self->onNote(note);
            return 0;
        }
        return ::DefWindowProc(h, m, w, l);
    }
};

// Waits until an object is inside its processing, handling the messages the
// worker sends on the way.
inline void WaitUntilInside(const CInvert* node)
{
    HANDLE entered = node->entered;
    while (!node->inside.load())
    {
        gf::testing::RunUntilIdle();
        if (node->inside.load())
            break;
        MsgWaitForMultipleObjects(1, &entered, FALSE, INFINITE, QS_ALLINPUT);
    }
}

// Waits, dispatching messages, until the flow's worker has ended.
inline void WaitForRun(CGraphMaster& flow)
{
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
}
} // namespace flowtest
