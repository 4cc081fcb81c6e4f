#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// The launch of one analysis of scan samples on its own thread: the worker is marked busy, a
// previous thread is joined, and the new one owns its data, numbers, a copy of the parameter block
// and the completion callback. A thread that cannot start leaves the worker idle and reports a
// failed analysis instead of ending the program. Message thread; the body runs on the new thread.
namespace quillotone
{
    struct ScanAnalysisParams
    {
        std::array<std::byte, 160> bytes {};
    };

    struct ScanAnalysisTask
    {
        std::vector<float> data1, data2;
        // The analysis bands: count of them and their count + 1 edges (Hz), lowest first.
        std::vector<double> boundaries;
        int count = 0;
        int channel = 0;
        double a = 0.0, b = 0.0, c = 0.0;
        ScanAnalysisParams params;
    };

    struct ScanAnalysisWorker
    {
        std::atomic<bool> busy { false }, running { false };
        std::atomic<float> progress { 0.0f };
        std::thread thread;
        // Starts the thread (std::thread by default); may throw std::system_error as std::thread does.
        std::function<std::thread (std::function<void()>)> startThread;

        ScanAnalysisWorker() = default;
        ScanAnalysisWorker (const ScanAnalysisWorker&) = delete;
        ScanAnalysisWorker& operator= (const ScanAnalysisWorker&) = delete;
        ~ScanAnalysisWorker()
        {
            if (thread.joinable())
                thread.join();
        }
    };

    // A task the worker can analyse: some data, and one more band edge than bands.
    bool hasCompleteBoundaryList (const ScanAnalysisTask&);

    // The body analyses the task (updating the worker's progress); onDone gets true when it ran to the
    // end, false when the thread could not start or the task has no data or an incomplete boundary
    // list (then on the calling thread, before this returns). True when the thread started.
    bool startScanAnalysis (ScanAnalysisWorker&, ScanAnalysisTask task, std::function<void (ScanAnalysisTask&, ScanAnalysisWorker&)> body,
                            std::function<void (bool ok)> onDone);

    // The request record of one analysis of the brush's samples: the source, the channel, the fixed
    // values the analyser expects, the three numbers and the data (null for an empty list).
    struct ScanSampleRequest
    {
        int source = 0;
        int channel = 0;
        int fixedSize = 348;
        double fixedA = 4.0, fixedB = 21.0;
        double a = 0.0, b = 0.0, c = 0.0;
        const float* data = nullptr;
        size_t count = 0;
    };
    ScanSampleRequest makeScanSampleRequest (int source, const std::vector<float>& data, int channel, double a, double b, double c);

    // A scan grid holds width x height values with both at least 1.
    bool isScanGridReady (int width, int height, size_t values);

    // A trigger route's default range by its target kind: pitch -12..12, kinds 2..5 0..127, else 0..1.
    std::pair<double, double> triggerRouteDefaultRange (int targetKind);
} // namespace quillotone
