// The Tune dialog on the roll: the shared dialog rules (its preview is its own text, never the
// notes), its place, the typed reference pitch, the preview's root, a selected note and a point of
// another note retuned in one undo step, the refusal on an equal-division grid, the Tune key's
// repeat-or-open rule, and a repeat whose custom tuning was deleted.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/TuneDialog.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/ComponentPictures.h"
#include "settings/ThemeColours.h"
#include "transforms/Retune.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Null while the dialog is closed, which the tests use to tell that an apply has closed it.
TuneDialog* tuneOf (toolsuite::DialogSketch& s) { return s.rig->getTuneDialog(); }

// The tests that count the listed tunings start without the ones other tests of the process saved.
void emptyTuningLibrary()
{
    const auto folder = tuningLibraryFolder();
    // A folder that does not exist counts as empty. ASSERT_TRUE returns from the function it
    // stands in, so this helper has to stay void.
    ASSERT_TRUE (!folder.exists() || folder.deleteRecursively());
}

// The index is a position in a freshly built catalogue, and the dialog's selectPreset takes the
// same numbering. Saved custom tunings are part of the catalogue, so look the index up when it is
// needed rather than keeping it across an import or a delete. An unknown name fails the test and
// yields 0.
int catalogueIndex (const juce::String& name)
{
    const auto c = buildTuningCatalogue();
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].name == name)
            return (int) i;
    ADD_FAILURE() << "no tuning " << name;
    return 0;
}

// Describes the Tune dialog to the shared suite as a set of callbacks, so the suite can open,
// change and apply it without knowing its type.
toolsuite::DialogRow tuneRow()
{
    toolsuite::DialogRow row;
    row.name = "tune";
    row.prepare = [] (toolsuite::DialogSketch& s)
    {
        // Holds the sketch by reference, so it must not be called after the sketch is gone. It
        // returns an empty text once the dialog has closed.
        s.ownPreview = [&s]
        {
            auto* d = tuneOf (s);
            return d == nullptr ? juce::String() : d->previewText();
        };
    };
    row.open = [] (toolsuite::DialogSketch& s) { s.rig->openTuneDialog(); };
    row.dialog = [] (toolsuite::DialogSketch& s) -> juce::Component* { return tuneOf (s); };
    // The step indexes the three names, so it has to be 0, 1 or 2. Neighbouring steps pick
    // different tunings, so each change is a real one.
    row.change = [] (toolsuite::DialogSketch& s, int step)
    {
        static const char* const names[] = { "Pythagorean", "19-EDO", "Meantone (1/4 comma)" };
        tuneOf (s)->selectPreset (catalogueIndex (names[step]));
    };
    row.apply = [] (toolsuite::DialogSketch& s) { EXPECT_TRUE (tuneOf (s)->pressButton ("Apply Tuning")); };
    row.takesKeys = false;
    row.commitIsLastPreview = false; // the preview is text; the commit is on the notes
    return row;
}

// Time runs from 0 to 1 over the note's length and value is in semitones from its note number, so
// (1.0, 3.0) on an E (64) ends on G (67).
PitchPoint point (double time, double value)
{
    PitchPoint p;
    p.time = time;
    p.value = value;
    return p;
}

// A press (and its release) on the dialog as the mouse gives it, right button or left.
void pressOn (TuneDialog& d, juce::Point<float> p, bool right = false)
{
    // One time and one position serve both press and release, so the dialog sees a single click
    // without a drag. The position is in the dialog's own coordinates.
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, p,
                              now, 1, false);
    d.mouseDown (e);
    d.mouseUp (e.withNewPosition (p));
}

// A negative deltaY moves the list on towards its later rows, a positive one back to the first.
void wheelOn (TuneDialog& d, juce::Point<float> p, float deltaY)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, p,
                              now, 1, false);
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    d.mouseWheelMove (e, w);
}

// The entries are indexes into allPresets, as shownEntries gives them, and not row numbers in the
// visible list.
juce::StringArray namesOf (const TuneDialog& d, const std::vector<int>& entries)
{
    juce::StringArray out;
    for (int i : entries)
        out.add (d.allPresets[(size_t) i].name);
    return out;
}

// How much of the accent a painted pixel carries: its distance from the list's own fill.
int accentTint (const juce::Image& image, juce::Point<float> p)
{
    const auto c = image.getPixelAt ((int) p.x, (int) p.y);
    // The result is the sum of the three channel differences, 0 for the bare fill. The fill is
    // (15, 23, 42), so a pixel of (25, 23, 52) gives 10 + 0 + 10 = 20.
    const auto fill = juce::Colour (0xFF0F172Au);
    return std::abs (c.getRed() - fill.getRed()) + std::abs (c.getGreen() - fill.getGreen()) + std::abs (c.getBlue() - fill.getBlue());
}

const juce::KeyPress tuneKey ('t', 0, 't');
const juce::KeyPress ctrlT ('t', juce::ModifierKeys::ctrlModifier, 0);
} // namespace

namespace toolsuite
{
// Stands inside toolsuite because gtest wants a suite instantiated in the namespace that defines
// it. The lambda makes the row's name the last part of the test's name.
INSTANTIATE_TEST_SUITE_P (Tune, ToolDialogSuite, ::testing::Values (tuneRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

TEST (TuneDialogOnRoll, OpensAtTheRightEdgeCentredAndTakesNoKeys)
{
    toolsuite::DialogSketch s;
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getTitle(), "Tune Points");
    const float scale = uiScaleFactor (AppSettings::instance());
    // At scale 1 the dialog is 460 by 480 and keeps 20 clear at the right. The sizes are cut to
    // whole pixels, not rounded.
    const int w = (int) (460 * scale), h = (int) (480 * scale);
    EXPECT_EQ (d->getBounds(), juce::Rectangle<int> (s.rig->getWidth() - w - 20, (s.rig->getHeight() - h) / 2, w, h));
    EXPECT_EQ (d->getNotes().size(), 4u);
    // A false return lets the key travel on to the parent components, so the roll's shortcuts keep
    // working while the dialog is open.
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (d->categories().contains ("Custom") || !d->categories().isEmpty());
    auto cats = d->categories();
    // sortNatural sorts in place, so it works on a copy and the dialog's own order is left to
    // compare with.
    auto sorted = cats;
    sorted.sortNatural();
    EXPECT_EQ (cats, sorted);
}

TEST (TuneDialogOnRoll, TheReferenceEntryClampsOnReturnAndFocusLoss)
{
    toolsuite::DialogSketch s;
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    // The range is 200 to 600, and the stored value is rounded to a tenth along with the text:
    // 432.25 becomes 432.3 in both.
    const struct
    {
        const char* typed;
        double hz;
        const char* shown;
    } rows[] = { { "1000", 600.0, "600.0" }, { "150", 200.0, "200.0" }, { "abc", 200.0, "200.0" }, { "432.25", 432.3, "432.3" } };
    for (const auto& r : rows)
    {
        // Passing false sends no change message, so the value can only be taken by the Return
        // callback called below.
        d->referenceEntry.setText (r.typed, false);
        // Calling an empty std::function throws, so the test stops here if the dialog has not set
        // the callback.
        ASSERT_TRUE (d->referenceEntry.onReturnKey != nullptr);
        d->referenceEntry.onReturnKey();
        EXPECT_DOUBLE_EQ (d->referenceHz, r.hz) << r.typed;
        EXPECT_EQ (d->referenceEntry.getText(), r.shown) << r.typed;
    }
    // The last row left 432.3, so reaching 600 shows that a focus loss takes and clamps the text
    // as Return does.
    d->referenceEntry.setText ("1000", false);
    ASSERT_TRUE (d->referenceEntry.onFocusLost != nullptr);
    d->referenceEntry.onFocusLost();
    EXPECT_DOUBLE_EQ (d->referenceHz, 600.0);
}

// A reference typed and not yet taken by Return or a focus loss (that comes a message-loop turn
// after the click) is the one Apply Tuning applies, clamped as the entry clamps it.
TEST (TuneDialogOnRoll, ApplyTakesTheReferenceAsTypedBeforeTheEntryCommits)
{
    for (const auto& [typed, hz] : std::vector<std::pair<const char*, double>> { { "432", 432.0 }, { "1000", 600.0 } })
    {
        SCOPED_TRACE (typed);
        // Each value gets its own sketch, because applying closes the dialog and stores the
        // reference for a later repeat.
        toolsuite::DialogSketch s;
        s.select ({ s.ids[2] });
        s.rig->openTuneDialog();
        auto* d = tuneOf (s);
        ASSERT_NE (d, nullptr);
        // If the dialog already stood at this value, the test could not tell a taken entry from an
        // ignored one.
        ASSERT_NE (d->referenceHz, hz);
        // Passing true sends the change message, as typing does. Neither Return nor a focus loss
        // follows.
        d->referenceEntry.setText (typed, true);
        ASSERT_TRUE (d->pressButton ("Apply Tuning"));
        EXPECT_EQ (tuneOf (s), nullptr);
        EXPECT_TRUE (s.rig->getState().lastTuneApplied);
        // The stored reference is the clamped one: typing 1000 leaves 600 for the next repeat.
        EXPECT_DOUBLE_EQ (s.rig->getState().lastTuneReferenceHz, hz);
    }
}

TEST (TuneDialogOnRoll, OneNoteWithAutoPreviewsWithTheSelectorsRoot)
{
    toolsuite::DialogSketch s;
    s.select ({ s.ids[2] }); // 64
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    d->selectPreset (catalogueIndex ("5-Limit Major"));
    d->autoRoot = true;
    // D, while the note itself is an E with pitch class 64 % 12 = 4. The expected text uses 2, so
    // Auto with a single note must not take that note as its own root.
    d->rootPc = 2;
    d->selectPreset (d->selectedPreset);
    const auto note = *s.rig.sequence.findNote (s.ids[2]);
    const auto expected = describeNoteRetune (note, d->selectedTuning(), 2, 440.0);
    EXPECT_EQ (d->previewText(), expected);
    // Without a difference between the two roots the check above would pass with either of them.
    EXPECT_NE (expected, describeNoteRetune (note, d->selectedTuning(), 4, 440.0)) << "the root shows";
}

TEST (TuneDialogOnRoll, ANoteAndAPointOfAnotherNoteRetuneInOneUndoStep)
{
    toolsuite::DialogSketch s;
    // The middle point lifts the second note, a D (62), by 2 semitones to 64. The outer points
    // stay on the note's own pitch.
    s.rig.sequence.setPitchPoints (s.ids[1], { point (0.0, 0.0), point (0.5, 2.0), point (1.0, 0.0) });
    s.rig->resyncFromSequence();
    s.select ({ s.ids[0] });
    // A selected point is a note id with an index into that note's points, so 1 means the middle
    // one.
    s.rig->getMouse().selectedPoints = { { s.ids[1], 1 } };
    // Taken after the points are set, so undo has to bring the bend back as well and not a flat
    // note.
    const auto before = s.notes();
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getNotes().size(), 2u) << "the point's note is a target too";
    const int five = catalogueIndex ("5-Limit Major");
    d->selectPreset (five);
    d->autoRoot = false;
    d->rootPc = 2; // D: neither note is the root, so both move
    const int depth = s.undoDepth();
    ASSERT_TRUE (d->pressButton ("Apply Tuning"));
    EXPECT_EQ (s.undoDepth(), depth + 1);
    EXPECT_TRUE (testenv::waitFor ([&] { return tuneOf (s) == nullptr; }));

    const auto tuning = buildTuningCatalogue()[(size_t) five];
    const auto a = *s.rig.sequence.findNote (s.ids[0]);
    // A note without a bend is retuned by two new points holding the offset. Cents divided by 100
    // give the semitones a point stores.
    ASSERT_EQ (a.pitchPoints.size(), 2u);
    EXPECT_NEAR (a.pitchPoints[0].value, tuningCentsForNote (tuning, 60, 2, 440.0) / 100.0, 1e-9);
    const auto b = *s.rig.sequence.findNote (s.ids[1]);
    // The unselected points of the bent note keep their values, so selecting a point does not
    // retune its whole note.
    EXPECT_DOUBLE_EQ (b.pitchPoints[0].value, 0.0);
    EXPECT_DOUBLE_EQ (b.pitchPoints[2].value, 0.0);
    // The tuning is looked up for the pitch the point sounds, 62 + 2 = 64, and its offset is added
    // to the existing 2.0.
    EXPECT_NEAR (b.pitchPoints[1].value, 2.0 + tuningCentsForNote (tuning, 64, 2, 440.0) / 100.0, 1e-9);

    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (s.notes(), before) << "one undo puts both back";
}

TEST (TuneDialogOnRoll, APointIsTunedFromItsNearestWholePitch)
{
    const int five = catalogueIndex ("5-Limit Major");
    const auto tuning = buildTuningCatalogue()[(size_t) five];
    constexpr int root = 8; // A flat: C is its just major third, 13.7 cents under the even one
    // Rounding gives 60.4 to 60, 59.4 to 59, 60.5 to 61 and 62.0 to 62. lround takes halves away
    // from zero, which decides the third case.
    for (const double offset : { 0.4, -0.6, 0.5, 2.0 })
    {
        SCOPED_TRACE (offset);
        toolsuite::DialogSketch s; // the first note is a C (60)
        s.rig.sequence.setPitchPoints (s.ids[0], { point (0.0, 0.0), point (0.5, offset), point (1.0, 0.0) });
        s.rig->resyncFromSequence();
        // With no note selected, the point is the one thing to retune.
        s.select ({});
        s.rig->getMouse().selectedPoints = { { s.ids[0], 1 } };
        s.rig->openTuneDialogForPoints();
        auto* d = tuneOf (s);
        ASSERT_NE (d, nullptr);
        d->selectPreset (five);
        d->autoRoot = false;
        d->rootPc = root;
        ASSERT_TRUE (d->pressButton ("Apply Tuning"));
        const int pitch = (int) std::lround (60.0 + offset);
        const auto value = s.rig.sequence.findNote (s.ids[0])->pitchPoints[1].value;
        // The point lands on the tuned whole pitch and its old fraction is dropped. An offset of
        // 0.4 becomes 0 plus the tuning's offset for 60, not 0.4 plus that offset.
        EXPECT_NEAR (value, (pitch - 60) + tuningCentsForNote (tuning, pitch, root, 440.0) / 100.0, 1e-9);
        if (offset == 0.4)
        {
            // A just major third is 386.3 cents against 400, so -13.7 cents or -0.137 semitones.
            // This fixed number does not depend on tuningCentsForNote, which the check above uses
            // on its expected side.
            EXPECT_NEAR (value, -0.137, 0.0005);
        }
        EXPECT_TRUE (testenv::waitFor ([&] { return tuneOf (s) == nullptr; }));
    }
}

TEST (TuneDialogOnRoll, AnEdoGridRefusesNotesModeAndOpensOnThePoints)
{
    toolsuite::DialogSketch s;
    s.rig.sequence.setPitchPoints (s.ids[1], { point (0.0, 0.0), point (1.0, 1.0) });
    s.rig->resyncFromSequence();
    // This selected point is what the dialog can fall back on once the notes are refused.
    s.rig->getMouse().selectedPoints = { { s.ids[1], 1 } };
    s.rig.view().edoDivisions = 19;
    // Cleared so that the count below covers the opening alone.
    s.rig.statusMessages.clear();
    s.rig.statusDurations.clear();
    s.rig->openTuneDialog();
    ASSERT_EQ (s.rig.statusMessages.size(), 1);
    EXPECT_EQ (s.rig.statusMessages[0], "Tune works on the 12-note grid. On an EDO grid, use Tuning Snap with a scale of the grid's size");
    EXPECT_EQ (s.rig.statusDurations.back(), 4000);
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr) << "points mode";
    ASSERT_EQ (d->getNotes().size(), 1u);
    // The note is 62 and its point stands 1 semitone up, so the target is 63. A point has no
    // duration, hence the length of 0.
    EXPECT_EQ (d->getNotes()[0].noteNumber, 63) << "the point's own pitch";
    EXPECT_DOUBLE_EQ (d->getNotes()[0].lengthBeats, 0.0);

    // Points mode applies on this grid.
    d->selectPreset (catalogueIndex ("Pythagorean"));
    d->rootPc = 0;
    ASSERT_TRUE (d->pressButton ("Apply Tuning"));
    const auto pyth = buildTuningCatalogue()[(size_t) catalogueIndex ("Pythagorean")];
    // The point keeps its whole semitone and gains the offset for 63. The grid's 19 divisions play
    // no part in the result.
    EXPECT_NEAR (s.rig.sequence.findNote (s.ids[1])->pitchPoints[1].value, 1.0 + tuningCentsForNote (pyth, 63, 0, 440.0) / 100.0, 1e-9);
}

TEST (TuneDialogOnRoll, AfterAPointsApplyTheKeyRepeatsOnNotesAndCtrlOpens)
{
    toolsuite::DialogSketch s;
    // Both points lie on the note's own pitch, so this apply leaves a tuning to repeat without
    // needing a bend.
    s.rig.sequence.setPitchPoints (s.ids[1], { point (0.0, 0.0), point (1.0, 0.0) });
    s.rig->resyncFromSequence();
    s.select ({});
    s.rig->getMouse().selectedPoints = { { s.ids[1], 0 } };
    s.rig->openTuneDialogForPoints();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    d->selectPreset (catalogueIndex ("Pythagorean"));
    d->autoRoot = false; // the repeat then keeps C as the root
    d->rootPc = 0;
    ASSERT_TRUE (d->pressButton ("Apply Tuning"));
    EXPECT_TRUE (testenv::waitFor ([&] { return tuneOf (s) == nullptr; }));

    // The points are dropped and a note is selected, so the key has to carry a tuning chosen in
    // points mode over to notes.
    s.rig->getMouse().selectedPoints.clear();
    s.select ({ s.ids[2] }); // E, flat
    // Read after the first apply, so the added step belongs to the repeat.
    const int depth = s.undoDepth();
    EXPECT_TRUE (s.rig.key (tuneKey));
    EXPECT_EQ (tuneOf (s), nullptr) << "no dialog: the last tuning again";
    EXPECT_EQ (s.undoDepth(), depth + 1);
    const auto pyth = buildTuningCatalogue()[(size_t) catalogueIndex ("Pythagorean")];
    const auto e = *s.rig.sequence.findNote (s.ids[2]);
    // The E had no bend, so the repeat gives it a start and an end point, as an apply on a flat
    // note does.
    ASSERT_EQ (e.pitchPoints.size(), 2u);
    EXPECT_NEAR (e.pitchPoints[0].value, tuningCentsForNote (pyth, 64, 0, 440.0) / 100.0, 1e-9);

    // Ctrl+T goes to Free Transform while that shortcut is on.
    const bool shortcut = AppSettings::instance().getFreeTransformShortcut();
    AppSettings::instance().setFreeTransformShortcut (false);
    EXPECT_TRUE (s.rig.key (ctrlT));
    AppSettings::instance().setFreeTransformShortcut (shortcut);
    EXPECT_NE (tuneOf (s), nullptr) << "Ctrl opens the dialog";
}

TEST (TuneDialogOnRoll, ARepeatWhoseCustomTuningWasDeletedDoesNothing)
{
    toolsuite::DialogSketch s;
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("scales").string()));
    const auto scl = folder.getChildFile ("thirds.scl");
    // A Scala file holds a description line, the number of notes and then one pitch a line. A
    // value with a decimal point is in cents, and the last pitch, here 1200.0, is the interval at
    // which the scale repeats.
    ASSERT_TRUE (scl.replaceWithText ("Thirds\n3\n386.3\n702.0\n1200.0\n"));
    s.select ({ s.ids[2] });
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    // Takes the place of the file chooser and answers at once, so no window opens and the import
    // is finished when pressButton returns. The file is captured by value, as the callback is kept
    // in the dialog.
    d->chooseFile = [scl] (const FileChooserRequest& r, FileChooserCallback answer)
    {
        EXPECT_EQ (r.filter, "*.scl");
        answer (scl);
    };
    ASSERT_TRUE (d->pressButton ("Import .scl"));
    EXPECT_EQ (d->selectedTuning().name, "Thirds");
    EXPECT_EQ (d->shownCategory(), "Custom");
    EXPECT_FALSE (d->selectedTuning().builtIn);
    // A fixed root, so the repeat would have everything it needs except the deleted tuning.
    d->autoRoot = false;
    d->rootPc = 4;
    ASSERT_TRUE (d->pressButton ("Apply Tuning"));
    EXPECT_TRUE (testenv::waitFor ([&] { return tuneOf (s) == nullptr; }));

    // Importing saved a copy in the library, and that copy is the one a repeat looks for. The
    // source file in the temporary folder stays and must not be used instead.
    ASSERT_TRUE (tuningLibraryFolder().getChildFile (tuningFileName ("Thirds")).deleteFile());
    // A note that was not retuned before, so the repeat has a target and a wrongly applied tuning
    // would show.
    s.select ({ s.ids[3] });
    // The version would catch a changed note and the undo depth an empty step, so both have to
    // stay as they were.
    const auto version = s.rig.sequence.getVersion();
    const int depth = s.undoDepth();
    s.rig->repeatLastTune();
    EXPECT_EQ (s.rig.sequence.getVersion(), version);
    EXPECT_EQ (s.undoDepth(), depth);
}

TEST (TuneDialogOnRoll, PaintsItsRowsWithTheEntryAndPreviewInside)
{
    toolsuite::DialogSketch s;
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    d->selectPreset (catalogueIndex ("Pythagorean"));
    const auto image = d->createComponentSnapshot (d->getLocalBounds());
    const auto png = juce::File (juce::String (testenv::makeTempSubfolder ("tune-dialog").string())).getChildFile ("tune.png");
    juce::FileOutputStream out (png);
    // The stream has to be open before the image is written, otherwise the picture would be
    // missing without a failure at this point.
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);

    EXPECT_TRUE (d->autoRoot);
    // findControl gives an empty rectangle for a control that is not shown, which is how the tests
    // check for absence.
    EXPECT_TRUE (d->findControl ("Root", 0).isEmpty()) << "no root selector while Auto gives the root";
    // The root controls are checked with a tuning whose result depends on the root.
    ASSERT_TRUE (d->selectedTuning().rootDependent);
    const auto autoBox = d->findControl ("Auto", -1);
    const auto now = juce::Time::getCurrentTime();
    // A real press at the middle of the box, so the dialog's hit test is covered too and not just
    // the flag.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), autoBox.getCentre(), juce::ModifierKeys::leftButtonModifier,
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, d, d, now, autoBox.getCentre(), now, 1, false);
    d->mouseDown (click);
    d->mouseUp (click);
    EXPECT_FALSE (d->autoRoot);
    EXPECT_FALSE (d->findControl ("Root", 0).isEmpty()) << "Auto off: the root's minus box";
    testenv::savePng (testenv::paintInto (*d), "tune-auto-off.png");
    EXPECT_FALSE (d->getTabBounds ("Historical").isEmpty());
    EXPECT_TRUE (d->getLocalBounds().toFloat().contains (d->getListArea()));
    for (const auto* label : { "Auto", "Import .scl", "Cancel", "Apply Tuning" })
        EXPECT_FALSE (d->findControl (label).isEmpty()) << label;
    const auto inside = d->getLocalBounds();
    EXPECT_FALSE (d->referenceEntry.getBounds().isEmpty());
    EXPECT_TRUE (inside.contains (d->referenceEntry.getBounds()));
    const auto apply = d->findControl ("Apply Tuning");
    // The entry is a child component and takes the clicks on its own area, so an overlap would
    // cost the button part of its surface.
    EXPECT_FALSE (d->referenceEntry.getBounds().toFloat().intersects (apply));
}

TEST (TuneDialogOnRoll, DeleteRemovesACustomTuningsFileButNeverABuiltIn)
{
    // The count below stands for the built-in tunings alone, which holds only with an empty
    // library.
    emptyTuningLibrary();
    toolsuite::DialogSketch s;
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("scales").string()));
    const auto scl = folder.getChildFile ("odd.scl");
    // The name has a slash and a colon, which not every file system accepts in a file name. The
    // second pitch is written as a ratio, 2/1, and not in cents.
    ASSERT_TRUE (scl.replaceWithText ("Odd/Name: 7\n2\n350.0\n2/1\n"));
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    const int builtIns = (int) buildTuningCatalogue().size();
    EXPECT_FALSE (d->deleteTuning (0)) << "built-in";
    EXPECT_EQ ((int) d->allPresets.size(), builtIns);
    EXPECT_TRUE (d->findControl ("Delete").isEmpty()) << "no delete for a built-in";

    d->importChosenScalaFile (scl);
    // The list shows the name as written while the file carries a cleaned one. Saving and deleting
    // must both go through tuningFileName, or the delete would miss the file.
    const auto file = tuningLibraryFolder().getChildFile (tuningFileName ("Odd/Name: 7"));
    ASSERT_TRUE (file.existsAsFile()) << "saved under the sanitised name";
    ASSERT_EQ (d->selectedTuning().name, "Odd/Name: 7");
    EXPECT_EQ ((int) d->allPresets.size(), builtIns + 1);
    ASSERT_TRUE (d->pressButton ("Delete"));
    EXPECT_FALSE (file.exists()) << "deleted under the same name";
    EXPECT_EQ ((int) d->allPresets.size(), builtIns);
    // The deleted tuning was the selected one and the last custom one, so the selection has to
    // move to a tuning that still exists.
    EXPECT_TRUE (d->selectedTuning().builtIn);
}

TEST (TuneDialogList, EachTabShowsItsCategorysTuningsAndTheWheelStaysWithinTheRows)
{
    // Both the catalogue and the tabs include saved tunings, so the rows are counted from an empty
    // library.
    emptyTuningLibrary();
    toolsuite::DialogSketch s;
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    const auto catalogue = buildTuningCatalogue();
    const auto list = d->getListArea();
    ASSERT_FALSE (list.isEmpty());
    juce::String longest;
    size_t most = 0;
    for (const auto& category : d->categories())
    {
        const auto tab = d->getTabBounds (category);
        ASSERT_FALSE (tab.isEmpty()) << category;
        EXPECT_TRUE (d->getLocalBounds().toFloat().contains (tab)) << category << " fits in the dialog";
        pressOn (*d, tab.getCentre());
        EXPECT_EQ (d->shownCategory(), category);
        // Opening a tab starts its list at the top, whatever the tab before it was scrolled to.
        EXPECT_FLOAT_EQ (d->getListScroll(), 0.0f);
        juce::StringArray expected;
        for (const auto& t : catalogue)
            if (t.category == category)
                expected.add (t.name);
        EXPECT_EQ (namesOf (*d, d->shownEntries()), expected) << category << ": the catalogue's order";
        EXPECT_EQ (d->selectedTuning().name, expected[0]) << "a tab selects its first tuning";
        // Strictly greater, so the first of several equally long categories is kept.
        if ((size_t) expected.size() > most)
        {
            most = (size_t) expected.size();
            longest = category;
        }
    }

    // The longest list scrolls to show its last row and no further, and never above its first.
    pressOn (*d, d->getTabBounds (longest).getCentre());
    const float s1 = (float) d->getWidth() / (float) TuneDialog::baseWidth;
    // Rows are 24 high at scale 1 and cut to whole pixels at other scales. The scroll limit has to
    // use the cut height, or the error would grow with each row.
    const float rowH = std::floor (24.0f * s1);
    // What does not fit, plus 4 of padding. At scale 1, 20 rows in a list 300 high would give 480
    // - 300 + 4 = 184. When everything fits, the limit is 0.
    const float maxScroll = std::max (0.0f, rowH * (float) most - list.getHeight() + 4.0f * s1);
    ASSERT_GT (maxScroll, 0.0f) << longest << " holds more rows than the list shows";
    wheelOn (*d, list.getCentre(), -0.25f);
    // The smaller of the two, as a list that overflows by less than 15 already stops at its limit.
    EXPECT_NEAR (d->getListScroll(), std::min (maxScroll, 15.0f * s1), 1e-3) << "a quarter notch is 15 px";
    // At 15 for a quarter notch, 40 full notches ask for 2400 at scale 1, and the scroll has to
    // stop at its limit.
    for (int i = 0; i < 40; ++i)
        wheelOn (*d, list.getCentre(), -1.0f);
    EXPECT_FLOAT_EQ (d->getListScroll(), maxScroll);
    const int last = (int) most - 1;
    EXPECT_LE (d->getListRow (last).getBottom(), list.getBottom() + 0.01f) << "the last row shows whole";
    // This point lies 30 above the list. The list is at its end, so a step of 5 upwards would show
    // if the wheel were taken there.
    wheelOn (*d, d->getListArea().getTopLeft().translated (0.0f, -30.0f), 5.0f);
    EXPECT_FLOAT_EQ (d->getListScroll(), maxScroll) << "the wheel outside the list leaves it";

    // A press on the scrolled last row selects it, and its row is painted lit.
    pressOn (*d, d->getListRow (last).getCentre());
    // The row number has to be translated through shownEntries, since selectedPreset counts over
    // the whole catalogue.
    EXPECT_EQ (d->selectedPreset, d->shownEntries()[(size_t) last]);
    auto image = testenv::paintInto (*d);
    testenv::savePng (image, "tune-list-scrolled.png");
    // Both samples sit at the same place in neighbouring rows, so the selection is what should
    // differ between them.
    const auto lit = d->getListRow (last).getTopLeft().translated (4.0f, d->getListRow (last).getHeight() * 0.5f);
    const auto other = d->getListRow (last - 1).getTopLeft().translated (4.0f, d->getListRow (last - 1).getHeight() * 0.5f);
    EXPECT_GT (accentTint (image, lit), accentTint (image, other) + 20) << "the selected row carries the accent";

    for (int i = 0; i < 40; ++i)
        wheelOn (*d, list.getCentre(), 1.0f);
    EXPECT_FLOAT_EQ (d->getListScroll(), 0.0f) << "never above the first row";
    // A right press on a built-in row selects it; nothing is deleted.
    const auto count = d->allPresets.size();
    // On a custom row a right press deletes, so this shows that a built-in row is kept from that.
    pressOn (*d, d->getListRow (1).getCentre(), true);
    EXPECT_EQ (d->selectedPreset, d->shownEntries()[1]);
    EXPECT_EQ (d->allPresets.size(), count);

    // A category whose rows fit does not scroll.
    for (const auto& category : d->categories())
        if (category != longest)
        {
            pressOn (*d, d->getTabBounds (category).getCentre());
            // The same height and padding as in the scroll limit above. Another category that also
            // overflows is passed over here.
            if (rowH * (float) d->shownEntries().size() + 4.0f * s1 <= list.getHeight())
            {
                wheelOn (*d, list.getCentre(), -3.0f);
                EXPECT_FLOAT_EQ (d->getListScroll(), 0.0f) << category;
            }
        }
}

TEST (TuneDialogList, ACustomRowGoesByItsCrossOrARightPressAndOtherwiseSelects)
{
    toolsuite::DialogSketch s;
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("scales").string()));
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    for (const auto* name : { "Alpha", "Beta", "Gamma" })
    {
        const auto scl = folder.getChildFile (juce::String (name) + ".scl");
        // Lines starting with an exclamation mark are comments in a Scala file, so the tuning's
        // name is the first line after them.
        ASSERT_TRUE (scl.replaceWithText ("! by hand\n" + juce::String (name) + "\n2\n350.0\n2/1\n"));
        // Goes straight to the step after the file chooser. It saves the tuning to the library and
        // selects it, which the next check relies on.
        d->importChosenScalaFile (scl);
        ASSERT_EQ (d->selectedTuning().name, name);
    }
    ASSERT_EQ (d->shownCategory(), "Custom");
    ASSERT_EQ (namesOf (*d, d->shownEntries()), juce::StringArray ({ "Alpha", "Beta", "Gamma" }));
    const auto fileOf = [] (const char* n) { return tuningLibraryFolder().getChildFile (tuningFileName (n)); };

    auto image = testenv::paintInto (*d);
    testenv::savePng (image, "tune-list-custom.png");
    // Each custom row shows its cross: pixels brighter than the list inside the delete square.
    const auto square = d->getDeleteSquare (0);
    ASSERT_FALSE (square.isEmpty());
    int crossPixels = 0;
    for (int y = (int) square.getY(); y < (int) square.getBottom(); ++y)
        for (int x = (int) square.getX(); x < (int) square.getRight(); ++x)
            crossPixels += image.getPixelAt (x, y).getBrightness() > 0.25f ? 1 : 0;
    EXPECT_GT (crossPixels, 4) << "the cross is drawn";

    // A left press beside the cross selects the row.
    pressOn (*d, d->getListRow (0).getCentre().withX (d->getListRow (0).getX() + 20.0f));
    EXPECT_EQ (d->selectedTuning().name, "Alpha");
    EXPECT_TRUE (fileOf ("Alpha").existsAsFile());

    // A left press on Beta's cross deletes Beta at once.
    pressOn (*d, d->getDeleteSquare (1).getCentre());
    EXPECT_FALSE (fileOf ("Beta").exists());
    EXPECT_EQ (namesOf (*d, d->shownEntries()), juce::StringArray ({ "Alpha", "Gamma" }));

    // A right press anywhere on Gamma's row deletes it too.
    pressOn (*d, d->getListRow (1).getCentre().withX (d->getListRow (1).getX() + 20.0f), true);
    EXPECT_FALSE (fileOf ("Gamma").exists());
    EXPECT_EQ (namesOf (*d, d->shownEntries()), juce::StringArray ({ "Alpha" }));
    EXPECT_TRUE (fileOf ("Alpha").existsAsFile());
    EXPECT_EQ (d->selectedTuning().name, "Alpha") << "the category's first left, selected";
    // A row number past the end gives an empty rectangle and no failure.
    EXPECT_TRUE (d->getDeleteSquare (5).isEmpty()) << "no row, no square";
}

TEST (TuneDialogOnRoll, WithBendsThePreviewHeadsEachBeatWithTheBassAsItsRoot)
{
    toolsuite::DialogSketch s;
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    d->selectPreset (catalogueIndex ("5-Limit Major"));
    ASSERT_TRUE (d->selectedTuning().rootDependent);
    d->autoRoot = true;
    NoteData low, bent;
    // The lower note sounds over beats 0 to 1, the bent one over 0 to 2, so they overlap in the
    // first beat alone.
    low.id = 1;
    low.noteNumber = 48; // C, sounding only over the first beat
    low.startBeat = 0.0;
    low.lengthBeats = 1.0;
    bent.id = 2;
    bent.noteNumber = 64; // E, bent up to G by its end at beat 2
    bent.startBeat = 0.0;
    bent.lengthBeats = 2.0;
    bent.pitchPoints = { point (0.0, 0.0), point (1.0, 3.0) };
    // Replaces the dialog's targets without touching the sketch. The bent note is handed over
    // first but listed second in both previews, so the order of the lines does not follow the
    // order given here.
    d->setNotes ({ bent, low });
    const auto& t = d->selectedTuning();
    // juce::String takes a plain char pointer as ASCII, so the bytes of the line character have to
    // be marked as UTF-8.
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x94\x80\xe2\x94\x80"));
    // With Auto on, the bent note has a line for each of its two points. The point at time 1.0
    // falls on beat 0 + 1.0 * 2.0 = 2, where the note sounds 64 + 3 = 67. The low note has ended
    // by then, so 67 is the bass and the root is 67 % 12 = 7, a G. At beat 0 the bass is 48, hence
    // root C.
    const juce::StringArray expected {
        dash + " Beat 0.0: Root C " + dash,
        describeNoteRetune (low, t, 0, 440.0, 48),
        describeNoteRetune (bent, t, 0, 440.0, 64),
        dash + " Beat 2.0: Root G " + dash, // only the bent note sounds there, at its bent pitch
        describeNoteRetune (bent, t, 7, 440.0, 67),
    };
    EXPECT_EQ (d->previewText(), expected.joinIntoString ("\n"));

    // The preview is read right after the fields are set and has to follow them. It falls back to
    // one line a note, described without a sounding pitch.
    d->autoRoot = false; // the selector's root for every note, and no headings
    d->rootPc = 2;
    EXPECT_EQ (d->previewText(), describeNoteRetune (low, t, 2, 440.0) + "\n" + describeNoteRetune (bent, t, 2, 440.0));
}
