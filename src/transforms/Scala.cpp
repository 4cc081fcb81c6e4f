/*
 * Turns Scala text into tunings. A scale is split into lines and read by a small state machine:
 * description, count, then pitches until the count is met, with unreadable pitch lines set aside
 * instead of ending the parse. The parser reports no failure itself, so an importer asks
 * scalaScaleProblem about the finished record before using it. A keyboard map takes a second path:
 * its header is parsed, the caller checks valid, and applyKeyboardMap joins it to a tuning. No
 * state is kept between calls.
 */
#include "transforms/Scala.h"

#include "settings/SafeFiles.h"
#include "transforms/TuningCatalogue.h"

#include <climits>
#include <cmath>

namespace quillotone
{
namespace
{
// CR LF, LF and CR all end a line.
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    // CR LF is replaced first: taken as a lone CR and a lone LF it would make two lines and put
    // the reported line numbers out.
    lines.addLines (text.replace ("\r\n", "\n").replace ("\r", "\n"));
    return lines;
}

// The C library's leading-integer rule, without its overflow: white space, a sign, digits; a value
// beyond 32 bits clamps; 0 when no digit leads.
int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long v = 0;
    // The cap of 2147483648 at each digit keeps v far inside 64 bits and still reaches INT_MIN
    // when negated; a positive value comes down to INT_MAX at the end.
    for (; *p >= '0' && *p <= '9'; ++p)
        v = std::min<long long> (v * 10 + (*p - '0'), (long long) INT_MAX + 1);
    v = negative ? -v : v;
    return (int) juce::jlimit<long long> (INT_MIN, INT_MAX, v);
}

juce::String upTo (const juce::String& s, juce::juce_wchar c)
{
    const int at = s.indexOfChar (c);
    return at >= 0 ? s.substring (0, at) : s;
}

bool onlyDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

// One pitch token as cents; false for a token that is not a pitch or gives no finite value.
bool pitchCents (const juce::String& token, double& cents)
{
    // The full stop is tested first, so 701.955 is read as cents, while 3/2 is a ratio giving 1200
    // * log2 (1.5) = 701.955 cents and a bare 2 gives 1200.
    if (token.containsChar ('.'))
        cents = safefiles::leadingNumber (token);
    else if (token.containsChar ('/'))
    {
        const double n = safefiles::leadingNumber (upTo (token, '/'));
        const double d = safefiles::leadingNumber (token.fromFirstOccurrenceOf ("/", false, false));
        // The negated form also refuses NaN, which fails every comparison.
        if (!(n > 0.0) || !(d > 0.0))
            return false;
        cents = 1200.0 * std::log2 (n / d);
    }
    else if (onlyDigits (token))
    {
        const double n = safefiles::leadingNumber (token);
        if (!(n > 0.0))
            return false;
        cents = 1200.0 * std::log2 (n);
    }
    else
        return false;
    return std::isfinite (cents);
}
} // namespace

ScalaScale parseScalaScale (const juce::String& text, const juce::String& fallbackName, const juce::String& sourcePath, ScalaParseOptions options)
{
    ScalaScale out;
    auto& t = out.tuning;
    t.name = fallbackName;
    t.category = "Custom";
    t.builtIn = false;
    t.sourcePath = sourcePath;
    t.rootDependent = true;
    t.numIntervals = 0;
    t.centOffsets.clear();

    enum class Reading { description, count, pitches, done } state = Reading::description;
    int limit = 0; // pitches collected at most: the declared count within maxScalaPitches
    std::vector<double> values;
    const auto lines = splitLines (text);
    for (int i = 0; i < lines.size() && state != Reading::done; ++i)
    {
        const auto line = lines[i].trim();
        if (line.startsWithChar ('!'))
            continue;
        // Handled before the empty-line test because a blank line here still counts as the
        // description; skipping it would make the count line the name.
        if (state == Reading::description)
        {
            t.name = line.isNotEmpty() ? line : fallbackName;
            state = Reading::count;
            continue;
        }
        if (line.isEmpty())
            continue;
        if (state == Reading::count)
        {
            const int count = leadingInteger (upTo (upTo (line, ' '), '\t'));
            if (count > 0)
            {
                out.declaredCount = count;
                out.tooManyPitches = count > maxScalaPitches;
                limit = std::min (count, maxScalaPitches);
                state = Reading::pitches;
            }
            else if (options.nonPositiveCountEnds)
                state = Reading::done;
            continue;
        }
        // Only readable pitches fill the limit; an unreadable line is recorded and reading goes
        // on.
        if ((int) values.size() >= limit)
            break; // lines past the count are not read
        // Text after the pitch is dropped, even a comment joined to it: "3/2!fifth" gives "3/2".
        const auto token = upTo (upTo (upTo (line, ' '), '\t'), '!');
        double cents = 0.0;
        if (pitchCents (token, cents))
            values.push_back (cents);
        else
            out.skipped.push_back ({i + 1, line});
    }

    out.pitchesRead = (int) values.size();
    if (!values.empty())
    {
        // The file leaves out degree 0 and ends with the period. Pitches 700 and 1200 become
        // degrees 0 and 700 with a period of 1200 and two intervals. A last pitch of 1 cent or
        // less cannot serve as a period, so 1200 stands in for it.
        const double last = values.back();
        t.periodCents = last > 1.0 ? last : 1200.0;
        t.scaleCents.assign (1, 0.0);
        t.scaleCents.insert (t.scaleCents.end(), values.begin(), values.end() - 1);
        t.numIntervals = (int) values.size();
    }
    return out;
}

juce::String scalaScaleProblem (const ScalaScale& s, const juce::String& fileName, ScalaParseOptions options)
{
    const juce::String unreadable = "Not a readable Scala file: " + fileName;
    // Must precede the count comparison: the reader stops at maxScalaPitches, so such a scale also
    // falls short of its count and would get the less helpful message.
    if (s.tooManyPitches)
        return unreadable + " (more than " + juce::String (maxScalaPitches) + " pitches)";
    if (s.pitchesRead < s.declaredCount)
        return s.skipped.empty() ? unreadable
                                 : unreadable + " (line " + juce::String (s.skipped.front().line) + ": " + s.skipped.front().text + ")";
    // Catches a text with no usable count, where both numbers are 0 and the comparison above
    // passes. The options should be those used for parsing.
    if (s.tuning.scaleCents.empty() && !options.nonPositiveCountEnds)
        return unreadable;
    return {};
}

KeyboardMapHeader parseKeyboardMapHeader (const juce::String& text)
{
    KeyboardMapHeader h;
    juce::StringArray tokens;
    for (const auto& raw : splitLines (text))
    {
        const auto line = raw.trim();
        if (line.isEmpty() || line.startsWithChar ('!'))
            continue;
        tokens.add (upTo (upTo (line, ' '), '\t'));
        if (tokens.size() >= 7)
            break;
    }
    if (tokens.size() < 6)
        return h;
    h.mapSize = leadingInteger (tokens[0]);
    h.middleNote = leadingInteger (tokens[3]);
    h.referenceNote = leadingInteger (tokens[4]);
    h.referenceFrequency = safefiles::leadingNumber (tokens[5]);
    // A failed check leaves the parsed values in place, not the defaults, so callers must look at
    // valid. The map size is not checked.
    h.valid = h.middleNote >= 0 && h.middleNote <= 127 && h.referenceNote >= 0 && h.referenceNote <= 127
              && std::isfinite (h.referenceFrequency) && h.referenceFrequency > 0.0;
    return h;
}

TuningPreset applyKeyboardMap (TuningPreset t, const KeyboardMapHeader& h, const juce::String& kbmName)
{
    // An offset tuning has no degree list, so one is built from twelve semitones: an offset of
    // -13.7 on degree 4 gives 386.3 cents. Missing or non-finite offsets count as 0.
    if (t.scaleCents.empty())
    {
        std::vector<double> cents;
        for (int i = 0; i < 12; ++i)
        {
            const double offset = (size_t) i < t.centOffsets.size() && std::isfinite (t.centOffsets[(size_t) i]) ? t.centOffsets[(size_t) i] : 0.0;
            cents.push_back (100.0 * i + offset);
        }
        // The labels are saved first because the next line replaces the whole record.
        auto labels = t.degreeNames;
        t = makeScaleTuning (t.name, "Custom", cents, 1200.0, false);
        t.degreeNames = std::move (labels);
    }
    t.rootDependent = false;
    t.builtIn = false;
    t.category = "Custom";
    t.kbmMiddleNote = h.middleNote;
    t.kbmName = kbmName;
    // Finds where the reference key sounds before any shift, taking key 69 as 440 Hz. With middle
    // key 60, reference key 69 and a degree at 900 cents, f is 440; a wanted 432 Hz then gives a
    // shift of about -31.8 cents.
    const double c = snapCentsToTuning (t, 100.0 * (h.referenceNote - h.middleNote));
    const double f = 440.0 * std::pow (2.0, (c / 100.0 + h.middleNote - 69) / 12.0);
    const double shift = 1200.0 * std::log2 (h.referenceFrequency / f);
    // A header that was not valid, such as one with frequency 0, gives an infinite shift; the
    // tuning then stays unshifted.
    t.kbmShiftCents = std::isfinite (shift) ? shift : 0.0;
    t.name = t.name + " @ " + kbmName;
    return t;
}

bool readScalaText (const juce::File& file, juce::String& text, juce::String& reason)
{
    text.clear();
    if (!safefiles::isRegularFile (file))
    {
        reason = "not a regular file";
        return false;
    }
    // The message spells out the limit, so it must change together with maxScalaFileBytes.
    if (file.getSize() > maxScalaFileBytes)
    {
        reason = "larger than 1 MB";
        return false;
    }
    if (!safefiles::readTextFile (file, maxScalaFileBytes, text))
    {
        reason = "could not be read";
        return false;
    }
    return true;
}

ScalaScale readScalaFile (const juce::File& file, ScalaParseOptions options)
{
    juce::String text, reason;
    // The result and reason are dropped here; a caller that must report why a read failed calls
    // readScalaText itself and parses the text.
    readScalaText (file, text, reason);
    // A file named only by its extension keeps its whole name: a record never goes unnamed.
    const auto stem = file.getFileNameWithoutExtension();
    return parseScalaScale (text, stem.isNotEmpty() ? stem : file.getFileName(), file.getFullPathName(), options);
}
} // namespace quillotone
