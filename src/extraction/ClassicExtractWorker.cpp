/*
 * Runs one note extraction at a time on a background thread and hands the notes to a callback on
 * the message thread. The grid copy moves into the thread, which reads it through a borrowed view,
 * while cancel, running and progress are atomics shared with the worker object.
 */
#include "extraction/ClassicExtractWorker.h"

#include <juce_events/juce_events.h>

namespace quillotone::extract
{
    // The view points into this copy's vectors, so it holds only while the copy lives and they
    // aren't resized.
    SpectralGridView ClassicGridCopy::view() const
    {
        SpectralGridView v;
        v.data = grid.empty() ? nullptr : grid.data();
        v.columns = columns;
        v.startBeat = startBeat;
        v.endBeat = endBeat;
        v.tempo = bpm > 0.0 ? bpm : 120.0;
        v.columnLevels = columnPeak.empty() ? nullptr : columnPeak.data();
        return v;
    }

    ClassicExtractWorker::~ClassicExtractWorker()
    {
        // The join must finish before the members go, since the thread holds references to the
        // atomics.
        cancelFlag.store (true);
        if (thread.joinable())
            thread.join();
    }

    void ClassicExtractWorker::start (ClassicGridCopy grid, ClassicExtractorSettings settings, Completion completion)
    {
        cancelFlag.store (true);
        if (thread.joinable())
            thread.join();
        // Cleared only after the join; earlier, the old run could miss its cancel.
        cancelFlag.store (false);
        done.store (0.0f);
        // Set before the thread exists, so a quick run's false isn't overwritten.
        running.store (true);
        try
        {
            thread = std::thread ([this, g = std::move (grid), settings, c = std::move (completion)]() mutable
                                  { classicExtractThreadMain (std::move (g), settings, std::move (c), cancelFlag, running, &done); });
        }
        catch (...)
        {
            running.store (false);
            throw;
        }
    }

    void classicExtractThreadMain (ClassicGridCopy grid, ClassicExtractorSettings settings, ClassicExtractWorker::Completion completion,
                                   std::atomic<bool>& cancel, std::atomic<bool>& running, std::atomic<float>* progress)
    {
        const auto notes = extractClassicNotes (grid.view(), settings, &cancel, progress);
        // A cancelled or empty run still calls back, with no notes.
        const bool keep = !cancel.load() && !notes.empty();
        running.store (false);
        auto converted = keep ? convertClassicNotes (notes) : std::vector<NoteData>{};
        juce::MessageManager::callAsync ([c = std::move (completion), n = std::move (converted)]() mutable
                                         {
                                             if (c)
                                                 c (std::move (n));
                                         });
    }
} // namespace quillotone::extract
