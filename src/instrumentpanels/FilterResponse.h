#pragma once

#include <juce_graphics/juce_graphics.h>

class BuiltInSynth;
struct SynthParams;

// The magnitude response of the built-in instruments' ten filter types, evaluated in closed form
// for the panels' pictures (the audio filters are the instruments' own). Shared by the synth,
// sampler and pad editor panels. Message thread; no state.

// dB at frequency f of a filter type (MultiModeFilter::Type ids; any other id is a notch): the
// bilinear-transformed second-order sections with prewarping, a floor of -180 dB, and -120 dB at
// or above half the sample rate.
double filterResponseAt (int type, double cutoff, double resonance, double frequency, double sampleRate);

// One curve across the area's width: 20 Hz at the left edge to 20 kHz at the right, the mix of dry
// and filtered applied, 0 dB on the middle line and +/-24 dB at 45 % of the height from it.
juce::Path buildFilterResponsePath (juce::Rectangle<float> area, int type, double resonance, double mix, double cutoff);

// Whether a voice's modulated cutoff is far enough from the knob's (about 2 %) to get its own
// curve.
bool voiceCutoffDiffers (double voiceCutoff, double knobCutoff);

// The synth's filter picture: the mixed curve tinted by the drive, a faint curve per sounding voice
// whose cutoff was moved, the 0 dB line and the cutoff marker; faded while bypassed. Nothing without
// a synth. The values come from the paint's one copy of the synth's parameters.
void drawFilterResponse (juce::Graphics& g, const BuiltInSynth* synth, const SynthParams& p, juce::Rectangle<float> area);
