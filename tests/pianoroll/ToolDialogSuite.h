#pragma once

// The rules every note tool dialog shares, as one parameterised suite: a dialog joins it with a row
// (how to open it on the sketch, change its settings, apply it) and an INSTANTIATE_TEST_SUITE_P in
// its own test file of the roll_plumbing program. The tests are in ToolDialogSuite_test.cpp.

#include "pianoroll/RollRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace toolsuite
{

// Six off-grid notes in two bars (the first four selected, the first primary), a redo entry
// waiting so that a Cancel can be seen to keep it.
struct DialogSketch
{
    rollrig::RollRig rig;
    std::vector<int> ids;

    DialogSketch();
    void select (std::set<int> which);
    // The pattern as the sketch file would hold it (notes in id order), CC lanes and the running groove.
    juce::String serialised();
    // The notes sorted by id.
    std::vector<NoteData> notes();
    bool canRedo() { return rig.sequence.canRedo(); }
    // What a dialog that previews in its own window (not on the notes) shows; serialised() adds it,
    // so the suite's preview rules hold for it too. Empty while that dialog is closed.
    std::function<juce::String()> ownPreview;
    int undoDepth() { return rig.sequence.getUndoDepth(); }
};

struct DialogRow
{
    const char* name;
    // Shapes the sketch for this dialog before anything is measured (may be empty).
    std::function<void (DialogSketch&)> prepare;
    // Opens the dialog on the sketch's selection (its first preview written as the dialog does).
    std::function<void (DialogSketch&)> open;
    // The open dialog, nullptr while closed.
    std::function<juce::Component* (DialogSketch&)> dialog;
    // One settings change through the dialog, previewed on the notes; the same step gives the same
    // settings (steps 0, 1 and 2 differ from each other and from the opening).
    std::function<void (DialogSketch&, int step)> change;
    // Apply as the user gives it (its button or Enter).
    std::function<void (DialogSketch&)> apply;
    // Whether the dialog takes Esc and Enter itself (else they reach the roll).
    bool takesKeys = true;
    // A note in the model the open dialog acts on (empty: the first selected note still there).
    std::function<int (DialogSketch&)> victim;
    // Whether the commit writes the last preview as it stands (an LFO commits a record in place of
    // the previewed points instead).
    bool commitIsLastPreview = true;
    // The selection a Cancel leaves, from the one before the dialog opened (empty: that one).
    std::function<quillotone::RollSelection (const quillotone::RollSelection& before)> selectionAfterCancel;
    // Whether the undo keys step the dialog's own settings while it is shown (instead of being
    // paused with a message); the sketch's history stays untouched either way.
    bool undoKeysStepOwnHistory = false;
};

inline void PrintTo (const DialogRow& row, std::ostream* os) { *os << row.name; }

class ToolDialogSuite : public ::testing::TestWithParam<DialogRow>
{
};

} // namespace toolsuite
