#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"
#include "pianoroll/paint/DuplicateMarks.h"
#include "pianoroll/paint/NoteColours.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens a sketch with a flat, a bent and a chopped note: each shows on screen in
// its own colour where an editor of the same size made here puts it, with the grid beside it.

using namespace standalone;

namespace
{
    constexpr juce::uint32 flatColour = 0xFFEF4444u, bentColour = 0xFF3B82F6u, chopColour = 0xFFF59E0Bu;

    NoteData coloured (int note, double start, double length, juce::uint32 colour)
    {
        NoteData n;
        n.noteNumber = note;
        n.startBeat = start;
        n.lengthBeats = length;
        n.customColours = true;
        n.colourA = n.colourB = colour;
        return n;
    }

    juce::MemoryBlock sketchState()
    {
        QuillotoneAudioProcessor processor;
        auto flat = coloured (74, 1.0, 1.5, flatColour);
        auto bent = coloured (68, 3.0, 2.0, bentColour);
        PitchPoint a, b;
        b.time = 1.0;
        b.value = 3.0;
        bent.pitchPoints = { a, b };
        auto chopped = coloured (64, 6.0, 2.0, chopColour);
        chopped.chopOn = true;
        chopped.chop.gap = 0.3;
        chopped.chop.cutPositions = { 0.0, 0.5, 1.0 };
        processor.getLiveSequence().setNotesRenumbered ({ flat, bent, chopped });
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    bool isFlat (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 110 && c.getBlue() < 110; }
    bool isBent (juce::Colour c) { return c.getBlue() > 190 && c.getRed() < 110 && c.getGreen() < 170; }
    bool isChop (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 190 && c.getBlue() < 70; }
} // namespace

TEST (StandaloneNotes, AFlatABentAndAChoppedNoteShowInTheirColours)
{
    const auto state = sketchState();
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-notes");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const auto& folder = run.folder;

    // The same sketch in an editor of the program's size here: where each note is drawn.
    const Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto inImage = [&] (double beat, double pitch) { return screen.atPitch (beat, pitch) - run.bounds.getPosition(); };

    struct Spot
    {
        const char* name;
        double beat, pitch;
        bool (*colour) (juce::Colour);
    };
    // The flat note's middle, the bent note two thirds along (two semitones up), the chopped note's
    // first slice; beside each, a beat after the note's end, the grid.
    const Spot spots[] = { { "flat", 2.0, 74.0, isFlat }, { "bent", 3.0 + 2.0 * 0.67, 70.0, isBent }, { "chopped", 6.4, 64.0, isChop } };
    const Spot beside[] = { { "flat", 3.5, 74.0, isFlat }, { "bent", 6.0, 71.0, isBent }, { "chopped", 9.0, 64.0, isChop } };
    const auto shows = [&] (const juce::Image& image, const Spot& s) {
        const auto p = inImage (s.beat, s.pitch);
        // A pixel or two of slack for the window border's rounding.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (s.colour (image.getPixelAt (p.x + dx, p.y + dy)))
                    return true;
        return false;
    };
    const auto image = run.captureUntil ([&] (const juce::Image& shot) {
        return std::all_of (std::begin (spots), std::end (spots), [&] (const Spot& spot) { return shows (shot, spot); });
    });
    testenv::X11Session::savePng (image, folder.getChildFile ("standalone-three-kinds.png"));
    for (const auto& s : spots)
        EXPECT_TRUE (shows (image, s)) << s.name << " at " << inImage (s.beat, s.pitch).toString() << " in " << folder.getFullPathName();
    for (const auto& s : beside)
    {
        const auto p = inImage (s.beat, s.pitch);
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_FALSE (s.colour (c)) << s.name << " beside: " << c.toDisplayString (true);
        EXPECT_LT (c.getBrightness(), 0.45f) << s.name << " beside: " << c.toDisplayString (true); // the dark grid
    }
    // The chopped note shows its gap: between the slices (0.35 .. 0.5 of the note) the grid.
    const auto gap = inImage (6.0 + 2.0 * 0.45, 64.0);
    EXPECT_FALSE (isChop (image.getPixelAt (gap.x, gap.y)));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

// The built program on a sketch with a note stacked on its twin, a lone note and a note coloured by
// its velocity: the stacked pair shows both duplicate outlines, the lone note neither, and the
// velocity note its colour from the gradient.
namespace
{
    constexpr int quietVelocity = 20;

    juce::MemoryBlock stackedState()
    {
        QuillotoneAudioProcessor processor;
        NoteData twin;
        twin.noteNumber = 74;
        twin.startBeat = 1.0;
        twin.lengthBeats = 2.0;
        NoteData lone = twin;
        lone.noteNumber = 70;
        NoteData velocityColoured = twin;
        velocityColoured.noteNumber = 66;
        velocityColoured.startBeat = 4.0;
        velocityColoured.lengthBeats = 3.0;
        velocityColoured.velocity = quietVelocity;
        velocityColoured.exprColourMode = 1;
        velocityColoured.exprGradientMode = 0;
        processor.getLiveSequence().setNotesRenumbered ({ twin, twin, lone, velocityColoured });
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
} // namespace

TEST (StandaloneNotes, AStackedPairShowsItsDuplicateMarksAndAVelocityNoteItsGradientColour)
{
    const auto state = stackedState();
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-duplicates");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    const Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const int rowH = juce::roundToInt (mirror.editor->getPianoRoll().getView().getRowHeight());
    const auto inImage = [&] (double beat, double pitch) { return screen.atPitch (beat, pitch) - run.bounds.getPosition(); };

    // Down a column through a note's row and a row either side: whether a pixel has the colour.
    const auto columnShows = [&] (const juce::Image& image, double beat, int note, juce::Colour colour) {
        const auto centre = inImage (beat, note);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -rowH - 4; dy <= rowH + 4; ++dy)
                if (near (image.getPixelAt (centre.x + dx, centre.y + dy), colour, 40))
                    return true;
        return false;
    };
    const juce::Colour duplicate (quillotone::duplicateMarkColour), hasDuplicate (quillotone::hasDuplicateMarkColour);
    const auto expected = quillotone::colourAtStops (quillotone::expressionGradientPresets()[0].stops, (float) quietVelocity / 127.0f);
    const auto velocityNoteShows = [&] (const juce::Image& image) {
        const auto p = inImage (5.5, 66);
        return near (image.getPixelAt (p.x, p.y), expected, 48);
    };
    const auto image = run.captureUntil ([&] (const juce::Image& shot) {
        return columnShows (shot, 2.0, 74, duplicate) && columnShows (shot, 2.0, 74, hasDuplicate) && velocityNoteShows (shot);
    });
    testenv::X11Session::savePng (image, run.folder.getChildFile ("standalone-duplicates.png"));

    EXPECT_TRUE (columnShows (image, 2.0, 74, duplicate)) << "the duplicate's outline, in " << run.folder.getFullPathName();
    EXPECT_TRUE (columnShows (image, 2.0, 74, hasDuplicate)) << "the ring of the note it lies on";
    EXPECT_FALSE (columnShows (image, 2.0, 70, duplicate)) << "a lone note has no mark";
    EXPECT_FALSE (columnShows (image, 2.0, 70, hasDuplicate));
    const auto p = inImage (5.5, 66);
    EXPECT_TRUE (velocityNoteShows (image)) << image.getPixelAt (p.x, p.y).toDisplayString (true) << " vs " << expected.toDisplayString (true);
    EXPECT_FALSE (near (image.getPixelAt (p.x, p.y), juce::Colour (0xFF22C55Eu), 48)) << "not the default note colour";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
