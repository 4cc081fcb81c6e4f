#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillotone
{

// The few threads the roll paints its notes layer on besides the message thread: sized to the
// machine and capped, asleep on a condition variable while the roll is idle. A batch runs one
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

    // body on the pool's threads while the caller runs `beside` (work that does not wait for the
    // batch), then on the caller too (worker 0) without waiting for any thread: the caller's body
    // takes work only while no thread has joined (see joinedSoFar) and never more than its share,
    // so it neither sleeps until a thread wakes nor paints what a thread would. `allTaken` says
    // whether the bodies left no work untaken (none given: the caller's body takes all it finds);
    // while some is, the caller waits for a thread to join and return. Returns when every body
    // begun is done.
    void runBeside (const std::function<void (int worker)>& body, const std::function<void()>& beside,
                    const std::function<bool()>& allTaken);

    // How many of the pool's threads joined the batch under way (any thread may ask).
    int joinedSoFar() const noexcept { return joinedNow.load (std::memory_order_acquire); }
    // A caller's share of `items` handed out among every thread of the pool, itself included.
    int callerShare (int items) const noexcept { return (items + threadCount() - 1) / threadCount(); }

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
    void handOut (const std::function<void (int worker)>& work, double t0, size_t firstTimed);
    void workerLoop (int index);

    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake, done;
    // Under the lock: the batch's body and start, its number, whether it is still open to threads
    // waking for it, and how many joined it and how many of those are done.
    const std::function<void (int)>* body = nullptr;
    double handedOutAt = 0.0;
    std::uint64_t batch = 0;
    bool open = false, stopping = false;
    int joined = 0, finished = 0;
    std::atomic<int> joinedNow { 0 }; // `joined`, for bodies to read without the lock
    Timing timing; // written by each worker in its own slot, read once the batch is done
};

} // namespace quillotone
