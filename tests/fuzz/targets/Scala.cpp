// Scala scales and keyboard maps as the Tuning Snap import and the Tune dialog read them: each input
// is parsed as a scale (both readings) and as a map header, and the map is applied to the parsed
// scale and to a catalogue tuning. Every number that comes out must be finite, and a scale's number
// of intervals must be its length. Links only the GUI-free transforms library.
#include "FuzzTarget.h"

#include "transforms/Scala.h"
#include "transforms/TuningCatalogue.h"

#include <cmath>

namespace
{
    void checkFinite (double v)
    {
        if (!std::isfinite (v))
            __builtin_trap();
    }

    void checkTuning (const quillotone::TuningPreset& t)
    {
        for (const double c : t.scaleCents)
            checkFinite (c);
        checkFinite (t.periodCents);
        checkFinite (t.kbmShiftCents);
        checkFinite (t.period());
        if (t.name.isEmpty())
            __builtin_trap(); // every record has a name
        for (int key = 0; key < 128; key += 11)
            checkFinite (quillotone::tuningCentsForNote (t, key, 0, 440.0));
    }
} // namespace

QUILLOTONE_FUZZ_TARGET (scala)
{
    using namespace quillotone;
    const auto text = fuzz::asText (data, size);
    for (const bool ends : {false, true})
    {
        ScalaParseOptions options;
        options.nonPositiveCountEnds = ends;
        const auto s = parseScalaScale (text, "fuzz", "/fuzz.scl", options);
        if (!s.tuning.scaleCents.empty() && s.tuning.numIntervals != (int) s.tuning.scaleCents.size())
            __builtin_trap();
        if (s.pitchesRead > maxScalaPitches || s.pitchesRead > std::max (0, s.declaredCount))
            __builtin_trap();
        checkTuning (s.tuning);
        (void) scalaScaleProblem (s, "fuzz.scl", options);

        const auto h = parseKeyboardMapHeader (text);
        if (h.valid && (!(h.referenceFrequency > 0.0) || h.middleNote < 0 || h.middleNote > 127 || h.referenceNote < 0 || h.referenceNote > 127))
            __builtin_trap();
        if (h.valid)
        {
            if (!s.tuning.scaleCents.empty())
                checkTuning (applyKeyboardMap (s.tuning, h, "map"));
            checkTuning (applyKeyboardMap (makeEdoTuning (12), h, "map"));
        }
    }
}
