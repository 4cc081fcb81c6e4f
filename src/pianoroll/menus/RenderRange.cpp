/*
 * Answers whether an export range has an extent and whether there is anything to render, as pure
 * tests over a small struct of inputs. The PianoRollEditor members at the end gather that struct
 * from the roll through renderInputs and forward to the tests. The struct points into the roll's
 * own note list and selection, so it is built anew for each question and not kept.
 */
#include "pianoroll/menus/RenderRange.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/menus/PitchText.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace quillotone::renderrange
{
    namespace
    {
        bool songHasSomething (const Inputs& in) { return in.hasProcessor && in.playlistOn && !in.playlistTrivial; }
    } // namespace

    bool hasRenderRange (int range, const Inputs& in)
    {
        switch (range)
        {
            // An unbounded sketch reports 999999, which the 100000 limit turns away. With
            // loopStart 4, a length of 8 passes, while 4 or 999999 does not.
            case 1: return in.sketchLengthBeats < 100000.0 && in.sketchLengthBeats > in.loopStart;
            case 2:
            {
                if (in.notes == nullptr || in.selectedIds == nullptr)
                    return false;
                bool found = false;
                double first = 0.0, last = 0.0;
                // Grows one span over the selected notes: starts 2 and 5 with lengths 1 and 2 give
                // 2 to 7.
                for (const auto& n : *in.notes)
                {
                    if (in.selectedIds->count (n.id) == 0)
                        continue;
                    first = found ? std::min (first, n.startBeat) : n.startBeat;
                    last = found ? std::max (last, n.startBeat + n.lengthBeats) : n.startBeat + n.lengthBeats;
                    found = true;
                }
                // Selected ids that match no note leave found false; a selection of zero-length
                // notes has no extent either.
                return found && last > first;
            }
            case 3: return songHasSomething (in);
            // The whole sketch, and a number outside the known ranges, counts as present even with
            // no notes; hasRenderableNotes is the test for content.
            default: return true;
        }
    }

    bool hasRenderableNotes (int exportRange, const Inputs& in)
    {
        // One unghosted note anywhere in the list is enough, whatever the range.
        if (in.notes != nullptr && std::any_of (in.notes->begin(), in.notes->end(), [] (const NoteData& n) { return !n.ghosted; }))
            return true;
        return exportRange == 3 && songHasSomething (in);
    }
} // namespace quillotone::renderrange

namespace
{
    quillotone::renderrange::Inputs renderInputs (PianoRollEditor& roll)
    {
        quillotone::renderrange::Inputs in;
        auto& model = roll.getModel();
        auto& state = roll.getState();
        in.sketchLengthBeats = quillotone::getSketchLengthBeats (roll.getView(), state, model.localNotes, roll.isPlaying());
        in.loopStart = state.loopStart;
        in.notes = &model.localNotes;
        in.selectedIds = &state.selection.noteIds;
        // Without a processor the playlist fields keep their defaults, off and trivial, so the
        // song range reports nothing.
        if (auto* p = roll.getProcessor())
        {
            in.hasProcessor = true;
            in.playlistOn = p->getPlaylistFlags().playlistMode.load();
            in.playlistTrivial = p->isPlaylistTrivial();
        }
        return in;
    }
} // namespace

std::optional<double> PianoRollEditor::parseNoteName (const juce::String& text) { return quillotone::pitchtext::parseNoteName (text); }

bool PianoRollEditor::hasRenderRange (int range) { return quillotone::renderrange::hasRenderRange (range, renderInputs (*this)); }

bool PianoRollEditor::hasRenderableNotes()
{
    return quillotone::renderrange::hasRenderableNotes (AppSettings::instance().exportMidiRange, renderInputs (*this));
}
