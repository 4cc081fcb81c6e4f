#pragma once

#include "services/WhatsNewStore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillotone
{
// Where news comes from: the online feed (its own service) or, in tests, a fake. Called on a
// worker thread; returns the number of news items not seen yet, or -1 when it could not tell.
class NewsSource
{
public:
    virtual ~NewsSource() = default;
    virtual int fetchUnseenCount() = 0;
};

// Runs news jobs on threads of their own (one per job, kept until the fetcher stops) and brings a
// fetch's answer to the message thread, where it feeds WhatsNewStore. Once stopping, a job that
// has not started is skipped; stop() joins every thread. Start and stop on the message thread.
class NewsFetcher
{
public:
    NewsFetcher (WhatsNewStore& store, std::shared_ptr<NewsSource> source);
    ~NewsFetcher();

    // One fetch: the source is asked on a worker; a count of 0 or more reaches the store in a
    // posted call (dropped once this fetcher has gone).
    void fetch();
    // Any job on a thread of its own (skipped when the fetcher is stopping by then).
    void startJob (std::function<void()> job);
    void stop();
    bool isStopping() const noexcept { return stopping.load(); }
    size_t threadCount() const;

private:
    struct Capture
    {
        NewsFetcher* owner;
        std::function<void()> job;
    };
    static void runCapture (Capture* capture);

    WhatsNewStore& store;
    std::shared_ptr<NewsSource> source;
    std::atomic<bool> stopping{false};
    mutable std::mutex threadsLock;
    std::vector<std::thread> threads;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace quillotone
