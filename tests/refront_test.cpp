#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/benchmark/refront.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/parser.h>
#include "tests/support/support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Point = std::vector<double>;

std::vector<Point> rows_of(const std::vector<double>& flat, int rows) {
    std::vector<Point> out;
    const std::size_t cols = rows > 0 ? flat.size() / rows : 0;
    for (int i = 0; i < rows; ++i) out.emplace_back(flat.begin() + i * cols, flat.begin() + (i + 1) * cols);
    return out;
}

// The front through the library, with optional optirun keys.
std::vector<Point> front(const std::string& problem, int nobj, int npoints,
                         const std::vector<std::pair<std::string, std::string>>& keys = {}) {
    KIV_Debug quiet;  // disabled: the lookups are not echoed
    KIV_Parser parser;
    KIV_Parser_alloc(&parser, &quiet, static_cast<int>(keys.size()) + 1);
    for (const auto& [k, v] : keys) KIV_Parser_set(&parser, k.c_str(), v.c_str());
    std::vector<double> flat;
    const int rows = KIV_Refront_make(&flat, problem.c_str(), nobj, npoints, keys.empty() ? nullptr : &parser);
    KIV_Parser_free(&parser);
    EXPECT_EQ(flat.size(), static_cast<std::size_t>(rows) * (rows > 0 ? flat.size() / rows : 0));
    return rows_of(flat, rows);
}

double dist(const Point& a, const Point& b) {
    double s = 0.0;
    for (std::size_t j = 0; j < a.size(); ++j) s += (a[j] - b[j]) * (a[j] - b[j]);
    return std::sqrt(s);
}

std::vector<double> nearest_neighbour(const std::vector<Point>& P) {
    std::vector<double> nn(P.size(), std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < P.size(); ++i)
        for (std::size_t j = 0; j < P.size(); ++j)
            if (i != j) nn[i] = std::min(nn[i], dist(P[i], P[j]));
    return nn;
}

bool dominates(const Point& a, const Point& b) {
    bool better = false;
    for (std::size_t j = 0; j < a.size(); ++j) {
        if (a[j] > b[j]) return false;
        better = better || a[j] < b[j];
    }
    return better;
}

double sum(const Point& f) {
    double s = 0.0;
    for (double v : f) s += v;
    return s;
}

// sum (f_m / s_m)^2 - 1: zero on the sphere scaled by s_m (1 or 2m).
double sphere(const Point& f, bool wfg) {
    double s = 0.0;
    for (std::size_t m = 0; m < f.size(); ++m) {
        const double v = wfg ? f[m] / (2.0 * (m + 1)) : f[m];
        s += v * v;
    }
    return s - 1.0;
}

// WFG1 and WFG2 with three objectives: f_m = 2m h_m with the convex
// h_1 = (1-cos a)(1-cos b), h_2 = (1-cos a)(1-sin b) (angles x pi/2) and
// h_3 mixed (WFG1) or disconnected (WFG2) in x_1. Recovers x_1, x_2 from
// h_1, h_2 and returns the miss of h_3.
double wfg_convex3(const Point& f, bool mixed) {
    const double h1 = f[0] / 2.0, h2 = f[1] / 4.0, h3 = f[2] / 6.0;
    double x1 = 0.0;
    if (h1 + h2 > 0.0) {
        // h1/(h1+h2) = (1-cos b)/((1-cos b)+(1-sin b)) rises from 0 to 1 with b.
        double lo = 0.0, hi = 1.0;
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (lo + hi);
            const double c = 1.0 - std::cos(mid * kPi / 2.0), s = 1.0 - std::sin(mid * kPi / 2.0);
            (c / (c + s) < h1 / (h1 + h2) ? lo : hi) = mid;
        }
        const double b = 0.5 * (lo + hi) * kPi / 2.0;
        const double one_minus_cos_a = (h1 + h2) / ((1.0 - std::cos(b)) + (1.0 - std::sin(b)));
        x1 = std::acos(std::clamp(1.0 - one_minus_cos_a, -1.0, 1.0)) * 2.0 / kPi;
    }
    const double want = mixed ? 1.0 - x1 - std::cos(10.0 * kPi * x1 + kPi / 2.0) / (10.0 * kPi)
                              : 1.0 - x1 * std::pow(std::cos(5.0 * x1 * kPi), 2.0);
    return h3 - want;
}

// A registry problem configured with default sizes and `nobj` objectives.
struct Configured {
    KIV_Param param;
    KIV_MOP mop;
    Configured(const char* name, int nobj) {
        param.dbg = std::make_unique<KIV_Debug>();
        param.parser = std::make_unique<KIV_Parser>();
        KIV_Parser_alloc(param.parser.get(), param.dbg.get(), 4);
        for (const char* key : {"nvar", "nvar_wfg", "npos"}) KIV_Parser_set(param.parser.get(), key, "0");
        KIV_Parser_set(param.parser.get(), "nobj", std::to_string(nobj).c_str());
        testing::internal::CaptureStdout();  // set-up lines such as "degenerate wfg3"
        KIV_Benchmark_alloc(&mop, &param, name);
        testing::internal::GetCapturedStdout();
    }
    ~Configured() {
        KIV_Benchmark_free(&mop);
        KIV_Parser_free(param.parser.get());
    }
};

struct OnFront {
    const char* problem;
    int nobj;
    std::function<double(const Point&)> miss;  // 0 on the front
    double tolerance = 1e-9;
};

// Each point written lies on the problem's front as the literature gives it.
TEST(Refront, PointsLieOnTheFront) {
    const auto wfg_sphere = [](const Point& f) { return sphere(f, true); };
    const auto unit_sphere = [](const Point& f) { return sphere(f, false); };
    const auto half_simplex = [](const Point& f) { return sum(f) - 0.5; };
    const auto zdt1 = [](const Point& f) { return f[1] - (1.0 - std::sqrt(f[0])); };
    const auto zdt2 = [](const Point& f) { return f[1] - (1.0 - f[0] * f[0]); };
    const auto line = [](const Point& f) { return f[0] + f[1] - 1.0; };
    const std::vector<OnFront> cases = {
        {"DTLZ1", 2, half_simplex},
        {"DTLZ1", 3, half_simplex},
        {"DTLZ1", 6, half_simplex},
        {"DTLZ2", 2, unit_sphere},
        {"DTLZ2", 3, unit_sphere},
        {"DTLZ3", 5, unit_sphere},
        {"DTLZ4", 3, unit_sphere},
        {"DTLZ4", 8, unit_sphere},
        // The g = 0 curve: every angle after the first is pi/4, so f_1 = f_2.
        {"DTLZ5", 3, [](const Point& f) { return std::fabs(sphere(f, false)) + std::fabs(f[0] - f[1]); }},
        {"DTLZ6", 3, [](const Point& f) { return std::fabs(sphere(f, false)) + std::fabs(f[0] - f[1]); }},
        {"DTLZ7", 3,
         [](const Point& f) {
             double h = 3.0;
             for (int m = 0; m < 2; ++m) h -= f[m] / 2.0 * (1.0 + std::sin(3.0 * kPi * f[m]));
             return f[2] - 2.0 * h;
         }},
        // Recovering the second angle from h_1/h_2 loses half the digits near its end.
        {"WFG1", 3, [](const Point& f) { return wfg_convex3(f, true); }, 1e-7},
        {"WFG2", 3, [](const Point& f) { return wfg_convex3(f, false); }, 1e-7},
        {"WFG3", 2, [](const Point& f) { return f[0] / 2.0 + f[1] / 4.0 - 1.0; }},
        {"WFG4", 2, wfg_sphere},
        {"WFG4", 3, wfg_sphere},
        {"WFG5", 3, wfg_sphere},
        {"WFG6", 5, wfg_sphere},
        {"WFG7", 3, wfg_sphere},
        {"WFG8", 3, wfg_sphere},
        {"WFG9", 3, wfg_sphere},
        {"WFG9", 5, wfg_sphere},
        {"ZDT1", 2, zdt1},
        {"ZDT2", 2, zdt2},
        {"ZDT3", 2, [](const Point& f) { return f[1] - (1.0 - std::sqrt(f[0]) - f[0] * std::sin(10.0 * kPi * f[0])); }},
        {"ZDT4", 2, zdt1},
        {"ZDT6", 2, [](const Point& f) { return f[0] < 0.2807 ? 1.0 : f[1] - (1.0 - f[0] * f[0]); }},
        {"UF1", 2, zdt1},
        {"UF2", 2, zdt1},
        {"UF3", 2, zdt1},
        {"UF4", 2, zdt2},
        {"UF5", 2, line},
        {"UF6", 2, line},
        {"UF7", 2, line},
        {"UF8", 3, unit_sphere},
        {"UF10", 3, unit_sphere},
        // The plane f_1 + f_2 + f_3 = 1 where x_1 = f_1/(f_1 + f_2) is at most 1/4 or at least 3/4.
        {"UF9", 3,
         [](const Point& f) {
             const double x1 = f[0] + f[1] > 0.0 ? f[0] / (f[0] + f[1]) : 0.0;
             return x1 > 0.25 + 1e-12 && x1 < 0.75 - 1e-12 ? 1.0 : sum(f) - 1.0;
         }},
        {"SCH1", 2, [](const Point& f) { return f[1] - std::pow(std::sqrt(f[0]) - 2.0, 2.0); }},
        {"MUR", 2, [](const Point& f) { return f[1] - (5.0 - f[0] * f[0] / 4.0); }},
        {"REN1", 2, [](const Point& f) { return f[0] * f[1] - 1.0; }},
        {"DEB1", 2, zdt2},
        {"OKA1", 2, [](const Point& f) { return f[1] - (std::sqrt(2.0 * kPi) - std::sqrt(f[0])); }},
        {"OKA2", 2, [](const Point& f) { return f[1] - (1.0 - (f[0] + kPi) * (f[0] + kPi) / (4.0 * kPi * kPi)); }},
        {"BNH1", 2, [](const Point& f) { return std::sqrt(f[0]) + std::sqrt(f[1]) - std::sqrt(50.0); }},
    };
    for (const OnFront& c : cases) {
        SCOPED_TRACE(std::string(c.problem) + " with " + std::to_string(c.nobj) + " objectives");
        const auto P = front(c.problem, c.nobj, 150);
        ASSERT_FALSE(P.empty());
        for (const Point& f : P) {
            ASSERT_EQ(f.size(), static_cast<std::size_t>(c.nobj));
            ASSERT_NEAR(c.miss(f), 0.0, c.tolerance) << f[0] << " " << f[1];
        }
    }
}

struct Spread {
    const char* problem;
    int nobj;
    double bound;  // largest over smallest nearest-neighbour distance
};

// Every point is non-dominated, and the points are evenly spread. Curves are
// cut at equal arc length, so their ratio stays near 1 (disconnected pieces
// share one spacing, rounded per piece). Surfaces come from farthest-point
// selection over dense candidates: each pick is at least the final covering
// radius r from the others, and every point has another within about 2r on a
// connected front, so the ratio stays below 2 plus what the candidates' own
// spacing adds: 2.5. Fronts made of separate patches may leave a patch
// narrower than r with points whose nearest neighbour lies across a gap: 3.
TEST(Refront, NonDominatedAndEvenlySpread) {
    const std::vector<Spread> cases = {
        {"ZDT1", 2, 1.05}, {"ZDT3", 2, 1.25}, {"ZDT6", 2, 1.05},  {"UF1", 2, 1.05},   {"UF2", 2, 1.05},
        {"UF4", 2, 1.05},  {"UF7", 2, 1.05},  {"DTLZ2", 2, 1.05}, {"DTLZ7", 2, 1.25}, {"WFG1", 2, 1.05},
        {"WFG2", 2, 1.25}, {"WFG3", 2, 1.05}, {"WFG9", 2, 1.05},  {"SCH2", 2, 1.25},  {"DEB2", 2, 1.25},
        {"LIS", 2, 1.05},  {"STZ2", 2, 1.05}, {"DTLZ5", 3, 1.05}, {"DTLZ1", 3, 2.5},  {"DTLZ2", 3, 2.5},
        {"DTLZ1", 5, 2.5}, {"DTLZ4", 5, 2.5}, {"DTLZ7", 3, 3.0},  {"DTLZ7", 5, 3.0},  {"WFG1", 3, 2.5},
        {"WFG1", 5, 2.5},  {"WFG2", 3, 3.0},  {"WFG2", 5, 3.0},   {"WFG4", 3, 2.5},   {"WFG4", 5, 2.5},
        {"WFG5", 3, 2.5},  {"WFG6", 3, 2.5},  {"WFG7", 3, 2.5},   {"WFG8", 3, 2.5},   {"WFG9", 3, 2.5},
        {"UF8", 3, 2.5},   {"UF9", 3, 3.0},   {"UF10", 3, 2.5},   {"VIE1", 3, 2.5},   {"VIE2", 3, 2.5},
    };
    for (const Spread& c : cases) {
        SCOPED_TRACE(std::string(c.problem) + " with " + std::to_string(c.nobj) + " objectives");
        const int n = 200;
        const auto P = front(c.problem, c.nobj, n);
        EXPECT_EQ(static_cast<int>(P.size()), n);
        for (const Point& a : P)
            for (const Point& b : P) ASSERT_FALSE(dominates(a, b));
        const auto nn = nearest_neighbour(P);
        const double lo = *std::min_element(nn.begin(), nn.end());
        const double hi = *std::max_element(nn.begin(), nn.end());
        EXPECT_GT(lo, 0.0);
        EXPECT_LE(hi / lo, c.bound);
    }
    // UF6 adds the isolated optimum (0, 1) to two segments; without it the rest is even.
    auto P = front("UF6", 2, 200);
    ASSERT_EQ(P.size(), 200u);
    const auto isolated = std::find(P.begin(), P.end(), Point{0.0, 1.0});
    ASSERT_NE(isolated, P.end());
    P.erase(isolated);
    const auto nn = nearest_neighbour(P);
    EXPECT_LE(*std::max_element(nn.begin(), nn.end()) / *std::min_element(nn.begin(), nn.end()), 1.25);
}

// Simplex-lattice points (components i/H summing to 1).
void lattice(std::vector<Point>* out, Point* parts, int pos, int left, int H) {
    const int m = static_cast<int>(parts->size());
    if (pos == m - 1) {
        (*parts)[pos] = static_cast<double>(left) / H;
        out->push_back(*parts);
        return;
    }
    for (int i = 0; i <= left; ++i) {
        (*parts)[pos] = static_cast<double>(i) / H;
        lattice(out, parts, pos + 1, left - i, H);
    }
}

std::vector<double> flat(const std::vector<Point>& P) {
    std::vector<double> out;
    for (const Point& p : P) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Mean distance from each point of `ref` to the nearest point of `set`.
double igd(const std::vector<Point>& ref, const std::vector<Point>& set) {
    const auto r = flat(ref), s = flat(set);
    return KIV_igd2(s.data(), nullptr, static_cast<int>(set.size()), r.data(), static_cast<int>(ref.size()),
                    static_cast<int>(ref[0].size()));
}

double mean_spacing(const std::vector<Point>& P) {
    const auto nn = nearest_neighbour(P);
    return sum(nn) / nn.size();
}

// A dense lattice front and a refront set of the same size cover the same
// front: a lattice point lies on average within about half a spacing of the
// other set when both are even (0.6 leaves room for the candidates' own
// spacing). A missing or clustered part of the front would push it up.
TEST(Refront, LatticeFrontIsCloseToSetOfSameSize) {
    struct Case {
        const char* problem;
        int nobj;
        int H;
        bool sphere;
    };
    for (const Case& c : {Case{"DTLZ1", 3, 30, false}, Case{"DTLZ2", 3, 30, true}, Case{"DTLZ1", 5, 8, false},
                          Case{"DTLZ3", 5, 8, true}}) {
        SCOPED_TRACE(c.problem + std::string(" with ") + std::to_string(c.nobj) + " objectives");
        std::vector<Point> L;
        Point parts(c.nobj);
        lattice(&L, &parts, 0, c.H, c.H);
        for (Point& p : L) {
            double norm = 0.0;
            for (double v : p) norm += v * v;
            for (double& v : p) v = c.sphere ? v / std::sqrt(norm) : 0.5 * v;
        }
        const auto R = front(c.problem, c.nobj, static_cast<int>(L.size()));
        ASSERT_EQ(R.size(), L.size());
        EXPECT_LE(igd(L, R), 0.6 * mean_spacing(L));
    }
}

// WFG4's position variables on a plain grid crowd the points toward the
// poles of its ellipsoid; a refront set of the same size is measurably
// closer to a dense reference.
TEST(Refront, EvenerThanAGridOverPositionVariables) {
    std::vector<Point> grid;
    constexpr int g = 15;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const double a = i * kPi / 2.0 / (g - 1), b = j * kPi / 2.0 / (g - 1);
            const Point f = {2.0 * std::sin(a) * std::sin(b), 4.0 * std::sin(a) * std::cos(b), 6.0 * std::cos(a)};
            if (std::find(grid.begin(), grid.end(), f) == grid.end()) grid.push_back(f);
        }
    const auto dense = front("WFG4", 3, 2000);
    const auto R = front("WFG4", 3, static_cast<int>(grid.size()));
    EXPECT_LT(igd(dense, R), 0.9 * igd(dense, grid));
}

// WFG3 beyond two objectives has no closed form: its front is sampled. Each
// point is non-dominated, and the front is that of the problem: decision
// vectors drawn independently (on the faces of the shape-argument cube where
// the front lies, and freely over the decision space near the distance
// optimum) neither dominate a front point by more than the sampling error
// nor leave a non-dominated point of their own far from the front.
TEST(Refront, SampledWfg3FrontIsTheProblemsFront) {
    for (int M : {3, 4}) {
        SCOPED_TRACE(std::to_string(M) + " objectives");
        const auto P = front("WFG3", M, 400);
        ASSERT_EQ(P.size(), 400u);
        for (const Point& a : P)
            for (const Point& b : P) ASSERT_FALSE(dominates(a, b));

        Configured wfg3("WFG3", M);
        KIV_MOP& mop = wfg3.mop;
        const int n = mop.nvar, k = mop.npos;
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> U(0.0, 1.0);
        const auto snapped = [&] {
            const double q = U(rng);
            return q < 0.15 ? 0.0 : q < 0.3 ? 1.0 : U(rng);
        };
        std::vector<Point> S;
        Point x(n), f(M);
        for (int s = 0; s < 30000; ++s) {
            if (s % 2 == 0) {
                // Shape arguments t_1..t_{M-1} per position group, t_M from the distance pairs.
                Point t(M);
                for (double& v : t) v = snapped();
                for (int i = 0; i < k; ++i) x[i] = t[std::min(i / (k / (M - 1)), M - 2)];
                for (int i = k; i < n; ++i) x[i] = (i - k) % 2 == 0 ? 0.35 + 0.65 * t[M - 1] : 0.35;
            } else {
                for (int i = 0; i < k; ++i) x[i] = snapped();
                const double spread = std::pow(U(rng), 3.0);
                for (int i = k; i < n; ++i) x[i] = 0.35 + spread * (U(rng) - 0.35);
            }
            mop.f(&mop, f.data(), x.data());
            S.push_back(f);
        }

        // Sampling error: how far any drawn point gets below a front point in every objective.
        double margin = 0.0;
        for (const Point& p : P)
            for (const Point& q : S) {
                double least = std::numeric_limits<double>::infinity();
                for (int m = 0; m < M; ++m) least = std::min(least, p[m] - q[m]);
                margin = std::max(margin, least);
            }
        const double spacing = mean_spacing(P);
        EXPECT_LT(margin, 0.05 * spacing);
        // The drawn points' own non-dominated ones lie near the front.
        std::vector<Point> ND;
        for (const Point& q : S) {
            bool dominated = false;
            for (const Point& r : S)
                if (dominates(r, q)) {
                    dominated = true;
                    break;
                }
            if (!dominated) ND.push_back(q);
        }
        double far = 0.0;
        for (const Point& q : ND) {
            double near = std::numeric_limits<double>::infinity();
            for (const Point& p : P) near = std::min(near, dist(p, q));
            far = std::max(far, near);
        }
        EXPECT_LT(far, 1.5 * spacing);
    }
}

struct ConstrainedFront {
    const char* problem;
    int nobj;
    std::function<double(const Point&)> miss;  // 0 on the front
    std::vector<std::pair<double, double>> pieces = {};  // f_1 ranges that must each hold a point, none outside
};

// The constrained fronts: each point is non-dominated, lies on the front the
// papers give and, where the constraints read only the objectives, satisfies
// them by the problem's own constraint function; a front cut into pieces has
// points in every piece and none between.
TEST(Refront, ConstrainedFrontsAreFeasibleAndOnTheFront) {
    const auto sq = [](const Point& f) {
        double s = 0.0;
        for (double v : f) s += v * v;
        return s;
    };
    const auto unit_sphere = [sq](const Point& f) { return sq(f) - 1.0; };
    const auto c3dtlz1 = [](const Point& f) { return sum(f) + *std::min_element(f.begin(), f.end()) - 1.0; };
    const auto c3dtlz4 = [sq](const Point& f) {
        const double top = *std::max_element(f.begin(), f.end());
        return sq(f) - 0.75 * top * top - 1.0;
    };
    // C2-convex-DTLZ2: f_m = v_m^4 (the last v_M^2) for v on the unit sphere.
    const auto convex = [](const Point& f) {
        double s = f.back();
        for (std::size_t m = 0; m + 1 < f.size(); ++m) s += std::sqrt(f[m]);
        return s - 1.0;
    };
    const auto cf4 = [](const Point& f) {
        const double a = f[0];
        return f[1] - (a <= 0.5 ? 1.0 - a : a <= 0.75 ? 0.75 - 0.5 * a : 1.125 - a);
    };
    const auto cf6 = [](const Point& f) {
        const double a = f[0];
        return f[1] - (a <= 0.5 ? (1.0 - a) * (1.0 - a) : a <= 0.75 ? 0.5 * (1.0 - a) : 0.25 * std::sqrt(1.0 - a));
    };
    const std::vector<ConstrainedFront> cases = {
        {"C1-DTLZ1", 3, [](const Point& f) { return sum(f) - 0.5; }},
        {"C1-DTLZ3", 3, unit_sphere},
        {"C2-DTLZ2", 2, unit_sphere},
        {"C2-DTLZ2", 3, unit_sphere},
        {"C2-DTLZ2", 5, unit_sphere},
        {"C2-CONVEX-DTLZ2", 3, convex},
        {"C3-DTLZ1", 2, c3dtlz1},
        {"C3-DTLZ1", 3, c3dtlz1},
        {"C3-DTLZ1", 5, c3dtlz1},
        {"C3-DTLZ4", 3, c3dtlz4},
        {"C3-DTLZ4", 5, c3dtlz4},
        // f_2 = 1 - f_1 where |sin(20 pi f_1)| = 0: the 21 points f_1 = i/20.
        {"CF1", 2,
         [](const Point& f) { return std::fabs(f[0] + f[1] - 1.0) + std::fabs(std::sin(20.0 * kPi * f[0])); }},
        {"CF2", 2, [](const Point& f) { return f[1] - (1.0 - std::sqrt(f[0])); },
         {{0.0, 0.0}, {1.0 / 16.0, 0.25}, {9.0 / 16.0, 1.0}}},
        {"CF3", 2, [](const Point& f) { return f[1] - (1.0 - f[0] * f[0]); },
         {{0.0, 0.0}, {0.5, std::sqrt(0.5)}, {std::sqrt(0.75), 1.0}}},
        {"CF4", 2, cf4, {{0.0, 1.0}}},
        {"CF5", 2, cf4, {{0.0, 1.0}}},
        {"CF6", 2, cf6, {{0.0, 1.0}}},
        {"CF7", 2, cf6, {{0.0, 1.0}}},
        // Five meridians: the sphere where sin(2 pi ((f_1^2 - f_2^2)/(1 - f_3^2) + 1)) vanishes.
        {"CF8", 3,
         [unit_sphere](const Point& f) {
             const double q = (f[0] * f[0] - f[1] * f[1]) / (1.0 - f[2] * f[2]);
             return std::fabs(unit_sphere(f)) + std::fabs(std::sin(2.0 * kPi * (q + 1.0)));
         }},
        {"CF9", 3, unit_sphere},
        {"CF10", 3, unit_sphere},
    };
    for (const ConstrainedFront& c : cases) {
        SCOPED_TRACE(std::string(c.problem) + " with " + std::to_string(c.nobj) + " objectives");
        const auto P = front(c.problem, c.nobj, 150);
        ASSERT_FALSE(P.empty());
        Configured problem(c.problem, c.nobj);
        KIV_MOP& mop = problem.mop;
        // CF4-CF7 constrain the decision vector: their pieces and formula say where it is feasible.
        const bool on_f = std::string(c.problem).rfind("CF", 0) != 0 || c.problem[2] < '4' || c.problem[2] > '7';
        std::vector<double> g(mop.ncon), x(mop.nvar, 0.0);
        std::vector<int> in_piece(c.pieces.size(), 0);
        for (const Point& f : P) {
            ASSERT_NEAR(c.miss(f), 0.0, 1e-9) << f[0] << " " << f[1];
            if (on_f) {
                mop.con(&mop, g.data(), f.data(), x.data());
                EXPECT_EQ(KIV_MOP_violation(g.data(), mop.ncon), 0.0) << f[0] << " " << f[1];
            }
            bool inside = c.pieces.empty();
            for (std::size_t i = 0; i < c.pieces.size(); ++i)
                if (f[0] >= c.pieces[i].first - 1e-9 && f[0] <= c.pieces[i].second + 1e-9) {
                    inside = true;
                    ++in_piece[i];
                }
            EXPECT_TRUE(inside) << f[0];
        }
        for (int count : in_piece) EXPECT_GT(count, 0);
        for (const Point& a : P)
            for (const Point& b : P) ASSERT_FALSE(dominates(a, b));
    }
}

// MW1-MW14: each point is feasible by the problem's own constraints and
// non-dominated, and no feasible decision vector drawn near the distance
// optimum (every distance variable moved at random from its optimum, the
// positions uniform) dominates a front point by more than the construction's
// error: a front that missed a feasible band, or stopped short of the least
// feasible g, would be dominated there.
TEST(Refront, MwFrontsAreFeasibleAndNotDominatedByFeasibleDraws) {
    struct Case {
        const char* problem;
        int nobj;
        int distance;       // 1, 2, 3: which of the paper's g functions
        bool draws = true;  // MW11's feasible strips are too thin for blind draws to reach
    };
    const std::vector<Case> cases = {
        {"MW1", 2, 1}, {"MW2", 2, 2},  {"MW3", 2, 3},  {"MW4", 2, 1},  {"MW4", 3, 1},  {"MW5", 2, 1},
        {"MW6", 2, 2}, {"MW7", 2, 3},  {"MW8", 2, 2},  {"MW8", 3, 2},  {"MW9", 2, 1},  {"MW10", 2, 2},
        {"MW11", 2, 3, false}, {"MW12", 2, 1}, {"MW13", 2, 2}, {"MW14", 2, 3}, {"MW14", 3, 3},
    };
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> U(0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.problem) + " with " + std::to_string(c.nobj) + " objectives");
        const auto P = front(c.problem, c.nobj, 150);
        ASSERT_GE(P.size(), 100u);
        Configured problem(c.problem, c.nobj);
        KIV_MOP& mop = problem.mop;
        const int n = mop.nvar, M = mop.nobj;
        std::vector<double> g(mop.ncon), x(n), f(M);
        for (const Point& p : P) {
            mop.con(&mop, g.data(), p.data(), x.data());
            ASSERT_EQ(KIV_MOP_violation(g.data(), mop.ncon), 0.0) << p[0] << " " << p[1];
        }
        for (const Point& a : P)
            for (const Point& b : P) ASSERT_FALSE(dominates(a, b));
        double margin = 0.0;
        int feasible = 0;
        for (int s = 0; s < 20000; ++s) {
            for (int i = 0; i < M - 1; ++i) x[i] = mop.xmin[i] + U(rng) * (mop.xmax[i] - mop.xmin[i]);
            const double spread = 0.1 * std::pow(U(rng), 2.0);
            for (int i = M - 1; i < n; ++i) {
                const double opt = c.distance == 1   ? std::pow(0.5 + i / (2.0 * n), 1.0 / (n - M))
                                   : c.distance == 2 ? static_cast<double>(i) / n
                                                     : 1.0 - (x[i - 1] - 0.5) * (x[i - 1] - 0.5);
                x[i] = std::clamp(opt + spread * (2.0 * U(rng) - 1.0), mop.xmin[i], mop.xmax[i]);
            }
            mop.f(&mop, f.data(), x.data());
            mop.con(&mop, g.data(), f.data(), x.data());
            if (KIV_MOP_violation(g.data(), mop.ncon) > 0.0) continue;
            ++feasible;
            for (const Point& p : P) {
                double least = std::numeric_limits<double>::infinity();
                for (int m = 0; m < M; ++m) least = std::min(least, p[m] - f[m]);
                margin = std::max(margin, least);
            }
        }
        if (!c.draws) continue;
        EXPECT_GT(feasible, 100);
        // Curves are exact to the bisection; a sampled surface may keep a
        // candidate whose dominator was not drawn, by a fraction of its spacing.
        EXPECT_LT(margin, M == 2 ? 1e-6 : 0.05 * mean_spacing(P));
    }
}

// Keys as optirun reads them change the problem, and counts whose front is
// unknown or inconsistent are refused.
TEST(Refront, KeysAndRefusals) {
    // ZDT5 with 80 bits is the published problem: 31 optimal points (1 + u, 10/(1 + u)).
    auto P = front("zdt5", 0, 100, {{"nvar", "80"}});
    ASSERT_EQ(P.size(), 31u);
    for (int u = 0; u <= 30; ++u) EXPECT_EQ(P[u], (Point{1.0 + u, 10.0 / (1.0 + u)}));
    // Fewer asked than exist: an even choice including both ends.
    P = front("UF5", 2, 5);
    ASSERT_EQ(P.size(), 5u);
    EXPECT_NEAR(P[0][0], 0.0, 1e-12);
    EXPECT_NEAR(P[2][0], 0.5, 1e-12);
    EXPECT_NEAR(P[4][0], 1.0, 1e-12);
    // WFG with its own position count and variables.
    P = front("WFG6", 3, 50, {{"nvar_wfg", "16"}, {"npos", "6"}});
    ASSERT_EQ(P.size(), 50u);
    for (const Point& f : P) EXPECT_NEAR(sphere(f, true), 0.0, 1e-9);

    struct Refusal {
        const char* problem;
        int nobj;
        int npoints;
        const char* message;
    };
    for (const Refusal& r : {
             Refusal{"DTLZ5", 4, 10,
                     "Error, the Pareto front of DTLZ5 with 4 objectives is not known in closed form.\n"},
             Refusal{"DTLZ6", 6, 10,
                     "Error, the Pareto front of DTLZ6 with 6 objectives is not known in closed form.\n"},
             Refusal{"RE21", 0, 10,
                     "Error, the Pareto front of RE21 is not known: it is a real-world design problem. Use the merged "
                     "reference of the runs instead (reference = merged in a study).\n"},
             Refusal{"cre51", 0, 10,
                     "Error, the Pareto front of CRE51 is not known: it is a real-world design problem. Use the merged "
                     "reference of the runs instead (reference = merged in a study).\n"},
             Refusal{"KUR", 2, 10, "Error, the Pareto front of KUR is not known in closed form.\n"},
             Refusal{"SDD", 3, 10, "Error, the Pareto front of SDD is not known in closed form.\n"},
             // Configured like any problem (its instance in its own record), then refused.
             Refusal{"knapsack", 0, 10, "Error, the Pareto front of KNAPSACK is not known in closed form.\n"},
             Refusal{"ZDT1", 3, 10, "Error, ZDT1 has 2 objectives, not 3.\n"},
             Refusal{"DTLZ2", 3, 0, "Error, npoints must be between 1 and 100000 (got 0).\n"},
             Refusal{"NOPE", 3, 10, "Error, unknown function NOPE.\n"},
         }) {
        SCOPED_TRACE(r.problem);
        std::vector<double> out;
        try {
            KIV_Refront_make(&out, r.problem, r.nobj, r.npoints, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

// The program writes the matrix file with every digit and says what it wrote.
TEST(Refront, ProgramWritesTheMatrixFile) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "nvar = 12\nnpos = 0\n");
    auto r = kiv_test::run_program("refront", {"ZDT1", "2", "2", "f.txt", "p.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "ZDT1: 2 points of the Pareto front written to f.txt\n");
    EXPECT_EQ(dir.read("f.txt"), "# 2 2\n0 1 \n1 0 \n");

    r = kiv_test::run_program("refront", {"UF5", "0", "100", "stdout"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 8), "# 21 2\n0");
    EXPECT_NE(r.out.find("UF5: the Pareto front has 21 points; 21 written to stdout\n"), std::string::npos);
}

}  // namespace
