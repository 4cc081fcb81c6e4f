// The Tune dialog on the roll: the shared dialog rules (its preview is its own text, never the
// notes), its place, the typed reference pitch, the preview's root, a selected note and a point of
// another note retuned in one undo step, the refusal on an equal-division grid, the Tune key's
// repeat-or-open rule, and a repeat whose custom tuning was deleted.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/TuneDialog.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "transforms/Retune.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
TuneDialog* tuneOf (toolsuite::DialogSketch& s) { return s.rig->getTuneDialog(); }

int catalogueIndex (const juce::String& name)
{
    const auto c = buildTuningCatalogue();
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].name == name)
            return (int) i;
    ADD_FAILURE() << "no tuning " << name;
    return 0;
}

toolsuite::DialogRow tuneRow()
{
    toolsuite::DialogRow row;
    row.name = "tune";
    row.prepare = [] (toolsuite::DialogSketch& s)
    {
        s.ownPreview = [&s]
        {
            auto* d = tuneOf (s);
            return d == nullptr ? juce::String() : d->previewText();
        };
    };
    row.open = [] (toolsuite::DialogSketch& s) { s.rig->openTuneDialog(); };
    row.dialog = [] (toolsuite::DialogSketch& s) -> juce::Component* { return tuneOf (s); };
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

PitchPoint point (double time, double value)
{
    PitchPoint p;
    p.time = time;
    p.value = value;
    return p;
}

const juce::KeyPress tuneKey ('t', 0, 't');
const juce::KeyPress ctrlT ('t', juce::ModifierKeys::ctrlModifier, 0);
} // namespace

namespace toolsuite
{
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
    const int w = (int) (460 * scale), h = (int) (480 * scale);
    EXPECT_EQ (d->getBounds(), juce::Rectangle<int> (s.rig->getWidth() - w - 20, (s.rig->getHeight() - h) / 2, w, h));
    EXPECT_EQ (d->getNotes().size(), 4u);
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (d->categories().contains ("Custom") || !d->categories().isEmpty());
    auto cats = d->categories();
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
    const struct
    {
        const char* typed;
        double hz;
        const char* shown;
    } rows[] = { { "1000", 600.0, "600.0" }, { "150", 200.0, "200.0" }, { "abc", 200.0, "200.0" }, { "432.25", 432.3, "432.3" } };
    for (const auto& r : rows)
    {
        d->referenceEntry.setText (r.typed, false);
        ASSERT_TRUE (d->referenceEntry.onReturnKey != nullptr);
        d->referenceEntry.onReturnKey();
        EXPECT_DOUBLE_EQ (d->referenceHz, r.hz) << r.typed;
        EXPECT_EQ (d->referenceEntry.getText(), r.shown) << r.typed;
    }
    d->referenceEntry.setText ("1000", false);
    ASSERT_TRUE (d->referenceEntry.onFocusLost != nullptr);
    d->referenceEntry.onFocusLost();
    EXPECT_DOUBLE_EQ (d->referenceHz, 600.0);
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
    d->rootPc = 2;
    d->selectPreset (d->selectedPreset);
    const auto note = *s.rig.sequence.findNote (s.ids[2]);
    const auto expected = describeNoteRetune (note, d->selectedTuning(), 2, 440.0);
    EXPECT_EQ (d->previewText(), expected);
    EXPECT_NE (expected, describeNoteRetune (note, d->selectedTuning(), 4, 440.0)) << "the root shows";
}

TEST (TuneDialogOnRoll, ANoteAndAPointOfAnotherNoteRetuneInOneUndoStep)
{
    toolsuite::DialogSketch s;
    s.rig.sequence.setPitchPoints (s.ids[1], { point (0.0, 0.0), point (0.5, 2.0), point (1.0, 0.0) });
    s.rig->resyncFromSequence();
    s.select ({ s.ids[0] });
    s.rig->getMouse().selectedPoints = { { s.ids[1], 1 } };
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
    ASSERT_EQ (a.pitchPoints.size(), 2u);
    EXPECT_NEAR (a.pitchPoints[0].value, tuningCentsForNote (tuning, 60, 2, 440.0) / 100.0, 1e-9);
    const auto b = *s.rig.sequence.findNote (s.ids[1]);
    EXPECT_DOUBLE_EQ (b.pitchPoints[0].value, 0.0);
    EXPECT_DOUBLE_EQ (b.pitchPoints[2].value, 0.0);
    EXPECT_NEAR (b.pitchPoints[1].value, 2.0 + tuningCentsForNote (tuning, 64, 2, 440.0) / 100.0, 1e-9);

    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (s.notes(), before) << "one undo puts both back";
}

TEST (TuneDialogOnRoll, AnEdoGridRefusesNotesModeAndOpensOnThePoints)
{
    toolsuite::DialogSketch s;
    s.rig.sequence.setPitchPoints (s.ids[1], { point (0.0, 0.0), point (1.0, 1.0) });
    s.rig->resyncFromSequence();
    s.rig->getMouse().selectedPoints = { { s.ids[1], 1 } };
    s.rig.view().edoDivisions = 19;
    s.rig.statusMessages.clear();
    s.rig.statusDurations.clear();
    s.rig->openTuneDialog();
    ASSERT_EQ (s.rig.statusMessages.size(), 1);
    EXPECT_EQ (s.rig.statusMessages[0], "Tune works on the 12-note grid. On an EDO grid, use Tuning Snap with a scale of the grid's size");
    EXPECT_EQ (s.rig.statusDurations.back(), 4000);
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr) << "points mode";
    ASSERT_EQ (d->getNotes().size(), 1u);
    EXPECT_EQ (d->getNotes()[0].noteNumber, 63) << "the point's own pitch";
    EXPECT_DOUBLE_EQ (d->getNotes()[0].lengthBeats, 0.0);

    // Points mode applies on this grid.
    d->selectPreset (catalogueIndex ("Pythagorean"));
    d->rootPc = 0;
    ASSERT_TRUE (d->pressButton ("Apply Tuning"));
    const auto pyth = buildTuningCatalogue()[(size_t) catalogueIndex ("Pythagorean")];
    EXPECT_NEAR (s.rig.sequence.findNote (s.ids[1])->pitchPoints[1].value, 1.0 + tuningCentsForNote (pyth, 63, 0, 440.0) / 100.0, 1e-9);
}

TEST (TuneDialogOnRoll, AfterAPointsApplyTheKeyRepeatsOnNotesAndCtrlOpens)
{
    toolsuite::DialogSketch s;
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

    s.rig->getMouse().selectedPoints.clear();
    s.select ({ s.ids[2] }); // E, flat
    const int depth = s.undoDepth();
    EXPECT_TRUE (s.rig.key (tuneKey));
    EXPECT_EQ (tuneOf (s), nullptr) << "no dialog: the last tuning again";
    EXPECT_EQ (s.undoDepth(), depth + 1);
    const auto pyth = buildTuningCatalogue()[(size_t) catalogueIndex ("Pythagorean")];
    const auto e = *s.rig.sequence.findNote (s.ids[2]);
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
    ASSERT_TRUE (scl.replaceWithText ("Thirds\n3\n386.3\n702.0\n1200.0\n"));
    s.select ({ s.ids[2] });
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    d->chooseFile = [scl] (const FileChooserRequest& r, FileChooserCallback answer)
    {
        EXPECT_EQ (r.filter, "*.scl");
        answer (scl);
    };
    ASSERT_TRUE (d->pressButton ("Import .scl"));
    EXPECT_EQ (d->selectedTuning().name, "Thirds");
    EXPECT_EQ (d->shownCategory(), "Custom");
    EXPECT_FALSE (d->selectedTuning().builtIn);
    d->autoRoot = false;
    d->rootPc = 4;
    ASSERT_TRUE (d->pressButton ("Apply Tuning"));
    EXPECT_TRUE (testenv::waitFor ([&] { return tuneOf (s) == nullptr; }));

    ASSERT_TRUE (tuningLibraryFolder().getChildFile (tuningFileName ("Thirds")).deleteFile());
    s.select ({ s.ids[3] });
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
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);

    for (const auto* label : { "Category", "Tuning", "Root" }) // their first option or minus box
        EXPECT_FALSE (d->findControl (label, 0).isEmpty()) << label;
    for (const auto* label : { "Auto", "Import .scl", "Cancel", "Apply Tuning" })
        EXPECT_FALSE (d->findControl (label).isEmpty()) << label;
    const auto inside = d->getLocalBounds();
    EXPECT_FALSE (d->referenceEntry.getBounds().isEmpty());
    EXPECT_TRUE (inside.contains (d->referenceEntry.getBounds()));
    const auto apply = d->findControl ("Apply Tuning");
    EXPECT_FALSE (d->referenceEntry.getBounds().toFloat().intersects (apply));
}

TEST (TuneDialogOnRoll, DeleteRemovesACustomTuningsFileButNeverABuiltIn)
{
    toolsuite::DialogSketch s;
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("scales").string()));
    const auto scl = folder.getChildFile ("odd.scl");
    ASSERT_TRUE (scl.replaceWithText ("Odd/Name: 7\n2\n350.0\n2/1\n"));
    s.rig->openTuneDialog();
    auto* d = tuneOf (s);
    ASSERT_NE (d, nullptr);
    const int builtIns = (int) buildTuningCatalogue().size();
    EXPECT_FALSE (d->deleteTuning (0)) << "built-in";
    EXPECT_EQ ((int) d->allPresets.size(), builtIns);
    EXPECT_TRUE (d->findControl ("Delete").isEmpty()) << "no delete for a built-in";

    d->importChosenScalaFile (scl);
    const auto file = tuningLibraryFolder().getChildFile (tuningFileName ("Odd/Name: 7"));
    ASSERT_TRUE (file.existsAsFile()) << "saved under the sanitised name";
    ASSERT_EQ (d->selectedTuning().name, "Odd/Name: 7");
    EXPECT_EQ ((int) d->allPresets.size(), builtIns + 1);
    ASSERT_TRUE (d->pressButton ("Delete"));
    EXPECT_FALSE (file.exists()) << "deleted under the same name";
    EXPECT_EQ ((int) d->allPresets.size(), builtIns);
    EXPECT_TRUE (d->selectedTuning().builtIn);
}
