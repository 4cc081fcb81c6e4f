#include "extracttool/ClipWriter.h"

#include "extracttool/FileAccess.h"

namespace quillotone::extracttool
{
    namespace
    {
        bool hasHandles (const PitchPoint& p)
        {
            return p.handleInX != 0.0 || p.handleInY != 0.0 || p.handleOutX != 0.0 || p.handleOutY != 0.0;
        }

        enum class Broken
        {
            written,
            never
        };

        void writePoints (juce::XmlElement& parent, const char* tag, const std::vector<PitchPoint>& points,
                          const char* valueKey, Broken broken, bool org = false)
        {
            for (const auto& p : points)
            {
                auto* e = parent.createNewChildElement (tag);
                e->setAttribute ("t", p.time);
                e->setAttribute (valueKey, p.value);
                if (hasHandles (p))
                {
                    e->setAttribute ("hix", p.handleInX);
                    e->setAttribute ("hiy", p.handleInY);
                    e->setAttribute ("hox", p.handleOutX);
                    e->setAttribute ("hoy", p.handleOutY);
                    if (broken == Broken::written && p.handlesBroken)
                        e->setAttribute ("broken", 1);
                }
                if (org && p.autoEndPoint)
                    e->setAttribute ("org", 1);
            }
        }

        // Chop scale curves carry each handle on its own, only when it is not 0.
        void writeScalePoints (juce::XmlElement& parent, const char* tag, const std::vector<PitchPoint>& points)
        {
            for (const auto& p : points)
            {
                auto* e = parent.createNewChildElement (tag);
                e->setAttribute ("t", p.time);
                e->setAttribute ("p", p.value);
                const std::pair<const char*, double> handles[] = {
                    {"hix", p.handleInX}, {"hiy", p.handleInY}, {"hox", p.handleOutX}, {"hoy", p.handleOutY}};
                for (const auto& [key, value] : handles)
                    if (value != 0.0)
                        e->setAttribute (key, value);
            }
        }

        void setColour (juce::XmlElement& e, const char* key, std::uint32_t colour)
        {
            e.setAttribute (key, (int)colour);
        }

        void setFlagWhenSet (juce::XmlElement& e, const char* key, bool set)
        {
            if (set)
                e.setAttribute (key, 1);
        }

        void writePitchLfo (juce::XmlElement& note, const PitchLfo& lfo)
        {
            auto* e = note.createNewChildElement ("LFO");
            e->setAttribute ("t0", lfo.startTime);
            e->setAttribute ("t1", lfo.endTime);
            e->setAttribute ("p0", lfo.startValue);
            e->setAttribute ("p1", lfo.endValue);
            e->setAttribute ("cy", lfo.cycles);
            e->setAttribute ("dp", lfo.depth);
            e->setAttribute ("tied", lfo.tied ? 1 : 0);
            setFlagWhenSet (*e, "perp", lfo.perpendicular);
            if (lfo.speedMode != 0)
                e->setAttribute ("sa", lfo.speedMode);
            setFlagWhenSet (*e, "xe", lfo.extended);
            if (lfo.startAnchor >= 0)
                e->setAttribute ("ai0", lfo.startAnchor);
            if (lfo.endAnchor >= 0)
                e->setAttribute ("ai1", lfo.endAnchor);
            writePoints (*e, "SP", lfo.shapePoints, "p", Broken::written);
            writePoints (*e, "DP", lfo.depthPoints, "p", Broken::never);
            writePoints (*e, "EP", lfo.speedPoints, "p", Broken::never);
            writePoints (*e, "GP", lfo.generatedPoints, "p", Broken::written);
        }

        void writeExprLfo (juce::XmlElement& note, const ExprLfo& lfo)
        {
            auto* e = note.createNewChildElement ("ExprLFO");
            e->setAttribute ("type", lfo.lane);
            e->setAttribute ("t0", lfo.startTime);
            e->setAttribute ("t1", lfo.endTime);
            e->setAttribute ("v0", lfo.startValue);
            e->setAttribute ("v1", lfo.endValue);
            if (lfo.startAnchor >= 0)
                e->setAttribute ("ai0", lfo.startAnchor);
            if (lfo.endAnchor >= 0)
                e->setAttribute ("ai1", lfo.endAnchor);
            e->setAttribute ("cy", lfo.cycles);
            e->setAttribute ("dp", lfo.depth);
            e->setAttribute ("tied", lfo.tied ? 1 : 0);
            setFlagWhenSet (*e, "perp", lfo.perpendicular);
            setFlagWhenSet (*e, "xe", lfo.extended);
            writePoints (*e, "ESP", lfo.shapePoints, "p", Broken::written);
            writePoints (*e, "EDP", lfo.depthPoints, "p", Broken::never);
            writePoints (*e, "EEP", lfo.speedPoints, "p", Broken::never);
            writePoints (*e, "EAP", lfo.generatedPoints, "v", Broken::written);
        }

        void writeChop (juce::XmlElement& note, const ChopSettings& chop)
        {
            auto* e = note.createNewChildElement ("Chop");
            e->setAttribute ("mode", chop.mode);
            e->setAttribute ("slices", chop.sliceCount);
            e->setAttribute ("gap", chop.gap);
            e->setAttribute ("curve", chop.followCurve ? 1 : 0);
            if (chop.rangeStart > 0.001)
                e->setAttribute ("rs", chop.rangeStart);
            if (chop.rangeEnd < 0.999)
                e->setAttribute ("re", chop.rangeEnd);
            if (chop.rangeStartAnchor >= 0)
                e->setAttribute ("ra0", chop.rangeStartAnchor);
            if (chop.rangeEndAnchor >= 0)
                e->setAttribute ("ra1", chop.rangeEndAnchor);
            if (chop.mode > 0)
            {
                e->setAttribute ("rlen", chop.rhythmLength);
                e->setAttribute ("rrate", chop.rhythmRate);
            }
            for (const auto& p : chop.speedPoints)
            {
                auto* s = e->createNewChildElement ("CSP");
                s->setAttribute ("t", p.time);
                s->setAttribute ("p", p.value);
            }
            writeScalePoints (*e, "CVP", chop.velocityPoints);
            writeScalePoints (*e, "CGP", chop.gapPoints);
            for (const auto t : chop.cutPositions)
                e->createNewChildElement ("CSlice")->setAttribute ("t", t);
            if (chop.mode > 0)
            {
                for (const auto& gate : chop.sliceRanges)
                {
                    auto* g = e->createNewChildElement ("CRG");
                    g->setAttribute ("s", gate.start);
                    g->setAttribute ("e", gate.end);
                }
            }
        }

        bool sameBytes (const juce::File& target, const void* bytes, std::size_t size)
        {
            std::int64_t existing = 0;
            if (!isRegularFile (target.getFullPathName(), existing) || existing != (std::int64_t)size)
                return false;
            juce::MemoryBlock content;
            return readRegularFile (target.getFullPathName(), existing, content) && content.getSize() == size &&
                   (size == 0 || std::memcmp (content.getData(), bytes, size) == 0);
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> writeNoteElement (const NoteData& note)
    {
        auto e = std::make_unique<juce::XmlElement> ("Note");
        e->setAttribute ("nn", note.noteNumber);
        if (note.microPitch != 0.0)
            e->setAttribute ("mp", note.microPitch);
        e->setAttribute ("start", note.startBeat);
        e->setAttribute ("len", note.lengthBeats);
        e->setAttribute ("vel", note.velocity);
        if (note.stackGroup > 0)
            e->setAttribute ("sgrp", note.stackGroup);
        if (note.outputChannel > 0)
            e->setAttribute ("och", note.outputChannel);
        e->setAttribute ("relVel", note.releaseVelocity);

        if (note.customColours)
        {
            setColour (*e, "colA", note.colourA);
            setColour (*e, "colB", note.colourB);
            if (note.colourStops.size() >= 3)
            {
                juce::StringArray stops;
                for (const auto& s : note.colourStops)
                    stops.add (juce::String (s.position, 4) + ":" + juce::String::toHexString ((int)s.colour));
                e->setAttribute ("colStops", stops.joinIntoString (","));
            }
            setFlagWhenSet (*e, "desDef", note.designDefault);
        }

        setFlagWhenSet (*e, "ghosted", note.ghosted);
        setFlagWhenSet (*e, "solo", note.solo);
        setFlagWhenSet (*e, "prEd", note.pressureEdited);
        setFlagWhenSet (*e, "slEd", note.slideEdited);
        setFlagWhenSet (*e, "paEd", note.panEdited);
        if (note.lineWidth >= 0.0f)
            e->setAttribute ("lineW", (double)note.lineWidth);
        if (note.opacity < 0.999f)
            e->setAttribute ("opac", (double)note.opacity);
        if (note.pointColourOn)
            setColour (*e, "ptCol", note.pointColour);

        if (note.exprColourMode != 0)
        {
            e->setAttribute ("exprCol", note.exprColourMode);
            e->setAttribute ("exprGrad", note.exprGradientMode);
            if (note.exprCCLane >= 0)
                e->setAttribute ("exprCCLane", note.exprCCLane);
            for (const auto& stop : note.exprGradientStops)
            {
                auto* s = e->createNewChildElement ("ExprGS");
                s->setAttribute ("p", (double)stop.position);
                setColour (*s, "c", stop.colour);
            }
        }

        writePoints (*e, "PP", note.pitchPoints, "p", Broken::written, true);
        writePoints (*e, "PressP", note.pressurePoints, "v", Broken::written);
        writePoints (*e, "SlideP", note.slidePoints, "v", Broken::written);
        writePoints (*e, "PanP", note.panPoints, "v", Broken::written);
        for (const auto& lfo : note.pitchLfos)
            writePitchLfo (*e, lfo);
        for (const auto& lfo : note.exprLfos)
            writeExprLfo (*e, lfo);
        if (note.chopOn)
            writeChop (*e, note.chop);
        return e;
    }

    juce::String writeNotesFile (const std::vector<NoteData>& notes, const ClipHeader& header)
    {
        juce::XmlElement root ("QuillotoneNotes");
        root.setAttribute ("format", kClipFormat);
        root.setAttribute ("app_version", header.appVersion);
        root.setAttribute ("bpm", header.bpm);
        root.setAttribute ("meter",
                           juce::String (header.meterNumerator) + "/" + juce::String (header.meterDenominator));
        if (header.key.isNotEmpty())
            root.setAttribute ("key", header.key);
        if (header.patternName.isNotEmpty())
            root.setAttribute ("pattern", header.patternName);
        root.setAttribute ("scope", "live");
        root.setAttribute ("note_count", (int)notes.size());
        auto* section = root.createNewChildElement ("Notes");
        for (const auto& note : notes)
            section->addChildElement (writeNoteElement (note).release());
        return root.toString();
    }

    bool publishClipFile (const juce::File& target, const juce::String& clipText, bool cacheMode, bool overwrite,
                          PublishResult& result)
    {
        result.repaired = false;
        result.targetExisted = target.existsAsFile();
        result.error.clear();

        const auto* bytes = clipText.toRawUTF8();
        const auto size = clipText.getNumBytesAsUTF8();
        const auto existsText = target.getFullPathName() + " exists - pass overwrite to replace it";

        if (result.targetExisted)
        {
            if (cacheMode)
            {
                if (sameBytes (target, bytes, size))
                    return true;
                result.repaired = true;
            }
            else if (!overwrite)
            {
                result.error = existsText;
                return false;
            }
        }

        const auto folder = target.getParentDirectory();
        if (!folder.createDirectory().wasOk() || !folder.isDirectory())
        {
            result.error = "cannot create " + folder.getFullPathName();
            return false;
        }

        const auto random = (std::uint32_t)juce::Random::getSystemRandom().nextInt() & 0x7fffffffu;
        const auto temp = folder.getChildFile ("." + target.getFileName() + ".tmp-" + juce::String (random));
        if (!writeWholeFile (temp.getFullPathName(), bytes, size))
        {
            temp.deleteFile();
            result.error = "cannot write " + temp.getFullPathName();
            return false;
        }

        const bool replace = (result.targetExisted && cacheMode) || overwrite;
        juce::String moveError;
        if (moveReplaceFile (temp, target, replace, moveError))
            return true;

        temp.deleteFile();
        if (moveError == "exists")
        {
            result.targetExisted = true;
            result.error = existsText;
        }
        else
            result.error = "cannot publish the clip at " + target.getFullPathName() + ": " + moveError;
        return false;
    }
} // namespace quillotone::extracttool
