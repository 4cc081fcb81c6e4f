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

        // askFirst: the files reached a program already at work (another launch handed them over),
        // so the user chooses what to take from them instead of losing the sketch on screen.
        void append (const juce::Array<juce::File>& files, bool askFirst = false)
        {
            pending.addArray (files);
            ask = ask || (askFirst && !files.isEmpty());
        }
        // Hands over everything queued so far and empties the list.
        juce::Array<juce::File> drain()
        {
            juce::Array<juce::File> out;
            out.swapWith (pending);
            ask = false;
            return out;
        }
        bool shouldAskFirst() const noexcept { return ask; }
        int size() const noexcept { return pending.size(); }

    private:
        juce::Array<juce::File> pending;
        bool ask = false;
    };
} // namespace quillotone
