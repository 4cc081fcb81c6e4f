/*
 * Turns presses, drags and hovers over the Link panel and its swap card into changes of panel
 * state, gesture flags and the processor's links. A press is matched against rectangles held in
 * the panel state, and some row areas are worked out from the panel bounds. pressPanel either acts
 * at once, opens the swap card, or sets a gesture flag that dragPanel then reads on each move.
 * Starting a merge drag also fills the carried notes, the kind of list mergeLinkedNotes puts into
 * a sequence. Hovering takes the cursor from hoverCursor and adds or removes the EDIT tip.
 */
#include "pianoroll/mouse/LinkPanelPress.h"

#include "pianoroll/paint/HeaderTipPaint.h"
#include "pianoroll/paint/LinkPanel.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone::linkpress
{
    namespace
    {
        using Key = InstanceRegistry::Key;

        void repaint (Env& env)
        {
            if (env.repaint)
                env.repaint();
        }

        void warn (Env& env, const juce::String& text)
        {
            linkpanel::showWarning (env.panels.link, text);
            if (env.warningShown)
                env.warningShown();
        }

        // Works as a toggle: a press on the instance already being edited unlinks it, a press on
        // another one links to it. An absent source reads as key 0 in the comparison.
        void pressEdit (Env& env, Key id)
        {
            auto& links = env.processor->getLinks();
            if (links.getNotesSource().value_or (0) == id)
                links.unlinkNotesRestoringOwn();
            else
            {
                links.linkNotesTo (id);
                // The refusal is asked for right after the link attempt, so the warning belongs to
                // this press.
                if (links.takeLinkRefused())
                    warn (env, InstanceRegistry::get().getInstanceName (id) + " is already editing your notes");
            }
            // The link may have changed which notes the model holds, so the roll's copy is renewed
            // before the repaint draws it.
            if (env.resync)
                env.resync();
            repaint (env);
        }

        // Changes no link yet; it records the target and its name for pressSynthSwapCard. The
        // restore flag is a snapshot from the moment of opening, and confirm compares the current
        // source again instead of reading it.
        void openSwapCard (Env& env, Key id)
        {
            auto& p = env.panels;
            p.synthSwapOpen = true;
            p.synthSwapTarget = id;
            p.synthSwapRestore = env.processor->getLinks().getSynthSource().value_or (0) == id;
            p.synthSwapOwner = InstanceRegistry::get().getInstanceName (id);
            repaint (env);
        }

        // Collects the notes of one instance out of the registry's list for all of them. The
        // carried list is emptied first, so notes of an earlier drag cannot join this one. The
        // panel closes at once, yet the drag goes on because dragPanel looks at linkDragActive and
        // not at the panel's open state.
        void startMergeDrag (Env& env, Key id, juce::Colour colour, juce::Point<float> at)
        {
            auto& carried = env.gestures.linkCarriedNotes;
            carried.clear();
            for (auto& ln : InstanceRegistry::get().getInstanceNotes (linkpanel::keyOf (env.processor), {}))
                if (ln.key == id)
                    carried.push_back (std::move (ln.note));
            env.gestures.later.linkDragActive = true;
            env.panels.link.dragColour = colour.getARGB();
            env.panels.link.dragPosition = at;
            env.panels.linkPanelOpen = false;
            repaint (env);
        }
    } // namespace

    bool pressSynthSwapCard (Env& env, juce::Point<float> at)
    {
        auto& p = env.panels;
        if (p.synthSwapConfirm.contains (at) && env.processor != nullptr)
        {
            if (env.synthSwitch)
                env.synthSwitch();
            auto& links = env.processor->getLinks();
            const Key target = p.synthSwapTarget;
            // The target decides the direction: if its synth is the one in use now, confirm gives
            // the own synth back, otherwise it borrows the target's, even when a third instance's
            // synth was in use.
            if (links.getSynthSource().value_or (0) != target)
            {
                links.borrowSynthFrom (target);
                if (links.takeLinkRefused())
                    warn (env, p.synthSwapOwner + " is already using your synth");
            }
            else
                links.restoreOwnSynth();
            // The card closes after a refusal too; the warning outlives it in the link panel's
            // state.
            p.synthSwapOpen = false;
        }
        else if (!p.synthSwapCard.contains (at) || p.synthSwapCancel.contains (at))
            p.synthSwapOpen = false;
        repaint (env);
        return true;
    }

    bool pressPanel (Env& env, juce::Point<float> at)
    {
        auto& link = env.panels.link;
        // Empty bounds mean there is no painted area to hit, so the press passes on.
        if (env.processor == nullptr || !env.panels.linkPanelOpen || link.bounds.isEmpty() || !link.bounds.contains (at))
            return false;

        // Tested ahead of the header band, so a close button lying in that band closes the panel
        // instead of starting a move.
        if (!link.close.isEmpty() && link.close.contains (at))
        {
            env.panels.linkPanelOpen = false;
            repaint (env);
            return true;
        }
        if (at.y < link.bounds.getY() + linkpanel::headerHeight)
        {
            env.gestures.later.linkPanelMoving = true;
            // Stores the pointer relative to the offset, so the panel does not jump on the first
            // move. With offset (10, 0) and a press at (50, 20) the grab is (40, 20); a move to
            // (60, 25) gives offset (20, 5).
            link.grab = at - link.offset;
            repaint (env);
            return true;
        }
        for (const auto& row : link.rows)
        {
            if (row.edit.contains (at))
                return pressEdit (env, row.id), true;
            if (row.synth.contains (at))
                return openSwapCard (env, row.id), true;
        }
        if (!link.selfEye.isEmpty() && link.selfEye.contains (at))
        {
            linkpanel::toggleHidden (link, env.processor, linkpanel::keyOf (env.processor));
            repaint (env);
            return true;
        }

        // The rows as the registry lists them now, in the places the paint gave them.
        const auto self = linkpanel::keyOf (env.processor);
        // Counts the other instances alone, since the own one takes no numbered row; counting it
        // would shift the areas of those after it by one row.
        int row = 0;
        for (const auto& info : InstanceRegistry::get().listInstances (self))
        {
            if (info.isSelf)
                continue;
            // Tested before the left area, so where the two overlap the press starts a merge drag
            // and does not toggle visibility.
            if (linkpanel::rowThumbnailArea (link.bounds, row).contains (at))
            {
                startMergeDrag (env, info.key, juce::Colour (info.colour), at);
                return true;
            }
            if (linkpanel::rowLeftArea (link.bounds, row).contains (at))
            {
                linkpanel::toggleHidden (link, env.processor, info.key);
                repaint (env);
                return true;
            }
            ++row;
        }
        return true; // empty space of the panel
    }

    void dragPanel (Env& env, juce::Point<float> at)
    {
        auto& later = env.gestures.later;
        if (later.linkPanelMoving)
            env.panels.link.offset = at - env.panels.link.grab;
        if (later.linkDragActive)
            env.panels.link.dragPosition = at;
        repaint (env);
    }

    std::optional<juce::MouseCursor::StandardCursorType> hoverCursor (const RollPanels& panels, juce::Point<float> at)
    {
        const auto& link = panels.link;
        if (!panels.linkPanelOpen || link.rows.empty() || !link.bounds.contains (at))
            return std::nullopt;
        using C = juce::MouseCursor;
        if (link.close.contains (at) || link.selfEye.contains (at))
            return C::PointingHandCursor;
        for (size_t i = 0; i < link.rows.size(); ++i)
        {
            const auto& row = link.rows[i];
            // Row i starts rowPitch * i below the first row, and its eye is a 16 px square set 16
            // px in and 8 px down from there.
            const float ry = link.bounds.getY() + linkpanel::firstRowOffset + linkpanel::rowPitch * (float) i;
            const juce::Rectangle<float> eye (link.bounds.getX() + 16.0f, ry + 8.0f, 16.0f, 16.0f);
            if (row.edit.contains (at) || row.synth.contains (at) || eye.contains (at))
                return C::PointingHandCursor;
            if (linkpanel::rowThumbnailArea (link.bounds, (int) i).contains (at))
                return C::DraggingHandCursor;
        }
        // Inside the panel the answer is a plain cursor and not nullopt, so a caller can tell the
        // panel from the roll around it.
        return C::NormalCursor;
    }

    std::optional<juce::MouseCursor::StandardCursorType> hover (RollPanels& panels, QuillotoneAudioProcessor* processor,
                                                                juce::Point<float> at, double nowMs)
    {
        // The two titles also mark a tip as this panel's own: the check further down compares
        // against them, so the text shown and the text compared must stay the same strings.
        static const juce::String editTitle ("Edit this instance"), editingTitle ("Editing this instance");
        const auto cursor = hoverCursor (panels, at);
        if (cursor.has_value() && processor != nullptr)
            for (const auto& row : panels.link.rows)
                if (row.edit.contains (at))
                {
                    const bool editing = processor->getLinks().getNotesSource().value_or (0) == row.id;
                    headertip::show (panels.headerTip, editing ? editingTitle : editTitle,
                                     "Edit this instance's notes here. While editing, they play through this instance.",
                                     "TIP: Click again to switch back.", row.edit, nowMs);
                    return cursor;
                }
        // Off EDIT: a tip of ours goes.
        if (panels.headerTip.title == editTitle || panels.headerTip.title == editingTitle)
            panels.headerTip = {};
        return cursor;
    }

    int mergeLinkedNotes (NoteSequence& sequence, const NoteSequence::NoteList& notes)
    {
        // Leaves before the undo push, so an empty merge adds no undo step.
        if (notes.empty())
            return 0;
        // Pushed before the first insertion, so one undo returns to the sequence as it was without
        // the merged notes.
        sequence.pushUndoState();
        sequence.beginBatch();
        // Taken by value because the stack group is cleared on it; the caller's list stays as it
        // is.
        for (auto note : notes)
        {
            note.stackGroup = 0;
            sequence.insertNote (note);
        }
        sequence.endBatch();
        return (int) notes.size();
    }
} // namespace quillotone::linkpress
