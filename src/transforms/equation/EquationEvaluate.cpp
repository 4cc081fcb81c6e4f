// Evaluation of a compiled equation: one value per node, NaN wherever there is no sensible value,
// with a budget of node visits per sample and a bound on how deep definitions may nest.
#include "transforms/equation/EquationLanguage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::equation
{
    namespace
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr int ifId = 27;
        constexpr int visitBudget = 200000; // node visits a sample may take

        double flooredMod (double a, double b)
        {
            if (b == 0.0)
                return nan;
            const double r = std::fmod (a, b);
            if (r == 0.0 || (r < 0.0) == (b < 0.0))
                return r;
            return r + b;
        }

        double builtin (int id, double u, double v, double w)
        {
            switch (id)
            {
                case 0: return std::sin (u);
                case 1: return std::cos (u);
                case 2: return std::tan (u);
                case 3: return std::asin (u);
                case 4: return std::acos (u);
                case 5: return std::atan (u);
                case 6: return std::sinh (u);
                case 7: return std::cosh (u);
                case 8: return std::tanh (u);
                case 9: return std::abs (u);
                case 10: return u < 0.0 ? nan : std::sqrt (u);
                case 11: return std::cbrt (u);
                case 12: return std::exp (u);
                case 13: return u <= 0.0 ? nan : std::log (u);
                case 14: return u <= 0.0 ? nan : std::log10 (u);
                case 15: return u <= 0.0 ? nan : std::log2 (u);
                case 16: return std::floor (u);
                case 17: return std::ceil (u);
                case 18: return std::round (u);
                case 19: return u - std::floor (u);
                case 20: return u > 0.0 ? 1.0 : u < 0.0 ? -1.0 : 0.0;
                case 21: return v < u ? v : u;
                case 22: return v > u ? v : u;
                case 23: return std::pow (u, v);
                case 24: return flooredMod (u, v);
                case 25: return std::atan2 (u, v);
                case 26:
                {
                    const double t = v > u ? v : u;
                    return w < t ? w : t;
                }
                default: return nan;
            }
        }
    } // namespace

    // The tree is walked on the record's own stack rather than by recursion: a 4000-byte chain
    // such as «x+x+...» is a tree some thousands of nodes deep, more than a worker thread's stack
    // holds frames for. Each frame keeps how many of its operands are done (`stage`); `value` carries
    // the operand just finished up to the frame that asked for it. The order of visits, the short
    // circuits and the step count are those of a recursive walk.
    double evaluateEquation (const CompiledEquation& eq, int root, const double vars[5], const double* args, int depth)
    {
        auto& stack = eq.evaluation.frames;
        stack.clear();
        // Named values are kept for this walk only: the next one may be at another x.
        auto& memos = eq.evaluation.memos;
        const bool memoising = memos.size() == eq.values.size();
        const auto walk = ++eq.evaluation.walk;
        double value = nan;
        const int nodeCount = (int) eq.nodes.size();

        // Visits node i: leaves give their value at once (false); other nodes get a frame (true).
        auto visit = [&] (int i, const double* frameArgs, int frameDepth) -> bool {
            value = nan;
            if (i < 0 || i >= nodeCount || frameDepth > 64)
                return false;
            if (++eq.stepCounter > visitBudget)
                return false;
            const auto& n = eq.nodes[(size_t) i];
            switch (n.kind)
            {
                case Kind::Number: value = n.value; return false;
                case Kind::X: value = vars[0]; return false;
                case Kind::SliderA: value = vars[1]; return false;
                case Kind::SliderB: value = vars[2]; return false;
                case Kind::SliderC: value = vars[3]; return false;
                case Kind::SliderD: value = vars[4]; return false;
                case Kind::InputRef:
                    value = frameArgs == nullptr ? nan : frameArgs[std::clamp ((int) n.value, 0, 3)];
                    return false;
                default: break;
            }
            // Reserved for the deepest walk a compiled record allows; a hand-made record that needs
            // more gets no value there rather than an allocation.
            if (stack.size() == stack.capacity())
                return false;
            // Filled in place: a frame built aside and copied in stalled every push on reading
            // back the halves of its own wide stores.
            auto& f = stack.emplace_back();
            f.node = i;
            f.depth = frameDepth;
            f.args = frameArgs;
            f.slots[0] = f.slots[1] = f.slots[2] = f.slots[3] = nan;
            return true;
        };

        if (!visit (root, args, depth))
            return value;
        auto truth = [] (bool b) { return b ? 1.0 : 0.0; };
        for (;;)
        {
            auto& f = stack.back();
            const auto& n = eq.nodes[(size_t) f.node];
            const int stage = f.stage++;
            int next = -1;                     // the operand to visit now, or
            const double* nextArgs = f.args;
            int nextDepth = f.depth;
            bool finished = false;             // the frame's own value is in `value`
            auto left = [&] (int a, int b) {   // a then b, then the operation in `value`
                if (stage == 0)
                    next = a;
                else if (stage == 1)
                    f.first = value, next = b;
                return stage == 2;
            };
            switch (n.kind)
            {
                case Kind::Add: if ((finished = left (n.a, n.b))) value = f.first + value; break;
                case Kind::Subtract: if ((finished = left (n.a, n.b))) value = f.first - value; break;
                case Kind::Multiply: if ((finished = left (n.a, n.b))) value = f.first * value; break;
                case Kind::Power: if ((finished = left (n.a, n.b))) value = std::pow (f.first, value); break;
                case Kind::Less: if ((finished = left (n.a, n.b))) value = truth (f.first < value); break;
                case Kind::LessEqual: if ((finished = left (n.a, n.b))) value = truth (f.first <= value); break;
                case Kind::Greater: if ((finished = left (n.a, n.b))) value = truth (f.first > value); break;
                case Kind::GreaterEqual: if ((finished = left (n.a, n.b))) value = truth (f.first >= value); break;
                case Kind::Equal: if ((finished = left (n.a, n.b))) value = truth (std::abs (f.first - value) < 1e-9); break;
                case Kind::NotEqual: if ((finished = left (n.a, n.b))) value = truth (std::abs (f.first - value) >= 1e-9); break;
                case Kind::Builtin2: if ((finished = left (n.a, n.b))) value = builtin (n.builtin, f.first, value, 0.0); break;
                case Kind::Divide:
                    // The divisor first; by 0 the dividend is never visited.
                    if (stage == 0)
                        next = n.b;
                    else if (stage == 1 && value == 0.0)
                        finished = true, value = nan;
                    else if (stage == 1)
                        f.first = value, next = n.a;
                    else
                        finished = true, value = value / f.first;
                    break;
                case Kind::Modulo:
                    if (stage == 0)
                        next = n.b;
                    else if (stage == 1)
                        f.first = value, next = n.a;
                    else
                        finished = true, value = flooredMod (value, f.first);
                    break;
                case Kind::Negate:
                    if (stage == 0)
                        next = n.a;
                    else
                        finished = true, value = -value;
                    break;
                case Kind::Not:
                    if (stage == 0)
                        next = n.a;
                    else
                        finished = true, value = truth (value == 0.0);
                    break;
                case Kind::Builtin1:
                    if (stage == 0)
                        next = n.a;
                    else
                        finished = true, value = builtin (n.builtin, value, 0.0, 0.0);
                    break;
                case Kind::And:
                    if (stage == 0)
                        next = n.a;
                    else if (stage == 1 && value == 0.0)
                        finished = true, value = 0.0;
                    else if (stage == 1)
                        next = n.b;
                    else
                        finished = true, value = truth (value != 0.0);
                    break;
                case Kind::Or:
                    if (stage == 0)
                        next = n.a;
                    else if (stage == 1 && (std::isnan (value) || value != 0.0))
                        finished = true, value = 1.0;
                    else if (stage == 1)
                        next = n.b;
                    else
                        finished = true, value = truth (value != 0.0);
                    break;
                case Kind::Builtin3:
                    if (n.builtin != ifId)
                    {
                        if (stage == 0)
                            next = n.a;
                        else if (stage == 1)
                            f.first = value, next = n.b;
                        else if (stage == 2)
                            f.second = value, next = n.c;
                        else
                            finished = true, value = builtin (26, f.first, f.second, value);
                        break;
                    }
                    [[fallthrough]];
                case Kind::Conditional:
                    // Only the chosen branch is visited; NaN chooses the else part.
                    if (stage == 0)
                        next = n.a;
                    else if (stage == 1)
                        next = (std::isnan (value) || value == 0.0) ? n.c : n.b;
                    else
                        finished = true;
                    break;
                case Kind::UserCall:
                {
                    // The arguments in the caller's frame, then the body with the filled slots.
                    const int count = std::min (n.c, 4);
                    if (stage > 0 && stage <= count)
                        f.slots[stage - 1] = value;
                    if (stage < count)
                        next = eq.argumentIndexes[(size_t) (n.b + stage)];
                    else if (stage == count)
                    {
                        next = eq.functions[(size_t) n.value].root;
                        nextArgs = f.slots;
                        nextDepth = f.depth + 1;
                    }
                    else
                        finished = true;
                    break;
                }
                case Kind::ValueRef:
                {
                    // Reused only where walking it again would give the same: the same depth, and
                    // the budget not running out inside it.
                    auto* memo = memoising ? &memos[(size_t) n.value] : nullptr;
                    if (stage == 0)
                    {
                        if (memo != nullptr && memo->walk == walk && memo->depth == f.depth + 1
                            && eq.stepCounter + memo->steps <= visitBudget)
                        {
                            eq.stepCounter += memo->steps;
                            value = memo->value;
                            finished = true;
                            break;
                        }
                        f.first = (double) eq.stepCounter;
                        next = eq.values[(size_t) n.value].root;
                        nextArgs = nullptr;
                        nextDepth = f.depth + 1;
                    }
                    else
                    {
                        if (memo != nullptr)
                            *memo = {walk, f.depth + 1, eq.stepCounter - (int) f.first, value};
                        finished = true;
                    }
                    break;
                }
                case Kind::ListItem:
                {
                    const auto& list = eq.lists[(size_t) n.value];
                    if (stage == 0)
                        next = n.a;
                    else if (stage == 1)
                    {
                        if (list.roots.empty() || !std::isfinite (value))
                        {
                            finished = true, value = nan;
                            break;
                        }
                        const auto count = (double) list.roots.size();
                        double k = std::fmod (std::floor (value), count);
                        if (k < 0.0)
                            k += count;
                        next = list.roots[(size_t) std::clamp ((int) k, 0, (int) list.roots.size() - 1)];
                        nextArgs = nullptr;
                        nextDepth = f.depth + 1;
                    }
                    else
                        finished = true;
                    break;
                }
                default: finished = true, value = nan; break;
            }
            if (finished)
            {
                stack.pop_back();
                if (stack.empty())
                    return value;
                continue;
            }
            // A leaf's value is in `value` at once and this frame goes on with it next turn.
            visit (next, nextArgs, nextDepth);
        }
    }

    double equationValueAt (const CompiledEquation& eq, double x, double a, double b, double c, double d)
    {
        if (!eq.ok())
            return nan;
        const double vars[5] = {x, a, b, c, d};
        eq.stepCounter = 0;
        if (eq.conditionRoot >= 0)
        {
            const double cond = evaluateEquation (eq, eq.conditionRoot, vars, nullptr, 0);
            if (std::isnan (cond) || cond == 0.0)
                return nan;
        }
        return evaluateEquation (eq, eq.yRoot, vars, nullptr, 0);
    }
} // namespace quillotone::equation
