#include "pianoroll/dialogs/UnisonDialog.h"

#include "model/UnisonNotes.h"

#include <cmath>

namespace quillotone
{

UnisonDialog::UnisonDialog (NoteData s) : ToolDialog ("Detuned Unison", baseWidth, baseHeight), source (std::move (s)) {}

std::vector<NoteData> UnisonDialog::buildVoices() const
{
    return buildUnisonNotes (source, voices, detuneSemitones(), depthEnvelope);
}

void UnisonDialog::rebuildVoices()
{
    if (onPreview)
        onPreview (buildVoices());
    repaint();
}

std::vector<ToolDialog::Control> UnisonDialog::controls()
{
    std::vector<Control> list;
    Control count;
    count.kind = Kind::stepper;
    count.label = "Voices";
    count.min = 1.0;
    count.max = 9.0;
    count.get = [this] { return (double) voices; };
    count.set = [this] (double v) { voices = (int) v; };
    list.push_back (count);
    Control amount;
    amount.kind = Kind::slider;
    amount.label = "Detune";
    amount.max = inCents ? 100.0 : 1.0;
    amount.get = [this] { return detune; };
    amount.set = [this] (double v) { detune = v; };
    amount.format = [this] (double v) { return inCents ? juce::String ((int) std::lround (v)) + " ct" : juce::String (v, 2) + " st"; };
    list.push_back (amount);
    Control cents;
    cents.kind = Kind::toggle;
    cents.label = "Cents";
    cents.get = [this] { return inCents ? 1.0 : 0.0; };
    cents.set = [this] (double v)
    {
        const bool on = v > 0.5;
        if (on != inCents)
            detune = on ? detune * 100.0 : detune / 100.0; // the same detune in the other unit
        inCents = on;
    };
    list.push_back (cents);

    addCancelAndApply (list, [this] { if (onApply) onApply(); });
    return list;
}

void UnisonDialog::controlChanged() { rebuildVoices(); }

void UnisonDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
