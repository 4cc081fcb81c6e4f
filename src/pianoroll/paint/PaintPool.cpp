#include "pianoroll/paint/PaintPool.h"

#include <algorithm>
#include <chrono>
#include <time.h>

#include <juce_core/juce_core.h>

namespace quillotone
{
namespace
{
thread_local bool poolThread = false;

double threadCpuMs() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec / 1.0e6;
}
}

PaintPool::PaintPool (int threads)
{
    const int total = std::clamp (threads, 1, maxThreads);
    timing.startMs.assign ((size_t) total, 0.0);
    timing.busyMs.assign ((size_t) total, 0.0);
    timing.cpuMs.assign ((size_t) total, 0.0);
    workers.reserve ((size_t) total - 1);
    for (int i = 1; i < total; ++i)
        workers.emplace_back ([this, i] { workerLoop (i); });
}

PaintPool::~PaintPool()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        stopping = true;
    }
    wake.notify_all();
    for (auto& w : workers)
        w.join();
}

int PaintPool::defaultThreads() noexcept
{
    const int cores = (int) std::thread::hardware_concurrency();
    return std::clamp (cores - 1, 1, maxThreads);
}

bool PaintPool::onPoolThread() noexcept { return poolThread; }

// Opens a batch of work to the threads and wakes them; the timings from firstTimed on are cleared
// (the caller's own, slot 0, is kept when the caller takes part).
void PaintPool::handOut (const std::function<void (int)>& work, double t0, size_t firstTimed)
{
    {
        const std::lock_guard<std::mutex> held (lock);
        for (size_t i = firstTimed; i < timing.startMs.size(); ++i)
            timing.startMs[i] = -1.0, timing.busyMs[i] = timing.cpuMs[i] = 0.0;
        body = &work;
        handedOutAt = t0;
        open = true;
        joined = finished = 0;
        joinedNow.store (0, std::memory_order_release);
        ++batch;
    }
    wake.notify_all();
}

void PaintPool::run (const std::function<void (int)>& work)
{
    const double t0 = juce::Time::getMillisecondCounterHiRes(), c0 = threadCpuMs();
    if (workers.empty())
    {
        work (0);
        timing.busyMs[0] = timing.wallMs = juce::Time::getMillisecondCounterHiRes() - t0;
        timing.cpuMs[0] = threadCpuMs() - c0;
        return;
    }
    handOut (work, t0, 1);
    work (0);
    timing.busyMs[0] = juce::Time::getMillisecondCounterHiRes() - t0;
    timing.cpuMs[0] = threadCpuMs() - c0;
    std::unique_lock<std::mutex> held (lock);
    open = false; // no thread joins from here on; those that did are waited for
    done.wait (held, [this] { return finished == joined; });
    body = nullptr;
    timing.wallMs = juce::Time::getMillisecondCounterHiRes() - t0;
}

void PaintPool::runBeside (const std::function<void (int)>& work, const std::function<void()>& beside,
                           const std::function<bool()>& allTaken)
{
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    if (workers.empty())
    {
        if (beside)
            beside();
        const double c0 = threadCpuMs();
        work (0);
        timing.busyMs[0] = timing.wallMs = juce::Time::getMillisecondCounterHiRes() - t0;
        timing.cpuMs[0] = threadCpuMs() - c0;
        return;
    }
    handOut (work, t0, 0);
    if (beside)
        beside();
    // The caller's own part: its body stops taking work once a thread has joined, so this does
    // not wait on any thread.
    const double c0 = threadCpuMs(), h0 = juce::Time::getMillisecondCounterHiRes();
    work (0);
    timing.startMs[0] = h0 - t0;
    timing.busyMs[0] = juce::Time::getMillisecondCounterHiRes() - h0;
    timing.cpuMs[0] = threadCpuMs() - c0;
    {
        std::unique_lock<std::mutex> held (lock);
        // A thread's body returns only once nothing is left to take (or at its deadline), so the
        // batch is done once every thread that joined has returned and either one did or nothing
        // was left for one. It closes then, under the lock a joining thread takes, so no thread
        // joins a batch whose caller has left.
        done.wait (held, [&] { return finished == joined && (joined > 0 || !allTaken || allTaken()); });
        open = false;
        body = nullptr;
    }
    timing.wallMs = juce::Time::getMillisecondCounterHiRes() - t0;
}

void PaintPool::workerLoop (int index)
{
    poolThread = true;
    std::uint64_t seen = 0;
    for (;;)
    {
        const std::function<void (int)>* work = nullptr;
        double handedOut = 0.0;
        bool first = false;
        {
            std::unique_lock<std::mutex> held (lock);
            wake.wait (held, [&] { return stopping || batch != seen; });
            if (stopping)
                return;
            seen = batch;
            // Joins only while the batch it woke for is open.
            if (!open)
                continue;
            first = ++joined == 1;
            joinedNow.store (joined, std::memory_order_release);
            work = body;
            handedOut = handedOutAt;
        }
        if (first)
            done.notify_one(); // a caller in runBeside waits for a thread to join
        const double began = juce::Time::getMillisecondCounterHiRes(), cpu = threadCpuMs();
        (*work) (index);
        timing.cpuMs[(size_t) index] = threadCpuMs() - cpu;
        timing.startMs[(size_t) index] = began - handedOut;
        timing.busyMs[(size_t) index] = juce::Time::getMillisecondCounterHiRes() - began;
        bool last = false;
        {
            const std::lock_guard<std::mutex> held (lock);
            // A caller waiting in runBeside keeps the batch open and waits for this.
            last = ++finished == joined;
        }
        if (last)
            done.notify_one();
    }
}

} // namespace quillotone
