/*
 * Converts stamps to JSON text and back. Writing builds a tree of dynamic objects and stores its
 * text through safefiles; reading passes values through Reader, which supplies defaults and
 * notices numbers that are not finite. An unusable note is dropped without failing the rest, and
 * text that cannot be parsed still gives a stamp named after its file. Reading ends in
 * updateStampBounds, so the stored length and span are not relied on.
 */
#include "pianoroll/stamps/StampFiles.h"

#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillotone
{
namespace
{
    constexpr double handleThreshold = 0.0001;
    // Handles and pitch values beyond this many semitones (or note lengths) mean nothing to a curve.
    constexpr double maxCurveMagnitude = 128.0;

    // One coordinate over the threshold is enough to write all four. Smaller handles are left out
    // and read back as 0.
    bool writesHandles (const PitchPoint& p)
    {
        return std::abs (p.handleInX) > handleThreshold || std::abs (p.handleInY) > handleThreshold
               || std::abs (p.handleOutX) > handleThreshold || std::abs (p.handleOutY) > handleThreshold;
    }

    void putHandles (juce::DynamicObject& o, const PitchPoint& p)
    {
        o.setProperty ("hix", p.handleInX);
        o.setProperty ("hiy", p.handleInY);
        o.setProperty ("hox", p.handleOutX);
        o.setProperty ("hoy", p.handleOutY);
    }

    // A value as a number: a text by its leading number (without the framework's exponent
    // arithmetic), a flag as 0 or 1, anything else that is not a number as 0.
    double numberOf (const juce::var& v)
    {
        if (v.isString())
            return safefiles::leadingNumber (v.toString());
        if (v.isBool())
            return (bool) v ? 1.0 : 0.0;
        if (v.isInt() || v.isInt64() || v.isDouble())
            return (double) v;
        return 0.0;
    }

    // Reads one key of an object, tracking whether every number seen was finite.
    struct Reader
    {
        // Null when the JSON value is not an object; every key then counts as missing and gives
        // its fallback.
        const juce::DynamicObject* object = nullptr;
        // Stays false once a bad number has been met, so one test after several reads covers them
        // all.
        bool finite = true;

        bool has (const char* key) const { return object != nullptr && object->hasProperty (key); }
        double number (const char* key, double fallback)
        {
            if (!has (key))
                return fallback;
            const double d = numberOf (object->getProperty (key));
            // The fallback keeps the caller's arithmetic sound, while the flag lets it reject the
            // note afterwards.
            if (!std::isfinite (d))
            {
                finite = false;
                return fallback;
            }
            return d;
        }
        // The integer part, held within the bounds before it is converted.
        int integer (const char* key, int fallback, int lo, int hi)
        {
            // For a velocity held to 1..127, 200.7 becomes 127 and 0.9 becomes 1. Converting a
            // double beyond the int range would be undefined, hence the clamp before the cast.
            const double d = std::trunc (number (key, (double) fallback));
            return (int) std::clamp (d, (double) lo, (double) hi);
        }
        bool flag (const char* key)
        {
            if (!has (key))
                return false;
            const auto v = object->getProperty (key);
            return v.isString() ? safefiles::textToBool (v.toString()) : numberOf (v) != 0.0;
        }
    };

    double clampMagnitude (double v) { return std::clamp (v, -maxCurveMagnitude, maxCurveMagnitude); }

    void readHandles (Reader& r, PitchPoint& p)
    {
        p.handleInX = clampMagnitude (r.number ("hix", 0.0));
        p.handleInY = clampMagnitude (r.number ("hiy", 0.0));
        p.handleOutX = clampMagnitude (r.number ("hox", 0.0));
        p.handleOutY = clampMagnitude (r.number ("hoy", 0.0));
    }

    juce::var writePitchPoints (const std::vector<PitchPoint>& points)
    {
        juce::Array<juce::var> list;
        for (const auto& p : points)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("t", p.time);
            o->setProperty ("p", p.value);
            // The broken flag goes out only along with handles, so a point without them reads back
            // unbroken.
            if (writesHandles (p))
            {
                putHandles (*o, p);
                if (p.handlesBroken)
                    o->setProperty ("brk", true);
            }
            if (p.autoEndPoint)
                o->setProperty ("org", 1);
            // The var takes a counted reference to the object, which is why nothing here deletes
            // it.
            list.add (juce::var (o));
        }
        return list;
    }

    std::vector<PitchPoint> readPitchPoints (const juce::var& value, bool& finite)
    {
        std::vector<PitchPoint> points;
        const auto* list = value.getArray();
        if (list == nullptr)
            return points;
        // Points beyond the limit are left unread, which also bounds the memory reserved for a
        // very long list.
        const int n = std::min (list->size(), maxStampCurvePoints);
        points.reserve ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            Reader r { list->getReference (i).getDynamicObject() };
            PitchPoint p;
            p.time = std::clamp (r.number ("t", 0.0), 0.0, 1.0);
            p.value = clampMagnitude (r.number ("p", 0.0));
            readHandles (r, p);
            p.handlesBroken = r.flag ("brk");
            // The low byte of the integer is the flag.
            if (r.has ("org"))
            {
                const double org = std::trunc (r.number ("org", 0.0));
                // So 1 and 257 set the flag, while 0 and 256 do not. The limit on size keeps the
                // conversion to long long defined.
                p.autoEndPoint = std::abs (org) < 9.0e15 && (((long long) org) & 0xFF) != 0;
            }
            // Only ever turns the caller's flag off, so one bad point marks the whole note.
            finite = finite && r.finite;
            points.push_back (p);
        }
        return points;
    }

    // Cuts the stamp extension by its full length, whatever its letter case; other names lose what
    // follows their last dot.
    juce::String stemOf (const juce::File& file)
    {
        const auto name = file.getFileName();
        return name.endsWithIgnoreCase (stampFileExtension) ? name.dropLastCharacters ((int) std::strlen (stampFileExtension))
                                                            : file.getFileNameWithoutExtension();
    }
} // namespace

// Lane points use "v" for their value where pitch points use "p", and carry neither the broken nor
// the end point flag.
juce::var writeStampLanePoints (const std::vector<PitchPoint>& points)
{
    juce::Array<juce::var> list;
    for (const auto& p : points)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("t", p.time);
        o->setProperty ("v", p.value);
        if (writesHandles (p))
            putHandles (*o, p);
        list.add (juce::var (o));
    }
    return list;
}

std::vector<PitchPoint> readStampLanePoints (const juce::var& value, bool* finite)
{
    std::vector<PitchPoint> points;
    const auto* list = value.getArray();
    // Returns without touching `finite`, so the caller has to give it a value beforehand.
    if (list == nullptr)
        return points;
    const int n = std::min (list->size(), maxStampCurvePoints);
    points.reserve ((size_t) n);
    bool allFinite = true;
    for (int i = 0; i < n; ++i)
    {
        Reader r { list->getReference (i).getDynamicObject() };
        PitchPoint p;
        p.time = std::clamp (r.number ("t", 0.0), 0.0, 1.0);
        // Lane values run from 0 to 1, with the middle standing in for a missing one; pitch values
        // are in semitones around 0.
        p.value = std::clamp (r.number ("v", 0.5), 0.0, 1.0);
        readHandles (r, p);
        allFinite = allFinite && r.finite;
        points.push_back (p);
    }
    if (finite != nullptr)
        *finite = allFinite;
    return points;
}

juce::String stampJsonText (const Stamp& s)
{
    auto* root = new juce::DynamicObject();
    // Holds the root from the start, so the object stays alive while it is filled and is released
    // with the document.
    juce::var document (root);
    root->setProperty ("name", s.name);
    root->setProperty ("version", 1);
    root->setProperty ("totalBeats", s.lengthBeats);
    root->setProperty ("pitchSpan", s.pitchSpan);
    // The id is stored under this key and read back from it.
    root->setProperty ("createdDate", s.id);
    juce::Array<juce::var> tags;
    for (const auto& t : s.tags)
        tags.add (t);
    root->setProperty ("tags", tags);
    juce::Array<juce::var> notes;
    for (const auto& n : s.notes)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("beatOffset", n.time);
        o->setProperty ("pitchOffset", n.pitch);
        // Left out at 0, which is also the reader's fallback, so nothing is lost. Empty curves are
        // left out for the same reason.
        if (n.microPitch != 0.0)
            o->setProperty ("microPitch", n.microPitch);
        o->setProperty ("lengthBeats", n.length);
        o->setProperty ("velocity", n.velocity);
        if (!n.pitchPoints.empty())
            o->setProperty ("pitchPoints", writePitchPoints (n.pitchPoints));
        if (!n.pressurePoints.empty())
            o->setProperty ("pressure", writeStampLanePoints (n.pressurePoints));
        if (!n.slidePoints.empty())
            o->setProperty ("slide", writeStampLanePoints (n.slidePoints));
        if (!n.panPoints.empty())
            o->setProperty ("pan", writeStampLanePoints (n.panPoints));
        notes.add (juce::var (o));
    }
    root->setProperty ("notes", notes);
    // All on one line, with up to 15 decimal places.
    return juce::JSON::toString (document, true, 15);
}

bool writeStampJson (const Stamp& s)
{
    // A stamp that has just been captured has no file yet; the caller must give it one before
    // saving.
    if (s.file == juce::File())
        return false;
    return safefiles::writeTextAtomically (s.file, stampJsonText (s));
}

Stamp readStampJsonText (const juce::String& text, const juce::File& file, bool isFactory)
{
    Stamp s;
    s.file = file;
    s.isFactory = isFactory;
    // Set before parsing, so it remains when the text is broken or has no name of its own.
    s.name = stemOf (file);
    const auto document = safefiles::parseJson (text);
    if (auto* root = document.getDynamicObject())
    {
        if (root->hasProperty ("name"))
            s.name = root->getProperty ("name").toString();
        if (root->hasProperty ("createdDate"))
            s.id = root->getProperty ("createdDate").toString();
        // Accepts a list of tags or a single text, which becomes one tag.
        if (const auto* tags = root->getProperty ("tags").getArray())
            for (const auto& t : *tags)
                s.tags.add (t.toString());
        else if (root->getProperty ("tags").isString())
            s.tags.add (root->getProperty ("tags").toString());
        if (const auto* notes = root->getProperty ("notes").getArray())
        {
            s.notes.reserve ((size_t) std::min (notes->size(), maxStampNotes));
            for (const auto& element : *notes)
            {
                // Counts the notes kept, not those read, so dropped ones do not use up the limit.
                if ((int) s.notes.size() >= maxStampNotes)
                    break;
                Reader r { element.getDynamicObject() };
                StampNote n;
                const double beat = r.number ("beatOffset", 0.0);
                const double pitch = r.number ("pitchOffset", 0.0);
                const double length = r.number ("lengthBeats", 1.0);
                n.microPitch = std::clamp (r.number ("microPitch", 0.0), -0.5, 0.5);
                n.velocity = r.integer ("velocity", 100, 1, 127);
                // Copied only after the numbers above have been read, so that it covers them all;
                // the curves then add their own findings.
                bool finite = r.finite;
                if (r.object != nullptr)
                {
                    // Shared by three reads. An absent lane leaves the earlier result in place,
                    // which changes nothing because that result is already part of `finite`.
                    bool lane = true;
                    n.pitchPoints = readPitchPoints (r.object->getProperty ("pitchPoints"), finite);
                    n.pressurePoints = readStampLanePoints (r.object->getProperty ("pressure"), &lane);
                    finite = finite && lane;
                    n.slidePoints = readStampLanePoints (r.object->getProperty ("slide"), &lane);
                    finite = finite && lane;
                    n.panPoints = readStampLanePoints (r.object->getProperty ("pan"), &lane);
                    finite = finite && lane;
                }
                // A note that would land beyond any sensible place is not this program's.
                if (!finite || beat > maxStampBeats || length > maxStampBeats)
                    continue;
                // Values that are merely out of range are pulled in, not dropped: beat -2 becomes
                // 0, pitch 4.9 becomes 4 and pitch 200 becomes 127.
                n.time = std::max (beat, 0.0);
                n.pitch = (int) std::clamp (std::trunc (pitch), 0.0, 127.0);
                n.length = std::max (length, minStampNoteLength);
                s.notes.push_back (std::move (n));
            }
        }
    }
    // Runs even when nothing was parsed, so the count, length and span always match the notes
    // actually kept.
    updateStampBounds (s);
    return s;
}

Stamp readStampJson (const juce::File& file, bool isFactory)
{
    juce::String text;
    // A failed read is treated as empty text: the caller gets a stamp without notes that still
    // carries its file and the file's name.
    if (!safefiles::isRegularFile (file) || !safefiles::readTextFile (file, maxStampFileBytes, text))
        text = {};
    return readStampJsonText (text, file, isFactory);
}

} // namespace quillotone
