#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
    // The roll's per-sketch tool and display values that no drawing pass owns: the editor keeps
    // them in step with the sketch, so they are saved with it and come back with it.
    struct RollViewValues
    {
        int toolCompanion = 0; // kept beside the tool for the next editor, never in the sketch
        bool scaleFlats = false, scaleKeyChosen = false;
        double rampDepth = 7.0, rampTime = 0.25;
        bool rampExtend = false, rampToEnd = false;
        double strumAmount = 0.125;
        int strumDirection = 0;
        bool strumKeep = true;
        double newNoteLength = 1.0;
        // Joining notes: the gap length, random and smart joins with their range.
        double joinLength = 0.5, joinRandomMin = 0.01, joinRandomMax = 1.0;
        bool joinRandom = false, joinSmart = true;
        unsigned int joinSeed = 42; // the random lengths' seed, drawn afresh by the join dialog
        // The display values: note width, point size and the playhead's colour, opacity and thickness.
        double noteWidthFactor = 0.35, pitchPointSize = 12.0;
        juce::uint32 playheadColour = 0xFFFBBF24u;
        double playheadOpacity = 1.0, playheadThickness = 2.0;
        bool spaceToHost = false;
        double gridOpacity = 0.5;
        bool autoColour = true;
        bool exprPitchGlobal = false, exprPitchHz = false;
        double exprPitchMin = 0.0, exprPitchMax = 127.0;
        // The groove the roll's snap and the canvas menu use.
        bool grooveOn = false;
        double grooveSwing = 0.0, grooveAmount = 1.0, grooveTighten = 0.0, grooveAccent = 0.0;
        int grooveDivision = 4;
    };
} // namespace quillotone
