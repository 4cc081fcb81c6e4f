// The equation panel over the roll: opened by the Equation key and the editor's menu, brought to
// the front when it is already open. Every change regenerates the notes as a preview (heard
// through the processor while playing); Place adds them as one undo step and selects them.
#include "pianoroll/PianoRollEditor.h"

#include "ui/UiScale.h"
#include "model/GrooveMap.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/menus/PitchText.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

quillotone::equation::Settings PianoRollEditor::makeEquationSettings()
{
    auto s = lastEquationSettings;
    if (state.loopEndSet && state.loopEnd > state.loopStart + 1e-6)
    {
        s.startBeat = state.loopStart;
        s.lengthBeats = state.loopEnd - state.loopStart;
    }
    else
    {
        // The play marker, on the grid when snapping is on (through the groove when one is active).
        const double b = quillotone::snapBeat (snapInputs(), state.playMarkerBeat, false);
        s.startBeat = std::max (b, 0.0);
        if (!hasLastEquationSettings)
            s.lengthBeats = view.beatsPerBar() * 4.0;
    }
    if (!hasLastEquationSettings)
    {
        const auto area = view.getNoteArea();
        s.centre = std::clamp (view.yToNoteNumber (area[1] + area[3] / 2.0f), 12, 115);
    }
    return s;
}

double PianoRollEditor::snapEquationPitch (double p) const
{
    if (view.isEdoMode())
    {
        const double step = 12.0 / view.edoDivisions;
        return std::clamp (std::round ((p - 60.0) / step) * step + 60.0, 0.0, 127.0);
    }
    const int n = std::clamp ((int) std::lround (p), 0, 127);
    auto inScale = [this] (int k) { return state.isPitchInScale (k); };
    if (!state.scaleLockOn || inScale (n))
        return n;
    for (int d = 1; d <= 11; ++d)
    {
        const int first = p > n ? n + d : n - d, second = p > n ? n - d : n + d;
        for (int c : {first, second})
            if (c >= 0 && c <= 127 && inScale (c))
                return c;
    }
    return n;
}

bool PianoRollEditor::openEquationDialog()
{
    if (equationDialog != nullptr)
    {
        equationDialog->toFront (true);
        return true;
    }
    const auto s = makeEquationSettings();
    equationDialog = std::make_unique<quillotone::EquationDialog> (s);
    auto& d = *equationDialog;
    d.beatsPerBar = view.beatsPerBar();
    d.onSettingsChanged = [this] (const quillotone::equation::Settings&) { refreshEquationPreview(); };
    d.onPlace = [this] { placeEquationNotes(); };
    d.onCancel = [this] { closeEquationDialog(); };
    auto space = [this] { keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)); };
    d.onPlayToggle = space;
    d.onSpace = space;
    d.isPlaying = [this] { return processor != nullptr && isPlaying(); };
    d.parsePitch = [this] (const juce::String& text) {
        const double edo = quillotone::pitchtext::parseEdoNoteName (text, view.edoDivisions);
        if (edo >= 0.0)
            return edo;
        const auto named = parseNoteName (text);
        return named ? *named : -1.0;
    };
    d.pitchName = [this] (double pitch) {
        if (view.isEdoMode())
            return getEdoNoteName (pitch);
        return quillotone::formatNoteNameInKey (getKeySpelling(), std::clamp ((int) std::lround (pitch), 0, 127), 0);
    };
    d.onLayoutChanged = [this] { positionEquationDialog(); };
    d.onFocusRoll = [this] { grabKeyboardFocus(); };
    d.settings = s;
    d.syncFieldsFromSettings();
    d.layoutControls();
    d.repaint();
    addAndMakeVisible (d);
    positionEquationDialog();
    refreshEquationPreview();
    if (isShowing())
        grabKeyboardFocus();
    return true;
}

void PianoRollEditor::refreshEquationPreview()
{
    if (equationDialog == nullptr)
        return;
    auto r = quillotone::equation::equationToNotes (equationDialog->settings, [this] (double p) { return snapEquationPitch (p); });
    equationPreviewNotes = std::move (r.notes);
    equationPreviewError = r.error;
    equationDialog->previewNotes = equationPreviewNotes;
    equationDialog->errorText = equationPreviewError;
    equationDialog->repaint();
    // Drawn over the notes as dashed outlines and heard while playing.
    auto& overlays = notePass.overlays;
    overlays.equationPreviewOn = true;
    overlays.equationPreviewNotes = equationPreviewNotes;
    ++overlays.revision;
    if (processor != nullptr)
        processor->setNotePreview (equationPreviewNotes);
    repaint();
}

std::vector<int> PianoRollEditor::placeEquationNotes()
{
    if (equationDialog == nullptr)
        return {};
    refreshEquationPreview();
    if (equationPreviewNotes.empty())
    {
        showStatusMessage (equationPreviewError.isNotEmpty() ? equationPreviewError : juce::String ("Nothing to place"), 3000);
        return {};
    }
    if (processor != nullptr)
        processor->clearNotePreview();
    sequence->pushUndoState();
    sequence->beginBatch();
    std::vector<int> ids;
    for (const auto& n : equationPreviewNotes)
        ids.push_back (sequence->insertNote (n));
    sequence->endBatch();
    lastEquationSettings = equationDialog->settings;
    hasLastEquationSettings = true;
    const auto typed = lastEquationSettings.equation;
    state.selection.clear();
    state.selection.noteIds.insert (ids.begin(), ids.end());
    state.selection.primaryNoteId = ids.empty() ? -1 : ids.front();
    closeEquationDialog();
    resyncFromSequence();
    const int count = (int) ids.size();
    showStatusMessage ("Placed " + juce::String (count) + (count == 1 ? " note" : " notes") + " from y = " + typed, 2500);
    return ids;
}

void PianoRollEditor::closeEquationDialog()
{
    if (equationDialog == nullptr)
        return;
    if (processor != nullptr)
        processor->clearNotePreview();
    lastEquationSettings = equationDialog->settings;
    hasLastEquationSettings = true;
    // Posted: the close may come from the dialog's own button handler.
    std::shared_ptr<quillotone::EquationDialog> dialog (equationDialog.release());
    removeChildComponent (dialog.get());
    juce::MessageManager::callAsync ([dialog] {});
    equationPreviewNotes.clear();
    equationPreviewError.clear();
    notePass.overlays.equationPreviewOn = false;
    notePass.overlays.equationPreviewNotes.clear();
    ++notePass.overlays.revision;
    grabKeyboardFocus();
    repaint();
}

void PianoRollEditor::positionEquationDialog()
{
    if (equationDialog == nullptr)
        return;
    auto& d = *equationDialog;
    const float s = uiScaleFactor (AppSettings::instance());
    const auto compiled = quillotone::equation::compileEquation (d.settings.equation);
    const int w = (int) (460.0f * s);
    const float sum = d.equationEditorHeight() + 38 + 4 + 14 + 6 + d.presetChipsHeight() + 8 + 22.0f * (float) compiled.slidersUsed() + 6 + 110
                      + 8 + 20 + 22 + 30 + 10 + 28 + 12 + (d.moreOpen ? 170.0f : 0.0f);
    const int h = (int) std::ceil (s * sum);
    int x = d.getX(), y = d.getY();
    if (d.getWidth() <= 0 || d.getHeight() <= 0)
    {
        const auto area = view.getNoteArea();
        x = (int) (area[0] + area[2] - (float) w - 70.0f * s);
        y = (int) (area[1] + 20.0f * s);
    }
    const int bw = std::min (w, getWidth()), bh = std::min (h, getHeight());
    x = x < 0 ? 0 : std::min (x, std::max (getWidth() - bw, 0));
    y = y < 0 ? 0 : std::min (y, std::max (getHeight() - bh, 0));
    d.setBounds (x, y, bw, bh);
}
