/*
 * Builds the context menu of a note from a snapshot of the roll and carries out the item picked
 * from it. makeSelectionMenuContext works out what lies under the click, buildNoteMenu turns that
 * into entries, and handleNoteMenuResult either calls an edit itself or sets up the selection and
 * t.menus.entryRange and runs a named roll command. That order matters, since the range has to be
 * in place before the command starts. The answer comes back through a callback that makes a new
 * MenuTarget from the roll, because the menu can outlive the one it was shown with. Ghosted notes
 * have a small menu and handler of their own.
 */
#include "pianoroll/menus/NoteMenu.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/keys/RollCommands.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteSolo.h"
#include "pianoroll/core/DuplicateNotes.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "settings/ToolCatalog.h"
#include "pianoroll/menus/MenuEntries.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone
{
    // Hands the name to the roll's command runner, so a menu item goes through the same code as
    // any other caller of that command.
    void MenuTarget::runEntryPoint (const juce::String& name)
    {
        auto target = keyTarget();
        runRollCommand (target, name);
    }
} // namespace quillotone

namespace quillotone::menus
{
    namespace
    {
        // Tool catalogue ids whose keys the labels show.
        constexpr int joinTool = 7, strumTool = 10, chopTool = 11, unisonTool = 12;

        // Looked up each time a menu is built, so the label follows the catalogue and no key is
        // written into the text here.
        juce::String key (int tool) { return ToolCatalog::instance().getToolKeyLabel (tool); }

        // The expression panel's lane for the lane simplify item: 1 Pressure, 2 Slide, 3 Pan, else 0.
        int shownNoteLane (const MenuTarget& t)
        {
            const auto& lanes = t.keys.lanes;
            return lanes.showsNoteLane() ? lanes.shownKind : 0;
        }

        // (i, i + 1) for the first pitch-point segment holding u, else (-1, -1).
        std::pair<int, int> segmentAt (const std::vector<PitchPoint>& points, float u)
        {
            // Both ends count as inside, so a time shared by two segments goes to the earlier one:
            // with points at 0, 0.5 and 1, u = 0.5 gives (0, 1). The cast to int and the i + 1
            // test make a list of no points or one point skip the loop.
            for (int i = 0; i + 1 < (int) points.size(); ++i)
                if (points[(size_t) i].time <= u && u <= points[(size_t) (i + 1)].time)
                    return {i, i + 1};
            return {-1, -1};
        }
    } // namespace

    // Gathers all that depends on the click in one place, so that the builder and the handler can
    // work from the same answers. When the clicked note is no longer in the local list, the fields
    // about its curve, LFO and chop keep their defaults.
    SelectionMenuContext makeSelectionMenuContext (MenuTarget& t, int noteId, juce::Point<float> click)
    {
        SelectionMenuContext c;
        c.clickedId = noteId;
        c.click = click;
        // An empty selection counts as 1, so the labels read "1 note" and never "0 notes".
        c.count = std::max ((int) t.selection().size(), 1);
        const auto& notes = t.roll.model.localNotes;
        const auto* n = t.findLocal (noteId);
        // The clicked note counts here even when it is not selected.
        for (const auto& note : notes)
            if ((t.selection().count (note.id) != 0 || note.id == noteId) && !note.pitchPoints.empty())
                c.anyPitchPoints = true;
        if (n != nullptr)
        {
            const auto& v = t.roll.view;
            const float x0 = v.beatToX (n->startBeat);
            const float width = v.beatToX (n->startBeat + n->lengthBeats) - x0;
            // The click as a fraction of the note's length. For a note drawn from x = 100 to 300,
            // a click at 150 gives 50 / 200 = 0.25, and clicks beyond either edge are held to 0 or
            // 1. A note with no width gives 0 instead of a division by zero.
            c.u = width > 0.0f ? juce::jlimit (0.0f, 1.0f, (click.x - x0) / width) : 0.0f;
            const auto& points = n->pitchPoints;
            c.needsEndpoints = points.size() < 2;
            // Picks the pair of points a new LFO would span. With fewer than two points there is
            // no segment yet, so the pair names the endpoints 0 and 1, which the addLfo case
            // creates before it uses them. Otherwise it is the segment under the click, or the
            // whole curve when the click falls before the first point or after the last.
            if (points.size() < 2)
                std::tie (c.lfoFirst, c.lfoLast) = std::pair {0, 1};
            else if (const auto seg = segmentAt (points, c.u); seg.first >= 0)
                std::tie (c.lfoFirst, c.lfoLast) = seg;
            else
                std::tie (c.lfoFirst, c.lfoLast) = std::pair {0, (int) points.size() - 1};
            // The first LFO whose range holds the click wins when several overlap. The loop
            // condition ends the search at that hit, which relies on lfoIndex starting out
            // negative.
            for (int i = 0; i < (int) n->pitchLfos.size() && c.lfoIndex < 0; ++i)
                if (n->pitchLfos[(size_t) i].startTime <= c.u && c.u <= n->pitchLfos[(size_t) i].endTime)
                    c.lfoIndex = i;
            c.hasChop = n->chopOn;
            // Unlike the LFO pair above, the segment has no fallback: a click outside the curve's
            // points gives (-1, -1).
            if (points.size() >= 2)
                std::tie (c.segmentFirst, c.segmentSecond) = segmentAt (points, c.u);
        }
        // The duplicate marks as the painter finds them, worked out afresh on a copy of the scan
        // so that building the menu changes nothing of the roll's.
        DuplicateNotes marks;
        const auto& sel = t.roll.state.selection;
        const auto version = t.roll.model.seenSequenceVersion;
        // The complement differs from the real key in every bit, so find() cannot mistake this new
        // object for one that has already scanned this state. A fixed starting value could happen
        // to match.
        marks.scanKey = ~duplicateScanKeyOf (version, sel.noteIds, sel.primaryNoteId); // always scans
        marks.find (notes, version, sel.noteIds, sel.primaryNoteId);
        c.anyDuplicates = !marks.duplicateNoteIds.empty() || !marks.notesWithDuplicates.empty();
        for (const auto& note : notes)
        {
            const bool marked = marks.duplicateNoteIds.count (note.id) != 0 || marks.notesWithDuplicates.count (note.id) != 0;
            // Takes the first marked note in list order that is under the click. That can be the
            // clicked note itself, in which case buildNoteMenu leaves the "underneath" item out.
            if (marked && notehits::isOnNoteOrCurve (t.roll.view, note, click.x, click.y, false))
            {
                c.underneathId = note.id;
                break;
            }
        }
        return c;
    }

    // A click inside the selection means the whole selection; a click outside it means the clicked
    // note alone, and the selection is left as it is. This differs from edits::selectionPlus,
    // which joins the two.
    std::vector<int> menuTargetIds (MenuTarget& t, int clickedId)
    {
        const auto& selection = t.selection();
        if (selection.count (clickedId) != 0)
            return {selection.begin(), selection.end()};
        return {clickedId};
    }

    // Maps an item to the roll command that does its work. The strings have to match the names
    // runRollCommand knows, so a command renamed there must be renamed here too. Adding and
    // editing an LFO share one command and differ only in the range set beforehand. Ids that are
    // carried out without a command end in the default, which the handler skips.
    const char* noteMenuEntryPoint (int id)
    {
        switch (id)
        {
            case arpeggiate: return "Arpeggiate";
            case strum: return "Strum";
            case join: return "Join";
            case tune: return "Tune";
            case simplifyPitch: return "Simplify";
            case simplifyLane: return "Simplify Expression";
            case deleteLfos: return "Delete LFOs";
            case unison: return "Unison";
            case flipVertical: return "Flip Vertical";
            case flipHorizontal: return "Flip Horizontal";
            case adjustTiming: return "Adjust Timing";
            case freeTransform: return "Free Transform";
            case quantize: return "Quantize";
            case addLfo: return "LFO on Range";
            case editLfo: return "LFO on Range";
            case chop: return "Chop on Range";
            case editChop: return "Chop";
            case saveAsPattern: return "Save as Pattern";
            case joinPoints: return "Join Points";
            case removeDuplicates: return "Remove Duplicates";
            default: return "";
        }
    }

    // Only reads the roll, so it can be called without showing anything. Items that make no sense
    // for the click are left out, while those that merely lack something to work on stay in the
    // list disabled, which keeps the menu's layout steady.
    MenuEntries buildNoteMenu (MenuTarget& t, const SelectionMenuContext& c)
    {
        std::vector<const NoteData*> notes;
        // These point into localNotes, so they hold only while that list is unchanged; nothing in
        // this function may resync the roll.
        for (const auto& n : t.roll.model.localNotes)
            if (t.selection().count (n.id) != 0)
                notes.push_back (&n);
        const auto* clicked = t.findLocal (c.clickedId);
        const juce::String n (c.count);
        const juce::String suffix = c.count == 1 ? " note" : " notes";
        const bool anyGhosted = std::any_of (notes.begin(), notes.end(), [] (const NoteData* d) { return d->ghosted; });
        // Either kind of LFO, on pitch or on expression, is enough to enable "Delete LFOs".
        const bool lfos = std::any_of (notes.begin(), notes.end(), [] (const NoteData* d) { return !d->pitchLfos.empty() || !d->exprLfos.empty(); });
        const bool points = c.anyPitchPoints;
        using E = MenuEntry;
        MenuEntries m;
        if (t.mouse.selectedPoints.size() >= 2)
        {
            m.push_back (E::item (joinPoints, "Join Points  (" + key (joinTool) + ")"));
            m.push_back (E::sep());
        }
        if (c.underneathId >= 0 && c.underneathId != c.clickedId)
            m.push_back (E::item (selectUnderneath, "Select note underneath"));
        if (c.anyDuplicates)
        {
            m.push_back (E::item (removeDuplicates, c.count == 1 ? "Remove duplicate notes" : "Remove duplicates in selection"));
            m.push_back (E::sep());
        }
        m.push_back (E::item (deleteNotes, "Delete " + n + suffix));
        m.push_back (E::sep());
        m.push_back (E::item (cut, "Cut  (Ctrl+X)"));
        m.push_back (E::item (copy, "Copy  (Ctrl+C)"));
        m.push_back (E::item (paste, "Paste  (Ctrl+V)", !t.keys.clipboard.empty()));
        const juce::String duplicate = juce::String ("Duplicate ") + (t.roll.state.rulerRange.active ? "to Ruler Selection" : "After");
        m.push_back (E::item (duplicateAfter, duplicate));
        m.push_back (E::item (duplicateLinked, duplicate + "  (Smart-Linked)"));
        m.push_back (E::sep());
        // An LFO under the click brings its edit, bake and delete items in place of the one that
        // adds a new LFO. With neither an LFO nor a point pair, as when the note is gone, both
        // groups are left out.
        if (c.lfoIndex < 0 && c.lfoFirst >= 0)
        {
            m.push_back (E::item (addLfo, "LFO...  (Ctrl+L)"));
            m.push_back (E::sep());
        }
        else if (c.lfoIndex >= 0)
        {
            m.push_back (E::item (editLfo, "Edit LFO..."));
            m.push_back (E::item (bakeLfo, "Bake LFO to Points"));
            m.push_back (E::item (deleteLfo, "Delete LFO"));
            m.push_back (E::sep());
        }
        if (!c.hasChop)
            m.push_back (E::item (chop, "Chop...  (Ctrl+" + key (chopTool) + ")"));
        else
        {
            m.push_back (E::item (editChop, "Edit Chop..."));
            m.push_back (E::item (bakeChop, "Bake Chop"));
            m.push_back (E::item (deleteChop, "Delete Chop"));
        }
        m.push_back (E::item (saveChopRhythm, "Save as Chop Rhythm..."));
        m.push_back (E::sep());
        m.push_back (E::item (quantize, "Quantize...  (Shift+Q)"));
        m.push_back (E::item (adjustTiming, "Adjust Timing...  (Ctrl+Shift+T)"));
        m.push_back (E::item (arpeggiate, "Arpeggiate " + n + suffix));
        m.push_back (E::item (strum, "Strum " + n + suffix + "  (Ctrl+" + key (strumTool) + ")"));
        m.push_back (E::item (join, "Join " + n + suffix + "  (" + key (joinTool) + ")"));
        if (c.count >= 2)
            m.push_back (E::item (tune, "Tune " + n + " notes (JI)"));
        m.push_back (E::item (unison, "Detuned Unison...  (" + key (unisonTool) + ")"));
        m.push_back (E::sep());
        m.push_back (E::item (setPitch, "Set Pitch..."));
        m.push_back (E::item (copyPitch, "Copy Pitch"));
        // A negative value stands for no copied pitch. Zero is a pitch like any other, hence >=
        // and not >.
        m.push_back (E::item (pastePitch, "Paste Pitch", t.menus.pitchClipboard >= 0.0));
        m.push_back (E::item (simplifyPitch, "Simplify Pitch Points  (Ctrl+Q)"));
        // The range test also guards the index into names, whose slot 0 is there only so that lane
        // numbers can be used directly.
        if (const int lane = shownNoteLane (t); lane >= 1 && lane <= 3)
        {
            static const char* const names[] = {"", "Pressure", "Slide", "Pan"};
            m.push_back (E::item (simplifyLane, juce::String ("Simplify ") + names[lane] + " Points  (Ctrl+Q)"));
        }
        m.push_back (E::item (captureVibrato, "Convert vibrato to LFO", points));
        m.push_back (E::item (polishTake, "Polish Take", points));
        m.push_back (E::item (removePitchPoints, "Remove Pitch Points", points));
        m.push_back (E::item (deleteLfos, "Delete LFOs", lfos));
        m.push_back (E::item (alignNoteOn, "Align Note-On  (N)", points));
        if (points)
            m.push_back (E::item (convertToMidi, "Convert to Standard MIDI"));
        m.push_back (E::sep());
        m.push_back (E::item (changeDesign, c.count < 2 ? juce::String ("Change Design...") : "Change Design (" + n + " notes)..."));
        if (clicked != nullptr && clicked->customColours)
            m.push_back (E::item (resetColour, "Reset Color"));
        {
            // The tick and the reset item follow the clicked note, even when the selected notes
            // have other values. Without that note the menu shows full opacity.
            const float opacity = clicked != nullptr ? clicked->opacity : 1.0f;
            static const std::pair<const char*, float> levels[] = {{"100%", 1.0f}, {"75%", 0.75f}, {"50%", 0.5f}, {"25%", 0.25f}, {"10%", 0.1f}};
            MenuEntries sub;
            // The ids run on from opacityFull in the order of this table, and the handler's own
            // table of values must keep the same order. The tolerance allows for float storage:
            // 0.505 still ticks "50%", while 0.6 ticks nothing.
            for (int i = 0; i < 5; ++i)
                sub.push_back (E::item (opacityFull + i, levels[i].first, true, std::abs (opacity - levels[i].second) < 0.01f));
            sub.push_back (E::sep());
            sub.push_back (E::item (opacityReset, "Reset to Full", opacity < 0.999f));
            m.push_back (E::sub ("Opacity", std::move (sub)));
        }
        {
            const int channel = clicked != nullptr ? clicked->outputChannel : 0;
            MenuEntries sub;
            sub.push_back (E::item (channelAuto, "Auto", true, channel == 0));
            sub.push_back (E::sep());
            // The channel number is added to channelAuto to make the id, so the fifteen ids after
            // channelAuto must stay free for this submenu. The handler subtracts it again.
            for (int ch = 1; ch <= 15; ++ch)
                sub.push_back (E::item (channelAuto + ch, "Channel " + juce::String (ch), true, channel == ch));
            m.push_back (E::sub (channel < 1 ? juce::String ("Channel") : "Channel  (" + juce::String (channel) + ")", std::move (sub)));
        }
        m.push_back (E::item (ghostToggle, (anyGhosted ? "Unghost " : "Ghost ") + n + suffix));
        m.push_back (E::sep());
        const auto& state = t.roll.state;
        // Both tests are needed: in another follow mode, or while a different note is followed,
        // the item still offers to follow this one.
        const bool following = state.followPlayhead == 3 && state.followedNoteId == c.clickedId;
        m.push_back (E::item (followNote, following ? "Stop Following Note" : "Follow Note"));
        m.push_back (E::item (saveAsPattern, "Save as Pattern..."));
        m.push_back (E::item (freeTransform, "Free Transform...  (Ctrl+T)"));
        m.push_back (E::item (flipVertical, "Flip Vertical"));
        m.push_back (E::item (flipHorizontal, "Flip Horizontal (Reverse)"));
        m.push_back (E::item (timeStretch, "Time-Stretch (BPM match)..."));
        m.push_back (E::sep());
        m.push_back (E::item (soloToggle, solo::getSoloMenuLabel (t, c.clickedId)));
        return m;
    }

    namespace
    {
        // Prefers the position stored with the right-click, since the pointer may have moved by
        // the time the menu is built. A request that is inactive or belongs to another note is
        // ignored, and the current pointer position is used.
        juce::Point<float> clickFor (MenuTarget& t, int noteId)
        {
            const auto& request = t.mouse.gestures.right.noteMenuRequest;
            if (request.active && request.noteId == noteId)
                return {request.x, request.y};
            return t.mouse.pointerAt;
        }
    } // namespace

    MenuEntries buildNoteMenu (MenuTarget& t, int noteId)
    {
        return buildNoteMenu (t, makeSelectionMenuContext (t, noteId, clickFor (t, noteId)));
    }

    // Works the context out again at the time of the call, so the LFO, segment or note underneath
    // can differ from what a menu showed earlier. showSelectionContextMenu therefore uses the
    // overload that takes the context.
    void handleNoteMenuResult (MenuTarget& t, int noteId, int id)
    {
        handleNoteMenuResult (t, makeSelectionMenuContext (t, noteId, clickFor (t, noteId)), id);
    }

    // Cases that return have done all their work. Cases that break have only prepared the
    // selection or the range, and go on to the command lookup at the end.
    void handleNoteMenuResult (MenuTarget& t, const SelectionMenuContext& c, int id)
    {
        const int noteId = c.clickedId;
        auto keys = t.keyTarget();
        auto& range = t.menus.entryRange;
        switch (id)
        {
            case deleteNotes: edits::deleteSelectedNotes (t); return;
            case copy: copyNotes (keys); return;
            case cut:
                // Stops before the copy, so a cut with nothing selected does not reach the
                // clipboard or the notes. Otherwise the copy has to come first, as the delete also
                // clears the selection.
                if (t.selection().empty())
                    return;
                copyNotes (keys);
                edits::deleteSelectedNotes (t);
                return;
            case paste: pasteNotes (keys, false); return;
            case ghostToggle: edits::toggleGhostSelection (t); return;
            case resetColour: edits::resetColours (t); return;
            case setPitch: edits::openSetPitchPrompt (t, edits::selectionPlus (t, noteId)); return;
            case changeDesign: edits::openNoteDesign (t, noteId); return;
            case timeStretch: edits::openTimeStretchWindow (t); return;
            case convertToMidi: edits::convertToStandardMidi (t); return;
            case soloToggle: solo::clearNoteSolo (t, noteId); return;
            case saveChopRhythm:
                edits::selectOnly (t, noteId);
                rhythm::openSaveChopRhythmPrompt (t);
                return;
            case followNote: edits::toggleFollowNote (t, noteId); return;
            case duplicateAfter:
            // Two ids share one call, and the comparison turns the id into the linked flag. The
            // LFO bake and delete pair below works the same way.
            case duplicateLinked: edits::duplicateTargets (t, noteId, id == duplicateLinked); return;
            case copyPitch: edits::copyPitchOf (t, noteId); return;
            case pastePitch: edits::pasteCopiedPitch (t, noteId); return;
            case alignNoteOn: edits::alignNoteOn (t, noteId); return;
            case bakeLfo:
            case deleteLfo: edits::bakeOrDeleteLfo (t, noteId, c.lfoIndex, id == bakeLfo); return;
            case bakeChop: edits::bakeChopFromMenu (t, noteId); return;
            case deleteChop: edits::deleteChopOf (t, noteId); return;
            // This and the next two items act on menuTargetIds, so a click outside the selection
            // changes the clicked note alone.
            case captureVibrato: edits::convertVibratoToLfos (t, menuTargetIds (t, noteId), noteId); t.roll.repaint(); return;
            case polishTake: edits::polishTakeNotes (t, menuTargetIds (t, noteId)); t.roll.repaint(); return;
            case removePitchPoints: edits::flattenPitchPoints (t, menuTargetIds (t, noteId)); t.roll.repaint(); return;
            case selectUnderneath: edits::selectUnderneath (t, c.underneathId); return;
            case addLfo:
                // The note can disappear while the menu is open, so it is looked up again before
                // anything is changed.
                if (c.lfoFirst < 0 || t.findLocal (noteId) == nullptr)
                    return;
                // The pair (0, 1) chosen for a curve with fewer than two points needs real points
                // behind it. They are added in an undo step of their own, and the resync brings
                // them into the local notes before the LFO command looks there.
                if (c.needsEndpoints)
                {
                    t.roll.sequence.pushUndoState();
                    t.roll.sequence.normalisePitchEndpoints (noteId);
                    t.roll.resync();
                }
                // Clears the extra ranges of an earlier LFO edit, so that only the range set on
                // the next line applies.
                t.roll.state.lfoEditTarget.extraRanges.clear();
                range = {noteId, c.lfoFirst, c.lfoLast};
                break;
            case editLfo:
            {
                // The anchors are worked out when the item is picked, not when the menu was built.
                // A negative first index means the note or the LFO has gone, and nothing is
                // opened.
                const auto anchors = edits::lfoAnchors (t, noteId, c.lfoIndex);
                if (anchors.first < 0)
                    return;
                t.roll.state.lfoEditTarget.extraRanges.clear();
                range = {noteId, anchors.first, anchors.second};
                break;
            }
            case chop:
            case editChop:
            case quantize:
            case adjustTiming:
            case saveAsPattern:
            case simplifyPitch:
                if (t.findLocal (noteId) == nullptr)
                    return;
                // "Edit Chop" narrows the selection to the clicked note even when that note is
                // part of a larger one, because it concerns that note's chop. The other items here
                // keep a selection that already holds the note.
                if (id == editChop)
                {
                    t.roll.state.selection.clear();
                    t.selection().insert (noteId);
                    t.roll.state.selection.primaryNoteId = noteId;
                }
                else
                    edits::selectOnly (t, noteId);
                // The segment may be (-1, -1), when the click was on no segment of the curve; the
                // range then names the note without a pair of points.
                range = {noteId, c.segmentFirst, c.segmentSecond};
                break;
            default:
                // The id's distance from opacityFull is the index: opacityFull + 2 gives 0.5. The
                // sixth value belongs to opacityReset, so that id has to come straight after the
                // five levels or the index would not fit the table.
                if (id >= opacityFull && id <= opacityReset)
                {
                    static const float values[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.1f, 1.0f};
                    edits::setOpacity (t, edits::selectionPlus (t, noteId), values[id - opacityFull]);
                    return;
                }
                // channelAuto itself gives 0, which is Auto, and channelAuto + 3 gives channel 3.
                if (id >= channelAuto && id <= channelAuto + 15)
                {
                    edits::setOutputChannel (t, edits::selectionPlus (t, noteId), id - channelAuto);
                    return;
                }
                // Items such as Strum, Join and Flip need no preparation and arrive here
                // unchanged, to be run by name below.
                break;
        }
        // An id with no command, including one this menu does not know, ends here without an
        // effect.
        if (const juce::String name (noteMenuEntryPoint (id)); name.isNotEmpty())
        {
            t.runEntryPoint (name);
            t.roll.repaint();
        }
    }

    MenuEntries buildGhostNoteMenu()
    {
        return {MenuEntry::item (unghostNote, "Unghost Note"), MenuEntry::item (deleteGhostNote, "Delete Note")};
    }

    // Acts on the given note alone, whatever else is selected. Any id other than the two items
    // returns early, before an undo step is pushed or the roll is refreshed.
    void handleGhostNoteMenuResult (MenuTarget& t, int noteId, int id)
    {
        auto& sequence = t.roll.sequence;
        auto& selection = t.roll.state.selection;
        if (id == unghostNote)
        {
            sequence.pushUndoState();
            sequence.setGhosted (noteId, false);
            // The note that comes back becomes the whole selection and the primary note, ready for
            // the next edit.
            selection.clear();
            selection.noteIds.insert (noteId);
            selection.primaryNoteId = noteId;
        }
        else if (id == deleteGhostNote)
        {
            sequence.pushUndoState();
            // Has to come before removeNote(), because the pop is captured from the note while it
            // still exists.
            edits::startDeleteFxForNote (t, noteId);
            sequence.removeNote (noteId);
            // The selection must not keep the id of a removed note, neither as the primary note
            // nor in the set.
            if (selection.primaryNoteId == noteId)
                selection.primaryNoteId = -1;
            selection.noteIds.erase (noteId);
        }
        else
            return;
        t.roll.resync();
        t.roll.repaint();
    }

    MenuTarget menuTargetOf (PianoRollEditor& roll)
    {
        return {roll.context(), roll.getMouse(), roll.getKeys(), roll.getMenus()};
    }

    void present (MenuTarget& t, const MenuEntries& entries, std::function<void (MenuTarget&, int)> handler)
    {
        present (t, entries, std::move (handler), juce::PopupMenu::Options().withTargetComponent (&t.roll.component).withMousePosition());
    }

    // Shows the entries and passes the pick to the handler, which gets a newly made target. The
    // callback keeps no reference to t, since t may be gone by the time the user picks something.
    void present (MenuTarget& t, const MenuEntries& entries, std::function<void (MenuTarget&, int)> handler, const juce::PopupMenu::Options& options)
    {
        // If the component is not a PianoRollEditor the cast gives null; the menu is still
        // presented, but the callback then ignores the pick.
        auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component);
        juce::Component::SafePointer<PianoRollEditor> safe (roll);
        MenuCallback callback = [safe, handler] (int result)
        {
            // JUCE reports 0 when a menu is dismissed without a choice. The safe pointer turns
            // null when the roll is deleted while its menu is open.
            if (result == 0 || safe == nullptr)
                return;
            auto target = menuTargetOf (*safe);
            handler (target, result);
        };
        auto menu = toPopupMenu (entries);
        quillotone::menus::present (t.menus.presenter, menu, options, std::move (callback));
    }

    void showSelectionContextMenu (MenuTarget& t, int noteId)
    {
        // The snapshot goes into the callback by value: what the items act on is what was shown.
        const auto context = makeSelectionMenuContext (t, noteId, clickFor (t, noteId));
        // Beside the click, never on it: the framework lines a menu's edge up with a pointer-sized
        // target, and a menu too tall for the space above or below is pushed back over the pointer,
        // whose hover then takes the highlight (the keys count from there, a release can pick it).
        // A zero-height target a few pixels wide keeps the menu clear of the pointer either side.
        const auto at = t.roll.component.localPointToGlobal (context.click.roundToInt());
        // The target is 6 wide and centred on the click: for a click at x = 200 it runs from 197
        // to 203.
        const auto options = juce::PopupMenu::Options().withTargetComponent (&t.roll.component)
                                 .withTargetScreenArea ({at.x - 3, at.y, 6, 0});
        present (t, buildNoteMenu (t, context), [context] (MenuTarget& target, int id) { handleNoteMenuResult (target, context, id); }, options);
    }

    void showGhostNoteMenu (MenuTarget& t, int noteId)
    {
        // The note's id is all the handler needs, as neither ghost item depends on where the click
        // fell.
        present (t, buildGhostNoteMenu(), [noteId] (MenuTarget& target, int id) { handleGhostNoteMenuResult (target, noteId, id); });
    }
} // namespace quillotone::menus

namespace quillotone::edits
{
    // Does nothing when the note is gone. The flag is true for a selection of none or one, the
    // same split the menu uses between "Change Design..." and the label with a count.
    void openNoteDesign (MenuTarget& t, int noteId)
    {
        if (t.findLocal (noteId) == nullptr)
            return;
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
            roll->openNoteDesigner (noteId, t.selection().size() <= 1);
    }
} // namespace quillotone::edits
