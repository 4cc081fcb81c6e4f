// The roll's side of the user's own chords: the Custom family's table, the editor's opening,
// clicks and drag, and writing the list to its store.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/paint/RollPaint.h"

using namespace quillotone;

namespace
{
// Must stay the family number for which chordFamilyChords returns the custom list.
constexpr int customFamily = 6;
constexpr int stampTool = 5;
constexpr int saveFailedMs = 4000;
} // namespace

// The selection holds its own copy of the names and intervals, so this has to follow each change
// to assets.customChords; otherwise the Stamp tool goes on reading the old chords.
void PianoRollEditor::rebuildCustomChordTable()
{
    chords.selection.custom = chordTypesOf (assets.customChords);
}

bool PianoRollEditor::saveCustomChordList()
{
    const auto file = customChordsFile();
    if (!saveCustomChords (file, assets.customChords))
    {
        // The list stays as edited: nothing is lost while the program runs.
        showStatusMessage ("Could not save custom chords: " + file.getFullPathName() + " could not be written", saveFailedMs);
        // Leaves before the reload below, which would otherwise replace the edits with what the
        // store held before.
        return false;
    }
    // What the store now holds is what the next start reads: the list is read back from it.
    assets.reloadCustomChords();
    rebuildCustomChordTable();
    return true;
}

void PianoRollEditor::openCustomChordEditor (int index)
{
    // The editor works on copies of the chord's fields, so closing it without Save leaves the list
    // untouched. An index outside the list starts a new chord.
    auto& e = chords.customEditor;
    const auto& list = assets.customChords;
    const bool existing = index >= 0 && index < (int) list.size();
    e.editIndex = existing ? index : -1;
    e.name = existing ? list[(size_t) index].name : juce::String();
    e.intervals = existing ? list[(size_t) index].intervals : std::vector<int> { 0 };
    e.allowInversions = existing ? list[(size_t) index].allowInversions : true;
    if (std::find (e.intervals.begin(), e.intervals.end(), 0) == e.intervals.end())
        e.intervals.insert (e.intervals.begin(), 0); // the root is always part of the chord
    e.dragOffset = {};
    e.dragging = false;
    e.open = true;
    repaint();
}

void PianoRollEditor::deleteCustomChord (int index)
{
    auto& list = assets.customChords;
    if (index < 0 || index >= (int) list.size())
        return;
    list.erase (list.begin() + index);
    // Done before saving, because a failed save returns without rebuilding the table.
    rebuildCustomChordTable();
    saveCustomChordList(); // a failed write says so; the table shows the list as it now is
    auto& sel = chords.selection;
    if (sel.family == customFamily)
    {
        const int count = (int) list.size();
        // With three chords and the last one selected, deleting it leaves a count of 2 and moves
        // index 2 to 1. An empty list gives 0, for which currentStampChord falls back to the
        // Single row.
        sel.index = count == 0 || sel.index < 0 ? 0 : std::min (sel.index, count - 1);
    }
    repaint();
}

juce::Rectangle<float> PianoRollEditor::customChordEditorBounds() const
{
    const auto area = view.getNoteArea();
    return customchords::panelBounds (chords.customEditor, (float) getWidth(), (float) getHeight(),
                                      { area[0], area[1], area[2], area[3] });
}

void PianoRollEditor::drawCustomChordEditor (juce::Graphics& g)
{
    const auto& e = chords.customEditor;
    if (!e.open)
        return;
    customchords::paint (g, e, customChordEditorBounds(), getLocalBounds().toFloat(), juce::Colour (currentRollColours().accent));
}

// True means the click is used up and false leaves it to the caller. The tests run from the
// outside in: open, tool, panel, title bar, then the controls.
bool PianoRollEditor::handleCustomChordEditorClick (float x, float y)
{
    auto& e = chords.customEditor;
    if (!e.open)
        return false;
    if (state.currentTool != stampTool)
    {
        e.open = false; // the editor lives in the Stamp tool's palette
        return false;
    }
    const juce::Point<float> p (x, y);
    const auto panel = customChordEditorBounds();
    // This only marks the roll for painting, which happens after the handler returns, so it covers
    // the state changes in the branches below.
    repaint();
    if (!panel.contains (p))
    {
        e.open = false;
        e.editIndex = -1;
        return true;
    }
    if (p.y < panel.getY() + customchords::titleBarHeight)
    {
        e.dragging = true;
        e.dragAnchor = p;
        return true;
    }
    if (customchords::nameBox (panel).contains (p))
    {
        // The answer arrives later, when the roll may be gone; the safe pointer is null then. The
        // callback needs its own repaint for the same reason.
        juce::Component::SafePointer<PianoRollEditor> self (this);
        showConfirmDialog ("Chord Name", "A name for your custom chord.", "OK", e.name, "Name",
                           [self] (const juce::String& text)
                           {
                               if (self == nullptr)
                                   return;
                               self->chords.customEditor.name = text;
                               self->repaint();
                           });
        return true;
    }
    for (const auto& key : customchords::intervalKeys (panel))
        if (key.bounds.contains (p))
            return customchords::toggleInterval (e, key.interval), true;
    // The comma makes the result true in either case; returning the flag itself would let the
    // click through whenever inversions are switched off.
    if (customchords::inversionsRow (panel).contains (p))
        return e.allowInversions = !e.allowInversions, true;
    if (customchords::cancelButton (panel).contains (p))
    {
        e.open = false;
        e.editIndex = -1;
        return true;
    }
    if (customchords::saveButton (panel).contains (p) && customchords::canSave (e))
    {
        CustomChord chord;
        chord.name = e.name;
        chord.intervals = e.intervals;
        chord.family = "Custom";
        chord.allowInversions = e.allowInversions;
        auto& list = assets.customChords;
        // The index is checked against the list again, so an edit whose chord is no longer there
        // is appended as a new one.
        int saved = e.editIndex;
        if (saved >= 0 && saved < (int) list.size())
            list[(size_t) saved] = chord;
        else
        {
            list.push_back (chord);
            saved = (int) list.size() - 1;
        }
        rebuildCustomChordTable();
        saveCustomChordList();
        auto& sel = chords.selection;
        sel.family = customFamily;
        // Read after the save, since a successful one reloads the list and its length may differ.
        sel.index = std::min (saved, std::max (0, (int) assets.customChords.size() - 1));
        sel.inversion = 0;
        e.open = false;
        e.editIndex = -1;
        wakeTimer(); // the ghost and the audition follow the new chord
        return true;
    }
    // Any other spot on the panel, a greyed Save included, still uses up the click, so it can't
    // act on the notes underneath.
    return true;
}

bool PianoRollEditor::dragCustomChordPanel (juce::Point<float> p)
{
    auto& e = chords.customEditor;
    if (!e.open || !e.dragging)
        return false;
    // Adds only the travel since the last call: from (100, 10) to (110, 15) the offset grows by
    // (10, 5). The anchor then has to follow, or the next move would count that distance twice.
    e.dragOffset += p - e.dragAnchor;
    e.dragAnchor = p;
    repaint();
    return true;
}
