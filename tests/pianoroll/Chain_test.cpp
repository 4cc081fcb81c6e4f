/*
 * Runs one fixed row table through chain::run with a context whose lists decide which tests hold
 * and which handlers take. Each case then compares the number of the row that took and the text of
 * handlers that ran, so both the winner and the path to it are pinned.
 */
#include "pianoroll/mouse/Chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillotone;

namespace
{
    // A toy context: which rows' tests hold, which handlers take, and what ran.
    struct Toy
    {
        std::vector<int> holding;
        std::vector<int> taking;
        std::string ran;

        bool holds (int n) const { return std::find (holding.begin(), holding.end(), n) != holding.end(); }
        bool takes (int n) const { return std::find (taking.begin(), taking.end(), n) != taking.end(); }
    };
    using Row = chain::Row<Toy, int>;

    template <int N> bool test (Toy& t, const int&) { return t.holds (N); }
    template <int N> bool handle (Toy& t, const int&)
    {
        // Logged before the answer is given, so a handler that declines still shows in the text.
        t.ran += std::to_string (N) + " ";
        return t.takes (N);
    }

    // With 3, 4 and 5 holding and 4 and 5 taking, handler 50 runs first, row 3 declines and jumps
    // to 5, and 4 never runs: "50 3 5 ".
    const Row rows[] = {
        {1, "first", test<1>, handle<1>},
        {0, "step between", nullptr, handle<50>, true},
        {2, "second", test<2>, handle<2>},
        {3, "jumps past four", test<3>, handle<3>, false, 5},
        {4, "fourth", test<4>, handle<4>},
        {5, "fifth", test<5>, handle<5>},
        {6, "placeholder", test<6>, nullptr},
    };

    chain::Taker walk (Toy& toy) { return chain::run<Toy, int> (rows, toy, 0); }
} // namespace

TEST (Chain, FirstRowWhoseTestHoldsAndHandlerTakesWins)
{
    struct Case
    {
        const char* name;
        std::vector<int> holding, taking;
        int taker;
        const char* ran;
    } cases[] = {
        {"earlier row wins over a later one", {2, 5}, {2, 5}, 2, "50 2 "},
        {"a holding row that declines lets later rows try", {2, 5}, {5}, 5, "50 2 5 "},
        {"a step between rows runs and never takes", {}, {50}, -1, "50 "},
        {"a jump skips the rows between", {3, 4, 5}, {4, 5}, 5, "50 3 5 "},
        {"a placeholder row takes nothing", {6}, {6}, -1, "50 "},
        {"the first row comes before the step", {1}, {1}, 1, "1 "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Toy toy{c.holding, c.taking, {}};
        const auto taker = walk (toy);
        EXPECT_EQ (taker.number, c.taker);
        EXPECT_EQ (toy.ran, c.ran);
        // Taker -1 means no row took, so there is no name to check.
        if (c.taker > 0)
        {
            EXPECT_STRNE (taker.name, "");
        }
    }
}
