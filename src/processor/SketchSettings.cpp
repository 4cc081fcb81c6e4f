/*
 * Turns the settings struct into XML attributes and back. Both directions walk the same field
 * list, and overload resolution on the member's type picks the matching writeValue or readValue.
 */
#include "processor/SketchSettings.h"

#include "settings/SafeFiles.h"

namespace quillotone
{
    namespace
    {
        void writeValue (juce::XmlElement& e, const char* key, int v)
        {
            e.setAttribute (key, v);
        }
        void writeValue (juce::XmlElement& e, const char* key, double v)
        {
            e.setAttribute (key, v);
        }
        void writeValue (juce::XmlElement& e, const char* key, bool v)
        {
            e.setAttribute (key, v ? 1 : 0);
        }
        void writeValue (juce::XmlElement& e, const char* key, uint32_t v)
        {
            // Widened first so that a colour stays positive: 0xFFFBBF24 is written as 4294688548,
            // not -278748.
            e.setAttribute (key, juce::String ((juce::int64)v));
        }

        void readValue (const juce::XmlElement& e, const char* key, int& v)
        {
            v = e.getIntAttribute (key, v);
        }
        void readValue (const juce::XmlElement& e, const char* key, double& v)
        {
            v = safefiles::doubleAttribute (e, key, v);
        }
        void readValue (const juce::XmlElement& e, const char* key, bool& v)
        {
            // A nonzero integer counts as true, while the text "true" parses as 0 and gives false.
            v = e.getIntAttribute (key, v ? 1 : 0) != 0;
        }
        void readValue (const juce::XmlElement& e, const char* key, uint32_t& v)
        {
            // An absent attribute would parse as 0 and wipe the colour, hence the test.
            if (e.hasAttribute (key))
                v = (uint32_t)e.getStringAttribute (key).getLargeIntValue();
        }
    } // namespace

    void SketchSettings::writeTo (juce::XmlElement& element)
    {
        forEachField ([&element] (const char* key, auto& value) { writeValue (element, key, value); });
        element.setAttribute ("sketchPath", sketchPath);
        element.setAttribute ("videoPath", videoPath);
    }

    void SketchSettings::readFrom (const juce::XmlElement& element)
    {
        forEachField ([&element] (const char* key, auto& value) { readValue (element, key, value); });
        // The paths are outside the field list, so they are read by name with the current value as
        // fallback.
        sketchPath = element.getStringAttribute ("sketchPath", sketchPath);
        videoPath = element.getStringAttribute ("videoPath", videoPath);
    }
} // namespace quillotone
