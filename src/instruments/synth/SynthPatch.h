#pragma once

#include "model/PitchPoint.h"

#include <juce_core/juce_core.h>

#include <vector>

class BuiltInSynth;

// The built-in synthesizer's sound as attributes ("bis...") and the children "BisModRoutes" and
// "BisFx" of the sketch document's root element. Message thread only.

// Appends the whole sound to the element.
void writeSynthPatch (const BuiltInSynth& synth, juce::XmlElement& element);
// Applies a saved sound; false (and nothing changed) when the element carries no "bisWave".
bool readSynthPatch (BuiltInSynth& synth, const juce::XmlElement& element);

// Sample lists: 16-bit little-endian values (x * 32767) in JUCE's memory-block text form.
juce::String encodeSampleList (const std::vector<float>& samples);
std::vector<float> decodeSampleList (const juce::String& text);

// Point lists: "t,v,hix,hiy,hox,hoy,broken" per point (5 decimals), points joined by ";".
juce::String encodePointList (const std::vector<PitchPoint>& points);
std::vector<PitchPoint> decodePointList (const juce::String& text);
