#pragma once

#include "model/NoteData.h"
#include "pianoroll/dialogs/ToolDialog.h"

namespace quillotone
{

// The Detuned Unison dialog on one source note: the voice count, the detune (in semitones, or in
// cents when the cents switch is on) and the depth envelope along the note. Every change rebuilds
// the voices and hands them to onPreview; "Apply" (Return) calls onApply, "Cancel" (Escape) and the
// close box onCancel.
class UnisonDialog : public ToolDialog
{
public:
    explicit UnisonDialog (NoteData source);
    static constexpr int baseWidth = 420, baseHeight = 352;

    NoteData source;
    int voices = 3;
    double detune = 0.1; // semitones, or cents when inCents
    bool inCents = false;
    std::vector<PitchPoint> depthEnvelope;

    std::function<void (const std::vector<NoteData>&)> onPreview;

    // The detune in semitones.
    double detuneSemitones() const noexcept { return inCents ? detune / 100.0 : detune; }
    // The voices of the source at the current settings.
    std::vector<NoteData> buildVoices() const;
    // Builds the voices, hands them to onPreview when one is installed, and repaints.
    void rebuildVoices();

protected:
    std::vector<Control> controls() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone
