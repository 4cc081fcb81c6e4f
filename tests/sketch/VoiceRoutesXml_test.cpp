/*
 * Checks how voice routes are written to and read from XML, always through a full
 * VoiceRouteSettings object. A seeded fill gives each settings object known values, and a snapshot
 * turns them into plain data that can be compared before and after a read. One test sends settings
 * out and back; the other runs a table of small XML texts against the reader, each with its own
 * predicate.
 */
#include "sketch/VoiceRoutesXml.h"

#include "SketchTestData.h"

#include <gtest/gtest.h>

using namespace quillotone;
using sketchtest::parse;

namespace
{
    // The seed shifts each value, so two seeds give different routes. With seed 1, route 0 is on
    // with target -1, route 1 is off with target 6, and route 2 is on with target 13.
    void fill (VoiceRouteSettings& routes, int seed)
    {
        for (int i = 0; i < numVoiceRoutes; ++i)
        {
            auto& r = routes.routes[(std::size_t)i];
            r.on = (std::uint8_t) ((i + seed) % 2);
            r.target = i * 7 - seed;
            r.smoothing = 0.1f * (float)i + 0.013f * (float)seed;
        }
        routes.setSlots ("0,3,10");
        routes.setSpacing ("0,10,20,30,40,50,60,70,80,90,100");
    }

    // Plain copies of values that are read with load(). The defaulted comparison is exact, floats
    // included, so a round trip passes only if the text keeps every smoothing value to the last
    // bit.
    struct Snapshot
    {
        std::array<std::tuple<int, int, float>, numVoiceRoutes> routes;
        juce::String slots, spacing;
        bool operator== (const Snapshot&) const = default;
    };

    Snapshot snapshot (const VoiceRouteSettings& v)
    {
        Snapshot s;
        for (int i = 0; i < numVoiceRoutes; ++i)
        {
            const auto& r = v.routes[(std::size_t)i];
            s.routes[(std::size_t)i] = {r.on.load(), r.target.load(), r.smoothing.load()};
        }
        s.slots = v.getSlots();
        s.spacing = v.getSpacing();
        return s;
    }
} // namespace

TEST (VoiceRoutesXml, WriteThenReadGivesTheSameRoutes)
{
    VoiceRouteSettings source;
    fill (source, 3);
    auto e = sketchtest::throughText (*writeVoiceRoutes (source));
    ASSERT_NE (e, nullptr);
    // Stops the test here on a wrong count, since the child lookups below dereference their result
    // unchecked.
    ASSERT_EQ (e->getNumChildElements(), numVoiceRoutes);
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("n"), "loud");
    EXPECT_EQ (e->getChildElement (10)->getStringAttribute ("n"), "punch");
    EXPECT_EQ (e->getChildElement (0)->getAttributeName (3), "s");

    VoiceRouteSettings target;
    readVoiceRoutes (target, *e);
    EXPECT_TRUE (snapshot (target) == snapshot (source));
    EXPECT_TRUE (target.voiceRoutesChanged.load());
}

TEST (VoiceRoutesXml, ReaderRules)
{
    struct Case
    {
        const char* xml;
        // Gets the settings after the read and the snapshot taken just before it.
        std::function<bool (const VoiceRouteSettings&, const Snapshot& before)> holds;
        const char* what;
    };
    // The explicit return type keeps this a reference; a deduced one would be a copy of the
    // setting.
    const auto route = [] (const VoiceRouteSettings& v, int i) -> const VoiceRouteSetting&
    { return v.routes[(std::size_t)i]; };
    // Expected values are chosen to differ from what seed 1 leaves. For example, "jaw" (route 2)
    // starts on and "true" turns it off, while "mouth" (route 1) starts off and "2" turns it on.
    const Case cases[] = {
        {R"(<VoiceRoutes slots="1,2" spacing="5,5"/>)",
         [] (const VoiceRouteSettings& v, const Snapshot& b)
         {
             auto s = snapshot (v);
             return s.routes == b.routes && v.getSlots() == "1,2" && v.getSpacing() == "5,5";
         },
         "no children: routes stay, texts replaced"},
        {R"(<VoiceRoutes><R n="loud" on="1" t="4"/><R n="loud" on="0" t="9"/></VoiceRoutes>)",
         [route] (const VoiceRouteSettings& v, const Snapshot&)
         { return route (v, 0).on == 1 && route (v, 0).target == 4; },
         "only the first element of a name counts"},
        {R"(<VoiceRoutes><R n="Loud" on="1" t="44"/></VoiceRoutes>)",
         [] (const VoiceRouteSettings& v, const Snapshot& b) { return snapshot (v).routes == b.routes; },
         "names are case-sensitive"},
        {R"(<VoiceRoutes><R n="jaw" on="true"/><R n="mouth" on="2"/></VoiceRoutes>)",
         [route] (const VoiceRouteSettings& v, const Snapshot&)
         { return route (v, 2).on == 0 && route (v, 1).on == 1; },
         "on read as an integer"},
        {R"(<VoiceRoutes><R n="punch" s="0.25"/><R n="clip"/></VoiceRoutes>)",
         [route] (const VoiceRouteSettings& v, const Snapshot& b)
         {
             return route (v, 10).smoothing == 0.25f && std::get<0> (b.routes[10]) == route (v, 10).on &&
                    snapshot (v).routes[9] == b.routes[9];
         },
         "only the settings present change"},
        {R"(<VoiceRoutes><R n="noise" s="nan"/><R n="pitch" s="1e300"/></VoiceRoutes>)",
         [] (const VoiceRouteSettings& v, const Snapshot& b) { return snapshot (v).routes == b.routes; },
         "smoothing that is no finite float is ignored"},
        {R"(<VoiceRoutes slots="3, 11,-1,x,10" spacing="5,-4,99999999,7"/>)",
         [] (const VoiceRouteSettings& v, const Snapshot&) { return v.getSlots() == "3,10" && v.getSpacing() == "5,0,60000,7"; },
         "slot and spacing texts cleaned"},
    };
    for (const auto& c : cases)
    {
        VoiceRouteSettings v;
        fill (v, 1);
        const auto before = snapshot (v);
        readVoiceRoutes (v, *parse (c.xml));
        EXPECT_TRUE (c.holds (v, before)) << c.what;
        // The flag is expected even when no route changed, as with the unknown name "Loud".
        EXPECT_TRUE (v.voiceRoutesChanged.load()) << c.what;
    }

    VoiceRouteSettings v;
    fill (v, 1);
    readVoiceRoutes (v, *parse ("<VoiceRoutes/>"));
    EXPECT_EQ (v.getSlots(), "0,3,10") << "absent texts stay";
}
