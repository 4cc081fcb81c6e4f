#pragma once

#include "model/CCAutomationLane.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

class NoteSequence;
class QuillotoneAudioProcessor;

// The REC ARMED card at the roll's top right (only while the processor's recording is armed) and
// the "Armed for recording" popup under it (the CC lanes panel): the notes, the four expression streams and the CC
// lanes a recording captures, each armed or not with a click, and chips that add a common
// controller as a new lane, armed at once. The paint records the chip, the popup and one row per
// clickable line in RollPanels::recordArm; the press reads them. Message thread.
namespace quillotone::recarm
{
    // Row kinds: 0 notes, 1 an expression stream (value 0 pitch bend, 1 pressure, 2 slide, 3 pan),
    // 2 a CC lane (value its id; -2 the heading, -1 the empty-list line), 3 a plug-in parameter
    // lane (not recordable), 4 an add chip (value the controller: -1 pitch bend, -2 aftertouch).
    struct Line
    {
        juce::String label, detail;
        bool armed = false, subRow = false, clickable = false, header = false;
        int kind = 0, value = 0;
    };
    struct Suggestion
    {
        const char* name;
        int controller;
    };

    // What the rows read and write: the roll's copies of the record flags and its CC lanes.
    struct Inputs
    {
        bool recordNotes = true, recordPitchBend = true;
        std::array<bool, 4> laneArm {}; // by expression lane: 1 pressure, 2 slide, 3 pan
        bool mpeOutput = true;
        const std::vector<CCAutomationLane>* lanes = nullptr;
        const std::map<int, bool>* ccArmed = nullptr;
    };
    std::vector<Line> buildLines (const Inputs& in);
    std::vector<Suggestion> suggestions (const std::vector<CCAutomationLane>& lanes);

    // The paint pass: the REC ARMED card while the recorder is armed ("settings", or "close" while
    // the popup is open), the popup under it while open. Every rectangle is cleared first, so
    // nothing of either takes a press while recording is not armed.
    void drawRecArmPanel (juce::Graphics&, const RollFrame&, HitZones&);

    // The roll's side of a press on the popup or the chip.
    struct Environment
    {
        RollPanels& panels;
        RollState& state;
        std::array<bool, 4>& laneArm;
        NoteSequence& sequence;
        std::vector<CCAutomationLane>& localLanes;
        QuillotoneAudioProcessor* processor = nullptr;
        int* expressionLane = nullptr;  // the expression panel's lane selector (4: a CC lane)
        int* expressionCcLane = nullptr; // the CC lane it shows
        std::function<void()> wakeTimer {};          // the expression panel slides in
        std::function<void()> openMidiSettings {};   // a right press on the chip
    };
    // A press inside the open popup (every one is taken) or on the chip; false when the press lay
    // on neither (the later regions take it).
    bool press (juce::Point<float> p, bool rightButton, Environment& env);
} // namespace quillotone::recarm
