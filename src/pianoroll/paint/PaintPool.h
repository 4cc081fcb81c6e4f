#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace quillotone
{

// The few threads the roll paints its notes layer on besides the message thread: sized to the
// machine and capped, asleep (waiting on an atomic counter) while the roll is idle. A batch runs one
// body on the caller's thread (worker 0) and on each of the pool's threads that wakes for it before
// the caller's body is done; a thread the machine leaves asleep longer skips it, so a batch never
// waits for a thread only to find the work gone. It returns once every body that began has
// returned, so what the bodies read stays still for their whole run. The bodies share out the work
// themselves (the caller's must go on until none is left). Owned by the roll through its notes
// cache; batches come from one thread at a time.
class PaintPool
{
public:
    static constexpr int maxThreads = 16;

    // `threads` in all, the calling thread included, clamped to [1, maxThreads].
    explicit PaintPool (int threads);
    ~PaintPool();
    PaintPool (const PaintPool&) = delete;
    PaintPool& operator= (const PaintPool&) = delete;

    int threadCount() const noexcept { return (int) workers.size() + 1; }

    // body (worker) on the caller's thread as worker 0 and on the pool's threads that join in
    // time, each at most once; returns when every one begun is done.
    void run (const std::function<void (int worker)>& body);

    // The machine's cores less one for the rest of the program, within [1, maxThreads].
    static int defaultThreads() noexcept;
    // True on a pool's own threads (never on the caller's).
    static bool onPoolThread() noexcept;

    // The last batch as each thread saw it (high-resolution clock, ms): how long after the batch
    // was handed out it began and how long its body ran (a thread that skipped it: start below 0,
    // nothing else). For the benchmarks: where a batch's wall time goes besides the work itself.
    struct Timing
    {
        double wallMs = 0.0;
        std::vector<double> startMs, busyMs, cpuMs; // per worker, 0 the caller's; cpu: the thread's processor time
    };
    const Timing& lastBatch() const noexcept { return timing; }

private:
    void workerLoop (int index);

    std::vector<std::thread> workers;
    // The body and its start are written before `entry` opens the batch and read by a thread once
    // it has counted itself into it; they stay as they are until every thread counted in has
    // counted itself out in `finished`.
    const std::function<void (int)>* body = nullptr;
    double handedOutAt = 0.0;
    std::atomic<std::uint32_t> batch { 0 }; // 32 bits: waited on by the kernel's own word-sized wait
    // The batch's number (its low bits, above `closedBit`), whether it is closed, and how many
    // threads counted themselves in: one word, so a thread joins only the batch it woke for, and
    // only while it is open.
    static constexpr std::uint32_t closedBit = 1u << 16, countMask = closedBit - 1;
    static constexpr int batchShift = 17;
    std::atomic<std::uint32_t> entry { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<bool> stopping { false };
    Timing timing; // written by each worker in its own slot, read once the batch is done
};

} // namespace quillotone
