// Saved patterns in the roll: the Patterns tab's browser with its search field and clicks, the card
// menu and its dialogs, the ghost of the selected pattern under the mouse and its placement as one
// undo step, and the Save as Pattern form.

#include "pianoroll/stamps/PatternLibrary.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/stamps/StampCapture.h"
#include "pianoroll/stamps/StampStore.h"
#include "pianoroll/tuning/StampConform.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "transforms/Tunings.h"
#include "model/CurveEvaluation.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int stampToolId = 5;

    // Read from the current colours at each call, so the accent follows a change of theme.
    juce::Colour rollAccent() { return juce::Colour (quillotone::currentRollColours().accent); }

    // The index the record of this file has now (the menu's index may be stale after a rescan).
    int indexOfStampFile (const juce::File& file, int hint)
    {
        // The hint is tried first, as it is right while the list has not changed; otherwise the
        // list is searched for the file. The result is -1 when no record has the file any more,
        // and callers must test for that.
        const auto& store = quillotone::getStampStore();
        if (store.isValidIndex (hint) && store.stamps[(size_t) hint].file == file)
            return hint;
        for (int i = 0; i < store.stampCount(); ++i)
            if (store.stamps[(size_t) i].file == file)
                return i;
        return -1;
    }

    // Shared by the search field and the Save as Pattern name field. Both are single-line, so
    // Return calls the field's handler instead of adding a line.
    void styleEditor (juce::TextEditor& e, const juce::Font& font, const juce::String& placeholder)
    {
        e.setMultiLine (false);
        e.setReturnKeyStartsNewLine (false);
        e.setFont (font);
        e.setTextToShowWhenEmpty (placeholder, juce::Colour (0xFF64748B));
        e.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE2E8F0));
        e.setColour (juce::CaretComponent::caretColourId, rollAccent());
    }
} // namespace

void quillotone::installPatternLibrary (PianoRollEditor& roll)
{
    // The command holds the roll by reference and is kept in the roll's own key table; a copy of
    // it must not outlive the roll.
    roll.getKeys().commands["Save as Pattern"] = [&roll] { roll.showSaveStampDialog(); };
}

//==================================================================================================
// The browser.

void PianoRollEditor::drawStampBrowser (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Painting also prepares the next press: the layout made here is kept in the roll and
    // stampBrowserPress tests against it, so a press meets what was last drawn.
    auto& p = plumbing.patterns;
    auto& wheel = mouse.stampWheel;
    const auto& st = plumbing.stampTool;
    auto& store = quillotone::getStampStore();
    quillotone::patternbrowser::Inputs in;
    in.scale = currentUiScaleFactor();
    in.area = area;
    in.store = &store;
    in.searchText = p.searchText;
    in.tagFilter = p.tagFilter;
    in.scroll = wheel.patternListScroll;
    in.selectedStamp = p.selectedStampIndex;
    in.mouse = { st.mouseX, st.mouseY };
    p.browser = quillotone::patternbrowser::layout (in);
    // The clamped scroll is written back. If 500 was stored and the list now ends at 200, the next
    // wheel turn starts from 200 and not from a hidden surplus.
    wheel.patternListScroll = p.browser.scroll;

    // The field is made on the first paint of the tab and kept until removeStampSearchEditor
    // closes it.
    if (p.searchEditor == nullptr)
    {
        auto e = std::make_unique<juce::TextEditor> ("stampSearch");
        e->setComponentID ("stampSearch");
        styleEditor (*e, juraMediumFont (11.0f), "Search patterns...");
        // The search row is painted by the browser, so the field itself must stay see-through.
        for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
            e->setColour (id, juce::Colours::transparentBlack);
        // The search text lives in the roll and outlasts the field, so a new field starts with the
        // last search. Setting it without a notification keeps the scroll from being reset.
        e->setText (p.searchText, false);
        auto* editor = e.get();
        // The raw pointer is fine here because the handler belongs to the very field it points to.
        e->onTextChange = [this, editor]
        {
            plumbing.patterns.searchText = editor->getText();
            // The old scroll was a place in another list, so a new search starts at the top.
            mouse.stampWheel.patternListScroll = 0.0f;
            repaint();
        };
        e->onEscapeKey = [this, editor]
        {
            // The text is cleared by hand, since the field is emptied without a notification and
            // onTextChange does not run.
            plumbing.patterns.searchText = {};
            editor->setText ({}, false);
            mouse.stampWheel.patternListScroll = 0.0f;
            repaint();
        };
        e->onReturnKey = [] {};
        p.searchEditor = std::move (e);
        addAndMakeVisible (*p.searchEditor);
    }
    // Set on each paint, so the field follows the palette when it moves or the scale changes.
    p.searchEditor->setBounds (p.browser.searchEditor.toNearestInt());
    quillotone::patternbrowser::paint (g, p.browser, store, rollAccent());
}

void PianoRollEditor::removeStampSearchEditor()
{
    // With an empty layout the hit test finds nothing, so a late press cannot reach a browser that
    // is gone. The search text and the tag filter stay for the next time.
    plumbing.patterns.browser = {};
    quillotone::closeDialogSlot (*this, plumbing.patterns.searchEditor);
}

bool PianoRollEditor::stampBrowserPress (float x, float y, bool right)
{
    using quillotone::patternbrowser::Press;
    // Returns true for each kind of press, even where nothing reacts, so the caller sees it as
    // used up.
    auto& p = plumbing.patterns;
    auto& store = quillotone::getStampStore();
    const auto hit = quillotone::patternbrowser::hitTest (p.browser, { x, y });
    switch (hit.press)
    {
        case Press::search:
            if (p.searchEditor != nullptr)
                p.searchEditor->grabKeyboardFocus();
            return true;
        case Press::allChip:
        case Press::tagChip:
            // Pressing the active tag again switches the filter off, as "All" does. Case is
            // ignored: with the filter "Bass", a press on "bass" clears it.
            p.tagFilter = hit.press == Press::allChip || p.tagFilter.equalsIgnoreCase (hit.tag) ? juce::String() : hit.tag;
            mouse.stampWheel.patternListScroll = 0.0f;
            break;
        case Press::card:
            // A right press opens the menu and leaves the selection alone.
            if (right)
                showPatternCardMenu (hit.stampIndex);
            else
            {
                // Set before the audition, which looks the pattern up through this index.
                p.selectedStampIndex = hit.stampIndex;
                auditionSelectedPattern();
            }
            break;
        case Press::openFolder:
        {
            const auto folder = quillotone::userStampFolder();
            folder.createDirectory(); // asked to open even when that failed
            if (p.revealFolder)
                p.revealFolder (folder);
            break;
        }
        case Press::rescan:
            store.rescanStampLibrary();
            // The index pointed into the list before the rescan and could now mean another
            // pattern, so the selection is dropped.
            p.selectedStampIndex = -1;
            mouse.stampWheel.patternListScroll = 0.0f;
            break;
        case Press::none: return true;
    }
    repaint();
    return true;
}

void PianoRollEditor::showPatternCardMenu (int stampIndex)
{
    auto& store = quillotone::getStampStore();
    if (!store.isValidIndex (stampIndex))
        return;
    using E = quillotone::menus::MenuEntry;
    // The entries are greyed for a factory pattern, not left out, so the menu keeps its shape.
    const bool editable = !store.stamps[(size_t) stampIndex].isFactory;
    const quillotone::menus::MenuEntries entries { E::item (quillotone::patternCardRename, "Rename...", editable),
                                                    E::item (quillotone::patternCardEditTags, "Edit Tags...", editable), E::sep(),
                                                    E::item (quillotone::patternCardDelete, "Delete", editable) };
    // The answer arrives later, when the index may have moved. The file identifies the pattern,
    // and the index serves only as a hint.
    const auto file = store.stamps[(size_t) stampIndex].file;
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    quillotone::menus::MenuCallback callback = [safe, stampIndex, file] (int result)
    {
        // A result of 0 means the menu was closed without a choice.
        if (safe == nullptr || result == 0)
            return;
        if (const int index = indexOfStampFile (file, stampIndex); index >= 0)
            safe->performPatternCardMenuAction (index, result);
    };
    auto menu = quillotone::menus::toPopupMenu (entries);
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withMousePosition();
    quillotone::menus::present (menus.presenter, menu, options, std::move (callback));
}

void PianoRollEditor::performPatternCardMenuAction (int stampIndex, int id)
{
    auto& store = quillotone::getStampStore();
    if (!store.isValidIndex (stampIndex))
        return;
    const auto& stamp = store.stamps[(size_t) stampIndex];
    // Copied, because the dialogs' callbacks run after this call has returned and a delete may
    // take the record away while the message still needs its path.
    const auto file = stamp.file;
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    // The rename and tag dialogs look the index up once more when confirmed, as the library may
    // change while they are open. A pattern that is gone gives -1, which the confirm handlers
    // ignore.
    if (id == quillotone::patternCardRename)
        showConfirmDialog ("Rename Pattern", "The name shown in the pattern browser.", "Rename", stamp.name, "Name",
                           [safe, file, stampIndex] (const juce::String& text)
                           {
                               if (safe != nullptr)
                                   safe->onRenamePatternConfirmed (indexOfStampFile (file, stampIndex), text);
                           });
    else if (id == quillotone::patternCardEditTags)
        showConfirmDialog ("Edit Tags", "Separate tags with commas.", "Save", stamp.tags.joinIntoString (", "), "Tags",
                           [safe, file, stampIndex] (const juce::String& text)
                           {
                               if (safe != nullptr)
                                   safe->onEditTagsConfirmed (indexOfStampFile (file, stampIndex), text);
                           });
    else if (id == quillotone::patternCardDelete)
    {
        // After a successful delete the indices behind it may have shifted, so the selection is
        // cleared even if another pattern was selected.
        if (!store.deleteStamp (stampIndex))
            showStatusMessage ("Could not delete the pattern: " + file.getFullPathName(), quillotone::patternEditFailureMs);
        else
            plumbing.patterns.selectedStampIndex = -1;
        repaint();
    }
}

void PianoRollEditor::onRenamePatternConfirmed (int stampIndex, const juce::String& text)
{
    // A name of nothing but spaces changes nothing, and neither does an index that no longer
    // exists. Only a failed write is reported.
    const auto name = text.trim();
    juce::String reason;
    if (name.isEmpty() || !quillotone::getStampStore().isValidIndex (stampIndex))
        return;
    if (!quillotone::getStampStore().renameStamp (stampIndex, name, &reason))
        showStatusMessage (quillotone::stampSaveFailureText (reason), quillotone::patternEditFailureMs);
    repaint();
}

void PianoRollEditor::onEditTagsConfirmed (int stampIndex, const juce::String& text)
{
    if (!quillotone::getStampStore().isValidIndex (stampIndex))
        return;
    // Blank pieces are dropped: " bass, ,Lead " becomes "bass" and "Lead". Empty text gives an
    // empty list, which is passed on as well.
    juce::StringArray pieces, tags;
    pieces.addTokens (text, ",", ""); // no quoting
    for (const auto& piece : pieces)
        if (const auto tag = piece.trim(); tag.isNotEmpty())
            tags.add (tag);
    juce::String reason;
    if (!quillotone::getStampStore().retagStamp (stampIndex, tags, &reason))
        showStatusMessage (quillotone::stampSaveFailureText (reason), quillotone::patternEditFailureMs);
    repaint();
}

//==================================================================================================
// The ghost and the placement.

const quillotone::Stamp* PianoRollEditor::getSelectedPattern()
{
    // The result points straight into the store's list, so use it at once and do not keep it
    // across a change of the library. A pattern without notes counts as none, which spares the
    // callers an empty case.
    const auto& store = quillotone::getStampStore();
    const int index = plumbing.patterns.selectedStampIndex;
    if (!store.isValidIndex (index) || store.stamps[(size_t) index].notes.empty())
        return nullptr;
    return &store.stamps[(size_t) index];
}

// Returns false without a sound when no pattern is selected, there is no processor or the chord
// preview is off.
bool PianoRollEditor::auditionSelectedPattern()
{
    const auto* stamp = getSelectedPattern();
    if (stamp == nullptr || processor == nullptr || !chords.selection.chordPreviewOn)
        return false;
    // The pattern as it sounds from middle C, its curves kept.
    quillotone::live::StampGhost ghost;
    // Pattern pitches are offsets from the row, so an offset of 7 sounds as 67; results beyond
    // 0..127 are held at the limit.
    ghost.row = 60;
    int id = 1;
    for (const auto& s : stamp->notes)
        ghost.notes.push_back ({ id++, std::clamp (60 + s.pitch, 0, 127), s.time, s.length, s.pitchPoints });
    plumbing.stampGhost = std::move (ghost);
    return playStampPreview (2);
}

void PianoRollEditor::drawPatternStampGhost (juce::Graphics& g)
{
    auto& p = plumbing.patterns;
    const auto& st = plumbing.stampTool;
    // Cleared before the early returns, so no label from an earlier paint remains when there is no
    // ghost.
    p.ghostLabel = {};
    p.ghostLabelBox = {};
    const auto* stamp = getSelectedPattern();
    // The ghost belongs to the Stamp tool's Patterns tab. It also gives way to a note drag and to
    // a note that a chord would be stamped on.
    if (state.currentTool != stampToolId || st.panelTab != 1 || stamp == nullptr || st.noteDragOn || getChordStampRootNote() != nullptr)
        return;
    const float mx = st.mouseX, my = st.mouseY;
    // Over the keys or above the note area there is no beat or row to place at.
    if (mx <= (float) view.keyColumnWidth || my <= (float) view.noteAreaTop)
        return;
    // The palette covers the notes, so the mouse over it points at no place in the roll. A panel
    // without a size is not open.
    const auto panel = panels.chordStampPanel;
    if (panel.getWidth() > 0.0f && panel.getHeight() > 0.0f && panel.contains (mx, my))
        return;

    const auto area = view.getNoteArea();
    const double beat = snapBeatNonNegative (view.xToBeat (mx));
    const int row = view.yToNoteNumber (my);
    const auto accent = rollAccent();
    const auto fill = accent.withAlpha ((juce::uint8) 0x40), outline = accent.withAlpha ((juce::uint8) 0x80);
    // The same limit as in placeStampPattern, so the ghost shows the rows the notes will get: row
    // 120 with offset 12 gives 127.
    const auto placed = [row] (const quillotone::StampNote& s) { return std::clamp (row + s.pitch, 0, 127); };

    // Tuned keys: the 12-key grid under a loaded tuning shifts each note by the tuning's cents, the
    // root being the lowest placed pitch class.
    const bool tuned = state.tuningSnapOn && state.hasActiveTuning && !view.isEdoMode();
    // 127 is the highest value a placed pitch can have, so the first note always fits under it.
    // Notes at 64, 62 and 67 give 62, and 62 % 12 = 2 is the root.
    int root = 127;
    for (const auto& s : stamp->notes)
        root = std::min (root, placed (s));
    root %= 12;
    // An equal-division grid: the notes a click would make, fitted as the chord tones are.
    std::vector<NoteData> fitted;
    if (!tuned && isTuningSnapActive())
    {
        // One entry per pattern note and in the same order, because the drawing below matches the
        // fitted notes to the pattern's by index.
        std::vector<NoteData> notes;
        for (const auto& s : stamp->notes)
        {
            NoteData n;
            n.noteNumber = placed (s);
            n.microPitch = s.microPitch;
            n.startBeat = beat + s.time;
            n.lengthBeats = s.length;
            n.velocity = s.velocity;
            n.pitchPoints = s.pitchPoints;
            notes.push_back (std::move (n));
        }
        fitted = quillotone::conformStampNotes (*this, notes, nullptr);
    }

    {
    juce::Graphics::ScopedSaveState save (g);
    // Only the notes are clipped; the label is drawn after this block and may leave the note area.
    g.reduceClipRegion (juce::Rectangle<float> (area[0], area[1], area[2], (float) getHeight() - area[1]).toNearestInt());
    const float ppb = view.getPixelsPerBeat(), rowH = view.getRowHeight();
    for (size_t i = 0; i < stamp->notes.size(); ++i)
    {
        const auto& s = stamp->notes[i];
        const int pitch = placed (s);
        const float x = view.beatToX (beat + s.time), width = (float) s.length * ppb;
        const float y = view.noteNumberToY (pitch);
        // Null when no fitting was done, and then the pattern's own values are drawn.
        const NoteData* fit = i < fitted.size() ? &fitted[i] : nullptr;
        // The shift is in semitones: a tuning of 14 cents gives 0.14. For a fitted note without a
        // curve of its own, the fit's first curve value is added to the micro pitch, so 0.1 and
        // -0.3 give -0.2.
        double shift = 0.0;
        if (tuned)
            shift = quillotone::tuningCentsForNote (state.activeTuning, pitch, root, state.tuningReferenceHz) / 100.0;
        else if (fit != nullptr)
            shift = s.microPitch + (s.pitchPoints.empty() && !fit->pitchPoints.empty() ? fit->pitchPoints.front().value : 0.0);
        const float dy = view.pitchSpanToPixels ((double) pitch, shift);
        // A fitted curve replaces only a curve the pattern already had. A flat note stays a flat
        // body, as its fit is already in the shift.
        const auto& curve = fit != nullptr && !fit->pitchPoints.empty() && !s.pitchPoints.empty() ? fit->pitchPoints : s.pitchPoints;
        if (curve.empty())
        {
            const juce::Rectangle<float> r (x, y + dy, width, rowH);
            g.setColour (fill);
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (outline);
            g.drawRoundedRectangle (r, 2.0f, 1.0f);
            continue;
        }
        // Point times are fractions of the note. With a first point at 0.25 and a width of 100 the
        // line runs from x + 26 to x + 99, one pixel in at each end.
        const double t0 = curve.front().time;
        const float startX = x + (float) t0 * width + 1.0f, endX = x + width - 1.0f;
        const float span = endX - startX;
        if (span < 1.0f)
            continue;
        // One step per 6 pixels but at least 12, so short notes still show a smooth bend.
        const int steps = std::max (12, (int) std::floor (span / 6.0f));
        juce::Path path;
        for (int k = 0; k <= steps; ++k)
        {
            const double t = t0 + (1.0 - t0) * k / steps;
            const float px = startX + span * (float) k / (float) steps;
            const float py = y + dy + rowH * 0.5f + view.semitoneSpanToPixels (evaluatePitchPoints (curve, t));
            if (k == 0)
                path.startNewSubPath (px, py);
            else
                path.lineTo (px, py);
        }
        // The band is at least 1.5 pixels thick, so it stays visible when the rows are very low.
        juce::Path band;
        juce::PathStrokeType (std::max (rowH * state.defaultLineWidthFraction, 1.5f), juce::PathStrokeType::curved,
                              juce::PathStrokeType::rounded)
            .createStrokedPath (band, path);
        g.setColour (fill);
        g.fillPath (band);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    }

    p.ghostLabel = stamp->name + " | " + juce::String (stamp->noteCount) + " notes";
    const juce::Font font (12.0f);
    const float bw = font.getStringWidthFloat (p.ghostLabel) + 16.0f, bh = 22.0f;
    // The label sits right of and above the mouse. In a roll 800 wide with the mouse at 700, a
    // label 120 wide would end at 838, so it moves to 700 - 120 - 8 = 572. Near the top it drops
    // below the mouse.
    float bx = mx + 18.0f, by = my - 30.0f;
    if (bx + bw > (float) getWidth())
        bx = mx - bw - 8.0f;
    if (by < (float) view.noteAreaTop)
        by = my + 20.0f;
    p.ghostLabelBox = { bx, by, bw, bh };
    g.setColour (juce::Colour (0xEE0F172A));
    g.fillRoundedRectangle (p.ghostLabelBox, 5.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (p.ghostLabelBox, 5.0f, 1.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
    g.drawText (p.ghostLabel, p.ghostLabelBox.reduced (4.0f, 0.0f), juce::Justification::centred, false);
}

bool PianoRollEditor::placeStampPattern (double beat, int pitch)
{
    const auto* selected = getSelectedPattern();
    if (selected == nullptr)
        return false;
    const quillotone::Stamp stamp = *selected; // a copy: nothing below may change the library, but be sure
    // Taken before the first insertion, so a single undo removes the whole pattern.
    sequence->pushUndoState();
    std::set<int> ids;
    sequence->beginBatch();
    for (const auto& s : stamp.notes)
    {
        NoteData n;
        n.noteNumber = std::clamp (pitch + s.pitch, 0, 127);
        // Notes that would start before the roll's beginning are pulled to beat 0 with their
        // length unchanged.
        n.startBeat = std::max (0.0, beat + s.time);
        n.lengthBeats = s.length;
        n.velocity = s.velocity;
        n.microPitch = s.microPitch;
        n.pitchPoints = s.pitchPoints;
        // A stable sort keeps points of equal time in their order, so a sudden jump in the curve
        // is not turned round.
        std::stable_sort (n.pitchPoints.begin(), n.pitchPoints.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
        // The curve keeps the sounding pitch inside 0..127 with its note.
        for (auto& pt : n.pitchPoints)
            pt.value = std::clamp (pt.value, -(double) n.noteNumber - n.microPitch, 127.0 - n.noteNumber - n.microPitch);
        // Copies a lane sorted by time. An empty one leaves the note's lane and its edited mark as
        // they were, so the mark is set only where the pattern brings data.
        const auto lane = [] (std::vector<PitchPoint>& out, bool& edited, const std::vector<PitchPoint>& in)
        {
            if (in.empty())
                return;
            out = in;
            std::stable_sort (out.begin(), out.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
            edited = true;
        };
        lane (n.pressurePoints, n.pressureEdited, s.pressurePoints);
        lane (n.slidePoints, n.slideEdited, s.slidePoints);
        lane (n.panPoints, n.panEdited, s.panPoints);
        const int id = sequence->insertNote (n);
        // A negative id means the note was not inserted; it is skipped so that the defaults and
        // the tuning below only meet real notes.
        if (id < 0)
            continue;
        applyNoteDefaults (id);
        applyRowColourToNote (id, n.noteNumber);
        ids.insert (id);
    }
    // Runs over the new notes alone and before the batch ends, so the fitting belongs to the same
    // change as the insertion.
    quillotone::applyTuningSnapToNotes (*this, ids);
    sequence->endBatch();
    resyncFromSequence();
    repaint();
    // False when not a single note went in.
    return !ids.empty();
}

//==================================================================================================
// The Save as Pattern form.

void PianoRollEditor::showSaveStampDialog()
{
    std::vector<NoteData> chosen;
    for (const auto& n : sequence->getNotes())
        if (state.selection.noteIds.count (n.id) != 0)
            chosen.push_back (n);
    // Without selected notes there is nothing to save, and the form does not open.
    if (chosen.empty())
        return;
    auto& p = plumbing.patterns;
    // Captured when the form opens, so what is saved does not depend on later changes to the
    // selection or the notes. The name, tags and error of an earlier form are reset with it.
    p.pendingStamp = quillotone::captureStampFromNotes (chosen);
    p.pendingName = {};
    p.pendingTags.clear();
    p.formError = {};
    panels.saveStampDialogOpen = true;

    // A field left from an earlier form is closed first, so there is one name field at a time.
    quillotone::closeDialogSlot (*this, p.nameEditor);
    auto e = std::make_unique<juce::TextEditor> ("stampName");
    e->setComponentID ("stampName");
    styleEditor (*e, juraMediumFont (12.0f), "Enter pattern name...");
    e->setIndents (6, 0);
    e->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0D1117));
    e->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF3D4A62));
    e->setColour (juce::TextEditor::focusedOutlineColourId, rollAccent());
    auto* editor = e.get();
    e->onTextChange = [this, editor] { plumbing.patterns.pendingName = editor->getText(); };
    e->onReturnKey = [this] { saveStampFromForm(); };
    e->onEscapeKey = [this] { closeSaveStampDialog(); };
    p.nameEditor = std::move (e);
    addAndMakeVisible (*p.nameEditor);
    // Laid out here as well as in the painter, so the field has its place before the first paint.
    p.form = quillotone::saveform::layout ((float) getWidth(), (float) getHeight(), quillotone::getStampStore().tags, p.pendingTags);
    p.nameEditor->setBounds (p.form.nameField.toNearestInt());
    repaint();
}

void PianoRollEditor::closeSaveStampDialog()
{
    // The captured pattern and its tags are left alone; showSaveStampDialog resets them when the
    // form opens again.
    panels.saveStampDialogOpen = false;
    // Deleted later: the editor's own Return or Escape may be what closes the form.
    quillotone::closeDialogSlot (*this, plumbing.patterns.nameEditor);
    repaint();
}

void PianoRollEditor::drawSaveStampDialog (juce::Graphics& g)
{
    auto& p = plumbing.patterns;
    if (!panels.saveStampDialogOpen)
        return;
    // Redone on each paint, so the form follows the roll's size and the tags chosen since.
    p.form = quillotone::saveform::layout ((float) getWidth(), (float) getHeight(), quillotone::getStampStore().tags, p.pendingTags);
    quillotone::saveform::PaintInputs in;
    in.pending = &p.pendingStamp;
    in.pendingTags = p.pendingTags;
    in.errorText = p.formError;
    in.nameEditorShown = p.nameEditor != nullptr;
    quillotone::saveform::paint (g, p.form, in, rollAccent());
    if (auto* e = p.nameEditor.get())
    {
        e->setBounds (p.form.nameField.toNearestInt());
        e->toFront (false);
        // Focus is taken only while the name is still empty. Once something has been typed, the
        // form no longer pulls the focus back on each paint.
        if (!e->hasKeyboardFocus (false) && p.pendingName.isEmpty() && e->isShowing())
            e->grabKeyboardFocus();
    }
}

bool PianoRollEditor::saveStampFormPress (float x, float y)
{
    using quillotone::saveform::Press;
    // While the form is open each press is used up by it, even one beside it, which closes the
    // form; the notes behind never see it.
    if (!panels.saveStampDialogOpen)
        return false;
    auto& p = plumbing.patterns;
    // Laid out anew before the test, so the chip number found below matches the chips as they are
    // now.
    p.form = quillotone::saveform::layout ((float) getWidth(), (float) getHeight(), quillotone::getStampStore().tags, p.pendingTags);
    int chip = -1;
    switch (quillotone::saveform::hitTest (p.form, { x, y }, &chip))
    {
        case Press::outside:
        case Press::cancel: closeSaveStampDialog(); break;
        case Press::nameField:
            if (p.nameEditor != nullptr)
                p.nameEditor->grabKeyboardFocus();
            break;
        case Press::chip:
        {
            const auto& tag = p.form.chips[(size_t) chip].tag;
            // A press toggles the tag. Case is ignored, so a tag typed as "Lead" is taken off by
            // the chip "lead".
            const int at = p.pendingTags.indexOf (tag, true);
            if (at >= 0)
                p.pendingTags.remove (at);
            else
                p.pendingTags.add (tag);
            repaint();
            break;
        }
        case Press::add:
        {
            // The dialog answers later, when the roll may already be gone.
            juce::Component::SafePointer<PianoRollEditor> safe (this);
            showConfirmDialog ("Add Tag", "A word to find this pattern by in the browser.", "Add", {}, "Tag",
                               [safe] (const juce::String& text)
                               {
                                   if (safe != nullptr)
                                       safe->onAddTagConfirmed (text);
                               });
            break;
        }
        case Press::save: saveStampFromForm(); break;
        case Press::inside: break;
    }
    return true;
}

bool quillotone::addDraftTagFromPrompt (juce::StringArray& draftTags, const juce::String& text, TagPromptPanel panel)
{
    // Only the browser's prompt turns the tag to lower case: " Lead " becomes "lead" there and
    // "Lead" in the save form. Blank text adds nothing and gives false.
    auto tag = text.trim();
    if (panel == TagPromptPanel::browser)
        tag = tag.toLowerCase();
    if (tag.isEmpty())
        return false;
    draftTags.add (tag);
    return true;
}

void PianoRollEditor::onAddTagConfirmed (const juce::String& text)
{
    quillotone::addDraftTagFromPrompt (plumbing.patterns.pendingTags, text, quillotone::TagPromptPanel::saveForm);
    repaint();
}

bool PianoRollEditor::saveStampFromForm()
{
    // Reached from the Save button and from Return, in the field or through saveStampFormKey.
    // False means the form was not open or the pattern could not be written.
    auto& p = plumbing.patterns;
    auto& store = quillotone::getStampStore();
    if (!panels.saveStampDialogOpen)
        return false;
    // Read from the field once more, so what is saved is exactly what the field shows.
    if (p.nameEditor != nullptr)
        p.pendingName = p.nameEditor->getText();
    auto name = p.pendingName;
    // An empty name is replaced by a numbered one: with 4 patterns in the library it is "Pattern
    // 5".
    if (name.isEmpty())
        name = "Pattern " + juce::String (store.stampCount() + 1);
    p.pendingStamp.name = name;
    p.pendingStamp.tags = p.pendingTags;
    juce::String reason;
    // A stamp that could not be written is not listed, and the form stays to say so.
    if (!store.saveStamp (p.pendingStamp, &reason))
    {
        p.formError = quillotone::stampSaveFailureText (reason);
        repaint();
        return false;
    }
    // With the Stamp tool in hand the new pattern is ready to place at once. Taking the last index
    // relies on the store adding a saved pattern at the end of its list.
    if (state.currentTool == stampToolId)
    {
        plumbing.stampTool.panelTab = 1;
        p.selectedStampIndex = store.stampCount() - 1;
    }
    closeSaveStampDialog();
    return true;
}

bool quillotone::saveStampFormKey (PianoRollEditor& roll, const juce::KeyPress& key)
{
    // For keys that reach the roll and not the name field while the form is open. True tells the
    // caller that the key is used up, so typing a name cannot set off the roll's shortcuts.
    auto* field = roll.getPlumbing().patterns.nameEditor.get();
    if (!roll.getPanels().saveStampDialogOpen || field == nullptr)
        return false;
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        roll.closeSaveStampDialog();
    else if (key.isKeyCode (juce::KeyPress::returnKey))
        roll.saveStampFromForm();
    else
    {
        // The field gets the focus and this key too; otherwise the first letter typed would be
        // lost.
        field->grabKeyboardFocus();
        field->keyPressed (key);
    }
    return true;
}
