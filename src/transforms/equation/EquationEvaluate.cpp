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

    double evaluateEquation (const CompiledEquation& eq, int i, const double vars[5], const double* args, int depth)
    {
        if (i < 0 || i >= (int) eq.nodes.size() || depth > 64)
            return nan;
        if (++eq.stepCounter > 200000)
            return nan;
        const auto& n = eq.nodes[(size_t) i];
        auto ev = [&] (int child) { return evaluateEquation (eq, child, vars, args, depth); };
        auto truth = [] (bool b) { return b ? 1.0 : 0.0; };
        switch (n.kind)
        {
            case Kind::Number: return n.value;
            case Kind::X: return vars[0];
            case Kind::SliderA: return vars[1];
            case Kind::SliderB: return vars[2];
            case Kind::SliderC: return vars[3];
            case Kind::SliderD: return vars[4];
            case Kind::Add: { const double a = ev (n.a); return a + ev (n.b); }
            case Kind::Subtract: { const double a = ev (n.a); return a - ev (n.b); }
            case Kind::Multiply: { const double a = ev (n.a); return a * ev (n.b); }
            case Kind::Power: { const double a = ev (n.a); return std::pow (a, ev (n.b)); }
            case Kind::Divide:
            {
                const double b = ev (n.b);
                return b == 0.0 ? nan : ev (n.a) / b;
            }
            case Kind::Modulo:
            {
                const double b = ev (n.b);
                return flooredMod (ev (n.a), b);
            }
            case Kind::Negate: return -ev (n.a);
            case Kind::Not: return truth (ev (n.a) == 0.0);
            case Kind::Less: { const double a = ev (n.a); return truth (a < ev (n.b)); }
            case Kind::LessEqual: { const double a = ev (n.a); return truth (a <= ev (n.b)); }
            case Kind::Greater: { const double a = ev (n.a); return truth (a > ev (n.b)); }
            case Kind::GreaterEqual: { const double a = ev (n.a); return truth (a >= ev (n.b)); }
            case Kind::Equal: { const double a = ev (n.a); return truth (std::abs (a - ev (n.b)) < 1e-9); }
            case Kind::NotEqual: { const double a = ev (n.a); return truth (std::abs (a - ev (n.b)) >= 1e-9); }
            case Kind::And:
            {
                if (ev (n.a) == 0.0)
                    return 0.0;
                return truth (ev (n.b) != 0.0);
            }
            case Kind::Or:
            {
                const double a = ev (n.a);
                if (std::isnan (a) || a != 0.0)
                    return 1.0;
                return truth (ev (n.b) != 0.0);
            }
            case Kind::Conditional:
            {
                const double c = ev (n.a);
                return (std::isnan (c) || c == 0.0) ? ev (n.c) : ev (n.b);
            }
            case Kind::Builtin1: return builtin (n.builtin, ev (n.a), 0.0, 0.0);
            case Kind::Builtin2: { const double a = ev (n.a); return builtin (n.builtin, a, ev (n.b), 0.0); }
            case Kind::Builtin3:
            {
                if (n.builtin == ifId)
                {
                    const double c = ev (n.a);
                    return (std::isnan (c) || c == 0.0) ? ev (n.c) : ev (n.b);
                }
                const double a = ev (n.a), b = ev (n.b);
                return builtin (26, a, b, ev (n.c));
            }
            case Kind::InputRef:
                return args == nullptr ? nan : args[std::clamp ((int) n.value, 0, 3)];
            case Kind::UserCall:
            {
                double slots[4] = {nan, nan, nan, nan};
                for (int k = 0; k < std::min (n.c, 4); ++k)
                    slots[k] = ev (eq.argumentIndexes[(size_t) (n.b + k)]);
                return evaluateEquation (eq, eq.functions[(size_t) n.value].root, vars, slots, depth + 1);
            }
            case Kind::ValueRef:
                return evaluateEquation (eq, eq.values[(size_t) n.value].root, vars, nullptr, depth + 1);
            case Kind::ListItem:
            {
                const double index = ev (n.a);
                const auto& list = eq.lists[(size_t) n.value];
                const auto count = (double) list.roots.size();
                if (list.roots.empty() || !std::isfinite (index))
                    return nan;
                double k = std::fmod (std::floor (index), count);
                if (k < 0.0)
                    k += count;
                const int item = std::clamp ((int) k, 0, (int) list.roots.size() - 1);
                return evaluateEquation (eq, list.roots[(size_t) item], vars, nullptr, depth + 1);
            }
        }
        return nan;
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
