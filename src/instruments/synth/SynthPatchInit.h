#pragma once

class BuiltInSynth;

// The built-in synthesizer's plain starting sound ("Initialize patch"): one sine-like oscillator
// on factory table 9, no filter, no modulation, A4 = 440 Hz; and the expression pads back to 1:1.
// Message thread, while the audio thread may be rendering: everything goes through the synth's
// setters, which publish whole records and retire replaced tables safely.

void initialiseSynthPatch (BuiltInSynth& synth);
// "bisPressCut", "bisPressCrv", "bisSlideCut", "bisSlideCrv" 1.0, "bisPan" 0, "bisVelAmt" and
// "bisVelCrv" 1.0, in this order.
void resetSynthExpressionPads (BuiltInSynth& synth);
