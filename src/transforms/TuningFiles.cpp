/*
 * Turns tuning records into one line of JSON and back, and stores them as files in one folder.
 * Saving goes from record to text to an atomic replace, once the file already there has been read
 * back to see whose name it holds. Loading goes through size-limited text, a JSON parse and a
 * field-by-field conversion, where a shared `ok` flag can reject the whole record. Absent fields
 * keep their defaults on loading, which lets the writer leave out the scale and keyboard-map
 * groups. The category is written but comes back as "Custom"; degree names and key tables are not
 * written.
 */
#include "transforms/TuningFiles.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace quillotone
{
namespace
{
constexpr juce::int64 maxFileBytes = 1024 * 1024;
// Every degree is walked per note and per drawn row: a longer list is no tuning anyone plays.
constexpr size_t maxEntries = 4096;

// A number with at most 15 decimals, as short as reads back the same; non-finite values (which
// JSON cannot hold) as 0.
juce::String jsonNumber (double v)
{
    if (!std::isfinite (v))
        return "0";
    // 400 characters hold the longest result: the largest double has 309 digits, which with a
    // sign, a point and 15 decimals makes 326.
    char buffer[400];
    auto r = std::to_chars (buffer, buffer + sizeof (buffer), v, std::chars_format::fixed);
    std::string text (buffer, r.ptr);
    const auto dot = text.find ('.');
    // 701.955 passes as it is. 0.1 + 0.2 prints 17 decimals (0.30000000000000004), so it is
    // printed again as 0.300000000000000 and trimmed to 0.3.
    if (r.ec != std::errc() || (dot != std::string::npos && text.size() - dot - 1 > 15))
    {
        r = std::to_chars (buffer, buffer + sizeof (buffer), v, std::chars_format::fixed, 15);
        text.assign (buffer, r.ptr);
        if (text.find ('.') != std::string::npos)
        {
            text.erase (text.find_last_not_of ('0') + 1);
            if (text.back() == '.')
                text.pop_back();
        }
        // A tiny negative such as -1e-20 rounds to -0.000000000000000, which the trimming leaves
        // as "-0".
        if (text == "-0")
            text = "0";
    }
    return juce::String (text);
}

// A JSON string: quotes, backslashes and control characters escaped, everything else as UTF-8.
juce::String jsonString (const juce::String& s)
{
    juce::String out ("\"");
    for (auto p = s.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '"')
            out << "\\\"";
        else if (c == '\\')
            out << "\\\\";
        else if (c < 32 || c == 127)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out << "\"";
}

// An empty vector gives "[]", which FieldReader::numbers reads back as an empty list rather than
// as no list.
juce::String jsonNumbers (const std::vector<double>& values)
{
    juce::StringArray parts;
    for (double v : values)
        parts.add (jsonNumber (v));
    return "[" + parts.joinIntoString (",") + "]";
}

// Values from a file converted as the variant conversions do, but never overflowing: texts read by
// their leading number, integers truncated after clamping. Any non-finite number spoils the file.
struct FieldReader
{
    // Sticky: reading only ever clears it, so one check after the last field covers them all.
    bool finite = true;

    double number (const juce::var& v)
    {
        // Null, lists and objects match no case below and count as 0 without spoiling the file.
        double d = 0.0;
        if (v.isString())
            d = safefiles::leadingNumber (v.toString());
        else if (v.isBool())
            d = (bool) v ? 1.0 : 0.0;
        else if (v.isInt() || v.isInt64() || v.isDouble())
            d = (double) v;
        if (!std::isfinite (d))
            finite = false;
        return d;
    }

    int integer (const juce::var& v)
    {
        const double d = number (v);
        // Tested before the clamp, which would let NaN through to a cast with no defined result.
        // Finite values are cut to int: 12.9 gives 12, 1e12 gives 2147483647.
        if (!std::isfinite (d))
            return 0;
        return (int) std::clamp (d, (double) INT_MIN, (double) INT_MAX);
    }

    static bool flag (const juce::var& v)
    {
        if (v.isString())
            return safefiles::textToBool (v.toString());
        if (v.isDouble())
            return (double) v != 0.0;
        return (bool) v;
    }

    // The list when v is one of at most maxEntries numbers; nothing otherwise (ok goes false for a long one).
    std::optional<std::vector<double>> numbers (const juce::var& v, bool& ok)
    {
        const auto* array = v.getArray();
        // A missing key or a value of another type is no error: `ok` stays as it was and the
        // caller keeps its default.
        if (array == nullptr)
            return std::nullopt;
        // The length is tested before anything is reserved or copied.
        if ((size_t) array->size() > maxEntries)
        {
            ok = false;
            return std::nullopt;
        }
        std::vector<double> out;
        out.reserve ((size_t) array->size());
        for (const auto& e : *array)
            out.push_back (number (e));
        return out;
    }
};

// Overwrites defaults with the fields that are present. `ok` is only ever set to false here, so
// the caller must pass it in as true.
TuningPreset presetFromJson (const juce::var& json, bool& ok)
{
    TuningPreset t;
    t.builtIn = false;
    t.category = "Custom";
    t.name = "Custom";
    auto* object = json.getDynamicObject();
    // JSON that is not an object, such as a bare list, still yields a record: the defaults under
    // the name "Custom".
    if (object == nullptr)
        return t;

    FieldReader read;
    const auto& p = object->getProperties();
    auto has = [&p] (const char* key) { return p.contains (juce::Identifier (key)); };
    auto get = [&p] (const char* key) { return p[juce::Identifier (key)]; };

    if (has ("name"))
        t.name = get ("name").toString();
    if (has ("rootDependent"))
        t.rootDependent = FieldReader::flag (get ("rootDependent"));
    if (has ("numIntervals"))
        t.numIntervals = read.integer (get ("numIntervals"));
    if (auto offsets = read.numbers (get ("centOffsets"), ok))
        t.centOffsets = std::move (*offsets);
    if (has ("sourcePath"))
        t.sourcePath = get ("sourcePath").toString();
    // Runs after numIntervals is read, because the length of the scale replaces the stored count.
    // An empty list sets the count to 0; tuningFileText omits the key when there is no scale, so
    // an offset tuning keeps its count.
    if (auto scale = read.numbers (get ("scaleCents"), ok))
    {
        if (has ("periodCents"))
            t.periodCents = read.number (get ("periodCents"));
        // Degree 0 must be the root itself: [200, 400] becomes [0, 200, 400] with 3 degrees. A
        // list of 4,096 entries without the leading 0 grows to 4,097 and is then rejected by the
        // degree limit below.
        if (!scale->empty() && !(std::abs (scale->front()) <= 1e-9))
            scale->insert (scale->begin(), 0.0);
        t.scaleCents = std::move (*scale);
        t.numIntervals = (int) t.scaleCents.size();
    }
    if (has ("kbmMiddleNote"))
        t.kbmMiddleNote = read.integer (get ("kbmMiddleNote"));
    if (has ("kbmShiftCents"))
        t.kbmShiftCents = read.number (get ("kbmShiftCents"));
    if (has ("kbmName"))
        t.kbmName = get ("kbmName").toString();
    // A keyboard map fixes where degree 0 sits, so it overrides whatever rootDependent the file
    // stores. This has to follow the reading of both fields.
    if (t.kbmMiddleNote >= 0)
        t.rootDependent = false;

    // An equal division walks every degree per pitch it snaps, like a list.
    if (!read.finite || t.numIntervals > (int) maxEntries)
        ok = false;
    return t;
}
} // namespace

juce::File tuningLibraryFolder()
{
    const auto folder = getAppDataFolder().getChildFile ("tunings");
    (void) folder.createDirectory();
    return folder;
}

// The mapping cannot be undone: "A/B" and "A B" both give "A_B.qotune". The true name is the one
// stored inside the file.
juce::String tuningFileName (const juce::String& tuningName)
{
    // The characters a Windows file name cannot hold, and the space.
    static const juce::String reserved (" /\\:*?\"<>|");
    juce::String name;
    for (auto p = tuningName.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        name << (reserved.containsChar (c) ? juce::String ("_") : juce::String::charToString (c));
    }
    return name + ".qotune";
}

juce::String tuningFileText (const TuningPreset& t)
{
    juce::String s ("{");
    s << "\"name\":" << jsonString (t.name);
    s << ",\"category\":" << jsonString (t.category);
    s << ",\"rootDependent\":" << (t.rootDependent ? "true" : "false");
    s << ",\"numIntervals\":" << juce::String (t.numIntervals);
    s << ",\"centOffsets\":" << jsonNumbers (t.centOffsets);
    if (t.sourcePath.isNotEmpty())
        s << ",\"sourcePath\":" << jsonString (t.sourcePath);
    // The period travels with the scale, since presetFromJson looks at periodCents only when there
    // is a scaleCents list.
    if (!t.scaleCents.empty())
    {
        s << ",\"scaleCents\":" << jsonNumbers (t.scaleCents);
        s << ",\"periodCents\":" << jsonNumber (t.periodCents);
    }
    // Without these keys the reader keeps kbmMiddleNote at -1, which means no map.
    if (t.kbmMiddleNote >= 0)
    {
        s << ",\"kbmMiddleNote\":" << juce::String (t.kbmMiddleNote);
        s << ",\"kbmShiftCents\":" << jsonNumber (t.kbmShiftCents);
        s << ",\"kbmName\":" << jsonString (t.kbmName);
    }
    return s << "}";
}

TuningWriteOutcome writeTuningFile (const TuningPreset& t, bool replaceOtherName)
{
    const auto folder = tuningLibraryFolder();
    if (!folder.isDirectory() || !folder.hasWriteAccess())
        return { TuningWriteResult::folderNotWritable, {} };

    const auto target = folder.getChildFile (tuningFileName (t.name));
    // Saving "A/B" while the file holds "A B" reports a clash and writes nothing. A file with the
    // same name inside, or one that does not read as a tuning, is replaced without a question.
    if (!replaceOtherName && target.exists())
        if (const auto stored = readTuningFile (target); stored && stored->name != t.name)
            return { TuningWriteResult::nameClash, stored->name };

    if (!safefiles::writeTextAtomically (target, tuningFileText (t)))
        return { TuningWriteResult::writeFailed, {} };
    return { TuningWriteResult::written, {} };
}

juce::String tuningWriteFailureMessage (const juce::String& tuningName, const TuningWriteOutcome& outcome)
{
    juce::String reason;
    switch (outcome.result)
    {
        case TuningWriteResult::written: return {};
        case TuningWriteResult::folderNotWritable: reason = "the tunings folder cannot be written"; break;
        case TuningWriteResult::writeFailed: reason = "the file could not be written"; break;
        case TuningWriteResult::nameClash: reason = "its file holds the tuning " + outcome.storedName; break;
    }
    return "Could not save the tuning " + tuningName + ": " + reason;
}

juce::String tuningReplaceQuestion (const TuningWriteOutcome& outcome)
{
    return "Replace the tuning " + outcome.storedName + "?";
}

std::optional<TuningPreset> readTuningFile (const juce::File& file)
{
    juce::String text;
    // The kind of file is tested first, so the text is only asked for from a regular file.
    if (!safefiles::isRegularFile (file) || !safefiles::readTextFile (file, maxFileBytes, text))
        return std::nullopt;
    const auto json = safefiles::parseJson (text);
    if (json.isVoid())
        return std::nullopt;
    bool ok = true;
    auto t = presetFromJson (json, ok);
    if (!ok)
        return std::nullopt;
    return t;
}

std::vector<TuningPreset> readTuningLibrary()
{
    auto files = tuningLibraryFolder().findChildFiles (juce::File::findFiles, false, "*.qotune");
    // Names that differ only in case compare equal when folded, and std::sort keeps no order among
    // equals. The exact comparison settles those pairs, so the result does not depend on the order
    // the folder was listed in.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        const auto na = a.getFileName(), nb = b.getFileName();
        const int folded = na.compareIgnoreCase (nb);
        return folded != 0 ? folded < 0 : na.compare (nb) < 0;
    });
    std::vector<TuningPreset> out;
    // A file that does not read takes no place in the list, so the tunings after it move up one
    // position.
    for (const auto& f : files)
        if (auto t = readTuningFile (f))
            out.push_back (std::move (*t));
    return out;
}

} // namespace quillotone
