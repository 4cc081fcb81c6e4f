#include "pianoroll/RollRig.h"
#include "pianoroll/paint/RollPaint.h"

#include <gtest/gtest.h>

namespace
{
// Three notes, the middle one bending up 2 semitones over its second half.
struct ThreeNotes : ::testing::Test
{
    rollrig::RollRig rig;
    int flat1 = 0, bent = 0, flat2 = 0;

    void SetUp() override
    {
        flat1 = rig.addNote (72, 1.0, 2.0);
        bent = rig.addNote (67, 4.0, 4.0);
        flat2 = rig.addNote (62, 9.0, 3.0);
        rig.sequence.editNote (bent, [] (NoteData& n) {
            PitchPoint a, b, c;
            a.time = 0.0;
            b.time = 0.5;
            c.time = 1.0;
            c.value = 2.0;
            n.pitchPoints = { a, b, c };
        });
        rig.tick();
    }

    juce::Point<float> centreOf (int note, double beat)
    {
        const auto& v = rig.view();
        return { v.beatToX (beat), v.noteNumberToY (note) + v.getRowHeight() * 0.5f };
    }
};

// A colour on the note fill's top-to-bottom fade of the current theme.
bool isNoteColour (juce::Colour c)
{
    const auto style = quillotone::currentNotePaintStyle ({}, 1.0f);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        if (rollrig::nearColour (c, style.highlight.interpolatedWith (style.base, t), 24))
            return true;
    return false;
}
} // namespace

TEST_F (ThreeNotes, EachNoteShowsInItsRowAndTheBentOneRises)
{
    const auto image = rig.paint();
    rig.savePng (image, "three-notes.png");
    const float row = rig.view().getRowHeight();

    struct Case { int note; double start, length; };
    for (auto c : { Case { 72, 1.0, 2.0 }, Case { 67, 4.0, 4.0 }, Case { 62, 9.0, 3.0 } })
    {
        const auto centre = centreOf (c.note, c.start + c.length * 0.25);
        EXPECT_TRUE (isNoteColour (rollrig::pixel (image, centre.x, centre.y))) << c.note;
        EXPECT_FALSE (isNoteColour (rollrig::pixel (image, centre.x, centre.y - row))) << c.note;
    }
    // At 3/4 of its length the bent note is one semitone up (halfway along the rise).
    const auto raised = centreOf (68, 4.0 + 3.0);
    EXPECT_TRUE (isNoteColour (rollrig::pixel (image, raised.x, raised.y)));
    const auto base = centreOf (66, 4.0 + 3.0);
    EXPECT_FALSE (isNoteColour (rollrig::pixel (image, base.x, base.y)));
    // Before the bend starts it sits on its own row.
    const auto early = centreOf (67, 4.5);
    EXPECT_TRUE (isNoteColour (rollrig::pixel (image, early.x, early.y)));
}

TEST_F (ThreeNotes, KeysAndPlayhead)
{
    rig.view().scrollY = 50.0f; // MIDI 61 in view
    rig->setExternalPlayheadActive (true); // the cursor shows while playing
    rig->setExternalPlayhead (6.0);
    const auto image = rig.paint();
    rig.savePng (image, "keys-playhead.png");
    const auto& v = rig.view();
    const float y61 = v.noteNumberToY (61) + v.getRowHeight() * 0.5f;
    const float y60 = v.noteNumberToY (60) + v.getRowHeight() * 0.5f;
    EXPECT_LT (rollrig::pixel (image, 8, y61).getBrightness(), 0.3f); // black key
    EXPECT_GT (rollrig::pixel (image, 8, y60).getBrightness(), 0.7f); // white key

    const float x = v.beatToX (6.0);
    const auto line = rollrig::pixel (image, x, 500);
    EXPECT_GT (line.getBrightness(), 0.8f) << line.toDisplayString (true);
    EXPECT_LT (rollrig::pixel (image, x + 8, 500).getBrightness(), 0.5f);
}

TEST (RollPaintClip, ANoteBelowTheLastRowStaysOutOfTheBottomBar)
{
    rollrig::RollRig rig (1000, 600);
    auto& v = rig.view();
    const auto area = v.getNoteArea();
    // The lowest visible row sits at the bottom of the note area; the next one lies under the bar.
    const int lowest = v.yToNoteNumber (area[1] + area[3] - 1.0f);
    const int id = rig.addNote (lowest - 1, 1.0, 2.0);
    rig->resyncFromSequence();
    const auto image = rig.paint();
    rig.savePng (image, "note-below-the-rows.png");
    const float x = v.beatToX (2.0);
    const float barY = area[1] + area[3] + 4.0f;
    ASSERT_LT (barY, (float) v.height);
    const auto* note = &rig->getLocalNotes().front();
    ASSERT_EQ (note->id, id);
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (image, x, barY), juce::Colour (note->colourA), 40))
        << "the bottom bar shows no note colour";
}
