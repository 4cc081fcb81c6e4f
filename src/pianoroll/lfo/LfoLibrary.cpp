/*
 * Keeps LFO presets and shapes as JSON files in two folders under the user's documents, and draws
 * the small pictures of shapes. Point lists pass through writePointList and readPointList, files
 * through writeLibraryFile and readLibraryFile. Failures show up as a void value, a false result
 * or a skipped entry.
 */
#include "pianoroll/lfo/LfoLibrary.h"

#include "model/CurveEvaluation.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
    constexpr juce::int64 maxLibraryFileBytes = 4 * 1024 * 1024;

    // Creates the folder when it is missing, so even listing presets or shapes can write to the
    // disk.
    juce::File libraryFolder (const char* name)
    {
        auto base = AppSettings::getDocumentsFolder();
        // With no Documents folder the files would land relative to the working directory.
        if (base == juce::File())
            base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto folder = base.getChildFile ("Quillotone").getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    // A missing property reads as 0, and so do NaN and infinity, which would otherwise spread
    // through the curve evaluation.
    double finiteNumber (const juce::var& v)
    {
        const double d = (double) v;
        return std::isfinite (d) ? d : 0.0;
    }
} // namespace

juce::File getLfoPresetsFolder() { return libraryFolder ("LFO Presets"); }

juce::File getShapesFolder() { return libraryFolder ("Shapes"); }

juce::var writePointList (const std::vector<PitchPoint>& points)
{
    // An empty list is written as a void value, not as an empty array; readPointList turns both
    // back into no points.
    if (points.empty())
        return {};
    juce::Array<juce::var> list;
    for (const auto& p : points)
    {
        // The object is reference counted and owned by the var made from it below.
        auto* o = new juce::DynamicObject();
        o->setProperty ("t", p.time);
        o->setProperty ("v", p.value);
        o->setProperty ("hix", p.handleInX);
        o->setProperty ("hiy", p.handleInY);
        o->setProperty ("hox", p.handleOutX);
        o->setProperty ("hoy", p.handleOutY);
        o->setProperty ("hb", p.handlesBroken);
        list.add (juce::var (o));
    }
    return list;
}

std::vector<PitchPoint> readPointList (const juce::var& value)
{
    std::vector<PitchPoint> points;
    const auto* list = value.getArray();
    if (list == nullptr)
        return points;
    points.reserve ((size_t) list->size());
    for (const auto& element : *list)
    {
        PitchPoint p;
        // An element that is no object still adds a default point, so the count and order match
        // the file.
        if (auto* o = element.getDynamicObject())
        {
            p.time = finiteNumber (o->getProperty ("t"));
            p.value = finiteNumber (o->getProperty ("v"));
            p.handleInX = finiteNumber (o->getProperty ("hix"));
            p.handleInY = finiteNumber (o->getProperty ("hiy"));
            p.handleOutX = finiteNumber (o->getProperty ("hox"));
            p.handleOutY = finiteNumber (o->getProperty ("hoy"));
            p.handlesBroken = (bool) o->getProperty ("hb");
        }
        points.push_back (p);
    }
    return points;
}

// Returns a void value when the file is not a regular one or cannot be read. Callers notice this
// by asking for the object, as listSavedShapes does.
juce::var readLibraryFile (const juce::File& file)
{
    juce::String text;
    if (!safefiles::isRegularFile (file) || !safefiles::readTextFile (file, maxLibraryFileBytes, text))
        return {};
    return safefiles::parseJson (text);
}

bool writeLibraryFile (const juce::File& file, const juce::var& document)
{
    const auto text = juce::JSON::toString (document, false, 15);
    // Line ends are first reduced to a bare line feed and then all made CRLF; replacing directly
    // would turn an existing CRLF into CR CR LF.
    return safefiles::writeTextAtomically (file, text.replace ("\r\n", "\n").replace ("\n", "\r\n"));
}

juce::Array<juce::File> listPresetFiles()
{
    auto files = getLfoPresetsFolder().findChildFiles (juce::File::findFiles, false, "*.qolfop");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return files;
}

juce::String makeShapeFileName (const juce::String& base, int number)
{
    // Numbers are padded to two digits: "Wave" and 3 give "Wave 03.qoshape", while 120 stays as it
    // is.
    return base + " " + juce::String (number).paddedLeft ('0', 2) + ".qoshape";
}

// Draws 49 samples into 56 x 22 pixels with a 2 px margin: value 1 is at y 2, 0 at 11 and -1 at
// 20. Shapes stored as 0..1 are first stretched to -1..1, so 0.5 lies on the middle line.
juce::Image renderShapeThumbnail (const std::vector<PitchPoint>& points, bool range01)
{
    juce::Image image (juce::Image::ARGB, 56, 22, true);
    juce::Graphics g (image);
    juce::Path line;
    for (int i = 0; i <= 48; ++i)
    {
        const double x = i / 48.0;
        double v = evaluateEnvelopeCurve (points, x);
        if (range01)
            v = 2.0 * v - 1.0;
        const juce::Point<float> p ((float) (2.0 + 52.0 * x), (float) (11.0 - 9.0 * std::clamp (v, -1.0, 1.0)));
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    g.setColour (juce::Colour (PianoColors::accent()));
    g.strokePath (line, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}

std::vector<SavedShapeEntry> listSavedShapes()
{
    auto files = getShapesFolder().findChildFiles (juce::File::findFiles, false, "*.qoshape");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    std::vector<SavedShapeEntry> entries;
    for (const auto& file : files)
    {
        // The document must outlive the pointer taken from it, as it holds the object.
        const auto document = readLibraryFile (file);
        auto* o = document.getDynamicObject();
        if (o == nullptr)
            continue;
        auto points = readPointList (o->getProperty ("points"));
        // A curve needs two points; files with fewer, or without a readable object, are left out
        // and the rest still load.
        if (points.size() < 2)
            continue;
        entries.push_back ({ file, file.getFileNameWithoutExtension(), std::move (points), (bool) o->getProperty ("range01") });
    }
    return entries;
}

} // namespace quillotone
