#pragma once

#include <span>

// An ordered chain of rows {name, test, handler}: the press, the drag and the release walk their rows
// in order and the first row whose test holds and whose handler takes the event ends the walk. The
// order is the priority of the roll's pointer targets, so the tables are read in one place and a test
// can ask which row took an event. Message thread.
namespace quillotone::chain
{
    template <typename Context, typename Event>
    struct Row
    {
        using Test = bool (*) (Context&, const Event&);
        using Handler = bool (*) (Context&, const Event&); // true: the event is taken

        int number = 0;             // the row's number as recorded; 0 for a step between rows
        const char* name = "";
        Test test = nullptr;        // null: always
        Handler handler = nullptr;  // null: the row takes nothing (yet)
        bool continues = false;     // runs its handler and lets the walk go on whatever it returns
        int jumpTo = 0;             // when the test holds and nothing is taken: go on at this row number
    };

    struct Taker
    {
        int number = -1; // -1: no row took the event
        const char* name = nullptr;
    };

    // Walks the rows from the first; returns the row that took the event, or number -1.
    template <typename Context, typename Event>
    Taker run (std::span<const Row<Context, Event>> rows, Context& context, const Event& event)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows[i];
            if (row.test != nullptr && !row.test (context, event))
                continue;

            const bool taken = row.handler != nullptr && row.handler (context, event);
            if (taken && !row.continues)
                return {row.number, row.name};

            if (row.jumpTo != 0)
            {
                size_t j = i + 1;
                while (j < rows.size() && rows[j].number != row.jumpTo)
                    ++j;
                if (j >= rows.size())
                    return {};
                i = j - 1; // the loop's increment lands on the target row
            }
        }
        return {};
    }
} // namespace quillotone::chain
