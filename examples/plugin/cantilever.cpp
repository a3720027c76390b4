// The cantilever beam design problem: a round steel beam of diameter d and
// length l, fixed at one end, carries a load P at the other; minimise its
// weight and its end deflection, within the yield stress and a largest
// deflection.
//   K. Deb, Multi-Objective Optimization using Evolutionary Algorithms,
//   Wiley, 2001 (the cantilever design problem of chapter 1).
// Variables in millimetres: d in [10, 50], l in [200, 1000]. Objectives: the
// weight in kg and the deflection in mm. Constraints (g <= 0): the largest
// stress less the yield strength (MPa), the deflection less 5 mm.
#include <cmath>

#include "example.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDensity = 7800e-9;  // kg/mm^3
constexpr double kLoad = 1000;        // N
constexpr double kModulus = 207e3;    // N/mm^2 (207 GPa)
constexpr double kYield = 300;        // N/mm^2 (300 MPa)
constexpr double kMaxDeflection = 5;  // mm
constexpr double kLower[] = {10, 200};
constexpr double kUpper[] = {50, 1000};

double weight(double d, double l) { return kDensity * kPi * d * d * l / 4; }
double deflection(double d, double l) { return 64 * kLoad * l * l * l / (3 * kModulus * kPi * d * d * d * d); }

void evaluate(void*, const double* x, double* f, double* g) {
    const double d = x[0];
    const double l = x[1];
    f[0] = weight(d, l);
    f[1] = deflection(d, l);
    g[0] = 32 * kLoad * l / (kPi * d * d * d) - kYield;
    g[1] = f[1] - kMaxDeflection;
}

// Both objectives grow with l, so the shortest beam is optimal; d then runs
// from the least diameter the stress allows (the binding constraint at
// l = 200) to its bound, points evenly spaced in d.
int front(void*, int capacity, double* out) {
    const double l = kLower[1];
    const double least = std::cbrt(32 * kLoad * l / (kPi * kYield));
    for (int i = 0; i < capacity; ++i) {
        const double d = capacity == 1 ? least : least + (kUpper[0] - least) * i / (capacity - 1);
        out[2 * i] = weight(d, l);
        out[2 * i + 1] = deflection(d, l);
    }
    return capacity;
}

}  // namespace

int example_add_cantilever(KIV_PluginRegistry* registry) {
    KIV_PluginProblem p{};
    p.name = "CANTILEVER";
    p.nvar = 2;
    p.nobj = 2;
    p.ncon = 2;
    p.lower = kLower;
    p.upper = kUpper;
    p.evaluate = evaluate;
    p.thread_safe = 1;  // no state
    p.front = front;
    return registry->add_problem(registry->host, &p);
}
