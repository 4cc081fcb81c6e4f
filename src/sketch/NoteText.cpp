/*
 * Writes one note as XML text straight into an ElementWriter, without building an element tree.
 * writeNoteText opens the element, writes its attributes and then its children, using helpers for
 * point lists, LFOs and chop settings. The conditions and the order of keys repeat noteToXml in
 * NoteXml.cpp, so a change on one side needs the same change on the other or the two texts part.
 * Attributes belong to the start tag, so an element's attributes are written before its first
 * child is opened, and each open has its own close.
 */
#include "sketch/NoteText.h"

#include "sketch/XmlValues.h"

#include <utility>

namespace quillotone
{
    namespace
    {
        using xmltext::ElementWriter;

        // Mirrors the point forms of NoteXml.cpp: how one kind of point list is stored.
        enum class Handles
        {
            // The four handle values as a group, and only for a point that has handles.
            together,
            // Each handle value on its own, left out when it is 0.
            each,
            // No handle keys, even when the point in memory has handles.
            never
        };

        // Holds only what writing needs; the read defaults and value ranges exist just in the
        // NoteXml.cpp form of the same name.
        struct PointForm
        {
            const char* valueKey;
            Handles handles;
            // Has an effect only with Handles::together, because the flag is written inside that
            // group.
            bool broken;
            bool org;
        };

        constexpr PointForm pitchForm{"p", Handles::together, true, true};
        constexpr PointForm laneForm{"v", Handles::together, true, false};
        constexpr PointForm brokenForm{"p", Handles::together, true, false};
        constexpr PointForm plainForm{"p", Handles::together, false, false};
        // Equal to laneForm as far as writing goes. The two are kept apart because their
        // counterparts in NoteXml.cpp read a missing value differently, as 0.5 here and 0 for
        // laneForm.
        constexpr PointForm generatedLaneForm{"v", Handles::together, true, false};
        constexpr PointForm chopSpeedForm{"p", Handles::never, false, false};
        constexpr PointForm chopScaleForm{"p", Handles::each, false, false};

        // Colours go out as signed numbers, so 0xFFFFFFFF reaches the writer as -1.
        void colour (ElementWriter& w, const char* key, std::uint32_t c)
        {
            w.attribute (key, (int)c);
        }

        // Written in both states. It serves "tied" and "curve", which read as true when absent, so
        // leaving out a false would switch them on at the next load.
        void flag (ElementWriter& w, const char* key, bool set)
        {
            w.attribute (key, set ? 1 : 0);
        }

        void writePoints (ElementWriter& w, const char* tag, const std::vector<PitchPoint>& points, const PointForm& form)
        {
            for (const auto& p : points)
            {
                w.open (tag);
                w.attribute ("t", p.time);
                w.attribute (form.valueKey, p.value);
                if (form.handles == Handles::together && p.hasHandles())
                {
                    w.attribute ("hix", p.handleInX);
                    w.attribute ("hiy", p.handleInY);
                    w.attribute ("hox", p.handleOutX);
                    w.attribute ("hoy", p.handleOutY);
                    if (form.broken && p.handlesBroken)
                        w.attribute ("broken", 1);
                }
                else if (form.handles == Handles::each)
                {
                    const std::pair<const char*, double> handles[] = {
                        {"hix", p.handleInX}, {"hiy", p.handleInY}, {"hox", p.handleOutX}, {"hoy", p.handleOutY}};
                    // Handles 0, 0.2, 0, 0 give just "hiy"; the reader fills the other three with
                    // 0.
                    for (const auto& [key, value] : handles)
                        if (!(value == 0.0))
                            w.attribute (key, value);
                }
                // Stands outside the handle branches, so an automatic end point is marked whether
                // or not it has handles.
                if (form.org && p.autoEndPoint)
                    w.attribute ("org", 1);
                w.close();
            }
        }

        // Optional keys are left out exactly where the reader's default gives the same value back,
        // such as 0 for "sa" and false for "perp".
        void writePitchLfo (ElementWriter& w, const PitchLfo& lfo)
        {
            w.open ("LFO");
            w.attribute ("t0", lfo.startTime);
            w.attribute ("t1", lfo.endTime);
            w.attribute ("p0", lfo.startValue);
            w.attribute ("p1", lfo.endValue);
            w.attribute ("cy", lfo.cycles);
            w.attribute ("dp", lfo.depth);
            flag (w, "tied", lfo.tied);
            if (lfo.perpendicular)
                w.attribute ("perp", 1);
            if (lfo.speedMode != 0)
                w.attribute ("sa", lfo.speedMode);
            if (lfo.extended)
                w.attribute ("xe", 1);
            // A negative anchor means none and is left out; pitchLfoFromXml reads an absent one as
            // -1.
            if (lfo.startAnchor >= 0)
                w.attribute ("ai0", lfo.startAnchor);
            if (lfo.endAnchor >= 0)
                w.attribute ("ai1", lfo.endAnchor);
            writePoints (w, "SP", lfo.shapePoints, brokenForm);
            writePoints (w, "DP", lfo.depthPoints, plainForm);
            writePoints (w, "EP", lfo.speedPoints, plainForm);
            writePoints (w, "GP", lfo.generatedPoints, brokenForm);
            w.close();
        }

        // The anchors come before "cy" here but after the optional flags in writePitchLfo. The
        // difference follows exprLfoToXml and has to stay, because the order of attributes is part
        // of the text.
        void writeExprLfo (ElementWriter& w, const ExprLfo& lfo)
        {
            w.open ("ExprLFO");
            w.attribute ("type", lfo.lane);
            w.attribute ("t0", lfo.startTime);
            w.attribute ("t1", lfo.endTime);
            w.attribute ("v0", lfo.startValue);
            w.attribute ("v1", lfo.endValue);
            if (lfo.startAnchor >= 0)
                w.attribute ("ai0", lfo.startAnchor);
            if (lfo.endAnchor >= 0)
                w.attribute ("ai1", lfo.endAnchor);
            w.attribute ("cy", lfo.cycles);
            w.attribute ("dp", lfo.depth);
            flag (w, "tied", lfo.tied);
            if (lfo.perpendicular)
                w.attribute ("perp", 1);
            if (lfo.extended)
                w.attribute ("xe", 1);
            writePoints (w, "ESP", lfo.shapePoints, brokenForm);
            writePoints (w, "EDP", lfo.depthPoints, plainForm);
            writePoints (w, "EEP", lfo.speedPoints, plainForm);
            writePoints (w, "EAP", lfo.generatedPoints, generatedLaneForm);
            w.close();
        }

        void writeChop (ElementWriter& w, const ChopSettings& chop)
        {
            w.open ("Chop");
            w.attribute ("mode", chop.mode);
            w.attribute ("slices", chop.sliceCount);
            w.attribute ("gap", chop.gap);
            flag (w, "curve", chop.followCurve);
            // Ends within 0.001 of the full range are taken as full: a start of 0.0005 is not
            // written and reads back as 0, an end of 0.9995 as 1.
            if (chop.rangeStart > 0.001)
                w.attribute ("rs", chop.rangeStart);
            if (chop.rangeEnd < 0.999)
                w.attribute ("re", chop.rangeEnd);
            if (chop.rangeStartAnchor >= 0)
                w.attribute ("ra0", chop.rangeStartAnchor);
            if (chop.rangeEndAnchor >= 0)
                w.attribute ("ra1", chop.rangeEndAnchor);
            // The rhythm values are stored only for a mode above 0; in mode 0 they are dropped and
            // the reader's defaults, 4 and 1, return.
            if (chop.mode > 0)
            {
                w.attribute ("rlen", chop.rhythmLength);
                w.attribute ("rrate", chop.rhythmRate);
            }
            writePoints (w, "CSP", chop.speedPoints, chopSpeedForm);
            writePoints (w, "CVP", chop.velocityPoints, chopScaleForm);
            writePoints (w, "CGP", chop.gapPoints, chopScaleForm);
            for (const auto position : chop.cutPositions)
            {
                w.open ("CSlice");
                w.attribute ("t", position);
                w.close();
            }
            // Same test as for the rhythm values above, but placed here because these are child
            // elements and must follow the attributes and the cut positions.
            if (chop.mode > 0)
            {
                for (const auto& range : chop.sliceRanges)
                {
                    w.open ("CRG");
                    w.attribute ("s", range.start);
                    w.attribute ("e", range.end);
                    w.close();
                }
            }
            w.close();
        }
    } // namespace

    // Leaves the writer as it found it, with the "Note" element closed, so calls can follow one
    // another inside an open section.
    void writeNoteText (const NoteData& note, ElementWriter& w)
    {
        w.open ("Note");
        w.attribute ("nn", note.noteNumber);
        if (note.microPitch != 0.0)
            w.attribute ("mp", note.microPitch);
        w.attribute ("start", note.startBeat);
        w.attribute ("len", note.lengthBeats);
        w.attribute ("vel", note.velocity);
        if (note.stackGroup > 0)
            w.attribute ("sgrp", note.stackGroup);
        if (note.outputChannel > 0)
            w.attribute ("och", note.outputChannel);
        w.attribute ("relVel", note.releaseVelocity);

        if (note.customColours)
        {
            // "colA" must be written whenever customColours is set, since the reader takes its
            // presence as that flag.
            colour (w, "colA", note.colourA);
            colour (w, "colB", note.colourB);
            // One or two stops are not stored; such a note comes back with colA and colB alone.
            if (note.colourStops.size() >= 3)
            {
                std::vector<std::pair<float, std::uint32_t>> stops;
                for (const auto& s : note.colourStops)
                    stops.emplace_back (s.position, s.colour);
                // Rare: the stop text keeps the framework's own formatting.
                const auto text = xml::colourStopText (stops);
                w.attribute (juce::String ("colStops"), text);
            }
            // Nested under the custom colours because readNote looks for "desDef" only when "colA"
            // is there.
            if (note.designDefault)
                w.attribute ("desDef", 1);
        }

        // The order of this table is the order of the keys in the text.
        const std::pair<const char*, bool> flags[] = {{"ghosted", note.ghosted},
                                                      {"solo", note.solo},
                                                      {"prEd", note.pressureEdited},
                                                      {"slEd", note.slideEdited},
                                                      {"paEd", note.panEdited}};
        for (const auto& [key, set] : flags)
            if (set)
                w.attribute (key, 1);

        // A negative width means none is set, and an absent key reads back as -1.
        if (note.lineWidth >= 0.0f)
            w.attributeFloat ("lineW", note.lineWidth);
        if (note.opacity < 0.999f)
            w.attributeFloat ("opac", note.opacity);
        if (note.pointColourOn)
            colour (w, "ptCol", note.pointColour);

        // With mode 0 the gradient mode, the lane and the gradient stops are not stored either.
        if (note.exprColourMode != 0)
        {
            w.attribute ("exprCol", note.exprColourMode);
            w.attribute ("exprGrad", note.exprGradientMode);
            if (note.exprCCLane >= 0)
                w.attribute ("exprCCLane", note.exprCCLane);
            // The first children of the note. No attribute of the note may be written after this
            // loop.
            for (const auto& stop : note.exprGradientStops)
            {
                w.open ("ExprGS");
                w.attributeFloat ("p", stop.position);
                colour (w, "c", stop.colour);
                w.close();
            }
        }

        writePoints (w, "PP", note.pitchPoints, pitchForm);
        writePoints (w, "PressP", note.pressurePoints, laneForm);
        writePoints (w, "SlideP", note.slidePoints, laneForm);
        writePoints (w, "PanP", note.panPoints, laneForm);

        for (const auto& lfo : note.pitchLfos)
            writePitchLfo (w, lfo);
        for (const auto& lfo : note.exprLfos)
            writeExprLfo (w, lfo);

        // Chop settings are kept only while chop is on; a note with it off loses them when stored.
        if (note.chopOn)
            writeChop (w, note.chop);
        w.close();
    }
} // namespace quillotone
