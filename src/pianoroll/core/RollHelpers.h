#pragma once

#include "model/NoteSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Small helpers of the roll's inner timers and callbacks: the delete animation's timer, the target
// marker, the scan frequency range a dialog sets, the pattern audition's transpose and the
// asynchronous results that reach the roll only while they are still wanted. Message thread.
namespace quillotone
{
    // The delete animation's clock: calls its callback each tick while one is set. The callback goes
    // before the timer, so a tick can never reach a half-destroyed owner.
    struct DeleteFxTimer : juce::Timer
    {
        std::function<void()> callback;
        ~DeleteFxTimer() override
        {
            callback = nullptr;
            stopTimer();
        }
        void timerCallback() override
        {
            if (callback)
                callback();
        }
    };

    // Deletes the object on the message thread once the current handler has returned (the posted
    // message owns it, so it goes even when nobody is left to ask for it).
    template <typename T>
    void deleteLater (std::unique_ptr<T> object)
    {
        if (object == nullptr)
            return;
        auto held = std::make_shared<std::unique_ptr<T>> (std::move (object));
        juce::MessageManager::callAsync ([held] { held->reset(); });
    }

    // A pulsing cross on a note's row at a beat, with a box over its length and a label.
    struct TargetMarker
    {
        bool active = false, enabled = true;
        double beat = 0.0;
        int noteNumber = 60;
        double length = 0.0;
        float phase = 0.0f; // 0..1
        std::function<float (double)> beatToX;
        std::function<float (int)> noteToY; // the row's top
    };
    // rowHeight: the row's height; name: the note's letter name (the octave is note / 12 - 1).
    void drawTargetMarker (juce::Graphics&, const TargetMarker&, float rowHeight, juce::Colour colour,
                           const std::function<juce::String (int)>& letterName);

    // The scan range dialog's answer, as text fields "min" and "max" with the source's Nyquist
    // frequency: both empty clears the range; a bad range is refused with its reason.
    struct ScanRangeAnswer
    {
        enum Kind { clear, apply, refuse } kind = refuse;
        double minHz = 0.0, maxHz = 0.0;
        juce::String title, text;
    };
    ScanRangeAnswer readScanRange (const juce::String& minText, const juce::String& maxText, double nyquistHz,
                                   const std::function<juce::String (int midiNote)>& noteName);

    // "%d:%02d" of the rounded seconds lives with the tick steps (formatMinutesSeconds).

    // What the pattern audition plays and where.
    struct PatternAuditionSource
    {
        NoteSequence::NoteList notes;
        int baseNote = 60, referenceNote = 60;
    };
    struct PatternAudition
    {
        std::shared_ptr<PatternAuditionSource> source;
        bool active = false, takesArrows = false;
        double startBeat = 0.0;
        int transpose = 0; // -48..48
        int note = 60;     // base note + transpose
        void sync() { note = (source != nullptr ? source->baseNote : 0) + transpose; }
        // Clamped to -48..48; true when it moved.
        bool transposeBy (int step)
        {
            const int before = transpose;
            transpose = std::clamp (transpose + step, -48, 48);
            sync();
            return transpose != before;
        }
    };
} // namespace quillotone
