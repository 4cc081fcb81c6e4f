/*
 * Passes render requests to a single worker thread and publishes the finished pictures as shared
 * snapshots. A request goes through acceptRequest, which starts the thread when none is running,
 * and then overwrites its slot. The worker loops over renderOne, which empties a slot under the
 * mutex, draws without holding it, and locks again to compare the result with the slot's target.
 * When both kinds of picture are waiting, colour goes first.
 */
#include "extraction/SpectralImageRenderer.h"

#include <system_error>

SpectralImageRenderer::SpectralImageRenderer() : SpectralImageRenderer (Renderers{}) {}

SpectralImageRenderer::SpectralImageRenderer (Renderers r) : renderers (std::move (r)) {}

SpectralImageRenderer::~SpectralImageRenderer()
{
    // The worker uses the members of this object, so it has to be joined before they are torn
    // down.
    stop();
    std::lock_guard lock (mutex);
    colourSnapshot.reset();
    fineSnapshot.reset();
    publishedCallback = nullptr;
}

void SpectralImageRenderer::setPublishedCallback (std::function<void()> callback)
{
    std::lock_guard lock (mutex);
    publishedCallback = std::move (callback);
}

bool SpectralImageRenderer::acceptRequest (SpectralRenderRequest& slot, uint32_t generation, uint32_t sequence)
{
    // Generation is compared first, then sequence. With a target of (3, 7), both (2, 9) and (3, 6)
    // are refused while (4, 1) passes. An equal pair passes too, so a new view with unchanged
    // settings is accepted.
    if (slot.hasTarget &&
        (generation < slot.targetGeneration || (generation == slot.targetGeneration && sequence < slot.targetSequence)))
        return false;
    if (!threadRunning)
    {
        stopRequested = false;
        try
        {
            // The caller holds the mutex, so the new worker cannot look at the slots until the
            // request has been stored completely.
            thread = std::thread ([this] { run(); });
            threadId = thread.get_id();
            threadRunning = true;
        }
        catch (const std::system_error&)
        {
            // The slot's target has not been touched yet, so the same request can be repeated
            // after a failed thread start.
            failureCount.fetch_add (1);
            return false;
        }
    }
    slot.targetGeneration = generation;
    slot.targetSequence = sequence;
    slot.hasTarget = true;
    return true;
}

bool SpectralImageRenderer::requestColourImage (std::shared_ptr<const SpectralAnalysisSnapshot> source,
                                                const SpectralRenderSettings& settings)
{
    if (source == nullptr || !source->isDrawable())
        return false;
    {
        std::lock_guard lock (mutex);
        if (!acceptRequest (colourSlot, source->generation, settings.sequence))
            return false;
        colourSlot.source = std::move (source);
        colourSlot.settings = settings;
        colourSlot.pending = true;
        // Asks a colour render in progress to give up; a fine render watches its own flag and
        // continues. With none running the mark has no effect, since renderOne clears it when it
        // takes the slot.
        colourSlot.superseded.store (true);
    }
    wake.notify_all();
    return true;
}

bool SpectralImageRenderer::requestFineImage (std::shared_ptr<const SpectralAnalysisSnapshot> source,
                                              const SpectralRenderSettings& settings, const SpectralFineView& view,
                                              uint32_t requestId,
                                              std::shared_ptr<const SpectralAnalysisSnapshot> detail)
{
    if (source == nullptr || !source->isDrawable() || !source->hasRidgeData() || !view.isValid())
        return false;
    {
        std::lock_guard lock (mutex);
        if (!acceptRequest (fineSlot, source->generation, settings.sequence))
            return false;
        fineSlot.source = std::move (source);
        fineSlot.settings = settings;
        fineSlot.pending = true;
        fineSlot.superseded.store (true);
        fineView = view;
        fineDetail = std::move (detail);
        fineRequestId = requestId;
    }
    wake.notify_all();
    return true;
}

std::shared_ptr<const SpectralColourSnapshot> SpectralImageRenderer::getColourSnapshot() const
{
    std::lock_guard lock (mutex);
    // The caller shares ownership, so the picture it holds stays valid after a newer one is
    // published.
    return colourSnapshot;
}

std::shared_ptr<const SpectralFineSnapshot> SpectralImageRenderer::getFineSnapshot() const
{
    std::lock_guard lock (mutex);
    return fineSnapshot;
}

void SpectralImageRenderer::dropFineWork()
{
    std::lock_guard lock (mutex);
    fineSnapshot.reset();
    fineSlot.pending = false;
    fineSlot.source.reset();
    fineSlot.superseded.store (true);
    fineDetail.reset();
}

bool SpectralImageRenderer::hasPendingOrRunningFine() const
{
    std::lock_guard lock (mutex);
    // renderOne clears pending and sets busy within one locked section, so accepted work never
    // shows as neither waiting nor running.
    return fineSlot.pending || (busy && renderingFine);
}

bool SpectralImageRenderer::isBusy() const
{
    std::lock_guard lock (mutex);
    return busy;
}

bool SpectralImageRenderer::hasWorkerThread() const
{
    std::lock_guard lock (mutex);
    return threadRunning;
}

void SpectralImageRenderer::stop()
{
    // The thread is moved out so that the join can happen without the mutex. The worker needs that
    // mutex to finish its round, and joining under it would deadlock.
    std::thread worker;
    {
        std::lock_guard lock (mutex);
        if (threadRunning && std::this_thread::get_id() == threadId)
        {
            jassertfalse; // the worker cannot join itself
            return;
        }
        for (auto* slot : {&colourSlot, &fineSlot})
        {
            slot->pending = false;
            slot->source.reset();
            slot->superseded.store (true);
        }
        fineDetail.reset();
        stopRequested = true;
        worker = std::move (thread);
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    // These flags are reset only after the join; clearing stopRequested sooner could let the
    // worker miss it and go back to waiting.
    std::lock_guard lock (mutex);
    stopRequested = false;
    busy = false;
    threadRunning = false;
}

bool SpectralImageRenderer::renderOne (std::vector<float>& scratch)
{
    std::unique_lock lock (mutex);
    // The condition is tested before sleeping, so a notification sent while the worker was drawing
    // is not lost.
    wake.wait (lock, [this] { return colourSlot.pending || fineSlot.pending || stopRequested; });
    if (stopRequested)
        return false;

    const bool fine = !colourSlot.pending;
    auto& slot = fine ? fineSlot : colourSlot;
    auto source = std::move (slot.source);
    const auto settings = std::move (slot.settings);
    slot.pending = false;
    // Cleared in the same locked section that takes the request. Done after unlocking, it could
    // wipe out the mark of a newer request.
    slot.superseded.store (false);
    SpectralFineView view;
    std::shared_ptr<const SpectralAnalysisSnapshot> detail;
    uint32_t requestId = 0;
    if (fine)
    {
        view = fineView;
        detail = std::move (fineDetail);
        requestId = fineRequestId;
    }
    busy = true;
    renderingFine = fine;
    lock.unlock();

    bool published = false;
    std::function<void()> callback;
    try
    {
        std::optional<juce::Image> image;
        if (source != nullptr)
            image = fine ? renderers.fine (*source, settings, view, scratch, slot.superseded, detail.get())
                         : renderers.colour (*source, settings, scratch, slot.superseded);
        scratchCapacity.store (scratch.capacity());

        lock.lock();
        // If the target moved on during drawing, say from (3, 7) to (3, 8), the late picture is
        // thrown away.
        const bool current = slot.hasTarget && source != nullptr && source->generation == slot.targetGeneration &&
                             settings.sequence == slot.targetSequence;
        if (image.has_value() && !stopRequested && current)
        {
            if (fine)
            {
                auto snap = std::make_shared<SpectralFineSnapshot>();
                snap->image = std::move (*image);
                snap->source = source;
                snap->detail = detail;
                // Taken from the local copy, because fineView may already belong to a newer
                // request.
                snap->view = view;
                snap->sourceGeneration = source->generation;
                snap->settingsSequence = settings.sequence;
                snap->requestId = requestId;
                fineSnapshot = std::move (snap);
            }
            else
            {
                auto snap = std::make_shared<SpectralColourSnapshot>();
                snap->image = std::move (*image);
                snap->source = source;
                snap->sourceGeneration = source->generation;
                snap->settingsSequence = settings.sequence;
                snap->columns = source->columns;
                snap->startBeat = source->startBeat;
                snap->endBeat = source->endBeat;
                colourSnapshot = std::move (snap);
            }
            published = true;
            // Copied under the lock, so the callback can be replaced by another thread while this
            // copy is being called.
            callback = publishedCallback;
        }
    }
    catch (...)
    {
        failureCount.fetch_add (1);
        // Drawing throws with the mutex free, building the snapshot throws with it held, so
        // ownership has to be checked before locking.
        if (!lock.owns_lock())
            lock.lock();
        published = false;
    }
    if (!lock.owns_lock())
        lock.lock();
    busy = false;
    renderingFine = false;
    const bool idle = !colourSlot.pending && !fineSlot.pending && !stopRequested;
    lock.unlock();

    if (published && callback)
    {
        // Runs unlocked because the getters take the same non-recursive mutex. An exception that
        // escaped the thread function would terminate the program.
        try
        {
            callback();
        }
        catch (...)
        {
            failureCount.fetch_add (1);
        }
    }
    if (idle)
    {
        // Swapping with an empty vector releases the memory. This happens only when nothing is
        // queued, so renders that follow each other directly reuse the buffer.
        std::vector<float>().swap (scratch);
        scratchCapacity.store (0);
    }
    return true;
}

void SpectralImageRenderer::run()
{
    std::vector<float> scratch;
    while (renderOne (scratch))
    {
    }
}
