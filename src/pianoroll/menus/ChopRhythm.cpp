/*
 * Turns the timing of the selected notes into a MIDI rhythm file. The spans are gathered once,
 * when the name prompt opens, and then travel by value through the prompt, the possible replace
 * question and the write, so later edits to the roll do not change what is saved. Answers may come
 * long after the call that asked, so each is wrapped to do nothing once the roll is gone. The
 * spans are tidied only at the write, where overlaps and near-duplicate starts are resolved.
 */
#include "pianoroll/menus/ChopRhythm.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone::rhythm
{
    // Times are kept relative to a whole beat, so an off-beat first note keeps its offset. With
    // four-beat bars, a single note from 5.5 to 9.25 gives origin 5, the span 0.5 to 4.25 and a
    // loop of 8 beats. Without a usable note the result has no spans and a loop length of 0, which
    // the prompt takes as nothing to save.
    ChopRhythm collect (const MenuTarget& t)
    {
        ChopRhythm r;
        std::vector<const NoteData*> notes;
        for (const auto& n : t.roll.model.localNotes)
            if (t.roll.state.selection.noteIds.count (n.id) != 0 && n.lengthBeats > 0.0)
                notes.push_back (&n);
        if (notes.empty())
            return r;
        double first = notes.front()->startBeat, last = 0.0;
        for (const auto* n : notes)
            first = std::min (first, n->startBeat);
        // The rhythm starts on the beat the first note falls in (a start a hair before a beat is on it).
        const double origin = std::floor (first + 1.0e-6);
        for (const auto* n : notes)
        {
            // The tolerance in the origin can put it just after the first start: 3.9999995 counts
            // as beat 4, which would leave a tiny negative start here.
            r.spans.push_back ({std::max (0.0, n->startBeat - origin), n->endBeat() - origin});
            last = std::max (last, n->endBeat() - origin);
        }
        std::sort (r.spans.begin(), r.spans.end());
        // At least one beat, so the division below cannot be by zero.
        const double bar = std::max (1.0, t.roll.view.beatsPerBar());
        // The small subtraction keeps rounding noise from adding a bar: an end at 4.0000000001 in
        // four-beat bars still gives one bar, not two.
        r.loopLength = std::max (1.0, std::ceil (last / bar - 1e-9)) * bar;
        return r;
    }

    // Sorting comes first because merging and cutting look only at neighbours. For example (0, 1),
    // (0.00005, 2), (1.5, 3) merge to (0, 2), (1.5, 3) and are then cut to (0, 1.5), (1.5, 3).
    std::vector<std::pair<double, double>> rhythmEvents (std::vector<std::pair<double, double>> spans)
    {
        std::sort (spans.begin(), spans.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& s : spans)
        {
            // The merged entry keeps its first start, so a run of close starts is measured from
            // that one and cannot drift along.
            if (!merged.empty() && std::abs (s.first - merged.back().first) <= 0.0001)
                merged.back().second = std::max (merged.back().second, s.second); // the later end stays
            else
                merged.push_back (s);
        }
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < merged.size(); ++i)
        {
            auto e = merged[i];
            if (i + 1 < merged.size())
                e.second = std::min (e.second, merged[i + 1].first); // an overlap is cut at the next start
            // Tested after the cut, so a long note is dropped too when the next start follows
            // within 0.001 beat.
            if (e.second - e.first >= 0.001)
                out.push_back (e);
        }
        return out;
    }

    juce::File rhythmsFolder() { return getAppDataFolder().getChildFile ("Rhythms"); }

    // The whole file is built in memory before the disk is touched. The retries sleep on the
    // calling thread, up to 400 ms in all when every attempt fails.
    bool writeRhythmFile (const juce::File& target, const ChopRhythm& rhythm)
    {
        constexpr int ticks = 960;
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0); // 120 BPM
        const auto events = rhythmEvents (rhythm.spans);
        if (events.empty())
            return false; // a file without a hit would be no rhythm at all
        for (const auto& [start, end] : events)
        {
            // Each pair is added in time order, so where one hit ends as the next begins the
            // note-off stands before the note-on. All hits share one pitch, so the reverse order
            // would end the new note at once.
            track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), start * ticks);
            track.addEvent (juce::MidiMessage::noteOff (1, 60), std::max (start, end) * ticks);
        }
        track.updateMatchedPairs();
        auto endOfTrack = juce::MidiMessage::endOfTrack();
        // The end-of-track event carries the loop length, silence after the last hit included: 8
        // beats become tick 7680. It never falls before the last note-off. The end time is in
        // ticks, hence the division.
        track.addEvent (endOfTrack, std::max (rhythm.loopLength, track.getEndTime() / ticks) * ticks);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticks);
        file.addTrack (track);
        juce::MemoryOutputStream bytes;
        if (!file.writeTo (bytes, 1))
            return false;
        // Beside the target, then over it: a failure leaves the old rhythm whole. A file held open
        // a moment by another program gets a few more tries.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (attempt > 0)
                juce::Thread::sleep (100);
            if (safefiles::writeDataAtomically (target, bytes.getMemoryBlock()))
                return true;
        }
        return false;
    }

    namespace
    {
        // The list refresh runs only after a successful write.
        void write (MenuTarget& t, const juce::File& target, const ChopRhythm& rhythm, const Writer& writer)
        {
            if (writer (target, rhythm))
            {
                t.runEntryPoint ("Refresh Chop Rhythms");
                return;
            }
            const auto text = "Could not write " + target.getFullPathName();
            if (t.menus.warning)
                t.menus.warning ("Save as Chop Rhythm", text);
            else
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save as Chop Rhythm", text);
        }

        // Wraps an answer handler so that it can outlive the menu call. The handler is copied in,
        // and the menu target is built afresh from the living roll instead of keeping a reference
        // to the caller's.
        template <typename F>
        auto later (juce::Component& component, F&& f)
        {
            // The roll may be gone by the time an answer comes.
            juce::Component::SafePointer<juce::Component> safe (&component);
            return [safe, f] (auto&&... args)
            {
                if (auto* roll = dynamic_cast<PianoRollEditor*> (safe.getComponent()))
                {
                    auto target = menus::menuTargetOf (*roll);
                    f (target, args...);
                }
            };
        }
    } // namespace

    // Nothing is written before an existing file has been confirmed for replacement; declining
    // leaves it as it was. The folder and writer are parameters, so the naming rules do not depend
    // on where or how the rhythm is stored.
    void handleRhythmName (MenuTarget& t, const ChopRhythm& rhythm, const juce::String& text, const juce::File& folder, Writer writer)
    {
        const auto name = juce::File::createLegalFileName (text.trim());
        if (name.isEmpty())
            return;
        const auto target = folder.getChildFile (name + ".mid");
        if (!target.existsAsFile())
        {
            write (t, target, rhythm, writer);
            return;
        }
        const auto message = "A rhythm called \"" + name + "\" already exists. Replace it?";
        // Captures copies, since this function's arguments may be gone when the question is
        // answered.
        auto answer = later (t.roll.component, [target, rhythm, writer] (MenuTarget& again, bool replace)
                             {
                                 if (replace)
                                     write (again, target, rhythm, writer);
                             });
        if (t.menus.question)
            t.menus.question ("Replace Rhythm?", message, "Replace", answer);
        else
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace Rhythm?", message, "Replace", "Cancel",
                                                &t.roll.component, juce::ModalCallbackFunction::create ([answer] (int result) mutable { answer (result != 0); }));
    }

    void openSaveChopRhythmPrompt (MenuTarget& t)
    {
        const auto rhythm = collect (t);
        // Also covers a selection holding only notes without length.
        if (rhythm.spans.empty())
            return;
        ConfirmRequest request;
        request.title = "Save as Chop Rhythm";
        request.message = "Saves the selected notes' timing as a rhythm in the Chop dialog's Rhythm list. The loop length rounds up to the next bar.";
        request.fieldLabel = "Name";
        request.initialText = "My Rhythm";
        request.confirmText = "Save";
        request.onConfirm = later (t.roll.component, [rhythm] (MenuTarget& again, const juce::String& text)
                                   { handleRhythmName (again, rhythm, text, rhythmsFolder(), writeRhythmFile); });
        edits::showConfirmDialog (t, request);
    }
} // namespace quillotone::rhythm
