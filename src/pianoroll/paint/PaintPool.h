#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace quillotone
{

// The few threads the roll paints its notes layer on besides the message thread: sized to the
// machine and capped, asleep (waiting on an atomic counter) while the roll is idle. A batch runs one body
// on every thread at once (the caller's included, as worker 0) and returns once all have returned,
// so what the body reads stays still for its whole run. The bodies share out the work themselves.
// Owned by the roll through its notes cache; batches come from one thread at a time.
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

    // body (worker) on every thread, worker 0 being the caller's; returns when every one is done.
    void run (const std::function<void (int worker)>& body);

    // The machine's cores less one for the rest of the program, within [1, maxThreads].
    static int defaultThreads() noexcept;
    // True on a pool's own threads (never on the caller's).
    static bool onPoolThread() noexcept;

    // The last batch as each thread saw it (high-resolution clock, ms): how long after the batch
    // was handed out it began and how long its body ran. For the benchmarks: where a batch's wall
    // time goes besides the work itself.
    struct Timing
    {
        double wallMs = 0.0;
        std::vector<double> startMs, busyMs, cpuMs; // per worker, 0 the caller's; cpu: the thread's processor time
    };
    const Timing& lastBatch() const noexcept { return timing; }

private:
    void workerLoop (int index);

    std::vector<std::thread> workers;
    // The body and its start are written before `batch` moves on and read after a thread sees it
    // move; they stay as they are until every thread has counted itself out of `running`.
    const std::function<void (int)>* body = nullptr;
    double handedOutAt = 0.0;
    std::atomic<std::uint64_t> batch { 0 };
    std::atomic<int> running { 0 };
    std::atomic<bool> stopping { false };
    Timing timing; // written by each worker in its own slot, read once the batch is done
};

} // namespace quillotone
