#pragma once

#include <juce_core/juce_core.h>

namespace quillotone
{
    // Sketch files waiting to be opened: the standalone application appends the files named on a
    // command line or handed over by another instance, and the editor's timer drains them. Created on
    // first use and alive until the process exits; message thread only.
    class PendingSketchFiles
    {
    public:
        static PendingSketchFiles& instance();

        void append (const juce::Array<juce::File>& files) { pending.addArray (files); }
        // Hands over everything queued so far and empties the list.
        juce::Array<juce::File> drain()
        {
            juce::Array<juce::File> out;
            out.swapWith (pending);
            return out;
        }
        int size() const noexcept { return pending.size(); }

    private:
        juce::Array<juce::File> pending;
    };
} // namespace quillotone
