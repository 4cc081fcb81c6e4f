// The hosted synth's checks that need no plug-in: the sketch's most simultaneous notes and the
// window size that fits a plug-in's editor.
#include "editor/panels/HostedSynthCheck.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    NoteSequence::NoteList notesOf (std::initializer_list<std::pair<double, double>> spans)
    {
        NoteSequence::NoteList notes;
        int id = 1;
        for (const auto& [start, length] : spans)
        {
            NoteData n;
            n.id = id++;
            n.noteNumber = 60;
            n.startBeat = start;
            n.lengthBeats = length;
            notes.push_back (n);
        }
        return notes;
    }
} // namespace

TEST (MaxPolyphony, CountsNotesSoundingAtOnceWithEndsBeforeStartsAtEqualTimes)
{
    struct Case
    {
        NoteSequence::NoteList notes;
        int expected;
    };
    const Case cases[] = {
        {{}, 0},
        {notesOf ({{0, 1}, {1, 1}, {2, 1}}), 1},             // each starts where the last ends
        {notesOf ({{0, 4}, {1, 1}, {1.5, 1}, {3, 2}}), 3},    // 0..4 with 1..2 and 1.5..2.5
        {notesOf ({{0, 2}, {0, 2}, {0, 2}, {2, 1}}), 3},      // a chord, then a note after it
        {notesOf ({{0, 0}, {0, -1}, {0, 1}}), 1},             // no length: never sounds
    };
    for (const auto& c : cases)
        EXPECT_EQ (maxPolyphony (c.notes), c.expected);

    NoteSequence sequence;
    MaxPolyphonyCache cache;
    sequence.addNote (60, 0.0, 2.0);
    sequence.addNote (64, 1.0, 2.0);
    EXPECT_EQ (cache.get (sequence), 2);
    sequence.addNote (67, 1.5, 1.0);
    EXPECT_EQ (cache.get (sequence), 3) << "a new version is counted again";
}

TEST (HostedFit, LargeEditorsOnADenseDisplayCountInLogicalPixels)
{
    struct Case
    {
        int pw, ph;
        double displayScale;
        int w, h;
    };
    // Editor 1200 x 800 with a hosted panel of 1000 x 600, header row 28.
    const Case cases[] = {
        {2000, 1200, 2.0, 1200 - 1000 + 28 + 26 + 1000, 800 + 53 + 28 + 600 - 600}, // taken as 1000 x 600
        {1200, 800, 2.0, 1200 - 1000 + 28 + 26 + 1200, 800 + 53 + 28 + 800 - 600},  // as it is
        {2000, 1200, 1.0, 1200 - 1000 + 28 + 26 + 2000, 800 + 53 + 28 + 1200 - 600},
        {300, 100, 2.0, 900, 400}, // never below the minimum
    };
    for (const auto& c : cases)
    {
        HostedFitInput in;
        in.editorW = 1200;
        in.editorH = 800;
        in.panelW = 1000;
        in.panelH = 600;
        in.pluginW = c.pw;
        in.pluginH = c.ph;
        in.displayScale = c.displayScale;
        const auto r = fitWindowToHostedEditor (in);
        EXPECT_EQ (r.getWidth(), c.w) << c.pw << "x" << c.ph << " @" << c.displayScale;
        EXPECT_EQ (r.getHeight(), std::max (c.h, 400)) << c.pw << "x" << c.ph << " @" << c.displayScale;
    }
    HostedFitInput small;
    small.pluginW = 0;
    small.pluginH = 300;
    EXPECT_TRUE (fitWindowToHostedEditor (small).isEmpty()) << "an editor without a size changes nothing";
    HostedFitInput big;
    big.editorW = 1200;
    big.editorH = 800;
    big.pluginW = 3000;
    big.pluginH = 1000;
    big.userAreaW = 1920;
    big.userAreaH = 1050;
    const auto r = fitWindowToHostedEditor (big);
    EXPECT_EQ (r.getWidth(), 1920);
    EXPECT_EQ (r.getHeight(), 1050);
}
