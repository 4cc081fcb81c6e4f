#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace quillotone
{

// The mini-map of the whole canvas (docked bar or floating "Navigation" popup): its pitch range,
// cached picture and the rectangles the mouse handling reads. Kept by the roll between paints.
struct NavBarState
{
    juce::Rectangle<float> popupBounds { 240.0f, 140.0f, 360.0f, 160.0f }; // moved by the mouse handling
    int hoveredArrow = 0; // -1 left, +1 right

    int lowPitch = 0, highPitch = 127;
    std::uint64_t rangeVersion = ~std::uint64_t { 0 };

    // The docked bar's picture and what it was rendered for.
    juce::Image picture;
    std::uint64_t pictureVersion = ~std::uint64_t { 0 };
    int pictureLow = -1, pictureHigh = -1;
    double pictureCanvas = -1.0;
    juce::uint32 pictureAccent = 0;
    double renderedAtMs = -1.0e12;
    int renders = 0;

    // As last painted; empty when not drawn.
    juce::Rectangle<float> bar, cornerIcon, leftArrow, rightArrow, dockButton, overviewArea, viewWindow;
    juce::Rectangle<float> popupButtonA, popupButtonB; // the popup shows no other buttons
    // The strip's buttons: its spinning corner icon undocks it; the Tuning Snap and snap buttons
    // close it on the right (empty when the roll is too narrow for them).
    juce::Rectangle<float> undockButton, snapButton, tuningSnapButton;
};

// The docked strip across a roll of the given width: the map with its arrows ends at mapRight,
// then come `buttons` buttons (2: Tuning Snap and snap, 1: snap only), each buttonWidth wide. A
// narrow roll drops the Tuning Snap button first, so the map keeps at least minMap pixels.
struct NavStripLayout
{
    static constexpr float buttonWidth = 34.0f, minMap = 120.0f;
    int buttons = 0;
    float mapRight = 0.0f;
};
NavStripLayout navStripLayout (float keyColumnWidth, float width);

// The pitch span the overview shows: the notes' lowest and highest curve values widened by 3
// (every note ghosted: 0..127), or the view's visible pitches widened by 2 without notes.
// Recomputed only when the sequence version changed.
void updateOverviewPitchRange (NavBarState&, const NoteSequence::NoteList& notes, std::uint64_t version, const RollView&);
// Every unghosted note in miniature over area (beats b0..b1, pitches lo..hi): bars or curves.
void renderOverviewNotes (juce::Graphics&, juce::Rectangle<float> area, double b0, double b1, int lo, int hi,
                          const NoteSequence::NoteList& notes, juce::Colour accent);
// The vertical scroll step of the Up and Down keys: a tenth of the visible rows, at most a
// quarter screen past either end; nothing while following playback.
void scrollRowsBy (RollView&, float steps, bool followingPlayback);

} // namespace quillotone
