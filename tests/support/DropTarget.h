#pragma once

// Another program's window that takes drops, for tests that drag out of ours: the rig's Xlib drop
// target (XdndTarget.cpp) started as a child at a screen rectangle, and what it printed about the
// drags it saw. The test target defines QUILLOTONE_XDND_TARGET_PATH.

#include "support/ChildProgram.h"
#include "support/WaitFor.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

#ifndef QUILLOTONE_XDND_TARGET_PATH
#error "define QUILLOTONE_XDND_TARGET_PATH as the path of the rig's drop target"
#endif

namespace testenv
{
    class DropTarget
    {
    public:
        // Starts the target over `area`; its lines go to `log`.
        DropTarget (juce::Rectangle<int> area, const juce::File& logFile)
            : log (logFile),
              program (std::make_unique<ChildProgram> (QUILLOTONE_XDND_TARGET_PATH,
                                                       juce::StringArray {"Drop target", juce::String (area.getX()), juce::String (area.getY()),
                                                                          juce::String (area.getWidth()), juce::String (area.getHeight())},
                                                       logFile))
        {
        }

        // The target's window once it is mapped and listening (0 when it did not come up).
        unsigned long waitUntilReady (const std::function<void()>& between)
        {
            if (!program->started() || !waitForLine ("ready", {}, between))
                return 0;
            return (unsigned long) linesOf ("ready")[0].getLargeIntValue();
        }

        // The lines printed with this first word, the word taken off: "position" (each position
        // message answered, numbered from 1), "uri" (each line of a dropped URI list), "dropped";
        // a line of the word alone ("enter", "leave", "drop") gives an empty entry.
        juce::StringArray linesOf (const juce::String& word) const
        {
            juce::StringArray lines, out;
            lines.addLines (log.loadFileAsString());
            for (const auto& line : lines)
                if (line.startsWith (word + " ") || line == word)
                    out.add (line.fromFirstOccurrenceOf (" ", false, false));
            return out;
        }

        // Waits until a line with this word (and, when given, this rest) is printed.
        bool waitForLine (const juce::String& word, const juce::String& rest, const std::function<void()>& between)
        {
            return waitFor ([&] { const auto got = linesOf (word); return rest.isEmpty() ? !got.isEmpty() : got.contains (rest); }, between);
        }

        juce::String printed() const { return log.loadFileAsString(); }

    private:
        juce::File log;
        std::unique_ptr<ChildProgram> program;
    };
} // namespace testenv
