// The Detuned Unison dialog on the roll rig: the first preview, the voice count and detune with
// their fields, the unit switch, the drag detents, the header move, Apply's selection and what
// Cancel and a closing roll leave behind.

#include "pianoroll/RollRig.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/dialogs/UnisonDialog.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "pianoroll/menus/NoteMenu.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone;

namespace
{
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

struct UnisonRoll
{
    rollrig::RollRig rig { 1000, 800 };
    int source = -1, other = -1;

    UnisonRoll()
    {
        source = rig.addNote (64, 1.0, 2.0);
        other = rig.addNote (50, 4.0, 1.0);
        rig->resyncFromSequence();
        rig->getState().selection.primaryNoteId = source;
    }
    UnisonDialog& open()
    {
        rig->openUnisonDialog();
        auto* d = rig->getUnisonDialog();
        EXPECT_NE (d, nullptr);
        return *d;
    }
    // The offsets of the voices in the model (every note but the other one), lowest first.
    std::vector<double> voiceOffsets()
    {
        std::vector<double> out;
        for (const auto& n : rig.sequence.getNotes())
            if (n.id != other)
                out.push_back (std::round (evaluatePitchPoints (n.pitchPoints, 0.5) * 1000.0) / 1000.0);
        std::sort (out.begin(), out.end());
        return out;
    }
};
} // namespace

TEST (UnisonDialog, OpensWithThreeVoicesAtTwoSemitonesInPlaceOfTheNote)
{
    UnisonRoll u;
    auto& d = u.open();
    pump();
    EXPECT_FALSE (u.rig.sequence.findNote (u.source));
    EXPECT_EQ (u.voiceOffsets(), (std::vector<double> { -2.0, 0.0, 2.0 }));
    EXPECT_EQ (d.getVoicesField().getText(), "3");
    EXPECT_EQ (d.getDetuneField().getText(), "2.00 st");
    EXPECT_EQ (d.depthEnvelope.size(), 2u);

    d.typeVoices ("4");
    EXPECT_EQ (u.voiceOffsets(), (std::vector<double> { -2.0, -0.667, 0.667, 2.0 }));
    EXPECT_EQ (u.rig->getState().selection.noteIds.size(), 4u);
    d.pressButton ("Apply");
    pump();
    EXPECT_EQ (u.rig->getUnisonDialog(), nullptr);
    const auto selected = u.rig->getState().selection.noteIds;
    EXPECT_EQ (selected.size(), 4u) << "the voices stay selected";
    for (int id : selected)
        EXPECT_TRUE (id != u.other && u.rig.sequence.findNote (id));
    EXPECT_EQ (u.rig->getState().lastUnisonVoices, 4);
    EXPECT_DOUBLE_EQ (u.rig->getState().lastUnisonDetune, 2.0);

    // The next opening starts from the applied four voices, its fields and its preview too.
    u.rig->getState().selection.clear();
    u.rig->getState().selection.primaryNoteId = u.other;
    auto& again = u.open();
    EXPECT_EQ (again.voices, 4);
    EXPECT_DOUBLE_EQ (again.detune, 2.0);
    EXPECT_EQ (again.getVoicesField().getText(), "4");
    EXPECT_EQ (u.rig->getState().selection.noteIds.size(), 4u);
    again.pressButton ("Cancel");
    pump();
}

// A field takes what was typed into its open editor only when the editor closes, and a click on
// Apply takes no focus from it: Apply applies the count as typed.
TEST (UnisonDialog, ApplyTakesTheCountStillInTheOpenField)
{
    UnisonRoll u;
    auto& d = u.open();
    pump();
    auto& field = d.getVoicesField();
    field.showEditor();
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("6", true);
    ASSERT_EQ (d.voices, 3) << "the field has not given its text yet";
    EXPECT_TRUE (d.pressButton ("Apply"));
    pump();
    EXPECT_EQ (u.rig->getUnisonDialog(), nullptr);
    EXPECT_EQ (u.rig->getState().lastUnisonVoices, 6);
    EXPECT_EQ (u.rig->getState().selection.noteIds.size(), 6u);
}

TEST (UnisonDialog, FieldsUnitSwitchAndDetents)
{
    UnisonRoll u;
    auto& d = u.open();
    // Counts outside 2..9 are ignored; the typed text stays until the count changes.
    for (const char* typed : { "10", "1", "x" })
    {
        d.getVoicesField().setText (typed, juce::sendNotificationSync);
        EXPECT_EQ (d.voices, 3) << typed;
    }
    d.getVoicesField().setText (" 5 voices", juce::sendNotificationSync);
    EXPECT_EQ (d.voices, 5);
    EXPECT_EQ (d.getVoicesField().getText(), "5");

    struct Row { const char* typed; double detune; const char* shown; };
    for (const auto& row : { Row { "12 st", 12.0, "12.00 st" }, Row { "3.05", 3.05, "3.05 st" }, Row { "40", 12.0, "12.00 st" },
                             Row { "st", 12.0, "12.00 st" }, Row { "0.5abc", 0.5, "0.50 st" } })
    {
        d.getDetuneField().setText (row.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (d.detune, row.detune) << row.typed;
        EXPECT_EQ (d.getDetuneField().getText(), row.shown) << row.typed;
    }

    d.typeDetune ("2");
    d.setDetuneInCents (true);
    EXPECT_DOUBLE_EQ (d.detune, 200.0);
    EXPECT_EQ (d.getDetuneField().getText(), "200 c");
    const auto before = u.voiceOffsets();
    d.setDetuneInCents (true); // the unit already shown: no conversion, still a preview
    EXPECT_DOUBLE_EQ (d.detune, 200.0);
    EXPECT_EQ (u.voiceOffsets(), before);
    d.setDetuneInCents (false);
    EXPECT_DOUBLE_EQ (d.detune, 2.0);

    EXPECT_DOUBLE_EQ (UnisonDialog::snapDetune (3.05, false, false), 3.0);
    EXPECT_DOUBLE_EQ (UnisonDialog::snapDetune (3.05, false, true), 3.05) << "Alt drags freely";
    EXPECT_DOUBLE_EQ (UnisonDialog::snapDetune (3.2, false, false), 3.2);
    EXPECT_DOUBLE_EQ (UnisonDialog::snapDetune (291.0, true, false), 300.0);
    EXPECT_DOUBLE_EQ (UnisonDialog::snapDetune (289.0, true, false), 289.0);
    EXPECT_DOUBLE_EQ (UnisonDialog::snapDetune (11.95, false, false), 12.0);
    d.typeDetune ("3.05");
    EXPECT_DOUBLE_EQ (d.detune, 3.05) << "typed values are never snapped";

    // A drag on the detune slider near 3 semitones lands on 3.
    const auto track = d.findControl ("Detune", -1);
    ASSERT_FALSE (track.isEmpty());
    const float x = track.getX() + track.getWidth() * (float) (3.04 / 12.0);
    const juce::Point<float> at (x, track.getCentreY());
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                     1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    d.mouseDown (e);
    d.mouseUp (e);
    EXPECT_DOUBLE_EQ (d.detune, 3.0);
    d.pressButton ("Cancel");
    pump();
}

TEST (UnisonDialog, TheHeaderMovesTheDialogAndKeysStayWithTheRoll)
{
    UnisonRoll u;
    auto& d = u.open();
    const auto start = d.getPosition();
    const auto event = [&d] (juce::Point<float> at, juce::Point<float> down)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
    };
    const juce::Point<float> grip (100.0f, 20.0f);
    d.mouseDown (event (grip, grip));
    d.mouseDrag (event (grip + juce::Point<float> (-40.0f, -25.0f), grip));
    d.mouseUp (event (grip + juce::Point<float> (-40.0f, -25.0f), grip));
    EXPECT_EQ (d.getPosition(), start + juce::Point<int> (-40, -25));

    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Return does not apply";
    EXPECT_NE (u.rig->getUnisonDialog(), nullptr);
    EXPECT_TRUE (u.rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (u.rig->getUnisonDialog(), nullptr);
    EXPECT_TRUE (u.rig.sequence.findNote (u.source));
    EXPECT_EQ (u.rig.sequence.getNotes().size(), 2u);
}

// An open quick preview gives its note back before the dialog takes its own.
TEST (UnisonDialog, OpeningClearsAQuickPreviewFirst)
{
    UnisonRoll u;
    auto t = menus::menuTargetOf (*u.rig);
    auto keys = t.keyTarget();
    ASSERT_TRUE (openUnisonPreview (keys, u.other));
    keys.keys.unison.spread = 0.3;
    rebuildUnisonPreview (keys);
    EXPECT_FALSE (u.rig.sequence.findNote (u.other));
    auto& d = u.open();
    EXPECT_FALSE (keys.keys.unison.active);
    EXPECT_EQ (d.source.id, u.other) << "the previewed note came back and is the target";
    EXPECT_TRUE (u.rig.sequence.findNote (u.source));
    EXPECT_EQ (u.rig.sequence.getNotes().size(), 1u + 3u);
    u.rig->cancelUnisonDialog();
    pump();
    EXPECT_EQ (u.rig.sequence.getNotes().size(), 2u);
    EXPECT_TRUE (u.rig.sequence.findNote (u.other));
}

// The roll going away with the dialog open: the source note is back, no voices stay.
TEST (UnisonDialog, ClosingTheRollPutsTheSourceBack)
{
    UnisonRoll u;
    const auto byId = [&u]
    {
        const auto all = u.rig.sequence.getNotes();
        std::vector<NoteData> notes (all.begin(), all.end());
        std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.id < b.id; });
        return notes;
    };
    const auto before = byId();
    const int depth = u.rig.sequence.getUndoDepth();
    u.open();
    ASSERT_EQ (u.rig.sequence.getNotes().size(), 4u);
    u.rig.roll.reset();
    EXPECT_EQ (byId(), before);
    EXPECT_EQ (u.rig.sequence.getUndoDepth(), depth);
    EXPECT_FALSE (u.rig.sequence.canRedo());
}

TEST (UnisonDialog, Look)
{
    UnisonRoll u;
    u.open();
    pump();
    const auto file = u.rig.savePng (u.rig.paint(), "unison-dialog-fields.png");
    EXPECT_TRUE (std::filesystem::exists (file));
    u.rig->cancelUnisonDialog();
    pump();
}

// The Unison key: the dialog before any Apply, the last unison again after one (one undo step),
// and with the dialog shown only the dialog to the front.
TEST (UnisonDialog, TheKeyOpensThenRepeats)
{
    UnisonRoll u;
    const juce::KeyPress unisonKey ('u', 0, 'u');
    u.rig->getState().selection.noteIds = { u.source };
    EXPECT_TRUE (u.rig.key (unisonKey));
    auto* d = u.rig->getUnisonDialog();
    ASSERT_NE (d, nullptr) << "no unison applied yet: the dialog";
    const auto notesShown = u.rig.sequence.getNotes().size();
    EXPECT_TRUE (u.rig.key (unisonKey));
    EXPECT_EQ (u.rig->getUnisonDialog(), d);
    EXPECT_EQ (u.rig.sequence.getNotes().size(), notesShown) << "shown: only brought forward";
    d->typeVoices ("2");
    d->pressButton ("Apply");
    pump();

    u.rig->getState().selection.clear();
    u.rig->getState().selection.noteIds = { u.other };
    const int depth = u.rig.sequence.getUndoDepth();
    EXPECT_TRUE (u.rig.key (unisonKey));
    EXPECT_EQ (u.rig->getUnisonDialog(), nullptr);
    EXPECT_EQ (u.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_FALSE (u.rig.sequence.findNote (u.other));
    EXPECT_EQ (u.rig.sequence.getNotes().size(), 2u + 2u) << "two voices each";
    u.rig.sequence.undo();
    EXPECT_TRUE (u.rig.sequence.findNote (u.other));
}

//==================================================================================================
// The Detuned Unison dialog in the rules every note tool dialog shares, on the primary note of the
// selection; its keys stay with the roll.
#include "ToolDialogSuite.h"

namespace toolsuite
{
namespace
{
DialogRow unisonRow()
{
    DialogRow row;
    row.name = "unison";
    row.open = [] (DialogSketch& s) { s.rig->openUnisonDialog(); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getUnisonDialog(); };
    row.change = [] (DialogSketch& s, int step)
    {
        static constexpr int voices[] = { 2, 4, 3 };
        static constexpr double detunes[] = { 2.0, 1.0, 3.5 };
        auto* d = s.rig->getUnisonDialog();
        d->voices = voices[step];
        d->detune = detunes[step];
        d->rebuildVoices();
    };
    row.apply = [] (DialogSketch& s) { EXPECT_TRUE (s.rig->getUnisonDialog()->pressButton ("Apply")); };
    row.takesKeys = false;
    // The source makes way for its voices: the note deleted is one of them.
    row.victim = [] (DialogSketch& s)
    {
        const auto& ids = s.rig->getState().dialogOriginals.unison.previewIds;
        return ids.empty() ? -1 : ids.front();
    };
    // The source comes back as the current and only selected note.
    row.selectionAfterCancel = [] (const quillotone::RollSelection& before)
    {
        quillotone::RollSelection only;
        only.primaryNoteId = before.primaryNoteId;
        only.noteIds = { before.primaryNoteId };
        return only;
    };
    return row;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Unison, ToolDialogSuite, ::testing::Values (unisonRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite
