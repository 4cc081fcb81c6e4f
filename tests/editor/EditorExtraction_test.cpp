// Notes from a scan through the editor's Import menu: its extraction items follow the roll's state,
// Extract previews the active layer's notes, Accept puts them into the sketch selected, Discard
// drops a preview, the classic item inserts at once, and the trace switch is ticked while on.
#include "editor/EditorRig.h"
#include "extraction/ScanFixtures.h"
#include "pianoroll/scan/RollExtraction.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using edtest::EditorRig;
    using Entries = QuillotoneAudioProcessorEditor::MenuEntries;

    // Flattens the Import submenu to one string per extraction item, id and text joined by a
    // colon, with "!" in front when the item is disabled; a greyed Accept reads "!62:Accept
    // Extracted Notes". The id range 60 to 69 keeps the submenu's other items out. The menu is
    // built anew on each call, so a result holds for that moment and has to be asked for again
    // after every action.
    juce::StringArray importItems (EditorRig& rig)
    {
        juce::StringArray out;
        for (const auto& e : rig.e().buildFileMenu())
            if (e.kind == PluginMenuEntry::Kind::submenu && e.text.startsWith ("Import"))
                for (const auto& c : e.children)
                    if (c.kind == PluginMenuEntry::Kind::item && c.id >= 60 && c.id < 70)
                        out.add ((c.enabled ? "" : "!") + juce::String (c.id) + ":" + c.text);
        return out;
    }

    // Two harmonic tones of 0.4 s (MIDI 74 and 77) after a 0.25 s lead-in, as the active layer.
    bool addTwoTones (QuillotoneAudioProcessor& processor)
    {
        constexpr double rate = 44100.0;
        const auto x = scanfix::harmonicTones (rate, {74, 77}, 1.5);
        const auto file = scanfix::tempFile ("two-tones.wav");
        if (!scanfix::writeWav (file, x, rate))
            return false;
        // The layer gets the analyser before anything is loaded; the load at the end fills that
        // same shared object, so the scan arrives in the layer without being handed over again.
        auto analyser = std::make_shared<SpectralAnalyzer>();
        auto& layer = processor.scanLayers.appendLayer ("two tones", analyser, 0, file.getFullPathName(), false);
        // Selection goes by the layer's id, not by its position in the list.
        processor.scanLayers.selectLayer ((int)layer.id);
        return scanfix::load (*analyser, file, 120.0, 0.0);
    }
} // namespace

TEST (EditorExtraction, TheImportMenuExtractsAcceptsDiscardsAndSwitchesTheTrace)
{
    EditorRig rig;
    EXPECT_TRUE (importItems (rig).isEmpty()) << "no scan, no extraction items";
    ASSERT_TRUE (addTwoTones (rig.processor));
    auto& roll = rig.e().getPianoRoll();
    auto& flow = roll.getExtraction().flow();
    // Compares addresses: the flow has to work on the roll's own sequence, or the note counts read
    // from the roll below would say nothing about Accept.
    EXPECT_EQ (&flow.getModel(), &roll.getSequence());
    // The joined string pins the order, the texts and the enabled state at once. Accept and
    // Discard carry the "!" because a scan alone gives no preview to act on.
    EXPECT_EQ (importItems (rig).joinIntoString ("|"), "60:Extract Notes from Scan|61:Extract Notes from Scan (Classic)"
                                                       "|!62:Accept Extracted Notes|!63:Discard Extracted Notes|64:Trace Scan with the Brush"
                                                       "|65:Extract Bent Notes|66:Extract Keeping Tuning");

    rig.e().fileMenuResult (60);
    // Read before the message loop is pumped, while the run just started still counts as busy.
    EXPECT_EQ (importItems (rig)[0], "60:Cancel Extraction") << "while it runs the item cancels";
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
    ASSERT_FALSE (flow.previewNotes.empty()) << flow.scanStatusText;
    EXPECT_TRUE (importItems (rig).contains ("62:Accept Extracted Notes"));

    // The notes modes rebuild the held preview: bent, then straight keeping the tuning.
    rig.e().fileMenuResult (65);
    // Items 65 and 66 are two switches that share one mode. From here the clicks run 65 bent, 66
    // still bent with keepTuning on, 65 keeping the tuning, 66 straight, 66 keeping the tuning
    // again. Bent wins while it is on, and keepTuning is remembered beneath it.
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesBent);
    EXPECT_TRUE (importItems (rig).contains (juce::String::fromUTF8 ("65:\xe2\x9c\x93 Extract Bent Notes")));
    rig.e().fileMenuResult (66);
    EXPECT_TRUE (flow.keepTuning);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesBent) << "bent stays bent";
    rig.e().fileMenuResult (65);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesKeepTuning) << "straight, keeping the tuning";
    EXPECT_FALSE (flow.previewNotes.empty()) << "the preview is rebuilt, not dropped";
    rig.e().fileMenuResult (66);
    EXPECT_FALSE (flow.keepTuning);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesStraight);
    rig.e().fileMenuResult (66);
    EXPECT_EQ (flow.notesMode, quillotone::extract::notesKeepTuning);

    rig.e().fileMenuResult (63); // Discard
    EXPECT_TRUE (flow.previewNotes.empty());
    // The preview lives in the flow, so discarding it leaves the sequence at zero notes.
    EXPECT_EQ (roll.getSequence().getNoteCount(), 0);

    rig.e().fileMenuResult (60);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !flow.busy; }, 60000));
    // Counted before Accept, so the expected number does not depend on what Accept does with the
    // preview.
    const int previewed = (int)flow.previewNotes.size();
    rig.e().fileMenuResult (62); // Accept
    EXPECT_EQ (roll.getSequence().getNoteCount(), previewed);
    EXPECT_GE (previewed, 2);
    EXPECT_EQ (rig.status(), "Inserted " + juce::String (previewed) + " notes (Ctrl+Z undoes all of them).");
    // One undo has to bring the count back to zero, which is what the status text promises. It
    // also gives the classic run below an empty sequence to start from.
    roll.getSequence().undo();
    EXPECT_EQ (roll.getSequence().getNoteCount(), 0);

    rig.e().fileMenuResult (61); // the classic engine inserts straight away
    // The classic run leaves no preview to look at, so the wait is for notes in the sequence;
    // after the undo they can only come from this run.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return roll.getSequence().getNoteCount() > 0; }, 60000));
    EXPECT_EQ (roll.getStatusToast().title, juce::String (roll.getSequence().getNoteCount()) + " notes extracted");

    rig.e().fileMenuResult (64);
    EXPECT_TRUE (roll.getMouse().traceMode);
    EXPECT_TRUE (importItems (rig).contains (juce::String::fromUTF8 ("64:\xe2\x9c\x93 Trace Scan with the Brush")));
    rig.e().fileMenuResult (64);
    EXPECT_FALSE (roll.getMouse().traceMode);
    rig.processor.scanLayers.clear();
}
