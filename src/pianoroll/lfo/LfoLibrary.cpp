#include "pianoroll/lfo/LfoLibrary.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{

namespace
{
    constexpr juce::int64 maxLibraryFileBytes = 4 * 1024 * 1024;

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
    if (points.empty())
        return {};
    juce::Array<juce::var> list;
    for (const auto& p : points)
    {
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

} // namespace quillotone
