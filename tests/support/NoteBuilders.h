#pragma once

#include "model/NoteData.h"

// Notes for tests, with only the fields a test names set.
namespace testenv
{
    inline NoteData makeNote (int number, double start, double length, int velocity = 100)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        n.velocity = velocity;
        return n;
    }
} // namespace testenv
