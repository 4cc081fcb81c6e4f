#pragma once

// The classic engine's own thread: one run at a time over copies of a layer's pitch grid; its
// notes reach the message thread through the completion callback (empty when cancelled or when
// nothing was found).

#include "extraction/ClassicExtractor.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace quillotone::extract
{
    struct ClassicGridCopy
    {
        std::vector<float> grid;
        std::vector<float> columnPeak;
        int columns = 0;
        double startBeat = 0.0, endBeat = 0.0, bpm = 120.0;

        // A view onto the copy (column levels only when there are some).
        SpectralGridView view() const;
    };

    class ClassicExtractWorker
    {
    public:
        using Completion = std::function<void (std::vector<NoteData>)>;

        ClassicExtractWorker() = default;
        ~ClassicExtractWorker();
        ClassicExtractWorker (const ClassicExtractWorker&) = delete;
        ClassicExtractWorker& operator= (const ClassicExtractWorker&) = delete;

        // Stops and joins a previous run, then runs this one on a new thread. Throws the
        // std::system_error of a thread that cannot be started (nothing runs then).
        void start (ClassicGridCopy grid, ClassicExtractorSettings settings, Completion completion);
        void cancel() noexcept { cancelFlag.store (true); }
        bool isRunning() const noexcept { return running.load(); }
        // How far the current run has come (1 when none runs).
        float progress() const noexcept { return running.load() ? done.load() : 1.0f; }

    private:
        std::thread thread;
        std::atomic<bool> cancelFlag{false};
        std::atomic<bool> running{false};
        std::atomic<float> done{1.0f};
    };

    // The thread body: extracts, clears running, and posts the converted notes (or nothing) to the
    // message thread.
    void classicExtractThreadMain (ClassicGridCopy grid, ClassicExtractorSettings settings, ClassicExtractWorker::Completion completion,
                                   std::atomic<bool>& cancel, std::atomic<bool>& running, std::atomic<float>* progress = nullptr);
} // namespace quillotone::extract
