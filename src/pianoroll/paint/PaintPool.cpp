#include "pianoroll/paint/PaintPool.h"

#include <algorithm>

namespace quillotone
{
namespace
{
thread_local bool poolThread = false;
}

PaintPool::PaintPool (int threads)
{
    const int total = std::clamp (threads, 1, maxThreads);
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

void PaintPool::run (const std::function<void (int)>& work)
{
    if (workers.empty())
    {
        work (0);
        return;
    }
    {
        const std::lock_guard<std::mutex> held (lock);
        body = &work;
        running = (int) workers.size();
        ++batch;
    }
    wake.notify_all();
    work (0);
    std::unique_lock<std::mutex> held (lock);
    done.wait (held, [this] { return running == 0; });
    body = nullptr;
}

void PaintPool::workerLoop (int index)
{
    poolThread = true;
    unsigned long long seen = 0;
    for (;;)
    {
        const std::function<void (int)>* work = nullptr;
        {
            std::unique_lock<std::mutex> held (lock);
            wake.wait (held, [&] { return stopping || batch != seen; });
            if (stopping)
                return;
            seen = batch;
            work = body;
        }
        (*work) (index);
        bool last = false;
        {
            const std::lock_guard<std::mutex> held (lock);
            last = --running == 0;
        }
        if (last)
            done.notify_one();
    }
}

} // namespace quillotone
