// "Fold to Scale": which rows stay, when folding applies, the row mapping while folded, the centre
// pitch kept through a fold, and no relayout while a mouse button is down.

#include "pianoroll/RollRig.h"
#include "pianoroll/core/FoldedRows.h"
#include "pianoroll/paint/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cmath>

using quillotone::FoldInputs;

namespace
{
FoldInputs cMajorFolding()
{
    FoldInputs in;
    in.foldToScale = true;
    in.scaleHighlight = true;
    return in;
}

void setBit (std::array<std::uint64_t, 2>& mask, int p) { mask[(size_t) (p >> 6)] |= 1ull << (p & 63); }

void foldCMajor (rollrig::RollRig& rig)
{
    rig->setScaleHighlight (true);
    rig->setKeyRoot (0);
    rig->setScaleIndex (0);
    rig->setFoldToScale (true);
}

double centrePitch (rollrig::RollRig& rig)
{
    const auto area = rig.view().getNoteArea();
    return rig.view().yToPitch (area[1] + area[3] * 0.5f);
}
} // namespace

TEST (FoldedRows, TheScaleAndThePitchesInUseMakeTheRows)
{
    auto in = cMajorFolding();
    const auto rows = quillotone::foldedRowPitches (in);
    ASSERT_EQ (rows.size(), 75u);
    EXPECT_EQ (rows.front(), 127); // G9
    EXPECT_EQ (rows.back(), 0);
    EXPECT_TRUE (std::is_sorted (rows.rbegin(), rows.rend()));
    EXPECT_EQ (std::count (rows.begin(), rows.end(), 61), 0);

    setBit (in.pitchesInUse, 61);
    const auto withNote = quillotone::foldedRowPitches (in);
    EXPECT_EQ (withNote.size(), 76u);
    EXPECT_EQ (std::count (withNote.begin(), withNote.end(), 61), 1);
    EXPECT_NE (quillotone::foldKeyFor (in), quillotone::foldKeyFor (cMajorFolding()));

    // A minor pentatonic on A: five rows an octave, plus the used pitch.
    auto penta = cMajorFolding();
    penta.scaleIndex = 10;
    penta.keyRoot = 9;
    const auto pentaRows = quillotone::foldedRowPitches (penta);
    EXPECT_EQ (std::count_if (pentaRows.begin(), pentaRows.end(), [] (int p) { return p >= 60 && p < 72; }), 5);

    // Folding applies only with the switch, the highlight, twelve-tone rows, no reference image
    // and no scan layer: otherwise no rows, and one fixed key.
    struct Case { const char* name; void (*change) (FoldInputs&); };
    const Case off[] = {
        { "fold off", [] (FoldInputs& f) { f.foldToScale = false; } },
        { "highlight off", [] (FoldInputs& f) { f.scaleHighlight = false; } },
        { "19-EDO", [] (FoldInputs& f) { f.edoDivisions = 19; } },
        { "reference image", [] (FoldInputs& f) { f.referenceImageShown = true; } },
        { "scan layer", [] (FoldInputs& f) { f.anyScanLayer = true; } },
    };
    for (const auto& c : off)
    {
        auto f = cMajorFolding();
        c.change (f);
        EXPECT_TRUE (quillotone::foldedRowPitches (f).empty()) << c.name;
        EXPECT_EQ (quillotone::foldKeyFor (f), quillotone::foldKeyFor (FoldInputs {})) << c.name;
        EXPECT_NE (quillotone::foldKeyFor (f), quillotone::foldKeyFor (cMajorFolding())) << c.name;
    }
    auto edo1 = cMajorFolding();
    edo1.edoDivisions = 1; // below 2 counts as twelve-tone
    EXPECT_EQ (quillotone::foldedRowPitches (edo1).size(), 75u);

    // The used pitches filling every gap leave 128 rows: no folding.
    quillotone::RollView v;
    v.width = 1000;
    v.height = 600;
    std::uint64_t key = 0;
    auto all = cMajorFolding();
    all.pitchesInUse = { ~0ull, ~0ull };
    EXPECT_FALSE (quillotone::rebuildFoldedRows (v, key, all));
    EXPECT_FALSE (v.foldedRowsActive);
}

// On a roll: the first paint folds, every folded row maps to itself and back, pitches between rows
// land between them, the centre pitch stays, and unfolding gives the 128 rows back.
TEST (FoldedRows, TheRollFoldsAtItsPaintAndKeepsTheCentrePitch)
{
    rollrig::RollRig rig;
    rig.addNote (66, 0.0, 1.0); // F#4, outside C major
    rig.paint();
    auto& v = rig.view();
    ASSERT_FALSE (v.foldedRowsActive);
    v.scrollY = 40.0f;
    const double before = centrePitch (rig);

    foldCMajor (rig);
    const auto folded = rig.paint();
    rig.savePng (folded, "folded-c-major.png");
    ASSERT_TRUE (v.foldedRowsActive);
    ASSERT_EQ (v.foldedRows.size(), 76u);
    EXPECT_NEAR (centrePitch (rig), before, 1e-3);
    for (size_t i = 0; i < v.foldedRows.size(); ++i)
    {
        const int p = v.foldedRows[i];
        EXPECT_DOUBLE_EQ (v.pitchToRowPosition (p), (double) i);
        EXPECT_EQ (v.yToNoteNumber (v.noteNumberToY (p) + v.getRowHeight() * 0.5f), p) << p;
    }
    // 61 lies between 62 (row i) and 60 (row i + 1).
    const auto at62 = std::find (v.foldedRows.begin(), v.foldedRows.end(), 62) - v.foldedRows.begin();
    EXPECT_DOUBLE_EQ (v.pitchToRowPosition (61.0), (double) at62 + 0.5);
    EXPECT_DOUBLE_EQ (v.pitchToRowPosition (127.0), 0.0);
    EXPECT_LT (v.pitchToRowPosition (128.5), 0.0);

    // The folded roll paints every kept row: F#4 has its row, F4 and G4 around it.
    const float y66 = v.noteNumberToY (66) + v.getRowHeight() * 0.5f;
    EXPECT_EQ (v.yToNoteNumber (y66 - v.getRowHeight()), 67);
    EXPECT_EQ (v.yToNoteNumber (y66 + v.getRowHeight()), 65);

    rig->setFoldToScale (false);
    rig.paint();
    EXPECT_FALSE (v.foldedRowsActive);
    EXPECT_NEAR (centrePitch (rig), before, 1e-3);
}

// A note on a new pitch gets its row only once no mouse button is down; a reference image keeps
// the roll unfolded.
TEST (FoldedRows, NoRelayoutWhileAButtonIsDown)
{
    rollrig::RollRig rig;
    foldCMajor (rig);
    rig.paint();
    auto& v = rig.view();
    ASSERT_EQ (v.foldedRows.size(), 75u);

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    rig.addNote (61, 1.0, 1.0);
    rig.paint();
    EXPECT_EQ (v.foldedRows.size(), 75u) << "the drag keeps its layout";
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    rig->getHooks().rebuildFoldedRows(); // what the release watcher calls
    EXPECT_EQ (v.foldedRows.size(), 76u);

    auto& ref = rig->getReferenceImage();
    ref.image = juce::Image (juce::Image::ARGB, 8, 8, true);
    ref.loaded = true;
    rig.paint();
    EXPECT_FALSE (v.foldedRowsActive) << "never under a reference image";
    ref.loaded = false;
    rig.paint();
    EXPECT_TRUE (v.foldedRowsActive);
}
