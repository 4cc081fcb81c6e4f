#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

class SpectralAnalyzer;

// Small notices and pointer aids the roll paints over its notes: the gamepad's labels, the scan
// load's progress card (with its cancel box) and its failure card, the crosshair, the live pitch
// marks on the keys, the host-bypass card and the computer-keyboard warning. Each painter takes
// plain inputs so tests paint it into an image; the passes read them from the frame and store the
// rectangles the presses test. Message thread.
namespace quillotone::overlays
{
    juce::Rectangle<float> noteAreaOf (const RollView&);

    // The scan progress card centred on the note area; returns the cancel box it drew.
    juce::Rectangle<float> paintScanProgressCard (juce::Graphics&, juce::Point<float> centre, float progress, double nowMs);
    void paintScanFailureCard (juce::Graphics&, juce::Point<float> centre);

    // Dashed amber lines for the Cut tool, thin cyan ones for the rest; each line only while the
    // pointer lies on the roll along it.
    void paintCrosshair (juce::Graphics&, const RollView&, juce::Point<float> pointer, bool cutTool);

    // The marks left of the key column's edge: the singing voice's pitch (with its previous pitch
    // as a grey dot when it moved by more than 0.03 semitone) and each played input voice.
    struct KeyMarks
    {
        float voicePitch = 0.0f, previousVoicePitch = 0.0f; // MIDI pitch, 0: none
        std::uint16_t inputVoiceMask = 0;
        std::array<float, 16> inputVoicePitches {};
        juce::Colour accent { 0xFF22C55Eu };
    };
    // The number of marks drawn (voice and input voices; the grey dot not counted).
    int paintKeyMarks (juce::Graphics&, const RollView&, const KeyMarks&);

    // The host-bypass card over the darkened note area.
    juce::Rectangle<float> hostBypassCardBounds (juce::Rectangle<float> noteArea, float s);
    void paintHostBypassCard (juce::Graphics&, juce::Rectangle<float> noteArea, float s);

    inline constexpr const char* keyboardWarningText = "\xe2\x9a\xa0  Some Shortcuts disabled \xe2\x80\x94 Computer Keyboard active  \xe2\x9a\xa0";
    juce::Rectangle<float> keyboardWarningBounds (juce::Rectangle<float> noteArea, float s);
    void paintKeyboardWarning (juce::Graphics&, juce::Rectangle<float> pill, float s);

    // The two pitch points of the segment a held press grabbed, ringed on the note's curve while
    // the hold runs; the number marked.
    int paintHeldSegmentMarks (juce::Graphics&, const RollFrame&);

    // Passes (rows of the paint order).
    void drawControllerAndScanBanners (juce::Graphics&, const RollFrame&, HitZones&);
    void drawCrosshairPass (juce::Graphics&, const RollFrame&, HitZones&);
    void drawKeyMarksPass (juce::Graphics&, const RollFrame&, HitZones&);
    // The bypass card, the status toast, the held segment's marks and the keyboard warning, in that order.
    void drawNoticeRow (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::overlays
