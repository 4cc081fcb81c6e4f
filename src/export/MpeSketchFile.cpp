/*
 * Converts notes to and from a JSON document, and loads notes from either such a document or a
 * standard MIDI file. On the way out, a tree of JSON values is built from the notes, turned into
 * text and handed to the file helper. On the way in, the extension picks the parser; a JSON
 * document is first measured against the size limits as a whole and then turned into notes one by
 * one, with bad values dropped or clamped. The writing and reading halves share nothing but the
 * property names, so a name changed in one half has to change in the other.
 */
#include "export/MpeSketchFile.h"

#include "export/MidiFileExport.h"
#include "export/MidiFileImport.h"
#include "model/NoteSequence.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace mpesketch
{
    namespace
    {
        // Works on one field at a time: a NaN handle coordinate becomes 0 while the other fields
        // of the same point keep their values.
        double finiteOrZero (double v) noexcept
        {
            return std::isfinite (v) ? v : 0.0;
        }

        // Pitch points use long member names and carry all seven members even when the handles are
        // zero. readDocument looks up exactly these names.
        juce::var pitchPointObject (const PitchPoint& p)
        {
            // DynamicObject is reference counted; the var made at the return takes over the raw
            // pointer, so nothing here deletes it.
            auto* o = new juce::DynamicObject();
            o->setProperty ("time", finiteOrZero (p.time));
            o->setProperty ("pitchOffset", finiteOrZero (p.value));
            o->setProperty ("handleInX", finiteOrZero (p.handleInX));
            o->setProperty ("handleInY", finiteOrZero (p.handleInY));
            o->setProperty ("handleOutX", finiteOrZero (p.handleOutX));
            o->setProperty ("handleOutY", finiteOrZero (p.handleOutY));
            o->setProperty ("handlesBroken", p.handlesBroken);
            return juce::var (o);
        }

        // The short names are the ones readMpeLanePoints looks up. Members left out come back as
        // zero handles and an unbroken flag, because those are the reader's fallbacks.
        juce::var lanePointObject (const PitchPoint& p)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("t", finiteOrZero (p.time));
            o->setProperty ("v", finiteOrZero (p.value));
            // A point without handles is written as time and value alone, whatever its broken flag.
            if (p.hasHandles())
            {
                o->setProperty ("hix", finiteOrZero (p.handleInX));
                o->setProperty ("hiy", finiteOrZero (p.handleInY));
                o->setProperty ("hox", finiteOrZero (p.handleOutX));
                o->setProperty ("hoy", finiteOrZero (p.handleOutY));
                if (p.handlesBroken)
                    o->setProperty ("broken", true);
            }
            return juce::var (o);
        }

        // The pitch flag has to match the member the array is stored under. With the wrong one the
        // reader would find neither time nor value, and every point would come back as 0 at time
        // 0.
        juce::var pointArray (const std::vector<PitchPoint>& points, bool pitch)
        {
            juce::Array<juce::var> a;
            a.ensureStorageAllocated ((int)points.size());
            for (const auto& p : points)
                a.add (pitch ? pitchPointObject (p) : lanePointObject (p));
            return juce::var (a);
        }

        // Optional members are written only when they differ from what the reader assumes in their
        // absence: empty lanes and false flags are left out. pitchPoints is the exception and is
        // written even when empty.
        juce::var noteObject (const NoteData& n)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("noteNumber", n.noteNumber);
            o->setProperty ("startBeat", finiteOrZero (n.startBeat));
            o->setProperty ("lengthBeats", finiteOrZero (n.lengthBeats));
            o->setProperty ("velocity", n.velocity);
            o->setProperty ("releaseVelocity", n.releaseVelocity);
            if (n.ghosted)
                o->setProperty ("ghosted", true);
            o->setProperty ("pitchPoints", pointArray (n.pitchPoints, true));
            if (!n.pressurePoints.empty())
                o->setProperty ("pressurePoints", pointArray (n.pressurePoints, false));
            if (!n.slidePoints.empty())
                o->setProperty ("slidePoints", pointArray (n.slidePoints, false));
            if (!n.panPoints.empty())
                o->setProperty ("panPoints", pointArray (n.panPoints, false));
            if (n.pressureEdited)
                o->setProperty ("prEd", true);
            if (n.slideEdited)
                o->setProperty ("slEd", true);
            if (n.panEdited)
                o->setProperty ("paEd", true);
            return juce::var (o);
        }

        // A member as a number: numbers and flags as they are, text by its leading number; missing
        // members and members of other kinds (arrays, objects) count as absent.
        bool readNumber (const juce::var& object, const juce::Identifier& key, double& out)
        {
            // On a false return out is untouched, so callers load it with their default first and
            // may ignore the result. A missing "lengthBeats" thus leaves the shortest length in
            // place, and a flag of true reads as 1.0.
            const auto* obj = object.getDynamicObject();
            if (obj == nullptr || !obj->hasProperty (key))
                return false;
            const auto& v = obj->getProperty (key);
            if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
                out = (double)v;
            else if (v.isString())
                out = safefiles::leadingNumber (v.toString());
            else
                return false;
            return true;
        }

        // Truncated toward zero as the framework converts a number to an integer, kept in range.
        int toIntClamped (double v, int lo, int hi) noexcept
        {
            // Clamping happens while the value is still a double, because converting a double
            // outside the int range is undefined. With 0..127, 60.9 gives 60 and 300 gives 127.
            // NaN and both infinities give lo, so an infinite velocity becomes 1, not 127.
            if (!std::isfinite (v))
                return lo;
            return (int)juce::jlimit ((double)lo, (double)hi, std::trunc (v));
        }

        bool readFlag (const juce::var& object, const juce::Identifier& key, bool fallback)
        {
            // Numbers count as true when they are not zero. A null, an array or an object under
            // the key gives the fallback, just like a missing member.
            const auto* obj = object.getDynamicObject();
            if (obj == nullptr || !obj->hasProperty (key))
                return fallback;
            const auto& v = obj->getProperty (key);
            if (v.isString())
                return safefiles::textToBool (v.toString());
            if (v.isBool() || v.isInt() || v.isInt64() || v.isDouble())
                return (bool)v;
            return fallback;
        }

        void sortByTime (std::vector<PitchPoint>& points)
        {
            // The stable sort keeps points of equal time in file order. Clamping creates such
            // ties: times -0.5 and 0 both arrive here as 0. The comparison needs times that are
            // not NaN, which is why the readers drop non-finite points before sorting.
            std::stable_sort (points.begin(), points.end(),
                              [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
        }

        // Handles are kept only when all four are finite.
        void readHandles (const juce::var& p, const char* inX, const char* inY, const char* outX, const char* outY,
                          PitchPoint& point)
        {
            // A missing coordinate counts as 0 and does not spoil the others: with only "hox"
            // given, the other three are zero. One non-finite coordinate leaves all four handle
            // fields of the point as they were.
            double h[4] = {0.0, 0.0, 0.0, 0.0};
            readNumber (p, inX, h[0]);
            readNumber (p, inY, h[1]);
            readNumber (p, outX, h[2]);
            readNumber (p, outY, h[3]);
            if (std::isfinite (h[0]) && std::isfinite (h[1]) && std::isfinite (h[2]) && std::isfinite (h[3]))
            {
                point.handleInX = h[0];
                point.handleInY = h[1];
                point.handleOutX = h[2];
                point.handleOutY = h[3];
            }
        }

        int arraySize (const juce::var& object, const juce::Identifier& key)
        {
            // Entries that are not objects count as 0 points here, so they pass the limit check
            // and are left for the note loop to skip and count.
            const auto* obj = object.getDynamicObject();
            if (obj == nullptr)
                return 0;
            const auto* a = obj->getProperty (key).getArray();
            return a != nullptr ? a->size() : 0;
        }
    } // namespace

    juce::var buildDocument (const std::vector<NoteData>& notes, const LoopValues& loop)
    {
        // DynamicObject keeps its properties in the order they were set, so the order of these
        // calls is the order of the members in the text.
        auto* root = new juce::DynamicObject();
        root->setProperty ("format", formatName);
        root->setProperty ("version", formatVersion);
        root->setProperty ("loopEndBeat", finiteOrZero (loop.loopEndBeat));
        root->setProperty ("loopEndManual", loop.loopEndManual);
        root->setProperty ("loopCount", finiteOrZero (loop.loopCount));
        juce::Array<juce::var> list;
        list.ensureStorageAllocated ((int)notes.size());
        for (const auto& n : notes)
            list.add (noteObject (n));
        // The property gets a copy of the array, so the list has to be complete before this call.
        root->setProperty ("notes", list);
        return juce::var (root);
    }

    juce::String documentText (const std::vector<NoteData>& notes, const LoopValues& loop)
    {
        // The arguments after the document ask for everything on one line and for at most 15
        // decimal places.
        return juce::JSON::toString (buildDocument (notes, loop), true, 15);
    }

    bool writeFile (const juce::File& file, const std::vector<NoteData>& notes, const LoopValues& loop)
    {
        return safefiles::writeTextAtomically (file, documentText (notes, loop));
    }

    void readMpeLanePoints (const juce::var& noteObject, const juce::Identifier& key, std::vector<PitchPoint>& lane,
                            int* skipped)
    {
        // Points already in lane are kept and take part in the final sort, so a filled lane ends
        // up as one merged curve in time order.
        const auto* obj = noteObject.getDynamicObject();
        if (obj == nullptr)
            return;
        const auto* points = obj->getProperty (key).getArray();
        if (points == nullptr)
            return;
        for (const auto& p : *points)
        {
            // A missing "t" or "v" stays 0 and the point is kept: an object with only "v" becomes
            // a point at time 0. An entry that is no object would also leave both at 0, hence the
            // separate object test below.
            double t = 0.0, v = 0.0;
            readNumber (p, "t", t);
            readNumber (p, "v", v);
            if (p.getDynamicObject() == nullptr || !std::isfinite (t) || !std::isfinite (v))
            {
                if (skipped != nullptr)
                    ++*skipped;
                continue;
            }
            PitchPoint point;
            // The limits come after the finite test, so only real numbers are moved: a time of 1.3
            // becomes 1.0 and the point stays at the end of the curve.
            point.time = juce::jlimit (0.0, 1.0, t);
            point.value = juce::jlimit (0.0, 1.0, v);
            readHandles (p, "hix", "hiy", "hox", "hoy", point);
            point.handlesBroken = readFlag (p, "broken", false);
            lane.push_back (point);
        }
        sortByTime (lane);
    }

    ReadResult readDocument (const juce::var& document)
    {
        ReadResult r;
        const auto* root = document.getDynamicObject();
        if (root == nullptr)
        {
            r.problem = "the file is not a JSON object";
            return r;
        }
        // "format" and "version" are not examined: documents written by other tools (or by a later
        // version) are read like any other, and everything taken from them is checked below.
        const auto* list = root->getProperty ("notes").getArray();
        if (list == nullptr)
        {
            r.problem = "the file holds no \"notes\" list";
            return r;
        }
        // The limit itself is allowed: exactly maxNotes entries are read, one more refuses the
        // document.
        if (list->size() > maxNotes)
        {
            r.problem =
                "the file holds " + juce::String (list->size()) + " notes, more than " + juce::String (maxNotes);
            return r;
        }
        // The lanes are measured in a pass of their own, before the first note is built. A refusal
        // therefore returns an empty note list, never a partial one, and readNotesFile passes the
        // reason on only when the list is empty.
        for (const auto& entry : *list)
            for (const char* lane : {"pitchPoints", "pressurePoints", "slidePoints", "panPoints"})
                if (arraySize (entry, lane) > maxPointsPerLane)
                {
                    r.problem = "a note holds more than " + juce::String (maxPointsPerLane) + " " + lane;
                    return r;
                }

        r.notes.reserve ((size_t)list->size());
        for (const auto& entry : *list)
        {
            if (entry.getDynamicObject() == nullptr)
            {
                ++r.skippedEntries;
                continue;
            }
            NoteData n;
            // These defaults stand for missing members: an empty object becomes note number 0 at
            // beat 0 with the shortest length.
            double number = 0.0, start = 0.0, length = NoteData::kMinLengthBeats, value = 0.0;
            readNumber (entry, "noteNumber", number);
            readNumber (entry, "startBeat", start);
            readNumber (entry, "lengthBeats", length);
            // A note without a usable start is dropped, whereas a non-finite length further down
            // only falls back to the shortest one.
            if (!std::isfinite (start))
            {
                ++r.skippedEntries;
                continue;
            }
            n.noteNumber = toIntClamped (number, 0, 127);
            n.startBeat = start;
            n.lengthBeats = std::isfinite (length) ? length : NoteData::kMinLengthBeats;
            // Velocities are set only when present, so otherwise the defaults of NoteData remain.
            // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off; a
            // release velocity may be 0.
            if (readNumber (entry, "velocity", value))
                n.velocity = toIntClamped (value, 1, 127);
            if (readNumber (entry, "releaseVelocity", value))
                n.releaseVelocity = toIntClamped (value, 0, 127);
            n.ghosted = readFlag (entry, "ghosted", false);

            // Pitch points have a loop of their own because their member names differ from the
            // lanes' and their values are semitone offsets that may be negative, not fractions
            // within 0..1.
            if (const auto* pitch = entry.getDynamicObject()->getProperty ("pitchPoints").getArray())
            {
                for (const auto& p : *pitch)
                {
                    double t = 0.0, v = 0.0;
                    readNumber (p, "time", t);
                    readNumber (p, "pitchOffset", v);
                    if (p.getDynamicObject() == nullptr || !std::isfinite (t) || !std::isfinite (v))
                    {
                        ++r.skippedEntries;
                        continue;
                    }
                    PitchPoint point;
                    point.time = juce::jlimit (0.0, 1.0, t);
                    // Offsets beyond the whole MIDI range cannot be heard; keep them bounded.
                    point.value = juce::jlimit (-128.0, 128.0, v);
                    readHandles (p, "handleInX", "handleInY", "handleOutX", "handleOutY", point);
                    point.handlesBroken = readFlag (p, "handlesBroken", false);
                    n.pitchPoints.push_back (point);
                }
                sortByTime (n.pitchPoints);
            }
            readMpeLanePoints (entry, "pressurePoints", n.pressurePoints, &r.skippedEntries);
            readMpeLanePoints (entry, "slidePoints", n.slidePoints, &r.skippedEntries);
            readMpeLanePoints (entry, "panPoints", n.panPoints, &r.skippedEntries);
            // The edited flags are read independently of the points, so a lane can be marked as
            // edited and still be empty.
            n.pressureEdited = readFlag (entry, "prEd", false);
            n.slideEdited = readFlag (entry, "slEd", false);
            n.panEdited = readFlag (entry, "paEd", false);
            // Places far beyond any sketch would only make the roll unusable.
            n.startBeat = juce::jlimit (0.0, 1.0e6, n.startBeat);
            // Start and length are limited separately: a note at beat -2 with length 3 moves to
            // beat 0 and keeps its length of 3. Zero and negative lengths become the shortest one.
            n.lengthBeats = juce::jlimit (NoteData::kMinLengthBeats, 1.0e6, n.lengthBeats);
            // Runs after the last field has been filled in, so that it sees the complete note,
            // curves included.
            NoteSequence::clampNoteFields (n);
            r.notes.push_back (std::move (n));
        }
        return r;
    }
} // namespace mpesketch

std::vector<NoteData> readNotesFile (const juce::File& file, juce::String* problem)
{
    juce::String why;
    std::vector<NoteData> notes;
    if (file.getFileExtension().equalsIgnoreCase (".mpe"))
    {
        // The byte limit goes in with the read, since the note and point limits can be checked
        // only on a parsed document.
        juce::String text;
        if (!safefiles::readTextFile (file, mpesketch::maxFileBytes, text))
            why = "the file cannot be read";
        else
        {
            const auto parsed = safefiles::parseJson (text);
            // Void stands for text that could not be parsed. JSON that parses but is no object,
            // such as a bare array, gets its own message from readDocument.
            if (parsed.isVoid())
                why = "the file is not valid JSON";
            else
            {
                auto r = mpesketch::readDocument (parsed);
                notes = std::move (r.notes);
                why = r.problem;
            }
        }
    }
    else
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (!in.openedOk())
            why = "the file cannot be read";
        else if (!midi.readFrom (in))
            why = "the file is not a standard MIDI file";
        else
        {
            notes = convertMidiFileToNotes (midi).notes;
            // The MIDI conversion delivers notes in the order of their note-offs, so they are put
            // in order of their starts here; notes starting together keep the note-off order.
            // Notes from an ".mpe" document stay in file order.
            std::stable_sort (notes.begin(), notes.end(),
                              [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
        }
    }
    // The caller's string is overwritten on every call, so an old message does not survive a
    // successful read. With no notes it can still be empty, namely when the document was valid and
    // its list held nothing.
    if (problem != nullptr)
        *problem = notes.empty() ? why : juce::String();
    return notes;
}
