/*
 * Swaps one note for a stack of detuned voices that live in the sequence as real notes until the
 * user keeps or cancels them. The state sits in t.keys.unison: a copy of the source note, its id,
 * the voice count, the spread and the ids of the inserted voices. Opening stores an undo step and
 * removes the source note; each rebuild then deletes the listed voices and inserts new ones.
 * Applying drops that state and leaves the notes, while cancelling deletes them and restores the
 * copy. Applying and cancelling do nothing unless a preview is active.
 */
#include "pianoroll/keys/UnisonPreview.h"

#include "ui/StyleFonts.h"
#include "model/UnisonNotes.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/menus/RollMenus.h"
#include "settings/AppSettings.h"

namespace quillotone
{
namespace
{
    void removePreviewVoices (KeyTarget& t)
    {
        for (int id : t.keys.unison.previewIds)
            t.roll.sequence.removeNote (id); // an id gone meanwhile is skipped
        t.keys.unison.previewIds.clear();
    }

    // The first id becomes the primary note; an empty list leaves nothing selected and the primary
    // at -1.
    void selectOnly (KeyTarget& t, const std::vector<int>& ids)
    {
        auto& sel = t.roll.state.selection;
        sel.clear();
        for (int id : ids)
            sel.noteIds.insert (id);
        sel.primaryNoteId = ids.empty() ? -1 : ids.front();
    }

    void refresh (KeyTarget& t)
    {
        t.roll.resync();
        t.roll.repaint();
    }
} // namespace

bool openUnisonPreview (KeyTarget& t, int noteId)
{
    const auto note = t.roll.sequence.findNote (noteId);
    if (!note)
        return false;
    auto& u = t.keys.unison;
    u = {};
    u.active = true;
    u.sourceNote = *note;
    u.sourceNoteId = noteId;
    // The stored count may lie outside the tool's range, so it is limited here: 1 becomes 2 and 12
    // becomes 9.
    u.voices = juce::jlimit (2, 9, AppSettings::instance().quickDetuneVoices);
    u.spread = 0.0;
    u.depthCurve = { PitchPoint { 0.0, 1.0 }, PitchPoint { 1.0, 1.0 } };
    // The tool's one undo step: apply keeps everything after it; cancel forgets it again, and the
    // redo list it set aside comes back as it was.
    t.roll.sequence.pushUndoStateKeepingRedo();
    u.undoDepthAtOpen = t.roll.sequence.getUndoDepth();
    t.roll.sequence.removeNote (noteId);
    rebuildUnisonPreview (t);
    return true;
}

void rebuildUnisonPreview (KeyTarget& t)
{
    auto& u = t.keys.unison;
    removePreviewVoices (t);
    std::vector<NoteData> voices;
    // With the spread at practically 0, as right after opening, no stack is built and the list
    // stays empty.
    if (u.spread > 0.0001)
        voices = buildUnisonNotes (u.sourceNote, u.voices, u.spread, u.depthCurve);
    // The source note was removed on opening, so a plain copy stands in whenever there are no
    // voices; the preview thus has at least one note.
    if (voices.empty())
        voices.push_back (u.sourceNote);
    for (auto& v : voices)
        u.previewIds.push_back (t.roll.sequence.insertNote (std::move (v)));
    selectOnly (t, u.previewIds);
    u.lastSpread = u.spread;
    u.lastVoices = u.voices;
    refresh (t);
}

bool handleUnisonPreviewKey (KeyTarget& t, const juce::KeyPress& key)
{
    auto& u = t.keys.unison;
    if (!u.active)
        return false;
    // Enter and Esc count only without modifiers, whereas Up and Down work with them too.
    const bool plain = !key.getModifiers().isAnyModifierKeyDown();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey && plain)
        return applyUnisonPreview (t), true;
    if (code == juce::KeyPress::escapeKey && plain)
        return clearUnisonPreview (t), true;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // At a limit the key is still taken and the same count is rebuilt: Up at 9 stays at 9.
        u.voices = code == juce::KeyPress::upKey ? std::min (u.voices + 1, 9) : std::max (u.voices - 1, 2);
        rebuildUnisonPreview (t);
        return true;
    }
    return false;
}

void applyUnisonPreview (KeyTarget& t)
{
    auto& u = t.keys.unison;
    if (!u.active)
        return;
    auto& settings = AppSettings::instance();
    settings.quickDetuneVoices = juce::jlimit (2, 9, u.voices);
    settings.quickDetuneSpread = u.spread;
    settings.save();
    // The ids must be read before the reset below, which forgets them and so turns the voices into
    // ordinary notes.
    selectOnly (t, u.previewIds);
    u = {};
    t.mouse.hint = {};
    t.roll.component.setMouseCursor (juce::MouseCursor::NormalCursor);
    refresh (t);
}

void clearUnisonPreview (KeyTarget& t)
{
    auto& u = t.keys.unison;
    if (!u.active)
        return;
    // The voices go and the source note returns as it was, with its id; edits made meanwhile stay.
    // The tool's step goes too while nothing came after it, and no redo entry is left behind.
    auto& sequence = t.roll.sequence;
    {
        ModelBatch batch (sequence);
        removePreviewVoices (t);
        // A note that already has the source id is left alone, so the id does not occur twice.
        if (!sequence.findNote (u.sourceNoteId))
            sequence.restoreNotes ({ u.sourceNote });
    }
    if (sequence.getUndoDepth() == u.undoDepthAtOpen)
        sequence.dropNewestUndoStep();
    // Copied out because the reset on the next line clears it, and the selection below still needs
    // it.
    const int sourceId = u.sourceNoteId;
    u = {};
    t.mouse.hint = {};
    t.roll.component.setMouseCursor (juce::MouseCursor::NormalCursor);
    t.roll.resync();
    selectOnly (t, { sourceId });
    refresh (t);
}

juce::Rectangle<float> drawUnisonButton (UnisonButtonRow& row, juce::Graphics& g, float width, const juce::String& text,
                                         bool active, juce::Colour colour)
{
    const juce::Rectangle<float> r (row.x, row.y, width, row.height);
    // The uint8 cast picks the 0..255 form of withAlpha: 0x59 is 89 of 255, about 35 % opaque.
    g.setColour (active ? colour.withAlpha ((juce::uint8) 0x59) : juce::Colour (0x12FFFFFFu));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (active ? colour.withAlpha ((juce::uint8) 0xE6) : juce::Colour (0x22FFFFFFu));
    g.drawRoundedRectangle (r, 4.0f, 0.8f);
    g.setColour (juce::Colours::white);
    g.setFont (sairaSemiBoldFont (9.5f));
    g.drawText (text, r, juce::Justification::centred, false);
    // The caller's row is changed so that the next button follows on: from x 10, a width of 30 and
    // a gap of 4 give 44.
    row.x += width + row.gap;
    return r;
}

} // namespace quillotone
