#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The test plug-ins' editors. QUILLOTONE_TEST_EDITOR picks how every test plug-in's editor behaves
// towards a host that sizes it; each mode fills itself with one colour of its own, so a screenshot
// shows where the editor is. Unset, each plug-in keeps its own default (the synths the framework's
// generic editor, the effects and the fault plug-in none); an unknown word means "generic".
namespace testplugins
{
    enum class EditorMode
    {
        generic,      // the framework's generic editor (no colour of its own)
        none,         // "none": the plug-in has no editor
        fixed,        // "fixed": 640 x 480, not resizable
        resizable,    // "resizable": takes any size the host gives
        aspect,       // "aspect": resizable, held to 4:3
        minimum,      // "min": resizable, but its constrainer's minimum is its first size
        refuse,       // "refuse": says it is resizable, then keeps its size
        answerLarger, // "answer-larger": shrunk by the host, it grows again a moment later
        selfResize,   // "self-resize": changes its own size on a timer
        storm,        // "storm": answers every resize from outside with another size
        vanish        // "vanish": deletes itself shortly after it is shown
    };

    EditorMode editorModeFromName (const juce::String& word);
    EditorMode editorModeFromEnvironment (EditorMode whenUnset);
    const char* editorModeName (EditorMode mode);

    // The colour a mode's editor paints all over (opaque); 0 for the generic editor.
    juce::uint32 editorColour (EditorMode mode);

    // Sizes. QUILLOTONE_TEST_EDITOR_SIZE ("WxH") replaces the first size of the resizable modes.
    constexpr int fixedWidth = 640, fixedHeight = 480;
    constexpr int resizableWidth = 1000, resizableHeight = 700;
    juce::Point<int> editorFirstSize (EditorMode mode);
    // How much "answer-larger" grows past the size it was given, and after how long.
    constexpr int answerGrowX = 120, answerGrowY = 90, answerDelayMs = 150;
    // "self-resize": every QUILLOTONE_TEST_EDITOR_PERIOD ms (default below) it swaps between its
    // first size and that size less this step.
    constexpr int selfResizePeriodMs = 1500, selfResizeStepX = 200, selfResizeStepY = 150;
    // "storm": each answer differs from the size given by this much, alternately larger and smaller.
    constexpr int stormStepX = 37, stormStepY = 23, stormDelayMs = 40;
    // "vanish": how long it lives once made.
    constexpr int vanishAfterMs = 300;

    // What a test plug-in's hasEditor and createEditor answer under the current environment, given
    // the plug-in's own default.
    bool hasTestEditor (EditorMode whenUnset);
    juce::AudioProcessorEditor* createTestEditor (juce::AudioProcessor& processor, EditorMode whenUnset);
} // namespace testplugins
