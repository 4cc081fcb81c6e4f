#pragma once

#include <juce_graphics/juce_graphics.h>

// The six typefaces the program carries, each parsed once per process on first use. Heights are
// given at scale 1.0; the routines multiply by the face's height multiplier (1.0 for Jura, 1.14 for
// Saira) and the current interface scale.
juce::Typeface::Ptr juraMediumTypeface();
juce::Font juraMediumFont (float height);
juce::Font juraSemiBoldFont (float height);
juce::Font juraBoldFont (float height);
juce::Font sairaRegularFont (float height);
juce::Font sairaSemiBoldFont (float height);
juce::Font sairaBoldFont (float height);

// The embedded faces have no glyphs for some signs the interface draws (among them U+25BE, U+2713,
// U+2715, U+266B, U+266A, U+21A9, U+2605, U+26A0; which ones is asked of the faces once) and the
// framework does not fall back to another face for them, so text holding them goes through these:
// the marks come from DejaVu Sans at the font's height.
bool isFallbackMark (juce::juce_wchar c);
// Whether the face draws the character with an outline of its own.
bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar c);
juce::Font fallbackMarkFont (const juce::Font& like);
void drawTextWithMarks (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                        juce::Rectangle<float> area, juce::Justification justification);
float textWidthWithMarks (const juce::String& text, const juce::Font& font);
