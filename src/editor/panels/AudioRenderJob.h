#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QuillotoneAudioProcessor;

namespace quillotone
{
    // The editor's one offline render of the sketch on a thread of its own. While it runs the
    // processor's live output is off and its render flag is raised; both come back when the render
    // is over. The finished render reaches the message thread as a message that owns the file: when
    // nobody is there to take it (the editor went), the file is deleted. The work (and whatever it
    // holds: the hidden plug-in copies it renders with) is let go on the message thread once its
    // thread has ended, at the latest in cancelAndJoin, never on the render's own thread or in a
    // message left over at quit.
    class AudioRenderJob
    {
    public:
        // Renders into a file and returns it (a null file when cancelled or failed); it checks
        // cancel as it goes.
        using Work = std::function<juce::File (const std::atomic<bool>& cancel)>;
        // Message thread, with the rendered file (null when none).
        using Finished = std::function<void (const juce::File& rendered)>;

        explicit AudioRenderJob (QuillotoneAudioProcessor& processor);
        ~AudioRenderJob();

        // False while a render runs.
        bool start (Work work, Finished onFinished);
        bool isRunning() const noexcept { return running.load(); }
        // The render stops at its next block; nothing else changes (any thread).
        void requestCancel() noexcept { cancel.store (true); }
        // The editor's teardown: asks the render to stop, waits for its thread, lets the work go
        // and, when one ran, gives the processor its output and render flags back. The finished
        // message still comes and, finding no receiver, deletes the file.
        void cancelAndJoin();

    private:
        void restoreProcessor();
        // Message thread, once the thread is past the work: joins it and lets the work go.
        void letWorkGo();

        QuillotoneAudioProcessor& processor;
        Work work;
        std::thread thread;
        std::atomic<bool> cancel{false}, running{false};
        bool savedOutputEnabled = true;
        bool restored = true;
        // Whether the receiver of the finished message still exists.
        std::shared_ptr<std::atomic<bool>> receiver = std::make_shared<std::atomic<bool>> (true);
    };
} // namespace quillotone
