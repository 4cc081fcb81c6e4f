#pragma once

#include "voice/PitchTracker.h"

// One analysed voice frame placed at its beat: what the roll prints into notes and what the voice
// routes read. Plain values, any thread.

namespace quillotone
{
struct VoiceFrameIn
{
    double beat = 0.0;
    float pitch = 0.0f; // MIDI note number, voiced above 20
    float confidence = 0.0f;
    float levelA = 0.0f, levelB = 0.0f; // rms and peak
    float open = 0.0f, f1 = -1.0f, f2 = -1.0f, growl = 0.0f, resonance = -1.0f, punch = 0.0f, clip = 0.0f,
          noiseWeight = 0.0f;
};

// The frame's values in the roles the routes and the print read them: open is the brightness the
// mouth route follows, f1 and f2 the vowel's openness and frontness, punch the onset strength.
inline VoiceFrameIn toVoiceFrameIn (const PitchTracker::Frame& f, double beat) noexcept
{
    VoiceFrameIn v;
    v.beat = beat;
    v.pitch = f.midiNote;
    v.confidence = f.confidence;
    v.levelA = f.rms;
    v.levelB = f.peak;
    v.open = f.brightness;
    v.f1 = f.openness;
    v.f2 = f.frontness;
    v.growl = f.octaveAmbiguity;
    v.resonance = f.formantClarity;
    v.punch = f.onsetStrength;
    v.clip = f.clipAmount;
    v.noiseWeight = f.noisiness;
    return v;
}
} // namespace quillotone
