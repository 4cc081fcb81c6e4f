// Dragging the sketch out of the export button: nothing within 4 px of the press, then one MIDI
// file in the temporary folder handed to the external drag, once per gesture; the
// file holds the selected unghosted notes, as JUCE and mido (an outside reader) read it.

#include "pianoroll/RollRig.h"
#include "pianoroll/mouse/ExportDrag.h"
#include "pianoroll/panels/ExportModal.h"
#include "support/MidoDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace quillotone;

namespace
{
    juce::var midoDump (const juce::File& file) { return testenv::readWithMido (file); }

    // An unreadable file gives an empty list, so the caller's comparison fails instead of the
    // helper. isNoteOn leaves out note-ons of velocity 0, which MIDI treats as note-offs.
    std::vector<int> juceNoteOns (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        std::vector<int> notes;
        if (!in.openedOk() || !midi.readFrom (in))
            return notes;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* e : *midi.getTrack (t))
                if (e->message.isNoteOn())
                    notes.push_back (e->message.getNoteNumber());
        // Tracks are read one after another, so without the sort the order would depend on how the
        // notes are spread over them.
        std::sort (notes.begin(), notes.end());
        return notes;
    }
} // namespace

TEST (ExportDragOut, TheButtonDraggedPastFourPixelsHandsOverOneFileOfTheSelection)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (60, 1.0, 1.0);
    const int b = rig.addNote (64, 2.0, 1.0);
    const int ghost = rig.addNote (67, 3.0, 1.0);
    rig.addNote (72, 4.0, 1.0); // not selected
    // The four notes separate the two conditions: 67 is selected but ghosted, 72 is unghosted but
    // not selected, and only 60 and 64 meet both.
    rig.sequence.editNote (ghost, [] (NoteData& n) { n.ghosted = true; });
    rig->resyncFromSequence();
    // A reference to the live selection, so clearing it further down changes what the next drag
    // exports.
    auto& sel = rig->getState().selection;
    sel.noteIds = {a, b, ghost};
    sel.primaryNoteId = a;
    rig.paint();
    const auto button = rig->getPanels().exportButton;
    ASSERT_FALSE (button.isEmpty());
    int opened = 0;
    // With this command installed a click only counts up. The modal stays closed and the button
    // stays available for the later gestures.
    rig->getKeys().commands["Sketch Export"] = [&opened] { ++opened; };

    const auto p = button.getCentre();
    rig.press (p);
    rig.dragTo (p.translated (3.0f, 2.0f)); // 3.6 px: still a click
    EXPECT_TRUE (rig.draggedOut.empty());
    // About 12.6 px from the press, so the file is handed over during the drag, without waiting
    // for the release.
    rig.dragTo (p.translated (-12.0f, 4.0f));
    ASSERT_EQ (rig.draggedOut.size(), 1u);
    rig.dragTo (p.translated (-40.0f, 10.0f));
    rig.dragTo (p.translated (-80.0f, 30.0f));
    EXPECT_EQ (rig.draggedOut.size(), 1u) << "one drag-out a gesture";
    // Released exactly on the press point: the gesture has already dragged out, so coming back
    // does not turn it into a click.
    rig.release (p);
    EXPECT_EQ (opened, 0) << "a drag-out opens nothing";

    ASSERT_EQ (rig.draggedOut[0].size(), 1);
    const juce::File file (rig.draggedOut[0][0]);
    ASSERT_TRUE (file.existsAsFile());
    // The export's own temporary file, left where the drop target can read it later.
    EXPECT_EQ (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Quillotone_export_*.mid", false)) << file.getFileName();
    // The prefix has 18 characters and 32 more follow it, 50 in all before the extension.
    EXPECT_EQ (file.getFileNameWithoutExtension().length(), juce::String ("Quillotone_export_").length() + 32);
    EXPECT_EQ (juceNoteOns (file), (std::vector<int> {60, 64}));

    const auto dump = midoDump (file);
    ASSERT_TRUE (dump.isObject()) << "mido could not read " << file.getFullPathName();
    std::vector<int> midoNotes;
    for (const auto& track : *dump["tracks"].getArray())
        for (const auto& e : *track.getArray())
            if (e["type"].toString() == "note_on" && (int) e["velocity"] > 0)
                midoNotes.push_back ((int) e["note"]);
    std::sort (midoNotes.begin(), midoNotes.end());
    EXPECT_EQ (midoNotes, (std::vector<int> {60, 64}));

    // Released within 4 px: a click, no drag-out. A new gesture may drag out again, now with
    // nothing selected: every unghosted note.
    rig.press (p);
    // About 2.8 px, inside the limit, so the release counts as a click.
    rig.dragTo (p.translated (2.0f, -2.0f));
    rig.release (p.translated (2.0f, -2.0f));
    EXPECT_EQ (rig.draggedOut.size(), 1u);
    EXPECT_EQ (opened, 1);
    // Without a selection 72 joins the file, while 67 stays out because it is still ghosted.
    sel = {};
    rig.press (p);
    rig.dragTo (p.translated (0.0f, 30.0f));
    rig.release (p.translated (0.0f, 30.0f));
    ASSERT_EQ (rig.draggedOut.size(), 2u);
    EXPECT_EQ (juceNoteOns (juce::File (rig.draggedOut[1][0])), (std::vector<int> {60, 64, 72}));
}

TEST (ExportDragOut, TheModalsDragAreaStartsOnePastFivePixels)
{
    rollrig::RollRig rig;
    rig.addNote (62, 1.0, 2.0);
    rig->resyncFromSequence();
    rig.paint();
    auto& later = rig->getMouse().gestures.later;
    const auto start = rig.at (4.0, 72.0);
    // Sets the records by hand instead of painting the modal, which lets the cases place the area
    // exactly. It runs before the press, so the press finds the area, and again after it, so the
    // drag does too.
    const auto armModal = [&] {
        // The modal's MIDI tab and its drag area, as its painter records them.
        rig->getPanels().exportModalOpen = true;
        later.exportModalMidiTab = true;
        // A 40 x 20 area with start at its centre, reaching 20 px to each side and 10 px up and
        // down.
        later.exportModalDragArea = juce::Rectangle<float> (start.x - 20.0f, start.y - 10.0f, 40.0f, 20.0f);
    };
    struct Case
    {
        const char* name;
        juce::Point<float> press, to;
        size_t expected;
    };
    // The offset (3, 4) is exactly 5 px long and must not start a drag, so the limit itself is
    // excluded. The third case presses 30 px below start, 20 px beyond the area's lower edge. The
    // last shows that only the press has to be inside; the pointer may leave afterwards.
    const Case cases[] = {
        {"five pixels: not yet", start, start.translated (3.0f, 4.0f), 0},
        {"past five pixels in the area", start, start.translated (6.0f, 0.0f), 1},
        {"pressed outside the area", start.translated (0.0f, 30.0f), start.translated (0.0f, 60.0f), 0},
        {"pressed in the area, dragged far out of it", start, start.translated (0.0f, 80.0f), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one rig, so the files of the case before are dropped to count from zero.
        rig.draggedOut.clear();
        armModal();
        rig.press (c.press);
        armModal(); // the press chain clears the gesture records
        rig.dragTo (c.to);
        EXPECT_EQ (rig.draggedOut.size(), c.expected);
        if (c.expected > 0)
        {
            rig.dragTo (c.to.translated (20.0f, 0.0f));
            EXPECT_EQ (rig.draggedOut.size(), c.expected) << "one drag-out a gesture";
        }
        rig.release (c.to);
    }
}

// Here the card's rectangle comes from the painter through the hit zones, so this covers the link
// between painting and dragging that the hand-set records above step over.
TEST (ExportDragOut, TheModalsPaintedDragCardDragsTheSketchOut)
{
    rollrig::RollRig rig;
    rig.addNote (62, 1.0, 2.0);
    rig.addNote (65, 3.0, 1.0);
    const int ghost = rig.addNote (69, 4.0, 1.0);
    rig.sequence.editNote (ghost, [] (NoteData& n) { n.ghosted = true; });
    rig->resyncFromSequence();
    auto& panels = rig->getPanels();
    panels.exportModalOpen = true;
    panels.exportModalTab = 0;
    rig.paint();
    const auto card = exportmodal::controlRect (rig->getHitZones(), exportmodal::dragArea);
    ASSERT_FALSE (card.isEmpty()) << "the painter records its drag card";

    const auto p = card.getCentre();
    rig.press (p);
    // Past the button's 4 px limit but short of the modal's 5 px, so this step tells the two
    // apart.
    rig.dragTo (p.translated (3.0f, 3.0f)); // 4.2 px: not yet
    EXPECT_TRUE (rig.draggedOut.empty());
    rig.dragTo (p.translated (0.0f, 40.0f));
    ASSERT_EQ (rig.draggedOut.size(), 1u);
    rig.dragTo (p.translated (0.0f, 120.0f));
    rig.release (p.translated (0.0f, 120.0f));
    ASSERT_EQ (rig.draggedOut.size(), 1u) << "one drag-out a gesture";
    ASSERT_EQ (rig.draggedOut[0].size(), 1);
    const juce::File file (rig.draggedOut[0][0]);
    EXPECT_EQ (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (juceNoteOns (file), (std::vector<int> {62, 65})) << "the unghosted notes";
    EXPECT_TRUE (panels.exportModalOpen) << "the drag leaves the modal open";

    // On another tab the card is not there to drag from.
    panels.exportModalTab = 2;
    // The hit zones change with the paint, so the new tab must be painted before the card can be
    // looked up as gone.
    rig.paint();
    EXPECT_TRUE (exportmodal::controlRect (rig->getHitZones(), exportmodal::dragArea).isEmpty());
    // p is still the card's old centre; a press there must not work from a rectangle left over
    // from the MIDI tab.
    rig.press (p);
    rig.dragTo (p.translated (0.0f, 40.0f));
    rig.release (p.translated (0.0f, 40.0f));
    EXPECT_EQ (rig.draggedOut.size(), 1u);
}
