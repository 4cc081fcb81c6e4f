/*
 * Runs a scan analysis on a worker thread, beside small helpers for sample requests, grid sizes
 * and route ranges. startScanAnalysis refuses an incomplete task, joins the previous thread,
 * raises the worker's flags and hands the task to a new thread, which lowers them before it calls
 * onDone. The thread keeps a reference to the worker, so the worker has to outlive it; the
 * worker's destructor joins for that reason.
 */
#include "pianoroll/settings/ScanAnalysisLaunch.h"

#include <juce_core/juce_core.h>

#include <system_error>

namespace quillotone
{
    bool hasCompleteBoundaryList (const ScanAnalysisTask& t)
    {
        // The sign test comes first: a count of -1 would wrap to 0 in the sum and match an empty
        // edge list. Three bands need four edges.
        return !t.data1.empty() && t.count >= 0 && t.boundaries.size() == (size_t) t.count + 1;
    }

    bool startScanAnalysis (ScanAnalysisWorker& w, ScanAnalysisTask task,
                            std::function<void (ScanAnalysisTask&, ScanAnalysisWorker&)> body, std::function<void (bool)> onDone)
    {
        // The body indexes bands by their edges: a short list would read past its end.
        if (!hasCompleteBoundaryList (task))
        {
            juce::Logger::writeToLog ("Quillotone: the scan analysis was refused: no data or an incomplete band list");
            if (onDone)
                onDone (false);
            return false;
        }
        w.busy = true;
        if (w.thread.joinable())
            w.thread.join();
        w.running = true;
        w.progress = 0.0f;
        // onDone is copied, not moved, so the failure path below can still call it when no thread
        // starts.
        auto run = [&w, task = std::move (task), body = std::move (body), onDone]() mutable
        {
            if (body)
                body (task, w);
            w.running = false;
            w.busy = false;
            if (onDone)
                onDone (true);
        };
        try
        {
            w.thread = w.startThread ? w.startThread (std::move (run)) : std::thread (std::move (run));
            return true;
        }
        catch (const std::system_error& e)
        {
            // No thread: nothing will clear the flags or answer, so do both here.
            juce::Logger::writeToLog (juce::String ("Quillotone: the scan analysis could not start: ") + e.what());
        }
        w.running = false;
        w.busy = false;
        if (onDone)
            onDone (false);
        return false;
    }

    ScanSampleRequest makeScanSampleRequest (int source, const std::vector<float>& data, int channel, double a, double b, double c)
    {
        ScanSampleRequest r;
        r.source = source;
        r.channel = channel;
        r.a = a;
        r.b = b;
        r.c = c;
        // Borrowed, not copied: the vector must outlive the request and not reallocate.
        r.data = data.empty() ? nullptr : data.data();
        r.count = data.size();
        return r;
    }

    bool isScanGridReady (int width, int height, size_t values)
    {
        return width >= 1 && height >= 1 && values >= (size_t) width * (size_t) height;
    }

    std::pair<double, double> triggerRouteDefaultRange (int kind)
    {
        if (kind == 1)
            return { -12.0, 12.0 };
        if (kind >= 2 && kind <= 5)
            return { 0.0, 127.0 };
        return { 0.0, 1.0 };
    }
} // namespace quillotone
