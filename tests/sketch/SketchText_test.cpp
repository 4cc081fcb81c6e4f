/*
 * Holds the direct text writers, the text reader, the run cache and the digest to what the
 * framework or the tree-based code gives for the same input. Notes come from the shared random
 * generator and are then given awkward doubles, so number formatting is tested along with
 * structure. Writer tests compare whole strings, and reader tests compare notes or number bits.
 * The cache tests also check how many runs were encoded, reused or derived, and those counts
 * depend on the passes made earlier on the same cache.
 */
#include "model/NoteSequence.h"
#include "settings/SafeFiles.h"
#include "sketch/CCLaneXml.h"
#include "sketch/NoteText.h"
#include "sketch/NoteXml.h"
#include "sketch/NotesTextCache.h"
#include "sketch/Sha256.h"
#include "sketch/SketchText.h"
#include "sketch/XmlText.h"
#include "sketch/XmlTextReader.h"
#include "sketch/XmlValues.h"

#include "SketchTestData.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

// The text writers must give the framework's bytes exactly: files, host projects and the digest
// depend on them. Every case compares with what juce::XmlElement writes for the same thing.
namespace
{
    using namespace quillotone;

    // Sets a double attribute and fetches its stored text without parsing it again, so the result
    // is the framework's own formatting.
    std::string frameworkNumber (double v)
    {
        juce::XmlElement e ("E");
        e.setAttribute ("v", v);
        return e.getStringAttribute ("v").toStdString();
    }

    std::string ourNumber (double v)
    {
        std::string s;
        xmltext::appendDouble (s, v);
        return s;
    }

    // Copies the bit pattern instead of converting the number, so every double can be made this
    // way, including infinities, NaNs and denormals.
    double fromBits (std::uint64_t bits)
    {
        double d;
        std::memcpy (&d, &bits, sizeof d);
        return d;
    }

    TEST (SketchText, NumbersAreTheFrameworksText)
    {
        std::vector<double> values = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.1,
                                      0.3,
                                      1.0 / 3.0,
                                      2.0 / 3.0,
                                      0.5,
                                      0.015625,
                                      123456.789,
                                      999999.9999999,
                                      1.0e6,
                                      1.0e-5,
                                      1.0e-6,
                                      1.00000001e-5,
                                      9.99999e5,
                                      1.0e300,
                                      -2.5e-300,
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      (double)0.1f,
                                      (double)0.7f,
                                      120.0,
                                      2147483647.0,
                                      -2147483648.0};
        // Each band edge of the decimal count and its neighbours.
        for (double edge : {1.0e-5, 1.0e-4, 1.0e-3, 1.0e-2, 1.0e-1, 1.0, 1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5, 1.0e6})
            for (double v : {edge, std::nextafter (edge, 0.0), std::nextafter (edge, 1.0e9)})
            {
                // The two nextafter calls give the doubles directly below and above the edge,
                // where a wrong band choice would show first. The negated copies check that the
                // band is chosen by magnitude.
                values.push_back (v);
                values.push_back (-v);
            }

        // A fixed seed, so that a mismatch appears again on the next run.
        std::mt19937_64 engine (79);
        // Binary fractions of 10 to 24 places, odd numerators: those one place past a band's
        // decimals end in an exact tie, which the conversion rounds to even.
        for (int places = 10; places <= 24; ++places)
            for (int i = 0; i < 400; ++i)
            {
                // Setting the lowest bit keeps the numerator odd, so the fraction cannot be
                // reduced and has exactly this many decimals. With 10 places the numerator is
                // below 2^18 and the value below 256.
                const auto numerator = (double)((engine() % (std::uint64_t (1) << (places + 8))) | 1);
                const auto v = std::ldexp (numerator, -places);
                values.push_back (v);
                values.push_back (-v);
            }
        for (int i = 0; i < 60000; ++i)
        {
            values.push_back (fromBits (engine()));                                       // any double
            values.push_back (std::ldexp ((double)(engine() >> 11), -53 + (int)(engine() % 40) - 20)); // 2^-73..2^-33 .. 2^20
            // Thousandths from -2000 to 2000, most of which have no exact binary form.
            values.push_back ((double)(std::int64_t)(engine() % 4000001) / 1000.0 - 2000.0); // decimals
            values.push_back ((double)(float)std::ldexp ((double)(engine() >> 11), -53));   // floats widened
        }

        int mismatches = 0;
        for (const double v : values)
        {
            // Arbitrary bit patterns include NaNs, which this comparison leaves out.
            if (std::isnan (v))
                continue;
            const auto ours = ourNumber (v), theirs = frameworkNumber (v);
            // The counter moves only on a mismatch and goes on past ten, so the output stays short
            // while the check below still sees the full total.
            if (ours != theirs && ++mismatches <= 10)
                ADD_FAILURE() << "value " << std::hexfloat << v << ": ours " << ours << ", framework " << theirs;
        }
        EXPECT_EQ (mismatches, 0);
    }

    TEST (SketchText, TreesAreWrittenAsTheFrameworkWritesThem)
    {
        juce::XmlElement root ("Root");
        root.setAttribute ("name", juce::String::fromUTF8 ("Lead \"q\" <a&b> \xc3\xa9\xe2\x82\xac\ttab\nline\rret"));
        root.setAttribute ("n", 42);
        root.setAttribute ("x", 0.1);
        for (int i = 0; i < 30; ++i)
            root.setAttribute ("attribute" + juce::String (i), "value number " + juce::String (i)); // wraps
        auto* child = root.createNewChildElement ("Child");
        child->setAttribute ("k", "v");
        child->createNewChildElement ("Empty");
        auto* mixed = root.createNewChildElement ("Mixed");
        // Text next to child elements is the delicate case for the indented layout: a line break
        // added beside it would become part of the content.
        mixed->addTextElement (juce::String::fromUTF8 ("text & more\nnext \xc3\xa9"));
        mixed->createNewChildElement ("AfterText")->setAttribute ("a", 1);
        mixed->addTextElement ("tail");
        root.createNewChildElement ("Last");

        // The same tree is written in both layouts, because line breaks, indentation and attribute
        // wrapping apply to only one of them.
        for (const bool oneLine : {true, false})
        {
            std::string ours;
            xmltext::writeDocument (root, ours, oneLine);
            const auto format = oneLine ? juce::XmlElement::TextFormat().singleLine() : juce::XmlElement::TextFormat();
            EXPECT_EQ (ours, root.toString (format).toStdString()) << (oneLine ? "one line" : "indented");
        }
    }

    // The count must be at least 1, as the first note is edited at the end. The same seed gives
    // the same notes.
    std::vector<NoteData> richNotes (int count, std::uint32_t seed)
    {
        sketchtest::Random r (seed);
        std::vector<NoteData> notes;
        for (int i = 0; i < count; ++i)
            notes.push_back (sketchtest::randomNote (r));
        // Values that are no short fractions, and the forms the writer treats apart.
        std::mt19937_64 engine (seed);
        // The mask clears the sign and the top exponent bit and sets the next two, so the exponent
        // field lies between 768 and 1023. That gives positive finite values from 2^-255 to just
        // under 2, and subtracting 1 moves them to between -1 and just under 1 with long decimal
        // forms.
        for (auto& n : notes)
            for (auto& p : n.pitchPoints)
                p.value = fromBits ((engine() & 0x3FFFFFFFFFFFFFFFull) | 0x3000000000000000ull) - 1.0;
        // Puts a NaN before the number writer. The point is appended with time 0.5 whatever comes
        // before it, so this list may also be out of time order.
        notes.front().pitchPoints.push_back ({0.5, std::numeric_limits<double>::quiet_NaN()});
        notes.front().opacity = 0.25f;
        notes.front().lineWidth = 2.5f;
        return notes;
    }

    TEST (SketchText, NotesSectionsAreTheTreeWritersText)
    {
        const auto notes = richNotes (300, 80);
        const auto tree = notesSectionToXml (notes);

        std::string oneLine;
        xmltext::ElementWriter line (oneLine);
        writeNotesSectionText (notes, line);
        // The section writer emits the element alone, so the framework's XML header has to be left
        // off for the strings to match.
        EXPECT_EQ (oneLine, tree->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString());

        // Indented, as the notes clip holds them (wrapped attributes, nested elements, CR LF).
        NotesClipInfo info;
        info.appVersion = "9.9";
        info.patternName = juce::String::fromUTF8 ("Verse \xc3\xa9 & <more>");
        info.tempo = 97.5;
        NotesTextCache cache;
        std::string clip;
        {
            // Each pass has its own block, so it has ended before the next one is opened on the
            // same cache.
            NotesTextCache::Pass pass (cache);
            writeNotesClipText (SharedNoteList (notes), info, pass, clip);
        }
        EXPECT_EQ (clip, writeNotesClip (notes, info).toStdString());

        // An empty section in both forms.
        std::string empty;
        {
            // The cache still holds text from the 300 notes above, and none of it may turn up in
            // the output for an empty list.
            NotesTextCache::Pass pass (cache);
            writeNotesClipText (SharedNoteList(), info, pass, empty);
        }
        EXPECT_EQ (empty, writeNotesClip ({}, info).toStdString());
    }

    TEST (SketchText, UnchangedRunsAreCopiedAndEditedOnesEncodedAgain)
    {
        const auto values = richNotes (1000, 81);
        SharedNoteList first (values);
        NotesTextCache cache;
        // Opens one pass per call, so the two counts describe that call alone, while the cache
        // carries the text over from one call to the next.
        const auto write = [&cache] (const SharedNoteList& notes, int& encoded, int& reused)
        {
            std::string text;
            xmltext::ElementWriter w (text);
            NotesTextCache::Pass pass (cache);
            pass.writeSection (notes, w);
            encoded = pass.encodedRuns();
            reused = pass.reusedRuns();
            return text;
        };
        int encoded = 0, reused = 0;
        const auto a = write (first, encoded, reused);
        // The cache starts empty, so every run has to be encoded on the first write.
        EXPECT_EQ (encoded, (int)first.runCount());
        const auto b = write (first, encoded, reused);
        EXPECT_EQ (a, b);
        EXPECT_EQ (encoded, 0);
        EXPECT_EQ (reused, (int)first.runCount());

        // The same notes in a sequence, edited in one note: only that note's run is new, and the text
        // is what a fresh encoding gives.
        NoteSequence sequence;
        sequence.setNotes (values);
        // This snapshot keeps the notes as they are before the edit, which lets the old text be
        // produced once more at the end.
        const auto before = sequence.getSharedNotes();
        // The first write puts the sequence's runs into the cache, whatever it has to encode for
        // that; the second must then find all of them.
        write (before, encoded, reused);
        write (before, encoded, reused);
        EXPECT_EQ (encoded, 0);
        const auto id = before[500].id;
        sequence.moveNote (id, 3, 0.0);
        const auto after = sequence.getSharedNotes();
        const auto c = write (after, encoded, reused);
        EXPECT_EQ (encoded, 1) << "only the run the edit replaced is encoded again";
        // Together with the one encoded run this accounts for every run, so none was skipped or
        // counted twice.
        EXPECT_EQ (reused, (int)after.runCount() - 1);
        std::string fresh;
        xmltext::ElementWriter w (fresh);
        writeNotesSectionText (after, w);
        EXPECT_EQ (c, fresh);
        // Writing the old snapshot again must still give the old text: the edit reached neither
        // the snapshot nor the text stored for it.
        EXPECT_NE (c, write (before, encoded, reused));
        EXPECT_GT (cache.heldBytes(), 0u);
    }

    // The document's one-line notes taken from the clip's indented text must be the encoder's text:
    // wrapped attributes keep their space, nested elements lose the line breaks between them.
    TEST (SketchText, OneLineNotesTakenFromTheClipAreTheEncodersText)
    {
        const auto values = richNotes (500, 82);
        NoteSequence sequence;
        sequence.setNotes (values);
        const auto before = sequence.getSharedNotes();

        // The indented pass fills the first cache. The second starts empty and belongs to the
        // one-line document, whose passes may also look in the first.
        NotesTextCache clipCache, documentCache;
        NotesClipInfo info;
        info.appVersion = "9.9";
        std::string clip;
        {
            NotesTextCache::Pass pass (clipCache);
            writeNotesClipText (before, info, pass, clip);
        }
        // Makes sure that the clip really has broken and indented lines; without them the
        // comparison below would not test their removal.
        ASSERT_NE (clip.find ("\r\n  "), std::string::npos);

        // A pass over both caches. A run's text can be copied from the document's own cache,
        // derived from the clip's indented text, or encoded from the notes, and the three counts
        // tell which happened.
        const auto document = [&] (const SharedNoteList& notes, int& encoded, int& reused, int& derived)
        {
            std::string text;
            xmltext::ElementWriter w (text);
            NotesTextCache::Pass pass (documentCache, clipCache);
            pass.writeSection (notes, w);
            encoded = pass.encodedRuns();
            reused = pass.reusedRuns();
            derived = pass.derivedRuns();
            return text;
        };
        // The reference text: no cache takes part, so a stale or badly derived run cannot be on
        // both sides of the comparison.
        const auto direct = [] (const SharedNoteList& notes)
        {
            std::string text;
            xmltext::ElementWriter w (text);
            writeNotesSectionText (notes, w);
            return text;
        };

        int encoded = 0, reused = 0, derived = 0;
        EXPECT_EQ (document (before, encoded, reused, derived), direct (before));
        // The document cache is still empty and the clip cache holds every run, so all of them are
        // derived and none is encoded.
        EXPECT_EQ (derived, (int)before.runCount());
        EXPECT_EQ (encoded, 0);

        // An edit the clip has not seen: its run is encoded, the others copied from the last pass.
        sequence.moveNote (before[250].id, 5, 0.25);
        const auto after = sequence.getSharedNotes();
        EXPECT_EQ (document (after, encoded, reused, derived), direct (after));
        EXPECT_EQ (encoded, 1);
        EXPECT_EQ (reused, (int)after.runCount() - 1);
        // Nothing is derived this time: the unchanged runs are now in the document's own cache,
        // and the clip has no text for the edited one.
        EXPECT_EQ (derived, 0);
    }

    TEST (SketchText, DigestIsTheFrameworksSha256)
    {
        std::mt19937 engine (256);
        // The extra 17 bytes leave a partial block at the end of the large buffer.
        std::vector<std::uint8_t> bytes (3 * 1024 * 1024 + 17);
        for (auto& b : bytes)
            b = (std::uint8_t)engine();
        // Every tail length around the one- and two-block paddings, and a large buffer.
        std::vector<std::size_t> sizes;
        // SHA-256 appends a marker byte and an eight-byte length, so a tail of up to 55 bytes fits
        // into one 64-byte block and one of 56 to 63 needs a second. Lengths 0 to 200 go through
        // that cycle three times.
        for (std::size_t n = 0; n <= 200; ++n)
            sizes.push_back (n);
        sizes.push_back (bytes.size());
        for (const auto n : sizes)
            EXPECT_EQ (sha256HexOf (bytes.data(), n), juce::SHA256 (bytes.data(), n).toHexString()) << n << " bytes";
        // The published digest of "abc", a check that does not depend on the framework's
        // implementation.
        EXPECT_EQ (sha256HexOf ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }

    // A document text around a notes section, as the sketch writer lays it out.
    std::string documentAround (const std::string& notesText)
    {
        // The surroundings are decoys. A sibling with single quotes, nested elements and entities
        // comes first, then an element whose name merely begins like the section's, and after it a
        // Notes element deeper down. The reader has to pass over all of these and take only the
        // direct child of the root.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone version=\"1\" name=\"a &amp; b\">"
               "<HostedPlugin state=\"x\"><Inner a='1'/>text &lt;here&gt;</HostedPlugin><notesX/>" +
               notesText + "<States><State id=\"1\"><Notes/></State></States></Quillotone>";
    }

    // The reference reading through the framework's parser. The document must have a Notes element
    // directly under the root, since the looked-up child is dereferenced; a document that does not
    // parse records a failure and gives an empty list.
    std::vector<NoteData> treeRead (const std::string& document)
    {
        const auto root = juce::parseXML (juce::String::fromUTF8 (document.data(), (int)document.size()));
        EXPECT_NE (root, nullptr);
        if (root == nullptr)
            return {};
        return notesFromSection (*root->getChildByName ("Notes"));
    }

    TEST (SketchText, NotesReadFromTheTextAreTheTreeReadersNotes)
    {
        auto notes = richNotes (400, 82);
        // Values the reader clamps, sorts and drops, as a damaged file holds them.
        notes[1].velocity = 0;
        notes[2].pitchPoints = {{0.9, 1.0}, {0.1, -1.0}, {1.5, 0.0}};
        // The end anchor set below, 7, lies outside the three points just assigned.
        notes[2].pitchLfos.push_back ({});
        notes[2].pitchLfos.back().startAnchor = 0;
        notes[2].pitchLfos.back().endAnchor = 7;
        std::string text;
        xmltext::ElementWriter w (text);
        writeNotesSectionText (notes, w);

        const auto document = documentAround (text);
        const auto read = xmltext::readRootNotesSection (document.data(), document.size());
        ASSERT_TRUE (read.has_value());
        // The reader also reports where the section lies, with the end exclusive, and those bytes
        // must be exactly the text that was put in.
        EXPECT_EQ (document.substr (read->begin, read->end - read->begin), text);
        const auto expected = treeRead (document);
        ASSERT_EQ (read->notes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE (read->notes[i] == expected[i]) << "note " << i;

        // Blanks and line breaks between attributes and elements are still the plain form.
        std::string spaced = "<Notes>\n  <Note nn=\"61\"\n   start=\"2.5\" vel=\"90\" >\n <PP t=\"0.0\" p=\"1e-3\"/> "
                             "</Note>\r\n<Note/></Notes>";
        const auto spacedDocument = documentAround (spaced);
        const auto spacedRead = xmltext::readRootNotesSection (spacedDocument.data(), spacedDocument.size());
        ASSERT_TRUE (spacedRead.has_value());
        // Compared with the tree's reading instead of fixed notes, so the values left at their
        // defaults by the bare second note are checked too.
        EXPECT_TRUE (spacedRead->notes == treeRead (spacedDocument));
    }

    // The text reader's numbers must be the framework's bit for bit (the sign of a zero included),
    // or a reload would write different bytes.
    TEST (SketchText, NumberTextsReadAsTheFrameworkReadsThem)
    {
        // Covers signed zeros, missing digits on either side of the point, trailing characters,
        // words, and digit strings longer than a double can hold.
        std::vector<std::string> texts = {"0", "-0", "-00", "-0.", "-0.0", "-0.000", "0.0", "5.", ".5", "-.5", "00.25",
                                          "  1.5", "+2", "1e5", "1.5e-3", "-2E+4", "1.5x", "", "-", ".", "nan", "-inf",
                                          "123456789012345678", "1234567890123456789", "0.123456789012345678",
                                          "0.1234567890123456789012", "0.000000000000000001234567",
                                          "999999.99999999999999", "1..5", "--1", "0x10"};
        std::mt19937_64 engine (84);
        for (int i = 0; i < 20000; ++i)
        {
            // What the writer gives for any double, and long decimal strings past the digits kept.
            std::string s;
            // The bit pattern gives a value below 2 and the factor is below 3000000, so these are
            // the writer's own texts for magnitudes under 6 million, with either sign.
            xmltext::appendDouble (s, fromBits ((engine() & 0x3FFFFFFFFFFFFFFFull) | 0x3000000000000000ull) *
                                          (double)(engine() % 3000000) * ((engine() & 1) ? 1 : -1));
            texts.push_back (s);
            std::string digits = (engine() & 1) ? "-" : "";
            // Up to 7 digits before the point and 23 after it. Both counts can be 0, which leaves
            // an empty text or a lone minus sign.
            const int whole = (int)(engine() % 8), fraction = (int)(engine() % 24);
            for (int k = 0; k < whole; ++k)
                digits += (char)('0' + engine() % 10);
            if (fraction > 0)
                digits += '.';
            for (int k = 0; k < fraction; ++k)
                digits += (char)('0' + engine() % 10);
            texts.push_back (digits);
        }

        int mismatches = 0;
        for (const auto& text : texts)
        {
            const double ours = xml::frameworkDouble (text);
            const double theirs = juce::String (text).getDoubleValue();
            // Comparing bytes tells -0 from 0, which == would not. Two NaNs count as equal
            // whatever their bits.
            if (std::memcmp (&ours, &theirs, sizeof ours) != 0 && !(std::isnan (ours) && std::isnan (theirs)) &&
                ++mismatches <= 10)
                ADD_FAILURE() << "\"" << text << "\": ours " << ours << ", framework " << theirs;
        }
        EXPECT_EQ (mismatches, 0);
    }

    // An exponent of many digits overflows the framework's int exponent; read through the checked
    // reader it gives what its size says: infinity far up, zero far down. The tree's reader agrees.
    TEST (SketchText, AnOverlongExponentReadsAsItsSizeSays)
    {
        // The second row's exponent is 2^32 + 1: wrapped to 32 bits it would become 1 and the text
        // would read as -25 instead of minus infinity. In the last row only the 2 counts, giving 3
        // * 100 = 300.
        const struct
        {
            const char* text;
            double expected;
        } rows[] = {
            {"1e99999999999", std::numeric_limits<double>::infinity()},
            {"-2.5E+000004294967297", -std::numeric_limits<double>::infinity()},
            {"1e-99999999999", 0.0},
            {"3e0000000000000000002", 300.0}, // leading zeros are no size
        };
        for (const auto& row : rows)
        {
            EXPECT_EQ (xml::frameworkDouble (row.text), row.expected) << row.text;
            EXPECT_EQ (safefiles::decimalOf (row.text), row.expected) << row.text;
        }
    }

    // Several of these are well-formed XML, such as the comment and the single quotes, so what is
    // tested is the narrow form the reader accepts and not validity. Declining means an empty
    // optional, never a partial list.
    TEST (SketchText, TheTextReaderDeclinesWhatIsNotThePlainForm)
    {
        const struct
        {
            const char* what;
            const char* notes;
        } cases[] = {
            {"an entity in a value", "<Notes><Note nn=\"6&#48;\"/></Notes>"},
            {"a comment", "<Notes><!-- x --><Note/></Notes>"},
            {"single quotes", "<Notes><Note nn='60'/></Notes>"},
            {"text between notes", "<Notes>loose<Note/></Notes>"},
            {"a non-ASCII value", "<Notes><Note nn=\"6\xc3\xa9\"/></Notes>"},
            {"a repeated attribute", "<Notes><Note nn=\"60\" nn=\"61\"/></Notes>"},
            {"another case", "<notes><Note/></notes>"},
            {"mismatched end", "<Notes><Note></Not></Notes>"},
            {"unclosed", "<Notes><Note>"},
            {"a space before =", "<Notes><Note nn =\"60\"/></Notes>"},
            {"a tab in a value", "<Notes><Note nn=\"6\t0\"/></Notes>"},
        };
        for (const auto& c : cases)
        {
            // The surroundings are the same as in the reading test above, where they are accepted,
            // so the notes part alone causes the refusal.
            const auto document = documentAround (c.notes);
            EXPECT_FALSE (xmltext::readRootNotesSection (document.data(), document.size()).has_value()) << c.what;
        }
        // No notes section, or one only deeper down: nothing to read here.
        const std::string none = "<?xml version=\"1.0\"?><Quillotone><States><Notes/></States></Quillotone>";
        EXPECT_FALSE (xmltext::readRootNotesSection (none.data(), none.size()).has_value());
        // The text ends at a zero byte, as the framework's string does.
        auto cut = documentAround ("<Notes><Note nn=\"60\"/></Notes>");
        // Offset 3 is the "t", so the text stops after "<No" although the size passed still covers
        // the rest. The reader has to notice the zero byte itself.
        cut[cut.find ("<Notes>") + 3] = '\0';
        EXPECT_FALSE (xmltext::readRootNotesSection (cut.data(), cut.size()).has_value());
    }
} // namespace
