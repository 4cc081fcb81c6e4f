// The test plug-ins' editor modes: each one behaves as its name says when a host sizes it, paints
// its own colour, and reaches every bundle (the effects too) through the framework's VST3 code.

#include "TestEditors.h"
#include "TestPlugins.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace
{
    using testplugins::EditorMode;

    // The word must be in the environment before the editor is made, so tests declare this first.
    // The destructor also runs when an ASSERT leaves the test early; it removes the variable
    // outright and does not put back a value set before the scope.
    struct ScopedEditorMode
    {
        // A null word removes the variable, which is how a test asks for a plug-in's own default.
        explicit ScopedEditorMode (const char* word)
        {
            if (word != nullptr)
                ::setenv ("QUILLOTONE_TEST_EDITOR", word, 1);
            else
                ::unsetenv ("QUILLOTONE_TEST_EDITOR");
        }
        ~ScopedEditorMode() { ::unsetenv ("QUILLOTONE_TEST_EDITOR"); }
    };

    juce::Point<int> sizeOf (const juce::Component& c) { return {c.getWidth(), c.getHeight()}; }

    // Draws the component into an image at scale 1, so it needs no window on screen, and reads the
    // middle pixel. A mode's editor paints one opaque colour all over, so a single pixel
    // identifies it.
    juce::Colour centreColour (juce::Component& c)
    {
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    }

    // Members are destroyed in reverse order, so the editor goes before the processor it refers
    // to. Keep the processor declared first.
    struct Made
    {
        std::unique_ptr<juce::AudioProcessor> processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // createEditorIfNeeded also records the editor as the processor's active one, which
    // closeEditor has to undo. The editor is null when the processor offers none.
    Made make (testplugins::Kind kind)
    {
        Made m;
        m.processor = testplugins::create (kind);
        m.editor.reset (m.processor->createEditorIfNeeded());
        return m;
    }

    // The processor is told while the editor still exists: a JUCE editor expects to be no longer
    // its processor's active one when its destructor runs.
    void closeEditor (Made& m)
    {
        if (m.editor != nullptr)
            m.processor->editorBeingDeleted (m.editor.get());
        m.editor.reset();
    }
} // namespace

// How each mode answers a host that makes it smaller (500 x 400), straight from the processor as an
// in-process host would hold it.
TEST (TestEditors, EachModeAnswersAHostResizeAsItsNameSays)
{
    const juce::Point<int> given {500, 400};
    const juce::Point<int> first {testplugins::resizableWidth, testplugins::resizableHeight};
    struct Case
    {
        const char* word;
        bool resizable;
        juce::Point<int> start;
        juce::Point<int> afterwards; // the size it settles at after the host's 500 x 400
    };
    // With the step constants added, "answer-larger" settles at 620 x 490 (500 + 120, 400 + 90)
    // and "storm" at 537 x 423 (500 + 37, 400 + 23), its first answer being the larger kind.
    // "fixed" ends at the given size because not being resizable is only what it reports; a direct
    // setSize still goes through.
    const Case cases[] = {
        {"fixed", false, {testplugins::fixedWidth, testplugins::fixedHeight}, given},
        {"resizable", true, first, given},
        {"min", true, first, given}, // it takes it: the host is the one to read the minimum
        {"refuse", true, first, first},
        {"answer-larger", true, first, given + juce::Point<int> (testplugins::answerGrowX, testplugins::answerGrowY)},
        {"storm", true, first, given + juce::Point<int> (testplugins::stormStepX, testplugins::stormStepY)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        const ScopedEditorMode mode (c.word);
        auto m = make (testplugins::Kind::mpeSine);
        ASSERT_NE (m.editor, nullptr);
        EXPECT_EQ (m.editor->isResizable(), c.resizable);
        EXPECT_EQ (sizeOf (*m.editor), c.start);
        EXPECT_EQ (centreColour (*m.editor), juce::Colour (testplugins::editorColour (testplugins::editorModeFromName (c.word))));
        m.editor->setSize (given.x, given.y);
        // "answer-larger" and "storm" reply after 150 and 40 ms, so the size is polled until it
        // matches instead of being read once after setSize.
        EXPECT_TRUE (testenv::waitFor ([&] { return sizeOf (*m.editor) == c.afterwards; })) << sizeOf (*m.editor).toString();
        closeEditor (m);
    }
}

// Uses the gain and the transposer, which have no editor by default, so a constrainer found here
// also shows that the variable overrides that default.
TEST (TestEditors, ConstrainedModesSayWhatTheyAllow)
{
    {
        const ScopedEditorMode mode ("min");
        auto m = make (testplugins::Kind::gain);
        auto* constrainer = m.editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), testplugins::resizableWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), testplugins::resizableHeight);
        closeEditor (m);
    }
    {
        const ScopedEditorMode mode ("aspect");
        auto m = make (testplugins::Kind::transpose);
        ASSERT_NE (m.editor->getConstrainer(), nullptr);
        EXPECT_DOUBLE_EQ (m.editor->getConstrainer()->getFixedAspectRatio(), 4.0 / 3.0);
        // Cross-multiplied to compare whole numbers without rounding. The plain first size of 1000
        // x 700 would fail, giving 3000 against 2800, so the editor must already open at 4:3.
        EXPECT_EQ (m.editor->getWidth() * 3, m.editor->getHeight() * 4);
        closeEditor (m);
    }
}

TEST (TestEditors, ASelfResizingEditorSwapsSizesByItself)
{
    ::setenv ("QUILLOTONE_TEST_EDITOR_PERIOD", "60", 1);
    const ScopedEditorMode mode ("self-resize");
    auto m = make (testplugins::Kind::mpeSine);
    const auto first = sizeOf (*m.editor);
    // From 1000 x 700 this is 800 x 550. Waiting for the smaller size and then for the first one
    // again shows that the timer swaps in both directions.
    const auto smaller = first - juce::Point<int> (testplugins::selfResizeStepX, testplugins::selfResizeStepY);
    EXPECT_TRUE (testenv::waitFor ([&] { return sizeOf (*m.editor) == smaller; }));
    EXPECT_TRUE (testenv::waitFor ([&] { return sizeOf (*m.editor) == first; }));
    ::unsetenv ("QUILLOTONE_TEST_EDITOR_PERIOD");
    closeEditor (m);
}

TEST (TestEditors, AVanishingEditorDeletesItselfAndLetsItsProcessorKnow)
{
    const ScopedEditorMode mode ("vanish");
    auto processor = testplugins::create (testplugins::Kind::gain);
    // A SafePointer does not own the editor and turns null when the component is deleted. An
    // owning pointer, as in Made, would delete the editor a second time after it has removed
    // itself.
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor.getComponent(), nullptr);
    EXPECT_TRUE (testenv::waitFor ([&] { return editor == nullptr; }));
    // Null here means the processor was told of the deletion; otherwise it would still hold a
    // pointer to the dead editor.
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
}

// Through the framework's VST3 host code, as the program loads them: every bundle's editor follows
// the variable, and each keeps its own default when it is unset.
TEST (TestEditors, EveryBundleTakesTheModeThroughItsWrapper)
{
    struct Bundle
    {
        const char* name;
        bool editorWhenUnset;
    };
    const Bundle bundles[] = {{"Test MPE Sine", true},  {"Test Revitalise Sine", true}, {"Test Six Out", false},
                              {"Test Mono Out", true},  {"Test Gain", false},           {"Test Transpose", false},
                              {"Test Fault", false}};
    juce::VST3PluginFormat format;
    for (const auto& b : bundles)
    {
        SCOPED_TRACE (b.name);
        const auto path = juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (juce::String (b.name) + ".vst3").getFullPathName();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, path);
        // Each bundle must hold exactly one plug-in type; the check also guards the found[0]
        // below.
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        struct Expect
        {
            const char* word;
            bool hasEditor;
        };
        // One instance is asked under all four settings in turn, so the bundle has to consult the
        // variable at each call and not just once when it is loaded. The null word comes first and
        // checks the plug-in's own default.
        const Expect expects[] = {{nullptr, b.editorWhenUnset}, {"none", false}, {"fixed", true}, {"storm", true}};
        for (const auto& e : expects)
        {
            SCOPED_TRACE (e.word != nullptr ? e.word : "unset");
            const ScopedEditorMode mode (e.word);
            EXPECT_EQ (instance->hasEditor(), e.hasEditor);
            if (e.word != nullptr && juce::String (e.word) == "fixed")
            {
                // Only "fixed" is opened, as its size is a known constant. The editor is released
                // at the end of this block, before the next word is set and before the instance
                // goes.
                std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
                EXPECT_EQ (sizeOf (*editor), juce::Point<int> (testplugins::fixedWidth, testplugins::fixedHeight));
            }
        }
    }
}
