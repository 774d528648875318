#include "platform/Timer.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>

#include "platform/App.h"
#include "platform/GuiInternal.h"

namespace zrv::platform {

namespace {

// Timers of no window: their procedure is called with a null window.
class ThreadTimers : public QObject {
public:
    std::map<uintptr_t, std::pair<int, TIMERPROC>> timers;
    uintptr_t nextId = 0x7FF0;
    void timerEvent(QTimerEvent* e) override
    {
        for (auto& [id, t] : timers)
            if (t.first == e->timerId()) {
                TIMERPROC proc = t.second;
                uintptr_t tid = id;
                if (proc)
                    proc(nullptr, WM_TIMER, tid, GetTickCount());
                return;
            }
    }
};

ThreadTimers* threadTimers()
{
    static ThreadTimers* t = new ThreadTimers;
    return t;
}

int Interval(UINT elapse) { return int(std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF)); }

}

void TimerFired(HWND hwnd, int qtTimerId)
{
    for (auto& [id, t] : hwnd->timers) {
        if (t.first != qtTimerId)
            continue;
        auto proc = reinterpret_cast<TIMERPROC>(t.second);
        uintptr_t tid = id;
        SetMessageStamp(GetTickCount(), POINT{});
        if (proc)
            proc(hwnd, WM_TIMER, tid, GetTickCount());
        else
            Deliver(hwnd, WM_TIMER, tid, 0);
        return;
    }
}

void KillAllTimers(HWND hwnd)
{
    for (auto& [id, t] : hwnd->timers)
        hwnd->widget->killTimer(t.first);
    hwnd->timers.clear();
}

}

using namespace zrv::platform;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    EnsureApplication();
    if (!hwnd) {
        auto* tt = threadTimers();
        if (id == 0 || !tt->timers.count(id))
            id = ++tt->nextId;
        else
            tt->killTimer(tt->timers[id].first);
        int q = tt->startTimer(Interval(elapse));
        if (!q)
            return 0;
        tt->timers[id] = {q, proc};
        return id;
    }
    if (!IsLive(hwnd))
        return 0;
    auto it = hwnd->timers.find(id);
    if (it != hwnd->timers.end())
        hwnd->widget->killTimer(it->second.first);
    int q = hwnd->widget->startTimer(Interval(elapse));
    if (!q) {
        hwnd->timers.erase(id);
        return 0;
    }
    hwnd->timers[id] = {q, reinterpret_cast<void*>(proc)};
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (!hwnd) {
        auto* tt = threadTimers();
        auto it = tt->timers.find(id);
        if (it == tt->timers.end())
            return FALSE;
        tt->killTimer(it->second.first);
        tt->timers.erase(it);
        return TRUE;
    }
    if (!IsLive(hwnd))
        return FALSE;
    auto it = hwnd->timers.find(id);
    if (it == hwnd->timers.end())
        return FALSE;
    hwnd->widget->killTimer(it->second.first);
    hwnd->timers.erase(it);
    return TRUE;
}
