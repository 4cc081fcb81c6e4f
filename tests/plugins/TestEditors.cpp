/*
 * Supplies the editors of the test plug-ins, whose behaviour towards a host is picked by a word in
 * the environment. createTestEditor turns that word into a mode and returns nothing, JUCE's
 * generic editor or a ModeEditor. A ModeEditor takes its first size in the constructor; after that
 * resized() handles sizes given from outside, and the timer carries out delayed answers and
 * changes the editor starts itself. Both paths share the sizingMyself flag, which keeps the editor
 * from answering its own size changes.
 */
#include "TestEditors.h"

#include <cstdlib>

namespace testplugins
{
    namespace
    {
        // Pairs a mode with its word. The one table serves both directions, so a mode missing from
        // it could not be chosen by name and would be reported as generic.
        struct ModeName
        {
            EditorMode mode;
            const char* word;
        };
        constexpr ModeName modeNames[] = {
            {EditorMode::generic, "generic"},       {EditorMode::none, "none"},
            {EditorMode::fixed, "fixed"},           {EditorMode::resizable, "resizable"},
            {EditorMode::aspect, "aspect"},         {EditorMode::minimum, "min"},
            {EditorMode::refuse, "refuse"},         {EditorMode::answerLarger, "answer-larger"},
            {EditorMode::selfResize, "self-resize"}, {EditorMode::storm, "storm"},
            {EditorMode::vanish, "vanish"},
        };

        // An unset or empty variable gives the fallback. Text that is not a number reads as 0, so
        // callers have to limit the result themselves.
        int envInt (const char* name, int fallback)
        {
            const char* v = std::getenv (name);
            return v != nullptr && *v != 0 ? juce::String (v).getIntValue() : fallback;
        }

        // One editor class for every mode: the mode only changes how it answers being sized.
        class ModeEditor : public juce::AudioProcessorEditor, private juce::Timer
        {
        public:
            ModeEditor (juce::AudioProcessor& p, EditorMode m) : juce::AudioProcessorEditor (p), mode (m), first (editorFirstSize (m))
            {
                setOpaque (true);
                {
                    // setSize calls resized() before it returns. Without the flag, the storm mode
                    // would take this first size for one given by the host and start its timer.
                    const juce::ScopedValueSetter<bool> own (sizingMyself, true);
                    setSize (first.x, first.y);
                }
                switch (mode)
                {
                    case EditorMode::fixed: setResizable (false, false); break;
                    case EditorMode::aspect:
                        // The first size in this mode is already 4 to 3, so it satisfies the ratio
                        // set on the next line.
                        setResizeLimits (40, 30, 4000, 3000);
                        getConstrainer()->setFixedAspectRatio (4.0 / 3.0);
                        break;
                    case EditorMode::minimum: setResizeLimits (first.x, first.y, 4000, 3000); break;
                    case EditorMode::refuse:
                        // A wrapper clamps the host's sizes to these limits; claiming to be resizable
                        // all the same makes a host try.
                        setResizeLimits (first.x, first.y, first.x, first.y);
                        // Has to come after setResizeLimits, which marks an editor as not
                        // resizable when its smallest and largest sizes are equal.
                        setResizable (true, false);
                        break;
                    default: setResizeLimits (40, 30, 4000, 3000); break;
                }
                // The period is kept at 50 ms or more, so a variable that reads as 0 cannot set
                // off a flood of resizes.
                if (mode == EditorMode::selfResize)
                    startTimer (juce::jmax (50, envInt ("QUILLOTONE_TEST_EDITOR_PERIOD", selfResizePeriodMs)));
                else if (mode == EditorMode::vanish)
                    startTimer (vanishAfterMs);
            }

            ~ModeEditor() override { stopTimer(); }

            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (editorColour (mode))); }

            void resized() override
            {
                // The change came from sizeMyself or the constructor, which look after last on
                // their own.
                if (sizingMyself)
                    return;
                const auto given = juce::Point<int> (getWidth(), getHeight());
                switch (mode)
                {
                    case EditorMode::refuse:
                        // The inner setSize runs inside the host's own and comes back here through
                        // resized(), where the flag stops it from recursing.
                        if (given != first)
                            sizeMyself (first); // at once: the host sees the refusal on its own call
                        break;
                    case EditorMode::answerLarger:
                        // Just a shrink in width or height is answered; growing is accepted. From
                        // 400 by 300, a given 350 by 320 counts as a shrink because the width
                        // fell.
                        if (given.x < last.x || given.y < last.y)
                        {
                            answer = given + juce::Point<int> (answerGrowX, answerGrowY);
                            // Starting a running timer restarts its countdown, so several quick
                            // changes get one answer, based on the last shrink.
                            startTimer (answerDelayMs);
                        }
                        break;
                    case EditorMode::storm:
                        // The sign starts at -1 and flips before use, so the first answer is
                        // larger than the given size, the next smaller, and so on. The answer
                        // itself is not answered again; the storm goes on only while the host
                        // keeps sizing the editor.
                        stormSign = -stormSign;
                        answer = given + juce::Point<int> (stormStepX, stormStepY) * stormSign;
                        startTimer (stormDelayMs);
                        break;
                    default: break;
                }
                // Reads the size anew instead of using given, because the refuse mode may have
                // changed it above.
                last = {getWidth(), getHeight()};
            }

        private:
            // Changes the size without being taken for the host. The result is kept to at least 40
            // by 30, and last is read back afterwards so that later shrinks are measured from the
            // size really reached.
            void sizeMyself (juce::Point<int> size)
            {
                const juce::ScopedValueSetter<bool> own (sizingMyself, true);
                setSize (juce::jmax (40, size.x), juce::jmax (30, size.y));
                last = {getWidth(), getHeight()};
            }

            void timerCallback() override
            {
                switch (mode)
                {
                    case EditorMode::selfResize:
                        // The first tick shrinks the editor by one step and the second brings it
                        // back to its first size, so it swings between two sizes and does not
                        // wander.
                        smaller = !smaller;
                        sizeMyself (smaller ? first - juce::Point<int> (selfResizeStepX, selfResizeStepY) : first);
                        break;
                    case EditorMode::answerLarger:
                    case EditorMode::storm:
                        // A JUCE timer repeats until it is stopped, and each of these answers is
                        // meant to be given once.
                        stopTimer();
                        sizeMyself (answer);
                        break;
                    case EditorMode::vanish:
                        // Has to come before vanishNow, after which this object may no longer
                        // exist.
                        stopTimer();
                        vanishNow();
                        break;
                    default: stopTimer(); break;
                }
            }

            void vanishNow()
            {
                // An undefined wrapper type means that no plug-in format wrapper created this
                // processor.
                if (processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined)
                {
                    // Made straight from the processor: whoever holds this editor learns of it only
                    // through the component's deletion, as from a plug-in that closes its own view.
                    processor.editorBeingDeleted (this);
                    // The processor is told first, because it must not keep this as its active
                    // editor. No member may be touched from here on; timerCallback merely leaves
                    // its switch after the call.
                    delete this;
                    return;
                }
                // A plug-in wrapper owns its editor and would delete it again: it only goes blank.
                setVisible (false);
            }

            const EditorMode mode;
            const juce::Point<int> first;
            // Starts out equal to first, which therefore has to be declared before it. A host's
            // first change is then compared with the size the editor opened with.
            juce::Point<int> last = first, answer;
            bool sizingMyself = false, smaller = false;
            int stormSign = -1;
        };
    } // namespace

    // Spaces around the word and its case do not matter, so " Storm " gives storm. An unknown word
    // gives the generic editor and no error.
    EditorMode editorModeFromName (const juce::String& word)
    {
        const auto w = word.trim().toLowerCase();
        for (const auto& m : modeNames)
            if (w == m.word)
                return m.mode;
        return EditorMode::generic;
    }

    // A variable that is set but empty counts as unset; one with an unknown word does not, and
    // gives generic instead of whenUnset.
    EditorMode editorModeFromEnvironment (EditorMode whenUnset)
    {
        const char* v = std::getenv ("QUILLOTONE_TEST_EDITOR");
        return v != nullptr && *v != 0 ? editorModeFromName (v) : whenUnset;
    }

    const char* editorModeName (EditorMode mode)
    {
        for (const auto& m : modeNames)
            if (m.mode == mode)
                return m.word;
        return "generic";
    }

    // One solid colour for each ModeEditor mode, so a test can tell from the screen which editor
    // is showing. All have full alpha, which the opaque editor needs because nothing behind it is
    // drawn. 0 means there is no such colour.
    juce::uint32 editorColour (EditorMode mode)
    {
        switch (mode)
        {
            case EditorMode::generic:
            case EditorMode::none: return 0;
            case EditorMode::fixed: return 0xFF1E6FD9;
            case EditorMode::resizable: return 0xFF22B14C;
            case EditorMode::aspect: return 0xFF9B30D9;
            case EditorMode::minimum: return 0xFFE07A10;
            case EditorMode::refuse: return 0xFFD7263D;
            case EditorMode::answerLarger: return 0xFFF2D600;
            case EditorMode::selfResize: return 0xFF00B3B3;
            case EditorMode::storm: return 0xFFFF4FA3;
            case EditorMode::vanish: return 0xFF8A8F99;
        }
        return 0;
    }

    juce::Point<int> editorFirstSize (EditorMode mode)
    {
        // These two modes ignore the size variable: one has a set size and the other has to start
        // in its 4 to 3 ratio.
        if (mode == EditorMode::fixed)
            return {fixedWidth, fixedHeight};
        if (mode == EditorMode::aspect)
            return {resizableWidth, resizableWidth * 3 / 4};
        const char* v = std::getenv ("QUILLOTONE_TEST_EDITOR_SIZE");
        if (v != nullptr)
        {
            const juce::String s (v);
            // The x may be of either case. "500x400" gives 500 and 400; "500" alone leaves the
            // height at 0, fails the check below and falls back to the default size.
            const int w = s.upToFirstOccurrenceOf ("x", false, true).getIntValue();
            const int h = s.fromFirstOccurrenceOf ("x", false, true).getIntValue();
            if (w >= 40 && h >= 30)
                return {w, h};
        }
        return {resizableWidth, resizableHeight};
    }

    // True for the generic editor as well; just the none mode counts as having no editor.
    bool hasTestEditor (EditorMode whenUnset) { return editorModeFromEnvironment (whenUnset) != EditorMode::none; }

    // The caller takes ownership of the editor and has to expect null, which is the answer in the
    // none mode exactly when hasTestEditor is false for the same whenUnset.
    juce::AudioProcessorEditor* createTestEditor (juce::AudioProcessor& processor, EditorMode whenUnset)
    {
        const auto mode = editorModeFromEnvironment (whenUnset);
        if (mode == EditorMode::none)
            return nullptr;
        if (mode == EditorMode::generic)
            return new juce::GenericAudioProcessorEditor (processor);
        return new ModeEditor (processor, mode);
    }
} // namespace testplugins
