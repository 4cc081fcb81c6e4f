/*
 * Exercises file drops on a roll hosted by RollRig and checks what each kind of file leads to:
 * imported notes, an opened sketch, a reference image, a playhead picture or an audio scan. Tests
 * write their input into one temporary folder, pass paths and a pixel to the roll's drag and drop
 * calls, then read back the sequence, the drop state or the collected toasts. The files stay there
 * between runs, so the writers replace or delete what they find. Two tests start command-line
 * tools and fail where these are not installed.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/scan/RollExtraction.h"

#include "export/MidiFileExport.h"
#include "export/MpeSketchFile.h"
#include "pianoroll/drop/DropReaders.h"
#include "pianoroll/drop/FileDrop.h"
#include "images/GifDecoder.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "sketch/SequenceStatesXml.h"
#include "support/PostedCalls.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Files dropped on the roll, made by the project's own writers in the test's temporary folder.

using namespace quillotone;

namespace
{
    juce::File folder()
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drops");
        f.createDirectory();
        return f;
    }

    // Pitches climb by five semitones folded into one octave, so lowest 60 gives 60, 65, 70, 63,
    // 68 and the first note is always the lowest. The start at beat 2 rather than 0 shows whether
    // a drop moves the notes to the pointer. The first bent notes carry a curve that rises by two
    // semitones.
    std::vector<NoteData> someNotes (int count, int lowest, int bent = 0)
    {
        std::vector<NoteData> notes;
        for (int i = 0; i < count; ++i)
        {
            NoteData n;
            n.noteNumber = lowest + (i * 5) % 12;
            n.startBeat = 2.0 + i;
            n.lengthBeats = 1.0;
            n.velocity = 90;
            if (i < bent)
                n.pitchPoints = { { 0.0, 0.0 }, { 1.0, 2.0 } };
            notes.push_back (n);
        }
        return notes;
    }

    juce::File writeMidi (const juce::String& name, const std::vector<NoteData>& notes, MidiExportLayout layout)
    {
        MidiExportOptions o;
        o.layout = (int) layout;
        // The MPE test expects this same range in its toast, so the two have to change together.
        o.bendRange = 48;
        const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
        auto f = folder().getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        auto f = folder().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    juce::File writePng (const juce::String& name, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        auto f = folder().getChildFile (name);
        // A FileOutputStream on an existing file writes after its end, so a leftover from an
        // earlier run has to go first. The stream flushes when it is destroyed at the return,
        // which leaves a complete file for the caller.
        f.deleteFile();
        juce::FileOutputStream out (f);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return f;
    }

    struct Drop
    {
        explicit Drop (QuillotoneAudioProcessor* p = nullptr) : rig (1200, 600, p)
        {
            rig.paint();
            // The callback captures this, so a Drop must not be copied or moved after
            // construction.
            rig->getKeys().showToast = [this] (const juce::String& t, const juce::String& s) { toasts.push_back ({ t, s }); };
        }
        // The pixel of a beat on a row.
        juce::Point<int> at (double beat, int note) { return rig.at (beat, note).toInt(); }
        // Calls filesDropped without a drag before it, so the drop has to work out its place with
        // no preview to lean on. The preview test makes the drag calls itself.
        void drop (const juce::StringArray& paths, juce::Point<int> p) { rig->filesDropped (paths, p.x, p.y); }
        // The plain auto return type makes this a copy, so a list taken earlier does not change
        // with later drops.
        auto notes() { return rig.sequence.getNotes(); }
        rollrig::RollRig rig;
        std::vector<std::pair<juce::String, juce::String>> toasts;
    };
} // namespace

TEST (FileDrop, ExtensionsAndWhatTheRollTakes)
{
    Drop d;
    // The extension comes back in lower case, and a dot in a folder name does not count, whether
    // the path uses slashes or backslashes.
    const struct
    {
        const char* path;
        const char* ext;
    } names[] = { { "/a/b/Song.MID", ".mid" }, { "C:\\x.y\\clip", "" }, { "C:\\dir.v2\\take.Wav", ".wav" }, { "/a.b/noext", "" }, { "x.qonotes", ".qonotes" } };
    for (const auto& n : names)
        EXPECT_EQ (drop::extensionOf (n.path), n.ext) << n.path;
    // One usable file in the list is enough. An SVG is of interest only while the design panel is
    // open, as the next two checks show.
    EXPECT_TRUE (d.rig->isInterestedInFileDrag ({ "/x/readme.txt", "/x/a.mid" }));
    EXPECT_FALSE (d.rig->isInterestedInFileDrag ({ "/x/readme.txt", "/x/head.svg" }));
    d.rig->getPanels().designModalOpen = true;
    EXPECT_TRUE (d.rig->isInterestedInFileDrag ({ "/x/head.svg" }));
}

TEST (FileDrop, NotesLandAtTheSnappedBeatUnderThePointerMovedByWholeOctaves)
{
    const auto mid = writeMidi ("place.mid", someNotes (3, 64), MidiExportLayout::notesOnly);
    struct Case
    {
        const char* name;
        double beat;
        int row;
        bool snap;
        double expectedBeat;
        int shift;
    };
    // The lowest note goes into the octave of the row under the pointer. Note 64 lies in 60 to 71
    // and row 40 in 36 to 47, so the shift is -24 and the note lands on 40. Rows 60 and 71 are the
    // two ends of the octave that 64 is already in, hence no shift.
    const Case cases[] = { { "row 40: two octaves down", 4.0, 40, true, 4.0, -24 },
                           { "row 60 keeps the pitches", 4.0, 60, true, 4.0, 0 },
                           { "row 71 keeps them too", 4.0, 71, true, 4.0, 0 },
                           { "snapped", 4.1, 60, true, 4.0, 0 },
                           { "exact without snapping", 4.1, 60, false, 4.1, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Drop d;
        d.rig->getState().timeSnapOn = c.snap;
        const auto p = d.at (c.beat, c.row);
        // Drop::at cuts the position to whole pixels, so the beat really under the pointer can
        // differ a little from 4.1. Without snapping the expected start is read back from the
        // pixel instead of the table.
        const double underPointer = d.rig.view().xToBeat ((float) p.x);
        d.drop ({ mid.getFullPathName() }, p);
        const auto got = d.notes();
        ASSERT_EQ (got.size(), 3u);
        const double first = c.snap ? c.expectedBeat : underPointer;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].startBeat, first + (double) i, 1e-6);
            EXPECT_EQ (got[i].noteNumber, 64 + ((int) i * 5) % 12 + c.shift);
        }
        EXPECT_TRUE (d.toasts.empty());
    }

    // Left of beat 0 the first note lands at 0; octaves pushed past the keyboard are clamped.
    Drop d;
    // Brings beats before 0 into view, so that beat -1 has a pixel to drop on.
    d.rig.view().scrollX = -2.0f;
    auto edge = someNotes (2, 0);
    edge[1].noteNumber = 127;
    const auto wide = writeMidi ("wide.mid", edge, MidiExportLayout::notesOnly);
    d.drop ({ wide.getFullPathName() }, d.at (-1.0, 100)); // lowest 0 into the octave of 96: +96
    const auto got = d.notes();
    ASSERT_EQ (got.size(), 2u);
    EXPECT_NEAR (got[0].startBeat, 0.0, 1e-9);
    EXPECT_EQ (got[0].noteNumber, 96);
    // 127 + 96 would be 223, so this note stops at the top of the keyboard while the other keeps
    // its full shift.
    EXPECT_EQ (got[1].noteNumber, 127);
}

TEST (FileDrop, ThePreviewFollowsThePointerAndGivesTheDropItsPlace)
{
    Drop d;
    const auto mid = writeMidi ("preview.mid", someNotes (4, 64), MidiExportLayout::notesOnly);
    const juce::StringArray paths { "/x/readme.txt", mid.getFullPathName() };
    // A reference, so the checks after each drag call read the current state.
    auto& s = d.rig->getDrop();
    d.rig->fileDragEnter (paths, d.at (4.0, 40).x, d.at (4.0, 40).y);
    EXPECT_TRUE (s.dropDragActive);
    ASSERT_TRUE (s.dropPreviewVisible);
    ASSERT_EQ (s.dropPreviewNotes.size(), 4u);
    // The file starts at beat 2, but the preview's notes count from 0. Their place on the grid is
    // kept apart in dropPreviewBeat, so a move has to change just the beat and the transposition.
    EXPECT_NEAR (s.dropPreviewNotes.front().startBeat, 0.0, 1e-9);
    EXPECT_EQ (s.dropPreviewBasePitch, 64);
    EXPECT_EQ (s.dropPreviewTranspose, -24);
    EXPECT_NEAR (s.dropPreviewBeat, 4.0, 1e-9);
    d.rig->fileDragMove (paths, d.at (6.0, 65).x, d.at (6.0, 65).y);
    // Row 65 is in the same octave as note 64, so moving there takes back the two octaves.
    EXPECT_EQ (s.dropPreviewTranspose, 0);
    EXPECT_NEAR (s.dropPreviewBeat, 6.0, 1e-9);
    // The ghost shows where the notes land: the first (note 64) from beat 6.
    {
        const auto image = d.rig.paint();
        juce::FileOutputStream out (folder().getChildFile ("drop-preview.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
        // Beat 6.5 is the middle of the first ghost note, which runs from beat 6 to 7.
        const auto ghost = d.rig.at (6.5, 64).toInt() + juce::Point<int> (0, 3);
        const auto c = image.getPixelAt (ghost.x, ghost.y);
        // Requires blue and green to stand out from red by a margin instead of naming an exact
        // colour, so blending with the row behind is tolerated.
        EXPECT_GT (c.getBlue(), c.getRed() + 40) << c.toDisplayString (true);
        EXPECT_GT (c.getGreen(), c.getRed() + 40) << c.toDisplayString (true);
        // The comparison pixel is on the same row, where the background is alike, but at beat 3,
        // before the first ghost note.
        const auto away = d.rig.at (3.0, 64).toInt() + juce::Point<int> (0, 3);
        const auto plain = image.getPixelAt (away.x, away.y);
        EXPECT_LT (plain.getBlue(), c.getBlue()) << plain.toDisplayString (true);
    }
    d.rig->filesDropped (paths, d.at (6.0, 65).x, d.at (6.0, 65).y);
    // A finished drop has to clear the whole preview, or the ghost would stay on top of the notes
    // that were just added.
    EXPECT_FALSE (s.dropDragActive || s.dropPreviewVisible);
    EXPECT_TRUE (s.dropPreviewNotes.empty());
    ASSERT_EQ (d.notes().size(), 4u);
    EXPECT_NEAR (d.notes().front().startBeat, 6.0, 1e-9);

    // Leaving drops the preview; a file that is no notes file gives none.
    d.rig->fileDragEnter (paths, 300, 300);
    d.rig->fileDragExit (paths);
    EXPECT_FALSE (s.dropDragActive || s.dropPreviewVisible);
    EXPECT_EQ (s.dropPreviewTranspose, 0);
    // The drag itself is active for a picture, but without notes there is nothing to preview.
    d.rig->fileDragEnter ({ writePng ("p.png", 4, 4).getFullPathName() }, 300, 300);
    EXPECT_TRUE (s.dropDragActive);
    EXPECT_FALSE (s.dropPreviewVisible);
}

TEST (FileDrop, SketchesAndClipsGoToTheEditorAndAClipImportsInOneUndoStep)
{
    Drop d;
    std::vector<juce::File> opened;
    d.rig->onOpenSketchFile = [&] (const juce::File& f) { opened.push_back (f); };
    const auto qo = writeText ("song.qo", "<QuillotoneSketch/>");
    const auto mid = writeMidi ("with-sketch.mid", someNotes (3, 60), MidiExportLayout::notesOnly);
    // The MIDI file comes first in the list, yet the sketch decides what happens.
    d.drop ({ mid.getFullPathName(), qo.getFullPathName() }, d.at (4.0, 60));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], qo);
    EXPECT_TRUE (d.notes().empty()) << "the sketch opens and nothing is imported";

    // Without its callback a clip does nothing; with it the clip's notes arrive in one step.
    NotesClipInfo info;
    const auto clip = writeText ("riff.qonotes", writeNotesClip (someNotes (5, 48), info));
    d.drop ({ clip.getFullPathName() }, d.at (4.0, 60));
    EXPECT_TRUE (d.notes().empty());
    // importNotesClip gets the roll and the file but no position. The checks on beat 4 and note 60
    // therefore show that the drop's place reaches it through the roll.
    d.rig->onOpenNotesClip = [&d] (const juce::File& f) { drop::importNotesClip (*d.rig, f); };
    // Taken just before the drop, so the difference of one covers all five notes together.
    const int depth = d.rig.sequence.getUndoDepth();
    d.drop ({ clip.getFullPathName() }, d.at (4.0, 60));
    ASSERT_EQ (d.notes().size(), 5u);
    EXPECT_EQ (d.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_NEAR (d.notes().front().startBeat, 4.0, 1e-9);
    EXPECT_EQ (d.notes().front().noteNumber, 60); // 48 into the octave of 60
    d.rig.sequence.undo();
    EXPECT_TRUE (d.rig.sequence.getNotes().empty());

    // A clip of another version is refused with a notice and changes nothing.
    auto text = writeNotesClip (someNotes (2, 60), info).replace (kNotesClipFormat, "quillotone-notes/v9");
    // The text is a valid clip apart from its format tag, so the refusal can be traced to the
    // version alone.
    const auto other = writeText ("future.qonotes", text);
    d.drop ({ other.getFullPathName() }, d.at (4.0, 60));
    EXPECT_TRUE (d.rig.sequence.getNotes().empty());
    // The list has not been cleared since the start of the test, so exactly one toast also means
    // that the sketch and the clips before it raised none.
    ASSERT_EQ (d.toasts.size(), 1u);
    EXPECT_EQ (d.toasts[0].first, "Could not read notes from future.qonotes");
    EXPECT_TRUE (d.toasts[0].second.contains ("quillotone-notes/v9"));
}

TEST (FileDrop, MpeLayoutFilesTellWhatTheyCarryAndMpeSketchesKeepTheirCurves)
{
    Drop d;
    // Ten notes of which the first four are bent: the toast's two numbers and the count of curves
    // below both come from here.
    const auto mpe = writeMidi ("bent.mid", someNotes (10, 60, 4), MidiExportLayout::mpe);
    const int depth = d.rig.sequence.getUndoDepth();
    d.drop ({ mpe.getFullPathName() }, d.at (0.0, 60));
    ASSERT_EQ (d.notes().size(), 10u);
    EXPECT_EQ (d.rig.sequence.getUndoDepth(), depth + 1);
    ASSERT_EQ (d.toasts.size(), 1u);
    EXPECT_EQ (d.toasts[0].first, "10 notes imported, 4 with MPE expression");
    EXPECT_EQ (d.toasts[0].second, "Pitch bend read at +/-48 st");
    int bent = 0;
    for (const auto& n : d.notes())
        if (!n.pitchPoints.empty())
        {
            ++bent;
            EXPECT_NEAR (n.pitchPoints.back().value, 2.0, 0.1); // the bend's end, read back in semitones
        }
    EXPECT_EQ (bent, 4);
    // One undo takes every dropped note back.
    d.rig.sequence.undo();
    EXPECT_TRUE (d.rig.sequence.getNotes().empty());

    // The plain layout imports silently.
    d.toasts.clear();
    // The source notes are bent here as well; the layout, not the notes, decides whether a toast
    // appears.
    d.drop ({ writeMidi ("plain.mid", someNotes (10, 60, 4), MidiExportLayout::notesOnly).getFullPathName() }, d.at (0.0, 60));
    EXPECT_EQ (d.rig.sequence.getNotes().size(), 10u);
    EXPECT_TRUE (d.toasts.empty());

    // A dropped ".mpe" keeps its pressure curve.
    Drop m;
    auto notes = someNotes (2, 60);
    // Three points with the peak in the middle, so a curve reduced to its ends would fail the size
    // check.
    notes[0].pressurePoints = { { 0.0, 0.2 }, { 0.5, 0.9 }, { 1.0, 0.4 } };
    const auto file = folder().getChildFile ("curves.mpe");
    ASSERT_TRUE (mpesketch::writeFile (file, notes, {}));
    m.drop ({ file.getFullPathName() }, m.at (0.0, 60));
    ASSERT_EQ (m.notes().size(), 2u);
    ASSERT_EQ (m.notes()[0].pressurePoints.size(), 3u);
    EXPECT_NEAR (m.notes()[0].pressurePoints[1].value, 0.9, 1e-6);
    EXPECT_TRUE (m.toasts.empty());
}

// The roll's drop and the menu's Import read MIDI files through one reader: the same notes, curves
// and lanes, only moved to where they were dropped.
TEST (FileDrop, DroppedMidiEqualsTheImportedNotes)
{
    auto notes = someNotes (4, 60, 2);
    // Pressure, slide and pan are put on different notes, so a reader that mixed up lanes or notes
    // would not pass the comparison.
    notes[0].pressurePoints = { { 0.0, 0.2 }, { 0.5, 0.9 }, { 1.0, 0.4 } };
    notes[1].slidePoints = { { 0.0, 0.3 }, { 1.0, 0.8 } };
    notes[2].panPoints = { { 0.0, 0.0 }, { 1.0, 1.0 } };
    const auto file = writeMidi ("same.mid", notes, MidiExportLayout::mpe);
    // The leading :: picks the function from the global namespace, whatever the using directive
    // above brings in.
    auto imported = ::readNotesFile (file);
    ASSERT_EQ (imported.size(), 4u);
    // Guards the comparison below, which would also succeed between two empty curves.
    ASSERT_FALSE (imported[0].pitchPoints.empty());

    Drop d;
    d.drop ({ file.getFullPathName() }, d.at (8.0, 60));
    auto dropped = d.notes();
    ASSERT_EQ (dropped.size(), imported.size());
    const auto byStart = [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; };
    // The order in which the sequence returns its notes is not relied on. Their starts are all
    // different, so sorting by start pairs each one with its imported counterpart.
    std::stable_sort (dropped.begin(), dropped.end(), byStart);
    // Both offsets are taken from the first pair, and the loop then demands the same values of
    // every other pair. The drop may move the notes as a block but not against each other.
    const double shift = dropped[0].startBeat - imported[0].startBeat;
    const int transpose = dropped[0].noteNumber - imported[0].noteNumber;
    for (size_t i = 0; i < imported.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (dropped[i].startBeat - imported[i].startBeat, shift, 1e-9);
        EXPECT_EQ (dropped[i].noteNumber - imported[i].noteNumber, transpose);
        EXPECT_NEAR (dropped[i].lengthBeats, imported[i].lengthBeats, 1e-9);
        // Curves are compared exactly, not within a tolerance: their points are relative to the
        // note, so moving it must leave them untouched.
        EXPECT_EQ (dropped[i].pitchPoints, imported[i].pitchPoints);
        EXPECT_EQ (dropped[i].pressurePoints, imported[i].pressurePoints);
        EXPECT_EQ (dropped[i].slidePoints, imported[i].slidePoints);
        EXPECT_EQ (dropped[i].panPoints, imported[i].panPoints);
    }
    EXPECT_EQ (transpose % 12, 0);
}

TEST (FileDrop, UnreadableFilesSayWhyAndChangeNothing)
{
    Drop d;
    // With a note already present, a failed drop that cleared the sequence would be noticed too.
    d.rig.addNote (50, 0.0, 1.0);
    const auto before = d.rig.sequence.getNotes();
    const auto whole = writeMidi ("whole.mid", someNotes (6, 60), MidiExportLayout::notesOnly);
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    const auto cut = folder().getChildFile ("cut.mid");
    // Keeps the header and cuts the file in the middle, so the failure comes from missing data and
    // not from an unknown format.
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    const auto json = writeText ("broken.mpe", "{\"notes\": [");
    const auto deep = writeText ("deep.mpe", "{\"notes\": " + juce::String::repeatedString ("[", 200000)); // nesting past any stack
    for (const auto& f : { cut, json, deep })
    {
        SCOPED_TRACE (f.getFileName());
        // Cleared for each file, so that every one has to raise its own notice.
        d.toasts.clear();
        d.drop ({ f.getFullPathName() }, d.at (4.0, 60));
        EXPECT_EQ (d.rig.sequence.getNotes(), before);
        ASSERT_EQ (d.toasts.size(), 1u);
        EXPECT_EQ (d.toasts[0].first, "Could not read notes from " + f.getFileName());
        EXPECT_TRUE (d.toasts[0].second.isNotEmpty());
    }
}

TEST (FileDrop, PicturesBecomeTheReferenceImageOrThePlayheadAndAudioIsScanned)
{
    // Declared before d and therefore destroyed after it, so the processor outlives the rig that
    // was given its address.
    QuillotoneAudioProcessor processor;
    Drop d (&processor);
    d.rig.view().scrollX = 3.0f;
    // A picture that cannot be read is passed over for the next one.
    const auto bad = writeText ("bad.png", "not a picture");
    const auto png = writePng ("ref.png", 40, 20);
    d.drop ({ bad.getFullPathName(), png.getFullPathName() }, { 300, 300 });
    const auto& ref = d.rig->getReferenceImage();
    ASSERT_TRUE (ref.isShown());
    EXPECT_EQ (ref.image.getWidth(), 40);
    // The anchor is expected to match scrollX, set to 3 above, so it follows the view.
    EXPECT_NEAR (ref.anchorBeat, 3.0, 1e-6);
    EXPECT_NEAR (ref.anchorPitch, 60.0, 1e-9);
    EXPECT_FLOAT_EQ (ref.opacity, 0.5f);
    EXPECT_FLOAT_EQ (ref.zoomXAtPlacement, d.rig.view().zoomX);

    // A header declaring more than 64 megapixels is refused before it is decoded.
    juce::MemoryBlock header;
    png.loadFileAsData (header);
    auto* bytes = static_cast<juce::uint8*> (header.getData());
    // A PNG stores its width at byte 16 and its height at byte 20, each as four bytes with the
    // highest first, and 0x2710 is 10000. That declares 100 megapixels while the pixel data is
    // still that of a 40 by 20 picture. The header's checksum is left as it was, so the size must
    // be judged before the file is checked further.
    for (int i : { 16, 20 }) // width and height: 10000 x 10000
    {
        bytes[i] = 0; bytes[i + 1] = 0; bytes[i + 2] = 0x27; bytes[i + 3] = 0x10;
    }
    const auto huge = folder().getChildFile ("huge.png");
    huge.replaceWithData (header.getData(), header.getSize());
    juce::String why;
    EXPECT_FALSE (drop::pictureWithinLimits (huge, why));
    EXPECT_TRUE (why.contains ("64 megapixels"));
    EXPECT_TRUE (drop::pictureWithinLimits (png, why));

    // An SVG over the open design panel, where its painter recorded it, becomes the playhead
    // picture "head.svg"; a picture dropped beside the panel is the reference image instead.
    d.rig->getPanels().designModalOpen = true;
    // The panel's rectangle is filled in by painting, so this has to come between opening the
    // panel and reading it.
    d.rig.paint();
    const auto panel = d.rig->getPanels().design.panel;
    ASSERT_FALSE (panel.isEmpty());
    const auto svg = writeText ("star.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>");
    const auto head = PlayheadPicture::folder().getChildFile ("head.svg");
    // Removed first, so that its presence later proves this test's drop wrote it.
    head.deleteFile();
    // 20 px left of the panel, at the same height: the position is what differs from the drop
    // after it.
    d.drop ({ svg.getFullPathName() }, { (int) panel.getX() - 20, (int) panel.getCentreY() });
    EXPECT_FALSE (head.existsAsFile());
    d.drop ({ svg.getFullPathName() }, panel.getCentre().toInt());
    EXPECT_TRUE (head.existsAsFile());
    // The earlier picture already set this flag, so without the reset the check below would pass
    // even if the drop did nothing.
    d.rig->getReferenceImage().loaded = false;
    d.drop ({ png.getFullPathName() }, { (int) panel.getRight() + 20, (int) panel.getCentreY() });
    EXPECT_TRUE (d.rig->getReferenceImage().loaded);
    d.rig->getPanels().designModalOpen = false;
    // Painting with the panel closed empties the rectangle again, so a later drop at that spot is
    // not taken for one on the panel.
    d.rig.paint();
    EXPECT_TRUE (d.rig->getPanels().design.panel.isEmpty());

    // Audio: a scan of that file.
    std::vector<juce::File> scanned;
    d.rig->onAudioScan = [&] (const juce::File& f) { scanned.push_back (f); };
    const auto wav = folder().getChildFile ("tone.wav");
    {
        // One second of a 440 Hz sine in mono. The inner block matters: the writer completes the
        // WAV header when it is destroyed, which must happen before the file is dropped.
        juce::AudioBuffer<float> tone (1, 44100);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (6.283185307f * 440.0f * (float) i / 44100.0f));
        wav.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> w (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        w->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    d.drop ({ wav.getFullPathName() }, { 300, 300 });
    ASSERT_EQ (scanned.size(), 1u);
    EXPECT_EQ (scanned[0], wav);

    // With no owner taking it, the roll offers the file in its Scan Audio dialog: a new active layer,
    // decoded in the background until its analysis holds the whole second.
    d.rig->onAudioScan = nullptr;
    ASSERT_TRUE (processor.scanLayers.layers.empty());
    d.drop ({ wav.getFullPathName() }, { 300, 300 });
    // The Scan Audio dialog asks first; its "Scan" adds the layer.
    ASSERT_TRUE (d.rig->getPanels().scanConfirmOpen);
    // The drop alone adds no layer; that waits until the dialog is answered with true below.
    EXPECT_TRUE (processor.scanLayers.layers.empty());
    d.rig.paint();
    d.rig->getExtraction().closeScanConfirmModal (true);
    ASSERT_EQ (processor.scanLayers.layers.size(), 1u);
    const auto* layer = processor.scanLayers.getActiveScanLayer();
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->path, wav.getFullPathName());
    EXPECT_EQ (layer->origin, 0);
    // The layer refers to the dropped file without owning it, and the test later checks that the
    // file is still there.
    EXPECT_FALSE (layer->ownsFile);
    const auto until = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    std::shared_ptr<const SpectralAnalysisSnapshot> snap;
    // The analysis runs in the background, so this polls for up to 20 seconds. If time runs out,
    // snap stays null and the assertion after the loop fails instead of the test hanging.
    while ((snap = layer->analyser->getLatestSnapshot()) == nullptr && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep (10);
    ASSERT_NE (snap, nullptr);
    EXPECT_GT (snap->columns, 0);
    // One second lasts bpm / 60 beats, for instance 2 beats at 120 bpm.
    EXPECT_NEAR (snap->endBeat - snap->startBeat, processor.getTempoBpm() / 60.0, 0.1); // one second
    EXPECT_TRUE (wav.existsAsFile());

    // A folder is not scanned, and an eighth layer is the last.
    d.drop ({ folder().getFullPathName() + "/none.wav" }, { 300, 300 });
    EXPECT_EQ (processor.scanLayers.layers.size(), 1u);
    // Starts at 1 because the confirmed drop above already filled one place.
    for (int i = 1; i < ScanLayerList::kMaxLayers; ++i)
        EXPECT_EQ (scan::addFileAsScanLayer (processor.scanLayers, wav, 120.0), scan::StartResult::started);
    d.toasts.clear();
    d.drop ({ wav.getFullPathName() }, { 300, 300 });
    // The dialog still opens when the list is full; the refusal follows on confirming. It shows in
    // the roll's status toast, not in d.toasts.
    d.rig->getExtraction().closeScanConfirmModal (true); // "Scan" in the dialog the drop opened
    EXPECT_EQ ((int) processor.scanLayers.layers.size(), ScanLayerList::kMaxLayers);
    EXPECT_EQ (d.rig->getStatusToast().title, "Scan layers are full");
}

TEST (FileDrop, TempoIsReadFromAudioFileNames)
{
    // A number followed by "bpm" in any case wins over other numbers, as in "Beat 120 at 90bpm". A
    // bare number at the end counts if it is a plausible tempo: 120 and 140 do, 07 and 250 do not,
    // though 250 is accepted with its unit. Another unit such as hz rules a number out, and 0
    // means that no tempo was found.
    const struct
    {
        const char* name;
        double bpm;
    } cases[] = { { "Song_128bpm", 128 }, { "loop 95 BPM", 95 }, { "Beat 120 at 90bpm", 90 }, { "Track 120", 120 },
                  { "mix2_140", 140 },    { "Take 07", 0 },      { "pad 140hz", 0 },          { "take2 100 bpm", 100 },
                  { "Song 250 BPM", 250 }, { "Song 250", 0 },    { "groove 92.5bpm", 92.5 },  { "", 0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (scan::guessBpmFromFileName (c.name), c.bpm) << c.name;
}

namespace
{
    // Runs one of the outside tools; true when it ran and succeeded.
    bool run (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        // start gives false when the program cannot be launched, so a missing tool shows up as a
        // failed ASSERT_TRUE at the caller.
        if (!p.start (args))
            return false;
        // The output is drained before waiting, because a child that fills its pipe would block
        // and not finish.
        p.readAllProcessOutput();
        return p.waitForProcessToFinish (20000) && p.getExitCode() == 0;
    }

    juce::File solidPng (const juce::String& name, juce::Colour c)
    {
        // A picture of one flat colour, so a single pixel from the middle is enough to recognise
        // the frame it came from.
        juce::Image image (juce::Image::RGB, 16, 8, true);
        image.clear (image.getBounds(), c);
        auto f = folder().getChildFile (name);
        f.deleteFile();
        juce::FileOutputStream out (f);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return f;
    }
} // namespace

TEST (FileDrop, GifsOfTwoFramesAnimateAndOneFrameStaysStill)
{
    const auto red = solidPng ("red.png", juce::Colours::red), blue = solidPng ("blue.png", juce::Colours::blue);
    const auto one = folder().getChildFile ("one.gif"), two = folder().getChildFile ("two.gif");
    ASSERT_TRUE (run ({ "/usr/bin/convert", red.getFullPathName(), one.getFullPathName() }));
    // The delay is given in hundredths of a second, so 20 is the 200 ms expected of the decoded
    // frame.
    ASSERT_TRUE (run ({ "/usr/bin/convert", "-delay", "20", red.getFullPathName(), blue.getFullPathName(), "-loop", "0", two.getFullPathName() }));
    // gifsicle reads both back as GIFs of one and two frames.
    ASSERT_TRUE (run ({ "gifsicle", "--info", two.getFullPathName() }));

    juce::MemoryBlock bytes;
    two.loadFileAsData (bytes);
    const auto frames = safeimage::decodeGif (bytes.getData(), bytes.getSize());
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].delayMs, 200);
    EXPECT_EQ (frames[0].image.getWidth(), 16);
    const auto first = frames[0].image.getPixelAt (8, 4), second = frames[1].image.getPixelAt (8, 4);
    // Wide limits instead of exact values, since GIF colours pass through a palette.
    EXPECT_GT (first.getRed(), 200);
    EXPECT_LT (first.getBlue(), 60);
    EXPECT_GT (second.getBlue(), 200);
    EXPECT_LT (second.getRed(), 60);
    // A damaged file gives what came before the damage, and no crash.
    EXPECT_LE (safeimage::decodeGif (bytes.getData(), bytes.getSize() / 2).size(), 1u);
    // Five bytes are fewer than the six of a GIF signature, so there is not even a header to read.
    EXPECT_TRUE (safeimage::decodeGif (bytes.getData(), 5).empty());

    // Two frames of 200 ms repeat every 400 ms, and a time on the border belongs to the next
    // frame. 1250 leaves 50 after three rounds, which is frame 0; 1450 leaves 250, which is frame
    // 1.
    const struct
    {
        double ms;
        int frame;
    } times[] = { { 0.0, 0 }, { 199.0, 0 }, { 200.0, 1 }, { 399.0, 1 }, { 400.0, 0 }, { 1250.0, 0 }, { 1450.0, 1 } };
    for (const auto& t : times)
        EXPECT_EQ (drop::gifFrameAt ({ 200, 200 }, t.ms), t.frame) << t.ms;

    Drop d;
    d.drop ({ two.getFullPathName() }, { 300, 300 });
    auto& ref = d.rig->getReferenceImage();
    ASSERT_TRUE (ref.isShown());
    EXPECT_TRUE (ref.isAnimated());
    EXPECT_EQ (ref.frameIndex, 0);
    EXPECT_GT (ref.image.getPixelAt (8, 4).getRed(), 200);
    // The clock moves on: the second frame shows.
    ref.animationStartMs -= 250.0;
    EXPECT_TRUE (testenv::waitFor ([&ref] { return ref.frameIndex != 0; })) << "the roll's tick moves the frame on";
    EXPECT_EQ (ref.frameIndex, 1);
    EXPECT_GT (ref.image.getPixelAt (8, 4).getBlue(), 200);

    // Replaces an animated picture with a still one, so the animation state must be dropped along
    // with the old frames.
    d.drop ({ one.getFullPathName() }, { 300, 300 });
    EXPECT_TRUE (ref.isShown());
    EXPECT_FALSE (ref.isAnimated());
    EXPECT_GT (ref.image.getPixelAt (8, 4).getRed(), 200);
}

TEST (FileDrop, MidiFilesFromOutsideToolsDropWithTheirNotes)
{
    // abc2midi: C D E F at 1/4 (a quarter note each at L:1/4), then csvmidi: two notes by hand.
    const auto abc = writeText ("tune.abc", "X:1\nT:t\nM:4/4\nL:1/4\nQ:1/4=120\nK:C\nC D E F|\n");
    const auto fromAbc = folder().getChildFile ("tune.mid");
    ASSERT_TRUE (run ({ "abc2midi", abc.getFullPathName(), "-o", fromAbc.getFullPathName() }));
    // The header sets 480 ticks per quarter note. Note 67 thus lasts 960 ticks, beats 0 to 2, and
    // note 72 runs from tick 960 to 1440, beats 2 to 3.
    const auto csv = writeText ("two.csv", "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Note_on_c, 0, 67, 100\n"
                                           "1, 960, Note_off_c, 0, 67, 0\n1, 960, Note_on_c, 0, 72, 90\n1, 1440, Note_off_c, 0, 72, 0\n"
                                           "1, 1440, End_track\n0, 0, End_of_file\n");
    const auto fromCsv = folder().getChildFile ("two.mid");
    ASSERT_TRUE (run ({ "csvmidi", csv.getFullPathName(), fromCsv.getFullPathName() }));

    struct Case
    {
        juce::File file;
        std::vector<int> pitches;
        std::vector<double> starts, lengths;
    };
    // Pitches are expected as written: the lowest notes, 60 and 67, are already in the octave of
    // row 60 where the files are dropped.
    const Case cases[] = { { fromAbc, { 60, 62, 64, 65 }, { 0, 1, 2, 3 }, { 1, 1, 1, 1 } }, { fromCsv, { 67, 72 }, { 0, 2 }, { 2, 1 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        Drop d;
        d.rig->getState().timeSnapOn = false;
        d.drop ({ c.file.getFullPathName() }, d.at (4.0, 60));
        const auto got = d.notes();
        ASSERT_EQ (got.size(), c.pitches.size());
        // Snapping is off, so the first note lands at the beat of the pixel. Starts are therefore
        // compared relative to it and not to beat 4.
        const double at = got.front().startBeat;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].noteNumber, c.pitches[i]);
            EXPECT_NEAR (got[i].startBeat - at, c.starts[i], 0.02);
            EXPECT_NEAR (got[i].lengthBeats, c.lengths[i], 0.1); // abc2midi shortens notes a little
        }
    }
}
