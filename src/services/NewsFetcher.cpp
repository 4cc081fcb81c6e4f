/*
 * Runs each job on its own thread and passes a fetched count to the store through the message
 * thread. stop sets the flag, joins the threads and then drops alive, which makes answers still
 * queued do nothing.
 */
#include "services/NewsFetcher.h"

#include <juce_events/juce_events.h>

namespace quillotone
{
NewsFetcher::NewsFetcher (WhatsNewStore& s, std::shared_ptr<NewsSource> src) : store (s), source (std::move (src)) {}

NewsFetcher::~NewsFetcher()
{
    stop();
}

void NewsFetcher::runCapture (Capture* capture)
{
    // The worker owns its capture and frees it however the job ends.
    std::unique_ptr<Capture> owned (capture);
    if (!owned->owner->stopping.load() && owned->job)
        owned->job();
}

void NewsFetcher::startJob (std::function<void()> job)
{
    if (stopping.load())
        return;
    auto* capture = new Capture{this, std::move (job)};
    const std::lock_guard<std::mutex> hold (threadsLock);
    threads.emplace_back (&NewsFetcher::runCapture, capture);
}

void NewsFetcher::fetch()
{
    // The job captures copies and a plain store pointer, not this; the store must outlive the
    // fetcher.
    auto src = source;
    std::weak_ptr<bool> guard = alive;
    auto* target = &store;
    startJob ([src, guard, target] {
        const int count = src != nullptr ? src->fetchUnseenCount() : -1;
        if (count < 0)
            return;
        juce::MessageManager::callAsync ([guard, target, count] {
            if (!guard.expired())
                target->setUnseenCount (count);
        });
    });
}

void NewsFetcher::stop()
{
    stopping.store (true);
    std::vector<std::thread> joining;
    {
        const std::lock_guard<std::mutex> hold (threadsLock);
        joining.swap (threads);
    }
    // Joined outside the lock, so threadCount is not blocked while a job finishes. A second stop
    // finds an empty list.
    for (auto& t : joining)
        if (t.joinable())
            t.join();
    alive.reset();
}

size_t NewsFetcher::threadCount() const
{
    const std::lock_guard<std::mutex> hold (threadsLock);
    return threads.size();
}
} // namespace quillotone
