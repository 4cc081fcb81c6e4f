#include "pianoroll/paint/PaintPool.h"

#include <algorithm>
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
    stopping.store (true, std::memory_order_relaxed);
    batch.fetch_add (1, std::memory_order_release);
    batch.notify_all();
    for (auto& w : workers)
        w.join();
}

int PaintPool::defaultThreads() noexcept
{
    const int cores = (int) std::thread::hardware_concurrency();
    return std::clamp (cores - 1, 1, maxThreads);
}

bool PaintPool::onPoolThread() noexcept { return poolThread; }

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
    // Handed out by the counter alone: a sleeping thread wakes on it and reads the body it
    // published, with no lock for the threads to queue on as they wake (a thread held off the
    // processor while holding one would hold up all the others).
    for (size_t i = 1; i < timing.startMs.size(); ++i)
        timing.startMs[i] = -1.0, timing.busyMs[i] = timing.cpuMs[i] = 0.0;
    const std::uint32_t number = batch.load (std::memory_order_relaxed) + 1;
    body = &work;
    handedOutAt = t0;
    finished.store (0, std::memory_order_relaxed);
    entry.store (number << batchShift, std::memory_order_release);
    batch.store (number, std::memory_order_release);
    batch.notify_all();
    work (0);
    timing.busyMs[0] = juce::Time::getMillisecondCounterHiRes() - t0;
    timing.cpuMs[0] = threadCpuMs() - c0;
    // Closed: no thread joins from here on; those that did are waited for.
    const int joined = (int) (entry.fetch_or (closedBit, std::memory_order_acq_rel) & countMask);
    for (int done = finished.load (std::memory_order_acquire); done != joined; done = finished.load (std::memory_order_acquire))
        finished.wait (done, std::memory_order_acquire);
    body = nullptr;
    timing.wallMs = juce::Time::getMillisecondCounterHiRes() - t0;
}

void PaintPool::workerLoop (int index)
{
    poolThread = true;
    std::uint32_t seen = 0;
    for (;;)
    {
        batch.wait (seen, std::memory_order_acquire);
        seen = batch.load (std::memory_order_acquire);
        if (stopping.load (std::memory_order_relaxed))
            return;
        // Counted in only while the batch this thread woke for is still open.
        std::uint32_t state = entry.load (std::memory_order_acquire);
        bool joined = false;
        while (!joined && (state >> batchShift) == (seen & (0xffffffffu >> batchShift)) && (state & closedBit) == 0)
            joined = entry.compare_exchange_weak (state, state + 1, std::memory_order_acq_rel, std::memory_order_acquire);
        if (!joined)
            continue;
        const auto* work = body;
        const double handedOut = handedOutAt;
        const double began = juce::Time::getMillisecondCounterHiRes(), cpu = threadCpuMs();
        (*work) (index);
        timing.cpuMs[(size_t) index] = threadCpuMs() - cpu;
        timing.startMs[(size_t) index] = began - handedOut;
        timing.busyMs[(size_t) index] = juce::Time::getMillisecondCounterHiRes() - began;
        finished.fetch_add (1, std::memory_order_release);
        finished.notify_all();
    }
}

} // namespace quillotone
