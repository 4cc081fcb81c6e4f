#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuillotoneAudioProcessor;

namespace quillotone
{
    // How the processor gets its window. The window code sits above the processor (it owns the roll,
    // which reads the processor), so it hands its maker in instead of the processor linking it: the
    // program's entry points install it, and so does every program that links the window. Without a
    // maker the processor opens the framework's generic editor. Any thread; set before use.
    using EditorMaker = juce::AudioProcessorEditor* (*) (QuillotoneAudioProcessor&);

    void setEditorMaker (EditorMaker maker) noexcept;
    EditorMaker getEditorMaker() noexcept;
} // namespace quillotone
