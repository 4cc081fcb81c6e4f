// The trigger dialog's edits: the press dispatch of the header and the cue rows, the cue menus and
// entry boxes, adding, deleting and renaming cues, and the note learn.
#include "pianoroll/dialogs/MidiTriggerDialog.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        using R = juce::Rectangle<float>;

        // Index of the first non-empty rectangle that holds p once grown by slack on every side,
        // or -1. Empty ones are skipped before growing, because expanding an empty rectangle would
        // give it an area that could be hit.
        int hitIndex (const std::vector<R>& list, juce::Point<float> p, float slack = 0.0f)
        {
            for (size_t i = 0; i < list.size(); ++i)
                if (!list[i].isEmpty() && list[i].expanded (slack).contains (p))
                    return (int)i;
            return -1;
        }

        // The position of a text is the value stored in a cue's sync: 0 is "Off", 3 is "2 bars".
        // The sync menu, its id range and the click that steps through the values all count on
        // exactly eight entries.
        const char* const syncItemTexts[] = { "Off", "2 beats", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars" };

        // Note items use the ids 1 to 128, so these two must stay above that range.
        enum KeyMenuIds { keyLearn = 300, keyAny = 200 };
        // The end and loop-back menus number their bar items from 1, and the loop-back menu also
        // uses 50 to 52, so these ids keep clear of both. The sync items take syncBase to syncBase
        // + 7.
        enum BeatMenuIds { loopEndItem = 100, customItem = 200, syncBase = 400 };

        // Text that is not a number reads 0.
        double readNumber (const juce::String& t)
        {
            // Only digits, a point, signs and an exponent letter get as far as the parser, so "4
            // beats" gives 0 and not 4.
            const auto trimmed = t.trim();
            return trimmed.containsOnly ("0123456789.-+eE") ? safefiles::decimalOf (trimmed) : 0.0;
        }
    } // namespace

    // Shows a menu and passes the chosen id to apply later, after this call has returned. What
    // apply captured can be out of date by then, which is why the apply methods check their cue
    // index again.
    void MidiTriggerDialog::openMenu (const juce::PopupMenu& menu, std::function<void (int)> apply)
    {
        // The dialog can be deleted while the menu is open. The safe pointer then reads null and
        // the result is dropped, so apply never runs on a dead dialog.
        juce::Component::SafePointer<MidiTriggerDialog> safe (this);
        auto guarded = [safe, apply] (int result)
        {
            if (safe != nullptr && result != 0)
                apply (result);
        };
        if (showMenu)
        {
            showMenu (menu, guarded);
            return;
        }
        // showMenuAsync is not a const member, so it needs a copy of the const menu.
        juce::PopupMenu shown (menu);
        shown.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), guarded);
    }

    // Asks for one line of text. done runs only when the entry was confirmed, so the bool it
    // receives is always true and the callers here ignore it.
    void MidiTriggerDialog::openTextEntry (const TextRequest& request, std::function<void (bool, juce::String)> done)
    {
        juce::Component::SafePointer<MidiTriggerDialog> safe (this);
        auto guarded = [safe, done] (bool ok, juce::String value)
        {
            if (safe != nullptr && ok)
                done (true, value);
        };
        if (askForText)
        {
            askForText (request, guarded);
            return;
        }
        // Nothing here deletes the box: the last argument of enterModalState makes JUCE delete it
        // once it is dismissed. The callback runs before that, so it can still read the editor's
        // contents through the raw pointer.
        auto* box = new juce::AlertWindow (request.title, request.message, juce::MessageBoxIconType::NoIcon, this);
        box->addTextEditor (request.field, request.initial);
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        const auto field = request.field;
        box->enterModalState (true, juce::ModalCallbackFunction::create (
                                        [box, field, guarded] (int result)
                                        { guarded (result == 1, box->getTextEditorContents (field)); }),
                              true);
    }

    //==============================================================================================
    void MidiTriggerDialog::setLearnCue (int index)
    {
        // The host arms or cancels the processor's learn from this on onChanged.
        learnCueIndex = index;
    }

    // Appends a cue, selects it and resizes the dialog for the extra row. With maxCues cues
    // already present it does nothing and reports no edit.
    void MidiTriggerDialog::addTrigger()
    {
        if (cues.size() >= (size_t)maxCues)
            return;
        const int count = (int)cues.size();
        TriggerCue cue;
        // Default keys climb in semitones from 48: the first cue gets 48, the third 50. Colours
        // repeat after eight cues, so the ninth has index 0 again.
        cue.note = std::min (127, 48 + count);
        cue.beat = 0.0;
        // A negative end, loop length or loop-back means "not set": the menus then tick "Loop End
        // (global)" and "Auto (start)".
        cue.endBeat = -1.0;
        cue.allOctaves = 0;
        cue.anyKey = 0;
        cue.enabled = 1;
        cue.colorIndex = count % 8;
        cue.loopDur = -1.0;
        cue.loopBack = -1.0;
        cue.sync = 0;
        cue.name = "Trigger " + juce::String (count + 1);
        if (getSelectionRange)
        {
            const auto [start, end] = getSelectionRange();
            // A missing range arrives as (-1, -1) and fails the first test; an empty or reversed
            // one fails the second. A range of 4 to 12 gives beat 4, endBeat 12 and loopDur 8.
            if (start >= 0.0 && start < end)
            {
                cue.beat = start;
                cue.endBeat = end;
                cue.loopDur = end - start;
            }
        }
        cues.push_back (cue);
        selected = count;
        updateSize();
        edited();
    }

    // Removes a cue and repairs the three members that refer to cues by index. One that named the
    // removed cue becomes -1, one that named a later cue moves down by one, and one that named an
    // earlier cue stays.
    void MidiTriggerDialog::deleteCue (int index)
    {
        if (!cueValid (index))
            return;
        cues.erase (cues.begin() + index);
        // With cue 3 learning, deleting cue 1 leaves 2 here, still the same cue. This has to
        // happen before edited(), since the host arms the learn from this index when onChanged
        // fires.
        if (learnCueIndex == index)
            setLearnCue (-1);
        else if (learnCueIndex > index)
            setLearnCue (learnCueIndex - 1);
        if (lastLearnedCue == index)
            lastLearnedCue = -1;
        else if (lastLearnedCue > index)
            --lastLearnedCue;
        if (selected == index)
            selected = -1;
        else if (selected > index)
            --selected;
        updateSize();
        edited();
    }

    // Blank text keeps the old name, though the edit is still reported.
    void MidiTriggerDialog::renameCue (int cue, const juce::String& text)
    {
        if (!cueValid (cue))
            return;
        const auto name = text.trim();
        if (name.isNotEmpty())
            cues[(size_t)cue].name = name;
        edited();
    }

    //==============================================================================================
    juce::PopupMenu MidiTriggerDialog::buildKeyMenu (int index) const
    {
        // An invalid index gives an empty menu, as in the other cue menu builders.
        juce::PopupMenu menu;
        if (!cueValid (index))
            return menu;
        const auto& cue = cues[(size_t)index];
        const bool learning = learnCueIndex == index;
        menu.addItem (keyLearn, learning ? "Stop Learning" : "LEARN (play a key)", true, learning);
        menu.addSeparator();
        menu.addItem (keyAny, "ALL KEYS (any note)", true, cue.anyKey != 0);
        menu.addSeparator();
        for (int o = 0; o <= 10; ++o)
        {
            juce::PopupMenu octave;
            // MIDI notes end at 127, so octave 10 holds only the eight keys 120 to 127.
            for (int k = 0; k < 12 && 12 * o + k <= 127; ++k)
            {
                const int n = 12 * o + k;
                // The id is the note plus one, because a result of 0 stands for a dismissed menu
                // and note 0 must remain selectable. No key is ticked while the cue answers to any
                // note.
                octave.addItem (n + 1, noteName (n, false), true, !cue.anyKey && cue.note == n);
            }
            menu.addSubMenu ("Octave " + juce::String (o), octave);
        }
        return menu;
    }

    // Ids outside the known ones return before edited(), so they report no change.
    void MidiTriggerDialog::applyKeyMenu (int index, int result)
    {
        if (!cueValid (index) || result == 0)
            return;
        auto& cue = cues[(size_t)index];
        // Choosing learn on the cue that is already waiting stops the learn; on another cue it
        // moves the learn there, as only one cue can wait at a time.
        if (result == keyLearn)
            setLearnCue (learnCueIndex == index ? -1 : index);
        else if (result == keyAny)
        {
            // A cue that takes any note also takes every octave, so both flags are set together.
            cue.anyKey = 1;
            cue.allOctaves = 1;
            setLearnCue (-1);
        }
        else if (result >= 1 && result <= 128)
        {
            cue.anyKey = 0;
            cue.note = result - 1;
            // Choosing a key by hand ends a pending learn, whichever cue was waiting. The index is
            // cleared before edited(), so the host sees it on the same onChanged.
            setLearnCue (-1);
        }
        else
            return;
        edited();
    }

    juce::PopupMenu MidiTriggerDialog::buildEndMenu (int index) const
    {
        juce::PopupMenu menu;
        if (!cueValid (index))
            return menu;
        const auto& cue = cues[(size_t)index];
        const double bar = getBeatsPerBar();
        menu.addItem (loopEndItem, "Loop End (global)", true, cue.endBeat < 0.0);
        menu.addSeparator();
        // The item ids are positions in this table plus one. applyEndMenu repeats the table and
        // the two must stay in the same order.
        const int bars[] = { 1, 2, 4, 8, 16 };
        for (int i = 0; i < 5; ++i)
        {
            const double value = cue.beat + bars[i] * bar;
            const juce::String label = bars[i] == 1 ? juce::String ("+1 Bar") : "+" + juce::String (bars[i]) + " Bars";
            // The tick allows 0.01 beat of difference, so a typed or rounded end still matches its
            // item. With 4 beats to the bar and a cue at beat 8, "+2 Bars" is ticked for an end of
            // 16.
            menu.addItem (i + 1, label, true, cue.endBeat > 0.0 && std::abs (cue.endBeat - value) <= 0.01);
        }
        menu.addSeparator();
        menu.addItem (customItem, "Custom (beat)...");
        return menu;
    }

    // Sets the end and the loop length together, so that loopDur equals endBeat minus beat, or
    // both are -1 for the global loop end.
    void MidiTriggerDialog::applyEndMenu (int index, int result)
    {
        if (!cueValid (index))
            return;
        auto& cue = cues[(size_t)index];
        if (result == loopEndItem)
        {
            cue.endBeat = -1.0;
            cue.loopDur = -1.0;
        }
        else if (result >= 1 && result <= 5)
        {
            const int bars[] = { 1, 2, 4, 8, 16 };
            cue.endBeat = cue.beat + bars[result - 1] * getBeatsPerBar();
            cue.loopDur = cue.endBeat - cue.beat;
        }
        else
        {
            // The custom item changes nothing yet: it opens the entry box, and applyBeatEntry
            // reports the edit if the value is accepted.
            if (result == customItem)
                openBeatEntry (index, BeatField::end);
            return;
        }
        edited();
    }

    // An end set after the start is used as it is. Otherwise the phrase runs to the latest note
    // end in the live sequence, rounded up to whole bars counted from the cue's own start. The
    // index must be valid, as it is not checked here.
    double MidiTriggerDialog::phraseEnd (int index) const
    {
        const auto& cue = cues[(size_t)index];
        if (cue.endBeat > cue.beat)
            return cue.endBeat;
        const double bar = getBeatsPerBar();
        // Starting at one bar gives a cue with no notes after it a phrase of one bar, not of zero
        // length.
        double m = cue.beat + bar;
        if (processor != nullptr)
            for (const auto& n : processor->getLiveSequence().getNotes())
            {
                const double end = n.startBeat + n.lengthBeats;
                if (end > cue.beat)
                    m = std::max (m, end);
            }
        // With 4 beats to the bar, a cue at beat 2 and a last note ending at 11, 9 beats make 2.25
        // bars, rounded up to 3, so the phrase ends at beat 14.
        return cue.beat + bar * std::ceil ((m - cue.beat) / bar);
    }

    juce::PopupMenu MidiTriggerDialog::buildLoopBackMenu (int index) const
    {
        juce::PopupMenu menu;
        if (!cueValid (index))
            return menu;
        const auto& cue = cues[(size_t)index];
        const double bar = getBeatsPerBar();
        // One beat of the time signature, measured in quarter notes: 1 for a denominator of 4, 0.5
        // for 8. The max keeps a denominator of 0 from dividing by zero.
        const double unit = processor != nullptr ? 4.0 / std::max (1, processor->getTimeSignature().second) : 1.0;
        const auto ticked = [&cue] (double v) { return cue.loopBack >= 0.0 && std::abs (cue.loopBack - v) <= 0.01; };
        menu.addItem (loopEndItem, "Auto (start)", true, cue.loopBack < 0.0);
        menu.addSeparator();
        const double P = phraseEnd (index);
        if (cue.beat < P)
        {
            const double values[] = { P - unit, P - bar, P - 2.0 * bar };
            const char* labels[] = { "1 Beat from End", "1 Bar from End", "2 Bars from End" };
            // Points at or before the cue's start are shown but disabled. For a start of 2, a
            // phrase end of 6 and 4-beat bars the values are 5, 2 and -2, so only "1 Beat from
            // End" can be chosen.
            for (int i = 0; i < 3; ++i)
                menu.addItem (50 + i, labels[i], values[i] > cue.beat, ticked (values[i]));
            menu.addSeparator();
        }
        const int bars[] = { 1, 2, 4, 8 };
        for (int i = 0; i < 4; ++i)
        {
            const double value = cue.beat + bars[i] * bar;
            // The label counts the cue's start as bar 1, so a point one bar later reads "Bar 2"
            // and one eight bars later "Bar 9".
            menu.addItem (i + 1, "Bar " + juce::String (bars[i] + 1), true, ticked (value));
        }
        menu.addSeparator();
        menu.addItem (customItem, "Custom (beat)...");
        return menu;
    }

    // Works out the chosen point afresh from the cue as it is now, with the same ids, tables and
    // unit as buildLoopBackMenu. A change to one method has to be made in the other.
    void MidiTriggerDialog::applyLoopBackMenu (int index, int result)
    {
        if (!cueValid (index))
            return;
        auto& cue = cues[(size_t)index];
        const double bar = getBeatsPerBar();
        if (result == loopEndItem)
            cue.loopBack = -1.0;
        else if (result >= 50 && result <= 52)
        {
            const double unit = processor != nullptr ? 4.0 / std::max (1, processor->getTimeSignature().second) : 1.0;
            const double P = phraseEnd (index);
            const double values[] = { P - unit, P - bar, P - 2.0 * bar };
            const double v = values[result - 50];
            // The notes, the time signature or the cue may have changed while the menu was open,
            // so the condition that enabled the item is tested again before the value is stored.
            if (!(cue.beat < P && v > cue.beat))
                return;
            cue.loopBack = v;
        }
        else if (result >= 1 && result <= 4)
        {
            const int bars[] = { 1, 2, 4, 8 };
            cue.loopBack = cue.beat + bars[result - 1] * bar;
        }
        else
        {
            if (result == customItem)
                openBeatEntry (index, BeatField::loopBack);
            return;
        }
        edited();
    }

    juce::PopupMenu MidiTriggerDialog::buildSyncMenu (int index) const
    {
        juce::PopupMenu menu;
        if (!cueValid (index))
            return menu;
        const int sync = cues[(size_t)index].sync;
        for (int i = 0; i < 8; ++i)
            menu.addItem (syncBase + i, syncItemTexts[i], true, sync == i);
        return menu;
    }

    // Any id outside the eight sync items, including a 0, is ignored without reporting an edit.
    void MidiTriggerDialog::applySyncMenu (int index, int result)
    {
        if (!cueValid (index) || result < syncBase || result > syncBase + 7)
            return;
        cues[(size_t)index].sync = result - syncBase;
        edited();
    }

    //==============================================================================================
    void MidiTriggerDialog::openBeatEntry (int index, BeatField field)
    {
        if (!cueValid (index))
            return;
        // The box opens with the current value to two decimals. A field that is not set gets a
        // suggestion: 16 for the end, one bar after the start for the loop-back.
        const auto& cue = cues[(size_t)index];
        TextRequest request;
        request.field = "beat";
        switch (field)
        {
            case BeatField::start:
                request.title = "Set Start Beat";
                request.message = "Enter the beat position for this trigger:";
                request.initial = juce::String (cue.beat, 2);
                break;
            case BeatField::end:
                request.title = "Set End Beat";
                request.message = "Enter the end beat position:";
                request.initial = cue.endBeat > 0.0 ? juce::String (cue.endBeat, 2) : juce::String ("16");
                break;
            case BeatField::loopBack:
                request.title = "Set Loop Back Beat";
                request.message = "Enter the beat position to loop back to:";
                request.initial = juce::String (cue.loopBack >= 0.0 ? cue.loopBack : cue.beat + getBeatsPerBar(), 2);
                break;
        }
        // The field is captured by value, so the answer goes to the value that was asked for even
        // though this method has long returned.
        openTextEntry (request, [this, index, field] (bool, juce::String value) { applyBeatEntry (index, field, value); });
    }

    // Checks a typed beat against the cue as it is now. A rejected value leaves the cue unchanged
    // and reports no edit.
    void MidiTriggerDialog::applyBeatEntry (int index, BeatField field, const juce::String& text)
    {
        if (!cueValid (index))
            return;
        auto& cue = cues[(size_t)index];
        const double v = readNumber (text);
        switch (field)
        {
            case BeatField::start:
                if (v < 0.0)
                    return;
                cue.beat = v;
                break;
            case BeatField::end:
                // The end must lie strictly after the start, which keeps loopDur positive. For a
                // start of 4, an entry of 4 is refused and 4.5 gives a loopDur of 0.5.
                if (v <= cue.beat)
                    return;
                cue.endBeat = v;
                cue.loopDur = v - cue.beat;
                break;
            case BeatField::loopBack:
                // The loop-back point must also lie strictly after the start; looping to the start
                // itself is what "Auto (start)" is for.
                if (v <= cue.beat)
                    return;
                cue.loopBack = v;
                break;
        }
        edited();
    }

    //==============================================================================================
    void MidiTriggerDialog::mouseDown (const juce::MouseEvent& e)
    {
        collectFinishedLearn(); // a key the processor already gave a cue is not overwritten below
        const auto p = e.position;
        const float s = currentUiScaleFactor();
        if (hits.close.contains (p))
        {
            if (onClose)
                onClose();
            return;
        }
        if (hits.pop.contains (p))
        {
            if (onPopOut)
                onPopOut();
            return;
        }
        // Only the docked dialog is dragged by its top strip. Close and pop-out are tested
        // earlier, so a press on them never starts a drag.
        if (!poppedOut && p.y < 38.0f * s)
        {
            draggingWindow = true;
            dragger.startDraggingComponent (this, e);
            return;
        }
        if (hits.loopHeld.contains (p))
        {
            loopWhileHeld = !loopWhileHeld;
            edited();
            return;
        }
        if (hits.tieAtLoop.contains (p))
        {
            tieAtLoop = !tieAtLoop;
            edited();
            return;
        }
        if (hits.monoPoly.contains (p))
        {
            if (processor != nullptr)
            {
                // The right half of the switch selects poly, the left half mono. The choice goes
                // both to the sketch settings and to the processor's trigger block.
                const int poly = p.x > hits.monoPoly.getCentreX() ? 1 : 0;
                processor->getSketchSettings().triggerPolyMode = poly;
                processor->getTriggerBlock().polyMode.exchange (poly);
                edited();
            }
            return;
        }
        if (pressMatrix (e, p))
            return;
        // Everything below belongs to the scrolled list, so the part of a row that lies outside
        // the viewport cannot be pressed.
        if (!hits.viewport.contains (p))
            return;
        if (hits.addTrigger.contains (p) && cues.size() < (size_t)maxCues)
        {
            addTrigger();
            return;
        }

        const bool right = e.mods.isPopupMenu();
        // The rectangles date from the last paint and the cues may have changed since, so the loop
        // stops at the shorter of the two lists.
        for (int i = 0; i < (int)cues.size() && i < (int)hits.rows.size(); ++i)
        {
            const auto inside = [&] (const std::vector<R>& list, float slack)
            { return i < (int)list.size() && !list[(size_t)i].isEmpty() && list[(size_t)i].expanded (slack).contains (p); };
            // The small controls get 4 pixels of slack to be easier to hit. They are all tested
            // before the row itself, which would otherwise take their presses.
            if (inside (hits.mute, 4.0f))
            {
                cues[(size_t)i].enabled = cues[(size_t)i].enabled ? 0 : 1;
                edited();
                return;
            }
            if (inside (hits.note, 0.0f))
            {
                if (right)
                {
                    // A right click on the key chip is a shortcut for the menu's learn item and
                    // toggles it the same way.
                    setLearnCue (learnCueIndex == i ? -1 : i);
                    edited();
                }
                else
                    openMenu (buildKeyMenu (i), [this, i] (int r) { applyKeyMenu (i, r); });
                return;
            }
            if (inside (hits.start, 0.0f))
            {
                openBeatEntry (i, BeatField::start);
                return;
            }
            if (inside (hits.end, 0.0f))
            {
                openMenu (buildEndMenu (i), [this, i] (int r) { applyEndMenu (i, r); });
                return;
            }
            if (inside (hits.loopBack, 0.0f))
            {
                openMenu (buildLoopBackMenu (i), [this, i] (int r) { applyLoopBackMenu (i, r); });
                return;
            }
            if (inside (hits.sync, 0.0f))
            {
                if (right)
                    openMenu (buildSyncMenu (i), [this, i] (int r) { applySyncMenu (i, r); });
                else
                {
                    // A left click steps to the next sync value and wraps from 7 to 0. Clamping
                    // first brings a stored value out of range back in: -3 counts as 0 and becomes
                    // 1.
                    cues[(size_t)i].sync = (juce::jlimit (0, 7, cues[(size_t)i].sync) + 1) % 8;
                    edited();
                }
                return;
            }
            if (inside (hits.oct, 4.0f))
            {
                cues[(size_t)i].allOctaves = cues[(size_t)i].allOctaves ? 0 : 1;
                edited();
                return;
            }
            if (inside (hits.learn, 0.0f))
            {
                openMenu (buildKeyMenu (i), [this, i] (int r) { applyKeyMenu (i, r); });
                return;
            }
            if (inside (hits.remove, 4.0f))
            {
                // Returning at once matters here, because the deletion shifts the later cues and
                // the recorded rectangles no longer match them.
                deleteCue (i);
                return;
            }
            // What is left of the row toggles the selection: pressing the selected row deselects
            // it.
            if (inside (hits.rows, 3.0f))
            {
                selected = selected == i ? -1 : i;
                edited();
                return;
            }
        }
    }

    // On a cue's name this opens the rename box; anywhere else it clears the selection, if there
    // is one.
    void MidiTriggerDialog::mouseDoubleClick (const juce::MouseEvent& e)
    {
        const auto p = e.position;
        // Names outside the viewport do not count. The -1 of a miss fails cueValid, so one test
        // covers both cases.
        const int i = hits.viewport.contains (p) ? hitIndex (hits.name, p) : -1;
        if (cueValid (i))
        {
            TextRequest request;
            request.title = "Rename Trigger";
            request.message = "Enter a name for this trigger:";
            request.field = "name";
            request.initial = cueLabel (i);
            openTextEntry (request, [this, i] (bool, juce::String value) { renameCue (i, value); });
            return;
        }
        if (selected >= 0)
        {
            selected = -1;
            edited();
        }
    }
} // namespace quillotone
