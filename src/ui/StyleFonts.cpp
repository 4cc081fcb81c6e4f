/*
 * Supplies the interface's fonts from embedded data and draws text whose special signs may need
 * another font. A font function keeps one locked face for the life of the process and sizes a new
 * Font from it at the current interface scale. On the first non-ASCII character asked about, the
 * six faces are checked for a fixed list of signs. Text containing a sign that some face lacks is
 * then split into runs, and drawing and measuring both go through the same split.
 */
#include "ui/StyleFonts.h"

#include "ui/EmbeddedTypeface.h"
#include "ui/UiScale.h"

#include "QuillotoneFontData.h"

#include <array>
#include <utility>

namespace
{
    // The framework's embedded faces load each glyph from FreeType on its first use and retry a
    // missing one on every use, with no lock: two threads painting text in one face (the roll's
    // paint pool does) would grow its glyph list and share FreeType's glyph slot at once. Every
    // call into the face goes through one lock instead.
    class LockedTypeface final : public juce::Typeface
    {
    public:
        // The face must not be null: the base class reads its name and style first, and only then
        // is the pointer moved into inner.
        explicit LockedTypeface (juce::Typeface::Ptr face)
            : juce::Typeface (face->getName(), face->getStyle()), inner (std::move (face))
        {
        }

        // These five are passed on without the lock; the four below, which look up or fetch
        // glyphs, take it.
        float getAscent() const override { return inner->getAscent(); }
        float getDescent() const override { return inner->getDescent(); }
        float getHeightToPointsFactor() const override { return inner->getHeightToPointsFactor(); }
        bool isHinted() const override { return inner->isHinted(); }
        bool isSuitableForFont (const juce::Font& f) const override { return inner->isSuitableForFont (f); }

        float getStringWidth (const juce::String& text) override
        {
            const juce::ScopedLock held (lock);
            return inner->getStringWidth (text);
        }
        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
        {
            const juce::ScopedLock held (lock);
            inner->getGlyphPositions (text, glyphs, xOffsets);
        }
        bool getOutlineForGlyph (int glyph, juce::Path& path) override
        {
            const juce::ScopedLock held (lock);
            return inner->getOutlineForGlyph (glyph, path);
        }
        juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& t, float fontHeight) override
        {
            const juce::ScopedLock held (lock);
            return inner->getEdgeTableForGlyph (glyph, t, fontHeight);
        }

    private:
        const juce::Typeface::Ptr inner;
        // One lock per wrapped face, so text in different faces does not wait for each other.
        juce::CriticalSection lock;
    };

    juce::Typeface::Ptr makeFace (const char* data, int size)
    {
        return makeEmbeddedTypeface (data, (size_t)size);
    }

    // A Saira height of 10 at interface scale 1.5 becomes 10 * 1.14 * 1.5 = 17.1. The scale is
    // read here and not followed later, so a Font kept across a scale change stays at its old
    // size. The kerning adds 1 percent of the height after each character.
    juce::Font fontFrom (const juce::Typeface::Ptr& face, float height, float multiplier)
    {
        juce::Font font (face);
        font.setHeight (height * multiplier * currentUiScaleFactor());
        font.setExtraKerningFactor (0.01f);
        return font;
    }

    constexpr float juraMultiplier = 1.0f, sairaMultiplier = 1.14f;
} // namespace

// A failed load comes back as null, unwrapped, because the wrapper's constructor would dereference
// it.
juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, size);
    return face != nullptr ? juce::Typeface::Ptr (new LockedTypeface (std::move (face))) : face;
}

// The local static makes the face once, even if several threads ask first, and gives them all the
// same lock. The other font functions keep their faces in the same way.
juce::Typeface::Ptr juraMediumTypeface()
{
    static const auto face = makeFace (QuillotoneFontData::JuraMedium_otf, QuillotoneFontData::JuraMedium_otfSize);
    return face;
}

juce::Font juraMediumFont (float height)
{
    return fontFrom (juraMediumTypeface(), height, juraMultiplier);
}

juce::Font juraSemiBoldFont (float height)
{
    static const auto face = makeFace (QuillotoneFontData::JuraSemiBold_otf, QuillotoneFontData::JuraSemiBold_otfSize);
    return fontFrom (face, height, juraMultiplier);
}

juce::Font juraBoldFont (float height)
{
    static const auto face = makeFace (QuillotoneFontData::JuraBold_otf, QuillotoneFontData::JuraBold_otfSize);
    return fontFrom (face, height, juraMultiplier);
}

// The Saira functions enlarge the asked height by 14 percent, so a caller passes the same nominal
// height as for Jura.
juce::Font sairaRegularFont (float height)
{
    static const auto face = makeFace (QuillotoneFontData::SairaSemiCondensedRegular_ttf,
                                       QuillotoneFontData::SairaSemiCondensedRegular_ttfSize);
    return fontFrom (face, height, sairaMultiplier);
}

juce::Font sairaSemiBoldFont (float height)
{
    static const auto face = makeFace (QuillotoneFontData::SairaSemiCondensedSemiBold_ttf,
                                       QuillotoneFontData::SairaSemiCondensedSemiBold_ttfSize);
    return fontFrom (face, height, sairaMultiplier);
}

juce::Font sairaBoldFont (float height)
{
    static const auto face = makeFace (QuillotoneFontData::SairaSemiCondensedBold_ttf,
                                       QuillotoneFontData::SairaSemiCondensedBold_ttfSize);
    return fontFrom (face, height, sairaMultiplier);
}

//==================================================================================================
namespace
{
    // The signs the interface draws beyond plain text: each is a mark when some embedded face has
    // no outline for it, found once by asking the faces themselves.
    constexpr juce::juce_wchar markCandidates[] = {0x25BE, 0x25B4, 0x25B8, 0x2713, 0x2715, 0x266B, 0x266A, 0x26A0, 0x2026,
                                                   0x21A9, 0x2605, 0x00D7, 0x00B1, 0x00A2, 0x00B7, 0x25C6, 0x25C7, 0x2192, 0x2190};
    // The table of missing signs is indexed in step with markCandidates; a sign added there is
    // picked up through this count.
    constexpr size_t candidateCount = sizeof (markCandidates) / sizeof (markCandidates[0]);

    // One face without the sign is enough to mark it for all six, because isFallbackMark is not
    // told which font the text uses. The height of 12 does not matter, as the faces are asked for
    // unscaled outlines.
    std::array<bool, candidateCount> findMissingGlyphs()
    {
        std::array<bool, candidateCount> missing {};
        const juce::Font faces[] = {juraMediumFont (12.0f), juraSemiBoldFont (12.0f), juraBoldFont (12.0f),
                                    sairaRegularFont (12.0f), sairaSemiBoldFont (12.0f), sairaBoldFont (12.0f)};
        for (size_t i = 0; i < candidateCount; ++i)
            for (const auto& font : faces)
                if (!faceHasGlyph (*font.getTypefacePtr(), markCandidates[i]))
                    missing[i] = true;
        return missing;
    }
} // namespace

// Compares outlines, not glyph numbers. A character that has no ink, such as a space, also gives
// false.
bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar c)
{
    // An embedded face hands out its "missing" box for a character it lacks: the same outline as
    // for a private-use character no face carries.
    const auto outlineOf = [&face] (juce::juce_wchar ch) {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (ch), glyphs, offsets);
        juce::Path outline;
        // Anything but exactly one glyph leaves the outline empty, which counts as not having the
        // character.
        if (glyphs.size() == 1)
            face.getOutlineForGlyph (glyphs[0], outline);
        return outline;
    };
    const auto outline = outlineOf (c);
    if (outline.isEmpty())
        return false;
    const auto missing = outlineOf ((juce::juce_wchar) 0xF8FF);
    // The bounds are the cheap test; only when they match are the full outlines compared as text.
    return outline.getBounds() != missing.getBounds() || outline.toString() != missing.toString();
}

// ASCII leaves before the table is touched, so plain text never loads the six faces for this
// check. A character outside the list, such as an accented letter, gives false and stays in the
// text's own font.
bool isFallbackMark (juce::juce_wchar c)
{
    if (c < 0x80)
        return false;
    static const auto missing = findMissingGlyphs();
    for (size_t i = 0; i < candidateCount; ++i)
        if (markCandidates[i] == c)
            return missing[i];
    return false;
}

// The height is taken as it is, since a font from the functions above already includes the
// interface scale.
juce::Font fallbackMarkFont (const juce::Font& like)
{
    return juce::Font ("DejaVu Sans", like.getHeight(), juce::Font::plain);
}

namespace
{
    // Cuts the text into the longest runs of one kind and gives each its font. If the check mark
    // is a missing sign, "A ✓ B" becomes "A ", "✓" and " B". Empty text adds no run.
    juce::AttributedString markedText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                       juce::Justification justification)
    {
        juce::AttributedString s;
        s.setJustification (justification);
        s.setWordWrap (juce::AttributedString::none);
        const auto markFont = fallbackMarkFont (font);
        int start = 0;
        const int n = text.length();
        while (start < n)
        {
            const bool mark = isFallbackMark (text[start]);
            int end = start + 1;
            while (end < n && isFallbackMark (text[end]) == mark)
                ++end;
            s.append (text.substring (start, end), mark ? markFont : font, colour);
            start = end;
        }
        return s;
    }

    // Walks with a pointer, as indexing a UTF-8 string counts from its start again for each
    // character.
    bool hasMarks (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            if (isFallbackMark (*p))
                return true;
        return false;
    }
} // namespace

// Text without marks takes the framework's direct route. Otherwise the text is laid out twice:
// once very wide to measure it, then left-aligned at its own width, and that box is placed in the
// area. A text 30 wide, centred in an area 100 wide, starts 35 from the left.
void drawTextWithMarks (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                        juce::Rectangle<float> area, juce::Justification justification)
{
    if (!hasMarks (text))
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, justification, false);
        return;
    }
    const auto s = markedText (text, font, colour, justification);
    juce::TextLayout layout;
    layout.createLayout (s, 1.0e6f);
    // The layout is as wide as asked; place its one line by its own width.
    const float w = layout.getWidth() > 0 ? layout.getLine (0).getLineBoundsX().getLength() : 0.0f;
    const float h = layout.getHeight();
    auto box = juce::Rectangle<float> (w, h);
    juce::TextLayout placed;
    auto s2 = s;
    // With the caller's justification kept, the line could be shifted inside the layout as well as
    // by the placing below.
    s2.setJustification (juce::Justification::left);
    placed.createLayout (s2, w + 1.0f);
    placed.draw (g, justification.appliedToRectangle (box, area));
}

// Measures the same runs that drawTextWithMarks lays out, so the width matches what is drawn. The
// colour and justification passed here do not affect it.
float textWidthWithMarks (const juce::String& text, const juce::Font& font)
{
    if (!hasMarks (text))
        return font.getStringWidthFloat (text);
    juce::TextLayout layout;
    layout.createLayout (markedText (text, font, juce::Colours::white, juce::Justification::left), 1.0e6f);
    return layout.getNumLines() > 0 ? layout.getLine (0).getLineBoundsX().getLength() : 0.0f;
}
