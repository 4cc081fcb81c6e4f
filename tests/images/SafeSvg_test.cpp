// Outside SVG markup made safe for the framework's drawables: pictures whose numbers would carry a
// point past the integers the framework turns bounds into are refused, dash patterns are dropped
// and links from one `use` to another are taken out; ordinary icons pass unchanged and draw.
#include "images/SafeImage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    std::unique_ptr<juce::XmlElement> svgOf (const juce::String& body, const juce::String& attributes = {})
    {
        return juce::parseXML (
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + attributes +
            ">" + body + "</svg>");
    }

    // The share of a 64 px render's pixels the drawable covers; the render is kept as a PNG in the
    // test's folder when a name is given.
    float coverage (juce::Drawable& drawable, const juce::String& keepAs = {})
    {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (image);
            drawable.drawWithin (g, {0.0f, 0.0f, 64.0f, 64.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
        }
        if (keepAs.isNotEmpty())
        {
            static const juce::File folder (testenv::makeTempSubfolder ("svg").string());
            juce::FileOutputStream out (folder.getChildFile (keepAs + ".png"));
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        int covered = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                covered += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return (float)covered / (64.0f * 64.0f);
    }
} // namespace

TEST (SafeSvg, PicturesReachingPastTheIntegersAreRefusedAndOrdinaryOnesPass)
{
    const struct
    {
        const char* what;
        const char* attributes;
        const char* body;
        bool accepted;
    } rows[] = {
        // Ordinary icons, as drawing programs write them.
        {"a 24 px icon", "viewBox=\"0 0 24 24\"",
         "<path d=\"M12 2l3.09 6.26L22 9.27l-5 4.87 1.18 6.88L12 17.77l-6.18 3.25L7 14.14 2 9.27l6.91-1.01z\"/>", true},
        {"groups moved and turned", "width=\"64mm\" height=\"64mm\" viewBox=\"0 0 1000 1000\"",
         "<g transform=\"translate(500 500) rotate(45) scale(2)\"><rect x=\"-100\" y=\"-100\" width=\"200\" "
         "height=\"200\" stroke=\"#1e1e1e\" stroke-width=\"12\"/></g>",
         true},
        {"an editor's own attributes and metadata", "viewBox=\"0 0 100 100\"",
         "<metadata>created 1609459200000</metadata><g id=\"layer1\" inkscape:stamp=\"1609459200000\" "
         "xmlns:inkscape=\"x\"><circle cx=\"50\" cy=\"50\" r=\"40\" style=\"fill:#e1e9ff;stroke-width:2\"/></g>",
         true},
        {"a long relative path", "viewBox=\"0 0 4000 100\"",
         "<path d=\"M0 0 h10 v10 h10 v-10 h10 v10 h10 v-10 h10 v10 h10 v-10 h10 v10 h10 v-10 h10 v10 h10 v-10 Z\"/>",
         true},
        {"a text line", "viewBox=\"0 0 200 40\"", "<text x=\"0\" y=\"30\" font-size=\"24\">Quillotone</text>", true},
        // Refused: the fuzzer's finding, and each way a number can grow past the integers.
        {"a coordinate past the integers", "", "<path d=\"M4444444412 2l3. \xc3\xb1\xc3\xb1\x32z\"/>", false},
        {"a translation past the integers", "",
         "<g transform=\"translate(4444444412,0)\"><path d=\"M0 0L10 10L5 5z\"/></g>", false},
        {"scales that multiply past them", "",
         "<g transform=\"scale(100000)\"><g transform=\"scale(100000)\"><path d=\"M0 0L1000 10L5 5z\"/></g></g>",
         false},
        {"a matrix that does", "", "<path transform=\"matrix(0 3e6 3e6 0 0 0)\" d=\"M0 0L1000 10L5 5z\"/>", false},
        {"a skew of nearly ninety degrees", "", "<path transform=\"skewX(89.99999)\" d=\"M0 0L1000 1000L5 5z\"/>",
         false},
        {"a viewBox a millionth wide", "width=\"100\" viewBox=\"0 0 0.000001 0.000001\" preserveAspectRatio=\"none\"",
         "<path d=\"M0 0L1 1L0 1z\"/>", false},
        {"a viewBox in percent", "viewBox=\"0 0 1% 1%\"", "<path d=\"M0 0L1 1L0 1z\"/>", false},
        {"relative steps adding up past them", "", "<path d=\"M0 0 l900000000 0 l900000000 0 l900000000 0z\"/>", false},
        {"a width in inches past them", "", "<rect width=\"30000000in\" height=\"10\"/>", false},
        {"an exponent longer than the framework counts, of zero", "", "<path d=\"M0 0L0e99999999999 5L5 5z\"/>", false},
        {"one in a transform call the framework does not know", "",
         "<g transform=\"turn(41e38444444441e)\"><path d=\"M0 0L1 1L0 1z\"/></g>", false},
        {"one in a viewBox", "viewBox=\"0 0 10 1e38000000000\"", "<path d=\"M0 0L1 1L0 1z\"/>", false},
        {"a number after letters in a list, which reads letters as units", "",
         "<text x=\"SS4444444412\" y=\"5\">A</text>", false},
        {"a font size in style text past them", "",
         "<style>.big{font-size:3000000000px}</style><text class=\"big\">A</text>", false},
    };
    for (const auto& row : rows)
    {
        auto xml = svgOf (row.body, row.attributes);
        ASSERT_NE (xml, nullptr) << row.what;
        EXPECT_EQ (safeimage::prepareOutsideSvg (*xml), row.accepted) << row.what;
        if (row.accepted)
        {
            auto drawable = juce::Drawable::createFromSVG (*xml);
            ASSERT_NE (drawable, nullptr) << row.what;
            EXPECT_GT (coverage (*drawable, juce::String (row.what).replaceCharacter (' ', '-')), 0.01f) << row.what;
        }
    }
}

TEST (SafeSvg, LinksToLinksAreTakenOutAndOtherLinksKept)
{
    // A `use` of itself, and one of that: both go. The `use` of the path stays and draws it.
    auto xml =
        svgOf ("<defs><path id=\"p\" d=\"M0 0H10V10H0z\"/></defs>"
               "<use id=\"self\" xlink:href=\"#self\"/><use xlink:href=\"#self\"/><use id=\"kept\" xlink:href=\"#p\"/>",
               "viewBox=\"0 0 10 10\"");
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (safeimage::prepareOutsideSvg (*xml));
    juce::StringArray uses;
    for (auto* e : xml->getChildWithTagNameIterator ("use"))
        uses.add (e->getStringAttribute ("id"));
    EXPECT_EQ (uses, juce::StringArray{"kept"});
    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    EXPECT_GT (coverage (*drawable), 0.9f);
}

TEST (SafeSvg, DashPatternsAreDrawnSolid)
{
    // A dash a thousandth long on a path a hundred thousand long: the framework would cut it into
    // a hundred million dashes. Given as an attribute, in a style attribute and in style text.
    const char* bodies[] = {
        "<path d=\"M0 5L100000 5\" stroke=\"#000\" stroke-width=\"4000\" stroke-dasharray=\"0.001\"/>",
        "<path d=\"M0 5L100000 5\" stroke=\"#000\" stroke-width=\"4000\" stroke-dasharray=\"1\" "
        "stroke-dasharray=\"0.001\"/>",
        "<path d=\"M0 5L100000 5\" style=\"stroke:#000;stroke-width:4000;stroke-dasharray:0.001 0.001\"/>",
        "<style>.d{stroke:#000;stroke-width:4000;stroke-dasharray:0.001}</style><path class=\"d\" d=\"M0 5L100000 "
        "5\"/>",
    };
    int index = 0;
    for (const auto* body : bodies)
    {
        ++index;
        auto xml = svgOf (body, "viewBox=\"0 0 100000 10\"");
        ASSERT_NE (xml, nullptr) << body;
        ASSERT_TRUE (safeimage::prepareOutsideSvg (*xml)) << body;
        ASSERT_FALSE (xml->toString().containsIgnoreCase ("stroke-dasharray:") ||
                      xml->toString().contains ("stroke-dasharray="))
            << body;
        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr) << body;
        EXPECT_GT (coverage (*drawable, "dash-" + juce::String (index)), 0.9f) << body; // the stroke is drawn whole
    }
}
