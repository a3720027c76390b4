// Reference fronts from the problem definitions: Zitzler, Deb and Thiele 2000
// (ZDT); Deb, Thiele, Laumanns and Zitzler 2005 (DTLZ); Huband, Hingston,
// Barone and While 2006 (WFG); Zhang, Zhou, Zhao, Suganthan, Liu and Tiwari
// 2009 (CEC'09 UF); Van Veldhuizen 1999 and the original papers for the
// classic problems; Ishibuchi, Masuda and Nojima 2016 for the fronts that
// are not the degenerate curves they were designed as (DTLZ5/DTLZ6 beyond
// three objectives, WFG3 beyond two).
//
// Every point written is the problem's own evaluation of a point of its
// Pareto set (OKA1 aside, see there). The Pareto-set points are chosen so that
// the objective vectors are spread evenly: curves are cut at equal arc length
// over each connected piece; surfaces are covered by many candidates drawn
// close to uniformly over the front and thinned by farthest-point selection
// (Gonzalez 1985), whose picks keep every nearest-neighbour distance between
// r and about 2r, r the final covering radius. Dominated candidates are
// removed first where the front is disconnected.
#include <kiv/benchmark/refront.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/text.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Deterministic draws: the same front for the same arguments on every run.

struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ULL;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }       // [0, 1)
    double open() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }  // (0, 1)
    double normal() { return std::sqrt(-2.0 * std::log(open())) * std::cos(2.0 * kPi * uniform()); }
};

// ---------------------------------------------------------------------------
// What a family supplies: the shape of its front and a map from a parameter
// to a decision vector of the Pareto set.

enum class Sampler {
    Cube,     // u uniform in [0,1]^dim
    Simplex,  // s uniform on the unit simplex of dim components
    Sphere,   // v uniform on the positive part of the unit sphere of dim components
};

struct Plan {
    int d = 0;            // 0: finite set; 1: curve; 2 and more: surface
    bool filter = false;  // remove dominated candidates (disconnected or folded fronts)
    // d == 1: u in [0,1] -> decision vector.
    std::function<void(double, double*)> curve;
    // d >= 2: sample -> decision vector (false: no Pareto-set point for it).
    Sampler sampler = Sampler::Cube;
    int sdim = 0;
    std::vector<double> scale;  // Sphere: the front is diag(scale) times the sphere
    bool area = false;          // Cube, Simplex: the map stretches; draw by its area element
    std::function<bool(const double*, double*)> surface;
    // d >= 2: decision vectors of the Pareto set added to the candidates as they are.
    std::vector<std::vector<double>> extra;
    // d == 0: the decision vectors of the optimal points.
    std::vector<std::vector<double>> finite;
    // Objectives in place of the problem's evaluation (OKA1 only).
    std::function<void(const double*, double*)> objectives;

    int p_dim() const { return sampler == Sampler::Cube ? sdim : sdim - 1; }
};

struct Context {
    KIV_MOP* mop;
    int n;  // variables
    int M;  // objectives
    int k;  // WFG position variables
};

[[noreturn]] void unknown_front(const std::string& name) {
    kiv::fatalf("Error, the Pareto front of %s is not known in closed form.\n", name.c_str());
}

[[noreturn]] void unknown_front(const std::string& name, int M) {
    kiv::fatalf("Error, the Pareto front of %s with %d objectives is not known in closed form.\n", name.c_str(), M);
}

// ---------------------------------------------------------------------------
// Inverses used to place Pareto-set points (the front itself always comes
// from the problem's evaluation, so these only steer where the points go).

// Angles of a positive unit vector v in the product form used by DTLZ
// (f_M = sin a_0, f_{M-1} = cos a_0 sin a_1, ..., f_1 = cos a_0 ... cos a_{M-2}).
void dtlz_angles(const double* v, int M, double* a) {
    double rest = 0.0;  // v_0^2 + ... + v_{M-2-i}^2, grown from the innermost angle out
    for (int i = M - 2; i >= 0; --i) {
        rest += v[M - 2 - i] * v[M - 2 - i];
        a[i] = std::atan2(v[M - 1 - i], std::sqrt(rest));
    }
}

// WFG concave shape: h_M = cos(x_0 pi/2), h_{M-1} = sin(x_0 pi/2) cos(x_1 pi/2), ...
void wfg_concave_args(const double* v, int M, double* t) {
    double rest = 0.0;
    for (int i = M - 2; i >= 0; --i) {
        rest += v[M - 2 - i] * v[M - 2 - i];
        t[i] = std::atan2(std::sqrt(rest), v[M - 1 - i]) * 2.0 / kPi;
    }
}

// The exponent of the WFG parameter-dependent bias b_param(y, u, 0.98/49.98, 0.02, 50).
double wfg_param_exponent(double u) {
    constexpr double A = 0.98 / 49.98;
    constexpr double B = 0.02;
    constexpr double C = 50.0;
    return B + (C - B) * (A - (1.0 - 2.0 * u) * std::fabs(std::floor(0.5 - u) + A));
}

// s_multi(y, 30, 10, 0.35), for the inverse below.
double wfg_multi(double y) {
    constexpr double A = 30.0, B = 10.0, C = 0.35;
    const double q = std::fabs(y - C) / (2.0 * (std::floor(C - y) + C));
    return (1.0 + std::cos((4.0 * A + 2.0) * kPi * (0.5 - q)) + 4.0 * B * q * q) / (B + 2.0);
}

// A y in [0.35, 1] with s_multi(y) = t: the function runs from 0 to 1 there
// and is continuous, so bisection finds a root.
double wfg_multi_inverse(double t) {
    double lo = 0.35;
    double hi = 1.0;
    for (int it = 0; it < 80; ++it) {
        const double mid = 0.5 * (lo + hi);
        (wfg_multi(mid) < t ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double mean(const double* x, int from, int to) {
    if (to <= from) return 0.0;
    double s = 0.0;
    for (int i = from; i < to; ++i) s += x[i];
    return s / (to - from);
}

// Decision vector of WFG1-WFG9 whose shape arguments are t_1..t_{M-1} and
// whose distance part reduces to 0 (the Pareto set).
void wfg_point(const Context& c, int problem, const double* t, double* x) {
    const int n = c.n, M = c.M, k = c.k;
    const int g = k / (M - 1);  // group size
    // Position groups are g consecutive variables (npos is a multiple of M - 1).
    const auto group_of = [&](int i) { return std::min(i / g, M - 2); };
    for (int i = k; i < n; ++i) x[i] = 0.35;
    // WFG6 and WFG9 reduce each group with r_nonsep (A = group size): the first
    // ceil(g/2) members at v and the rest at 0 reduce to exactly v.
    const int lead = (g + 1) / 2;
    const auto nonsep_value = [&](int i) { return i % g < lead ? t[group_of(i)] : 0.0; };
    switch (problem) {
        case 1:
            for (int i = 0; i < k; ++i) x[i] = std::pow(t[group_of(i)], 50.0);  // undoes b_poly(y, 0.02)
            break;
        case 2:
        case 3:
        case 8:
            for (int i = 0; i < k; ++i) x[i] = t[group_of(i)];
            break;
        case 4:
            for (int i = 0; i < k; ++i) x[i] = wfg_multi_inverse(t[group_of(i)]);
            break;
        case 5:
            for (int i = 0; i < k; ++i) x[i] = 0.35 + 0.001 * t[group_of(i)];  // rising branch of s_decept
            break;
        case 6:
            for (int i = 0; i < k; ++i) x[i] = nonsep_value(i);
            break;
        case 7:
            // b_param of position i depends on the mean of the later variables.
            for (int i = k - 1; i >= 0; --i)
                x[i] = std::pow(t[group_of(i)], 1.0 / wfg_param_exponent(mean(x, i + 1, n)));
            break;
        default:  // WFG9 below: its position values depend on the distance part
            break;
    }
    if (problem == 8) {
        // b_param of distance variable i depends on the mean of the earlier ones.
        for (int i = k; i < n; ++i) x[i] = std::pow(0.35, 1.0 / wfg_param_exponent(mean(x, 0, i)));
    }
    if (problem == 9) {
        x[n - 1] = 0.35;
        for (int i = n - 2; i >= k; --i) x[i] = std::pow(0.35, 1.0 / wfg_param_exponent(mean(x, i + 1, n)));
        for (int i = k - 1; i >= 0; --i) {
            const double y = 0.35 + 0.001 * nonsep_value(i);  // s_decept gives the nonsep value
            // The last variable is not biased (it matters only when k = n).
            x[i] = i == n - 1 ? y : std::pow(y, 1.0 / wfg_param_exponent(mean(x, i + 1, n)));
        }
    }
}

// ---------------------------------------------------------------------------
// The families.

Plan plan_for(const Context& c) {
    const std::string& name = c.mop->name;
    const int n = c.n, M = c.M;
    Plan p;
    const auto curve = [&p](bool filter, std::function<void(double, double*)> f) {
        p.d = 1;
        p.filter = filter;
        p.curve = std::move(f);
    };
    const auto surface = [&p](Sampler s, int sdim, bool filter, std::function<bool(const double*, double*)> f) {
        p.d = sdim - (s == Sampler::Cube ? 0 : 1);
        p.sampler = s;
        p.sdim = sdim;
        p.filter = filter;
        p.surface = std::move(f);
    };

    // ZDT: g = 1 with every variable but x_1 at 0.
    if (name == "ZDT1" || name == "ZDT2" || name == "ZDT3" || name == "ZDT4") {
        curve(name == "ZDT3", [n](double u, double* x) {
            std::fill(x, x + n, 0.0);
            x[0] = u;
        });
        return p;
    }
    if (name == "ZDT6") {
        // f_1 falls from 1 to its minimum on [0, x*], x* = atan(9 pi)/(6 pi), and folds back after.
        const double xs = std::atan(9.0 * kPi) / (6.0 * kPi);
        curve(false, [n, xs](double u, double* x) {
            std::fill(x, x + n, 0.0);
            x[0] = u * xs;
        });
        return p;
    }
    if (name == "ZDT5") {
        // f_1 = 1 + ones of the first string; g is least (1 per string) with every other bit set.
        const int first = std::min(30, n - 1);
        for (int ones = 0; ones <= std::max(first, 0); ++ones) {
            std::vector<double> x(n, 1.0);
            for (int i = 0; i < first; ++i) x[i] = i < ones ? 1.0 : 0.0;
            p.finite.push_back(x);
        }
        return p;
    }

    // DTLZ: distance variables at 0.5 (0 for DTLZ6), g = 0.
    if (name.rfind("DTLZ", 0) == 0) {
        const double dist = name == "DTLZ6" ? 0.0 : 0.5;
        const auto fill_distance = [M, n, dist](double* x) {
            for (int i = M - 1; i < n; ++i) x[i] = dist;
        };
        if (M == 1) {
            std::vector<double> x(n);
            fill_distance(x.data());
            p.finite.push_back(x);
            return p;
        }
        if (name == "DTLZ1") {
            if (M == 2) {
                curve(false, [=](double u, double* x) {
                    fill_distance(x);
                    x[0] = u;
                });
                return p;
            }
            // f = 0.5 s for s on the simplex: undo the product form from f_M inward.
            surface(Sampler::Simplex, M, false, [=](const double* s, double* x) {
                fill_distance(x);
                double P = 1.0;
                for (int i = 0; i < M - 1; ++i) {
                    const double xi = P > 1e-300 ? 1.0 - s[M - 1 - i] / P : 0.5;
                    x[i] = std::clamp(xi, 0.0, 1.0);
                    P *= x[i];
                }
                return true;
            });
            return p;
        }
        if (name == "DTLZ2" || name == "DTLZ3" || name == "DTLZ4") {
            const double power = name == "DTLZ4" ? 0.01 : 1.0;  // DTLZ4 maps x to x^100
            if (M == 2) {
                curve(false, [=](double u, double* x) {
                    fill_distance(x);
                    x[0] = std::pow(u, power);
                });
                return p;
            }
            surface(Sampler::Sphere, M, false, [=](const double* v, double* x) {
                fill_distance(x);
                std::vector<double> a(M - 1);
                dtlz_angles(v, M, a.data());
                for (int i = 0; i < M - 1; ++i) x[i] = std::pow(std::clamp(a[i] * 2.0 / kPi, 0.0, 1.0), power);
                return true;
            });
            return p;
        }
        if (name == "DTLZ5" || name == "DTLZ6") {
            if (M > 3) unknown_front(name, M);
            // g = 0 makes every angle after the first pi/4: a quarter circle.
            curve(false, [=](double u, double* x) {
                fill_distance(x);
                for (int i = 0; i < M - 1; ++i) x[i] = 0.5;
                x[0] = u;
            });
            return p;
        }
        if (name == "DTLZ7") {
            // f_m = x_m for m < M with g = 1; 2^(M-1) disconnected pieces.
            const auto put = [=](const double* u, double* x) {
                for (int i = M - 1; i < n; ++i) x[i] = 0.0;
                for (int i = 0; i < M - 1; ++i) x[i] = u[i];
                return true;
            };
            if (M == 2) {
                curve(true, [put](double u, double* x) { put(&u, x); });
                return p;
            }
            surface(Sampler::Cube, M - 1, true, put);
            p.area = true;
            return p;
        }
    }

    if (name.rfind("WFG", 0) == 0 && name.size() == 4) {
        const int problem = name[3] - '0';
        const Context cc = c;
        if (M == 2 || problem == 3) {
            if (problem == 3 && M > 2) unknown_front(name, M);
            curve(problem == 1 || problem == 2, [cc, problem](double u, double* x) {
                const double t[1] = {u};
                wfg_point(cc, problem, t, x);
            });
            return p;
        }
        if (problem == 1 || problem == 2) {
            // Convex shapes with a mixed (WFG1) or disconnected (WFG2) last objective.
            surface(Sampler::Cube, M - 1, true, [cc, problem](const double* u, double* x) {
                wfg_point(cc, problem, u, x);
                return true;
            });
            p.area = true;
            return p;
        }
        // WFG4-WFG9: concave, f_m = 2m v_m with v on the unit sphere.
        surface(Sampler::Sphere, M, false, [cc, problem, M](const double* v, double* x) {
            std::vector<double> t(M - 1);
            wfg_concave_args(v, M, t.data());
            wfg_point(cc, problem, t.data(), x);
            return true;
        });
        p.scale.resize(M);
        for (int m = 0; m < M; ++m) p.scale[m] = 2.0 * (m + 1);
        return p;
    }

    if (name.rfind("UF", 0) == 0) {
        // Two objectives: y_j = x_j - sin(6 pi x_1 + j pi/n) = 0 (UF3: x_j = x_1^(...)).
        const auto uf2 = [n](double* x, double x1) {
            x[0] = x1;
            for (int j = 2; j <= n; ++j) x[j - 1] = std::sin(6.0 * kPi * x1 + j * kPi / n);
        };
        if (name == "UF1" || name == "UF4" || name == "UF6") {
            curve(name == "UF6", [uf2](double u, double* x) { uf2(x, u); });
            return p;
        }
        if (name == "UF7") {
            curve(false, [uf2](double u, double* x) { uf2(x, u * u * u * u * u); });  // f_1 = x_1^0.2 = u
            return p;
        }
        if (name == "UF2") {
            curve(false, [n](double u, double* x) {
                x[0] = u;
                for (int j = 2; j <= n; ++j) {
                    const double a = 0.3 * u * u * std::cos(24.0 * kPi * u + 4.0 * j * kPi / n) + 0.6 * u;
                    const double phase = 6.0 * kPi * u + j * kPi / n;
                    x[j - 1] = a * (j % 2 == 1 ? std::cos(phase) : std::sin(phase));
                }
            });
            return p;
        }
        if (name == "UF3") {
            curve(false, [n](double u, double* x) {
                x[0] = u;
                for (int j = 2; j <= n; ++j) x[j - 1] = std::pow(u, 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)));
            });
            return p;
        }
        if (name == "UF5") {
            // b = 0 only where sin(20 pi x_1) = 0: 21 points on f_1 + f_2 = 1.
            for (int i = 0; i <= 20; ++i) {
                std::vector<double> x(n);
                uf2(x.data(), i / 20.0);
                p.finite.push_back(x);
            }
            return p;
        }
        // Three objectives: y_j = x_j - 2 x_2 sin(2 pi x_1 + j pi/n) = 0.
        const auto uf3 = [n](double* x, double x1, double x2) {
            x[0] = x1;
            x[1] = x2;
            for (int j = 3; j <= n; ++j) x[j - 1] = 2.0 * x2 * std::sin(2.0 * kPi * x1 + j * kPi / n);
        };
        if (name == "UF8" || name == "UF10") {
            surface(Sampler::Sphere, 3, false, [uf3](const double* v, double* x) {
                uf3(x, std::asin(std::clamp(v[2], 0.0, 1.0)) * 2.0 / kPi, std::atan2(v[1], v[0]) * 2.0 / kPi);
                return true;
            });
            return p;
        }
        if (name == "UF9") {
            // f_1 + f_2 + f_3 = 1 where g = 0, i.e. x_1 in [0, 1/4] or [3/4, 1].
            surface(Sampler::Simplex, 3, true, [uf3](const double* s, double* x) {
                const double x2 = 1.0 - s[2];
                const double x1 = x2 > 0.0 ? std::clamp(s[0] / x2, 0.0, 1.0) : 0.0;
                uf3(x, x1, std::clamp(x2, 0.0, 1.0));
                return x1 <= 0.25 || x1 >= 0.75;
            });
            return p;
        }
    }

    // Classic problems whose Pareto set the literature (or a short derivation) gives.
    const auto segment = [&](bool filter, std::vector<double> a, std::vector<double> b) {
        curve(filter, [a, b](double u, double* x) {
            for (std::size_t i = 0; i < a.size(); ++i) x[i] = a[i] + u * (b[i] - a[i]);
        });
        return p;
    };
    if (name == "SCH1") return segment(false, {0.0}, {2.0});
    if (name == "SCH2") return segment(true, {1.0}, {5.0});  // x in [1, 2] and [4, 5]
    if (name == "FON1") return segment(false, {1.0, -1.0}, {-1.0, 1.0});
    if (name == "FON2") {
        const double r = 1.0 / std::sqrt(static_cast<double>(n));
        return segment(false, std::vector<double>(n, r), std::vector<double>(n, -r));
    }
    if (name == "LAU") return segment(false, {0.0, 0.0}, {-2.0, 0.0});
    if (name == "LIS") {
        // x_1 = x_2 = t in [0, 1/2]; t = u^4/2 makes f_1 = (2 t^2)^(1/8) linear in u.
        curve(false, [](double u, double* x) { x[0] = x[1] = 0.5 * u * u * u * u; });
        return p;
    }
    if (name == "MUR") return segment(false, {1.0, 2.0}, {4.0, 2.0});  // x_2 = 2 minimizes f_2
    if (name == "REN1") return segment(false, {0.0, 0.0}, {3.0, 0.0});
    if (name == "REN2") return segment(false, {0.0, -3.0}, {-3.0, -3.0});
    if (name == "BNH1") return segment(false, {0.0, 0.0}, {5.0, 5.0});
    if (name == "STZ1") return segment(false, {1.0, 0.0}, {0.0, 1.0});
    if (name == "DEB1" || name == "DEB2") return segment(name == "DEB2", {0.0, 0.0}, {1.0, 0.0});
    if (name == "DEB3") {
        const double xs = std::atan(10.0 * kPi) / (10.0 * kPi);  // f_1 falls to its minimum on [0, x*]
        return segment(false, {0.0, 0.0}, {xs, 0.0});
    }
    if (name == "OKA2") {
        curve(false, [](double u, double* x) {
            x[0] = -kPi + 2.0 * kPi * u;
            x[1] = 5.0 * std::cos(x[0]);
            x[2] = 5.0 * std::sin(x[0]);
        });
        return p;
    }
    if (name == "OKA1") {
        // Pareto set v = 3 cos u + 3, u in [0, 2 pi] in the rotated frame. The
        // cube root of the evaluation turns the rounding of the rotation into
        // an error near 1e-5, so the points are the closed-form front instead.
        curve(false, [](double u, double* x) {
            const double c = std::cos(kPi / 12.0), s = std::sin(kPi / 12.0);
            const double a = 2.0 * kPi * u, b = 3.0 * std::cos(a) + 3.0;
            x[0] = c * a + s * b;
            x[1] = -s * a + c * b;
        });
        p.objectives = [](const double* x, double* f) {
            const double u = 0.9659258262890683 * x[0] - 0.25881904510252074 * x[1];
            const double a = std::max(u, 0.0);
            f[0] = a;
            f[1] = 2.5066282746310002 - std::sqrt(a);
        };
        return p;
    }
    if (name == "STZ2") {
        // Weighted-sum minimizers of two convex objectives: x_i = s (i > 1) and
        // x_1 the root of 2(1 + s)(x_1 - 1)^3 + (1 - s)(x_1 + 1) = 0.
        curve(false, [n](double u, double* x) {
            const double s = 2.0 * u - 1.0;
            for (int i = 1; i < n; ++i) x[i] = s;
            double lo = -1.0, hi = 1.0;
            for (int it = 0; it < 80; ++it) {
                const double mid = 0.5 * (lo + hi);
                const double d = mid - 1.0;
                (2.0 * (1.0 + s) * d * d * d + (1.0 - s) * (mid + 1.0) < 0.0 ? lo : hi) = mid;
            }
            x[0] = 0.5 * (lo + hi);
        });
        return p;
    }
    if (name == "VIE1") {
        // Squared distances to (0,1), (0,-1), (1,0): the Pareto set is their triangle.
        surface(Sampler::Simplex, 3, false, [](const double* s, double* x) {
            x[0] = s[2];
            x[1] = s[0] - s[1];
            return true;
        });
        p.area = true;
        return p;
    }
    if (name == "VIE2") {
        // Three convex quadratics (x - c_i)' H_i (x - c_i): the Pareto set is
        // every weighted-sum minimizer, i.e. every x whose three gradients hold
        // 0 in their convex hull. The weights map very unevenly onto it (H_3 is
        // nearly singular), so x is drawn uniformly over the set's bounding box
        // and kept when it passes the gradient test.
        static constexpr double H[3][3] = {
            {1.0 / 2.0, 0.0, 1.0 / 13.0},
            {1.0 / 36.0 + 1.0 / 8.0, 1.0 / 36.0 - 1.0 / 8.0, 1.0 / 36.0 + 1.0 / 8.0},
            {1.0 / 175.0 + 1.0 / 17.0, 2.0 / 175.0 - 2.0 / 17.0, 4.0 / 175.0 + 4.0 / 17.0}};
        static constexpr double Cn[3][2] = {{2.0, -1.0}, {2.5, 0.5}, {0.5, 0.25}};
        const auto minimizer = [](const double* w, double* x) {
            double a = 0, b = 0, d = 0, r0 = 0, r1 = 0;  // [a b; b d] x = r
            for (int i = 0; i < 3; ++i) {
                a += w[i] * H[i][0];
                b += w[i] * H[i][1];
                d += w[i] * H[i][2];
                r0 += w[i] * (H[i][0] * Cn[i][0] + H[i][1] * Cn[i][1]);
                r1 += w[i] * (H[i][1] * Cn[i][0] + H[i][2] * Cn[i][1]);
            }
            const double det = a * d - b * b;
            x[0] = (d * r0 - b * r1) / det;
            x[1] = (a * r1 - b * r0) / det;
        };
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        constexpr int kSteps = 400;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; i + j <= kSteps; ++j) {
                const double w[3] = {static_cast<double>(i) / kSteps, static_cast<double>(j) / kSteps,
                                     static_cast<double>(kSteps - i - j) / kSteps};
                double x[2];
                minimizer(w, x);
                for (int q = 0; q < 2; ++q) lo[q] = std::min(lo[q], x[q]), hi[q] = std::max(hi[q], x[q]);
            }
        // The edges of the weight simplex give the boundary of the set; near
        // their ends a small weight moves x far, so the steps shrink there.
        std::vector<double> steps;
        for (int i = 0; i <= 2000; ++i) steps.push_back(i / 2000.0);
        for (int j = 0; j <= 600; ++j) {
            steps.push_back(std::pow(10.0, -j / 50.0));
            steps.push_back(1.0 - std::pow(10.0, -j / 50.0));
        }
        for (int e = 0; e < 3; ++e)
            for (double t : steps) {
                double w[3] = {0.0, 0.0, 0.0};
                w[e] = t;
                w[(e + 1) % 3] = 1.0 - t;
                double x[2];
                minimizer(w, x);
                p.extra.push_back({x[0], x[1]});
            }
        surface(Sampler::Cube, 2, false, [lo, hi](const double* u, double* x) {
            double g[3][2];
            for (int q = 0; q < 2; ++q) x[q] = lo[q] + u[q] * (hi[q] - lo[q]);
            for (int i = 0; i < 3; ++i) {
                const double d0 = x[0] - Cn[i][0], d1 = x[1] - Cn[i][1];
                g[i][0] = H[i][0] * d0 + H[i][1] * d1;
                g[i][1] = H[i][1] * d0 + H[i][2] * d1;
            }
            const auto cross = [&](int a, int b) { return g[a][0] * g[b][1] - g[a][1] * g[b][0]; };
            const double c01 = cross(0, 1), c12 = cross(1, 2), c20 = cross(2, 0);
            return (c01 >= 0 && c12 >= 0 && c20 >= 0) || (c01 <= 0 && c12 <= 0 && c20 <= 0);
        });
        p.area = true;
        return p;
    }
    if (name == "BNH3") {
        p.finite.push_back({0.000001, 0.000001});  // every objective grows with both variables
        return p;
    }
    unknown_front(name);  // KUR, POL, QUA, VIE3, SDD, STZ3
}

// ---------------------------------------------------------------------------
// Dominance filter: keep[i] = 0 for every point weakly dominated by another
// (duplicates keep their first copy).

std::vector<char> nondominated(const std::vector<double>& F, int n, int M) {
    std::vector<char> keep(n, 0);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const auto row = [&](int i) { return F.data() + static_cast<std::size_t>(i) * M; };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::lexicographical_compare(row(a), row(a) + M, row(b), row(b) + M) ||
               (std::equal(row(a), row(a) + M, row(b)) && a < b);
    });
    // A dominator comes before the point in lexicographic order.
    if (M == 1) {
        if (n > 0) keep[order[0]] = 1;
        return keep;
    }
    if (M == 2) {
        double best = std::numeric_limits<double>::infinity();
        for (int i : order) {
            if (row(i)[1] < best) {
                keep[i] = 1;
                best = row(i)[1];
            }
        }
        return keep;
    }
    if (M == 3) {
        // Prefix minimum of f_3 over the ranks of f_2 seen so far (Fenwick tree).
        std::vector<double> f2(n);
        for (int i = 0; i < n; ++i) f2[i] = row(i)[1];
        std::sort(f2.begin(), f2.end());
        std::vector<double> tree(n + 1, std::numeric_limits<double>::infinity());
        for (int i : order) {
            const int r = static_cast<int>(std::upper_bound(f2.begin(), f2.end(), row(i)[1]) - f2.begin());
            double least = std::numeric_limits<double>::infinity();
            for (int j = r; j > 0; j -= j & -j) least = std::min(least, tree[j]);
            if (least <= row(i)[2]) continue;
            keep[i] = 1;
            for (int j = r; j <= n; j += j & -j) tree[j] = std::min(tree[j], row(i)[2]);
        }
        return keep;
    }
    std::vector<int> kept;
    for (int i : order) {
        const double* p = row(i);
        bool dominated = false;
        for (int q : kept) {
            const double* r = row(q);
            int j = 0;
            while (j < M && r[j] <= p[j]) ++j;
            if (j == M) {
                dominated = true;
                break;
            }
        }
        if (!dominated) {
            keep[i] = 1;
            kept.push_back(i);
        }
    }
    return keep;
}

// Farthest-point selection of `count` rows of F (n x M): the row least in
// each objective first, then always the row farthest from those chosen.
// Each row keeps its nearest chosen row (its owner); a new choice s can only
// come nearer to rows of an owner o with d(s, o) < 2 r_o, r_o the largest
// distance among o's rows (triangle inequality), so only those are visited.
std::vector<int> farthest_points(const std::vector<double>& F, int n, int M, int count) {
    std::vector<int> chosen;
    if (n == 0 || count <= 0) return chosen;
    count = std::min(count, n);
    const auto row = [&](int i) { return F.data() + static_cast<std::size_t>(i) * M; };
    const auto d2 = [&](int i, int j) {
        const double* p = row(i);
        const double* q = row(j);
        double s = 0.0;
        for (int k = 0; k < M; ++k) s += (p[k] - q[k]) * (p[k] - q[k]);
        return s;
    };
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    std::vector<int> owner(n, -1);          // position in `chosen`
    std::vector<std::vector<int>> members;  // rows per owner (stale entries skipped)
    std::vector<double> reach;              // largest dist among an owner's rows
    const auto refresh = [&](int o) {
        std::vector<int>& list = members[o];
        std::size_t w = 0;
        double r = 0.0;
        for (int i : list)
            if (owner[i] == o && dist[i] > 0.0) {
                list[w++] = i;
                r = std::max(r, dist[i]);
            }
        list.resize(w);
        reach[o] = r;
    };
    const auto take = [&](int c) {
        const int s = static_cast<int>(chosen.size());
        chosen.push_back(c);
        members.emplace_back();
        reach.push_back(0.0);
        if (s == 0) {
            for (int i = 0; i < n; ++i) {
                dist[i] = d2(i, c);
                owner[i] = 0;
                members[0].push_back(i);
            }
        } else {
            for (int o = 0; o < s; ++o) {
                if (reach[o] <= 0.0 || d2(chosen[o], c) >= 4.0 * reach[o]) continue;
                bool moved = false;
                for (int i : members[o]) {
                    if (owner[i] != o) continue;
                    const double v = d2(i, c);
                    if (v < dist[i]) {
                        dist[i] = v;
                        owner[i] = s;
                        members[s].push_back(i);
                        moved = true;
                    }
                }
                if (moved) refresh(o);
            }
        }
        dist[c] = 0.0;
        refresh(s);
    };
    for (int m = 0; m < M && static_cast<int>(chosen.size()) < count; ++m) {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if ((chosen.empty() || dist[i] > 0.0) && (best < 0 || row(i)[m] < row(best)[m])) best = i;
        if (best >= 0) take(best);
    }
    while (static_cast<int>(chosen.size()) < count) {
        int o = -1;
        for (int j = 0; j < static_cast<int>(reach.size()); ++j)
            if (o < 0 || reach[j] > reach[o]) o = j;
        if (o < 0 || reach[o] <= 0.0) break;  // only duplicates are left
        int best = -1;
        for (int i : members[o])
            if (owner[i] == o && (best < 0 || dist[i] > dist[best] || (dist[i] == dist[best] && i < best))) best = i;
        take(best);
    }
    return chosen;
}

// ---------------------------------------------------------------------------
// Building the points.

struct Builder {
    Context c;
    const Plan& plan;
    std::vector<double> x;  // one decision vector

    void eval(double* f) {
        if (plan.objectives)
            plan.objectives(x.data(), f);
        else
            c.mop->f(c.mop, f, x.data());
    }

    // Curves: dense samples in u, the non-dominated runs as pieces, then
    // points at equal arc length in each piece with one spacing for all.
    void curve(std::vector<double>* out, int N) {
        const int M = c.M;
        const int K = static_cast<int>(std::clamp<long long>(64LL * N, 20001, 2000001));
        std::vector<double> F(static_cast<std::size_t>(K) * M);
        for (int i = 0; i < K; ++i) {
            plan.curve(static_cast<double>(i) / (K - 1), x.data());
            eval(F.data() + static_cast<std::size_t>(i) * M);
        }
        std::vector<char> keep(K, 1);
        if (plan.filter) keep = nondominated(F, K, M);
        const auto row = [&](int i) { return F.data() + static_cast<std::size_t>(i) * M; };
        const auto gap = [&](int i, int j) {
            double s = 0.0;
            for (int m = 0; m < M; ++m) s += (row(i)[m] - row(j)[m]) * (row(i)[m] - row(j)[m]);
            return std::sqrt(s);
        };
        struct Piece {
            int from, to;           // samples [from, to]
            std::vector<double> s;  // arc length at each sample from `from`
            int points = 1;
        };
        std::vector<Piece> pieces;
        for (int i = 0; i < K;) {
            if (!keep[i]) {
                ++i;
                continue;
            }
            Piece pc{i, i, {0.0}};
            while (pc.to + 1 < K && keep[pc.to + 1]) {
                pc.s.push_back(pc.s.back() + gap(pc.to, pc.to + 1));
                ++pc.to;
            }
            i = pc.to + 1;
            pieces.push_back(std::move(pc));
        }
        const int P = static_cast<int>(pieces.size());
        if (P > N) {  // more pieces than points: spread over the samples themselves
            std::vector<double> G;
            for (int i = 0; i < K; ++i)
                if (keep[i]) G.insert(G.end(), row(i), row(i) + M);
            for (int i : farthest_points(G, static_cast<int>(G.size() / M), M, N))
                out->insert(out->end(), G.begin() + static_cast<std::size_t>(i) * M,
                            G.begin() + static_cast<std::size_t>(i + 1) * M);
            return;
        }
        // One spacing h: each piece of length L gets 1 + round(L/h) points.
        const auto total = [&](double h) {
            long long t = 0;
            for (const Piece& pc : pieces) t += 1 + std::llround(pc.s.back() / h);
            return t;
        };
        double longest = 0.0;
        for (const Piece& pc : pieces) longest = std::max(longest, pc.s.back());
        if (longest > 0.0) {
            double lo = longest * 1e-12, hi = longest * 4.0;  // total(hi) = P <= N
            for (int it = 0; it < 200; ++it) {
                const double mid = std::sqrt(lo * hi);
                (total(mid) > N ? lo : hi) = mid;
            }
            for (Piece& pc : pieces) pc.points = 1 + static_cast<int>(std::llround(pc.s.back() / hi));
            // The few points left by the rounding go where the spacing is widest.
            for (long long left = N - total(hi); left > 0; --left) {
                Piece* wide = nullptr;
                double widest = -1.0;
                for (Piece& pc : pieces) {
                    const double L = pc.s.back();
                    const double w = L <= 0.0         ? -1.0
                                     : pc.points == 1 ? std::numeric_limits<double>::infinity()
                                                      : L / (pc.points - 1);
                    if (w > widest) widest = w, wide = &pc;
                }
                if (wide == nullptr) break;
                ++wide->points;
            }
        }
        std::vector<double> f(M);
        for (const Piece& pc : pieces) {
            const double L = pc.s.back();
            for (int j = 0; j < pc.points; ++j) {
                const double target = pc.points == 1 ? 0.5 * L : L * j / (pc.points - 1);
                // The sample segment holding the target, and u interpolated in it.
                const int a = static_cast<int>(std::upper_bound(pc.s.begin(), pc.s.end(), target) - pc.s.begin()) - 1;
                const int seg = std::clamp(a, 0, std::max(0, pc.to - pc.from - 1));
                double u = static_cast<double>(pc.from + seg) / (K - 1);
                if (pc.to > pc.from) {
                    const double len = pc.s[seg + 1] - pc.s[seg];
                    const double w = len > 0.0 ? std::clamp((target - pc.s[seg]) / len, 0.0, 1.0) : 0.0;
                    u = (pc.from + seg + w) / (K - 1);
                }
                if (pc.to > pc.from && j > 0 && j < pc.points - 1) {
                    // Within the segment, the chord from its start measures the
                    // arc: bisection on u makes it reach the target (steep ends
                    // such as sqrt at 0 are not near linear in u).
                    const double ua = static_cast<double>(pc.from + seg) / (K - 1);
                    const double ub = static_cast<double>(pc.from + seg + 1) / (K - 1);
                    const double want = target - pc.s[seg];
                    double lo = ua, hi = ub;
                    for (int it = 0; it < 50; ++it) {
                        const double mid = 0.5 * (lo + hi);
                        plan.curve(mid, x.data());
                        eval(f.data());
                        double d = 0.0;
                        for (int m = 0; m < M; ++m)
                            d += (f[m] - row(pc.from + seg)[m]) * (f[m] - row(pc.from + seg)[m]);
                        (std::sqrt(d) < want ? lo : hi) = mid;
                    }
                    u = 0.5 * (lo + hi);
                }
                if (j == pc.points - 1 && pc.points > 1) u = static_cast<double>(pc.to) / (K - 1);
                if (j == 0 && pc.points > 1) u = static_cast<double>(pc.from) / (K - 1);
                plan.curve(u, x.data());
                eval(f.data());
                out->insert(out->end(), f.begin(), f.end());
            }
        }
    }

    void draw(Rng& rng, int C, double* s) {
        const int D = plan.sdim;
        if (plan.sampler == Sampler::Cube) {
            // A margin stretched onto the faces puts about as many candidates on
            // each face as its area asks for.
            const double a = std::min(0.15, 2.0 * std::pow(static_cast<double>(C), -1.0 / D));
            for (int j = 0; j < D; ++j) s[j] = std::clamp((rng.uniform() - a) / (1.0 - 2.0 * a), 0.0, 1.0);
            return;
        }
        const double tau = 0.5 * std::pow(static_cast<double>(C), -1.0 / (D - 1)) / D;
        for (;;) {
            double sum = 0.0;
            for (int j = 0; j < D; ++j) {
                s[j] = plan.sampler == Sampler::Simplex ? -std::log(rng.open()) : std::fabs(rng.normal());
                sum += plan.sampler == Sampler::Simplex ? s[j] : s[j] * s[j];
            }
            const double norm = plan.sampler == Sampler::Simplex ? sum : std::sqrt(sum);
            // Components within tau of a face are put on it.
            double again = 0.0;
            for (int j = 0; j < D; ++j) {
                s[j] = s[j] / norm < tau ? 0.0 : s[j] / norm;
                again += plan.sampler == Sampler::Simplex ? s[j] : s[j] * s[j];
            }
            if (again <= 0.0) continue;
            const double renorm = plan.sampler == Sampler::Simplex ? again : std::sqrt(again);
            for (int j = 0; j < D; ++j) s[j] /= renorm;
            if (plan.scale.empty()) return;
            // Uniform on the stretched sphere diag(scale) v: accept with the
            // ratio of its area element, |diag(scale)^-1 v| over its largest value.
            double q = 0.0, least = plan.scale[0];
            for (int j = 0; j < D; ++j) {
                q += (s[j] / plan.scale[j]) * (s[j] / plan.scale[j]);
                least = std::min(least, plan.scale[j]);
            }
            if (rng.uniform() * (1.0 / least) <= std::sqrt(q)) return;
        }
    }

    // Area element sqrt(det(J'J)) of the map from the sample to the front at
    // s, J by forward (or, at the far face, backward) differences along the
    // sampler's tangent directions; f0 holds the front point of s.
    double area_element(const double* s, const double* f0) {
        const int M = c.M;
        const int D = plan.sdim;
        const int d = plan.sampler == Sampler::Cube ? D : D - 1;
        constexpr double h = 1e-6;
        std::vector<double> t(s, s + D), f(M), J(static_cast<std::size_t>(M) * d);
        for (int j = 0; j < d; ++j) {
            double step = h;
            for (int attempt = 0; attempt < 2; ++attempt, step = -h) {
                std::copy(s, s + D, t.begin());
                t[j] += step;
                if (plan.sampler == Sampler::Simplex) t[D - 1] -= step;
                bool inside = true;
                for (int i = 0; i < D; ++i) inside = inside && t[i] >= 0.0 && t[i] <= 1.0;
                if (inside && plan.surface(t.data(), x.data())) break;
            }
            eval(f.data());
            for (int m = 0; m < M; ++m) J[static_cast<std::size_t>(m) * d + j] = (f[m] - f0[m]) / step;
        }
        // Determinant of the Gram matrix by Gaussian elimination.
        std::vector<double> G(static_cast<std::size_t>(d) * d, 0.0);
        for (int a = 0; a < d; ++a)
            for (int b = 0; b < d; ++b)
                for (int m = 0; m < M; ++m) G[a * d + b] += J[m * d + a] * J[m * d + b];
        double det = 1.0;
        for (int col = 0; col < d; ++col) {
            int piv = col;
            for (int r = col + 1; r < d; ++r)
                if (std::fabs(G[r * d + col]) > std::fabs(G[piv * d + col])) piv = r;
            if (G[piv * d + col] == 0.0) return 0.0;
            if (piv != col) {
                for (int k = 0; k < d; ++k) std::swap(G[col * d + k], G[piv * d + k]);
                det = -det;
            }
            det *= G[col * d + col];
            for (int r = col + 1; r < d; ++r) {
                const double q = G[r * d + col] / G[col * d + col];
                for (int k = col; k < d; ++k) G[r * d + k] -= q * G[col * d + k];
            }
        }
        return std::sqrt(std::max(det, 0.0));
    }

    // Surfaces: candidates near uniform over the front, dominated ones
    // removed where asked, then farthest-point selection.
    void surface(std::vector<double>* out, int N) {
        const int M = c.M;
        const int D = plan.sdim;
        const int d = plan.p_dim();
        long long cap = 400000;
        // The filter is quadratic beyond three objectives: about 4e9 operations at most.
        if (plan.filter && M > 3) cap = static_cast<long long>(std::min(30000.0, std::sqrt(4e9 / M)));
        // Up to six dimensions 24 candidates per point keep the candidates'
        // spacing well below the points'; beyond, no affordable number does,
        // and the selection's cost (candidates x points x objectives) counts.
        const long long ratio = d <= 6 ? 24 : std::max(4, 144 / d);
        const long long least = d <= 6 ? std::min<long long>(6000, cap) : 4LL * N;
        const int C =
            static_cast<int>(std::clamp<long long>(ratio * N, std::min(least, cap), std::max<long long>(cap, N)));
        // The area element needs d + 1 evaluations and a d x d determinant per
        // candidate: worth it on the low-dimensional fronts only.
        const bool area = plan.area && d <= 8;
        std::vector<double> F;
        F.reserve(static_cast<std::size_t>(C) * M);
        std::vector<double> s(D), f(M);
        // The corners first: the extreme points of the front.
        std::vector<std::vector<double>> corners;
        if (plan.sampler == Sampler::Cube) {
            if (D <= 12)
                for (int b = 0; b < (1 << D); ++b) {
                    std::vector<double> u(D);
                    for (int j = 0; j < D; ++j) u[j] = (b >> j) & 1;
                    corners.push_back(u);
                }
        } else {
            for (int j = 0; j < D; ++j) {
                std::vector<double> u(D, 0.0);
                u[j] = 1.0;
                corners.push_back(u);
            }
        }
        Rng rng;
        int made = 0;
        // Rejection by the area element a: kept with probability a/a_ref, a_ref
        // the upper quartile of a first batch. Where the map crowds the
        // candidates (small a) they are thinned; the sparse places (a above
        // a_ref) cannot be made denser this way and keep every candidate, so
        // a few very large values do not starve the rest.
        double aref = 0.0;
        if (area) {
            std::vector<double> seen;
            for (int i = 0; i < std::min(4000, C); ++i) {
                draw(rng, C, s.data());
                if (!plan.surface(s.data(), x.data())) continue;
                eval(f.data());
                seen.push_back(area_element(s.data(), f.data()));
            }
            if (!seen.empty()) {
                std::nth_element(seen.begin(), seen.begin() + seen.size() * 3 / 4, seen.end());
                aref = seen[seen.size() * 3 / 4];
            }
        }
        for (long long tries = 0; made < C && tries < 20LL * C; ++tries) {
            const bool corner = tries < static_cast<long long>(corners.size());
            if (corner)
                s = corners[tries];
            else
                draw(rng, C, s.data());
            if (!plan.surface(s.data(), x.data())) continue;
            eval(f.data());
            // Every other candidate skips the rejection: uniform density by area
            // leaves few candidates near cusps and narrow corners, where the
            // raw map crowds them instead.
            if (area && !corner && (made & 1) == 0) {
                const std::vector<double> f0 = f;
                const double a = area_element(s.data(), f0.data());
                if (rng.uniform() * aref > a) continue;
                f = f0;
            }
            F.insert(F.end(), f.begin(), f.end());
            ++made;
        }
        for (const std::vector<double>& e : plan.extra) {
            x = e;
            eval(f.data());
            F.insert(F.end(), f.begin(), f.end());
            ++made;
        }
        if (plan.filter) {
            const std::vector<char> keep = nondominated(F, made, M);
            std::vector<double> G;
            for (int i = 0; i < made; ++i)
                if (keep[i])
                    G.insert(G.end(), F.begin() + static_cast<std::size_t>(i) * M,
                             F.begin() + static_cast<std::size_t>(i + 1) * M);
            F.swap(G);
            made = static_cast<int>(F.size() / M);
        }
        for (int i : farthest_points(F, made, M, N))
            out->insert(out->end(), F.begin() + static_cast<std::size_t>(i) * M,
                        F.begin() + static_cast<std::size_t>(i + 1) * M);
    }

    // Finite fronts: all optimal points, or an even choice of npoints of them.
    void finite(std::vector<double>* out, int N) {
        const int M = c.M;
        const int count = static_cast<int>(plan.finite.size());
        std::vector<double> F(static_cast<std::size_t>(count) * M);
        for (int i = 0; i < count; ++i) {
            x = plan.finite[i];
            eval(F.data() + static_cast<std::size_t>(i) * M);
        }
        std::vector<int> pick;
        if (N >= count) {
            pick.resize(count);
            std::iota(pick.begin(), pick.end(), 0);
        } else if (N == 1) {
            pick.push_back(count / 2);
        } else {
            // The points come in order along the front: every (count-1)/(N-1)-th.
            for (int j = 0; j < N; ++j) pick.push_back(static_cast<int>(std::llround(j * (count - 1.0) / (N - 1))));
        }
        for (int i : pick)
            out->insert(out->end(), F.begin() + static_cast<std::size_t>(i) * M,
                        F.begin() + static_cast<std::size_t>(i + 1) * M);
    }
};

// The configured problem, released on every way out.
struct Session {
    KIV_Param param;
    KIV_MOP mop;
    bool configured = false;
    ~Session() {
        if (configured) KIV_Benchmark_free(&mop);
    }
};

}  // namespace

int KIV_Refront_make_counted(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser,
                             int* finite) {
    if (finite != nullptr) *finite = 0;
    if (problem == nullptr) kiv::fatal("Error, no problem name.");
    if (npoints < 1 || npoints > KIV_REFRONT_MAX_POINTS)
        kiv::fatalf("Error, npoints must be between 1 and %d (got %d).\n", KIV_REFRONT_MAX_POINTS, npoints);
    if (nobj < 0) kiv::fatalf("Error, invalid nobj %d.\n", nobj);

    // The knapsack row would draw a random instance into the registry's
    // global state before being refused: refused first.
    std::string upper(problem);
    KIV_to_upper(&upper);
    if (upper.rfind("KNAPSACK", 0) == 0)
        kiv::fatal("Error, the Pareto front of the knapsack instance is not known in closed form.");

    Session s;
    // The registry's keys: the caller's nvar, nvar_wfg and npos (0 when
    // absent), nobj from the argument; its log lines are dropped.
    s.param.dbg = std::make_unique<KIV_Debug>();
    s.param.parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc(s.param.parser.get(), s.param.dbg.get(), 4);
    for (const char* key : {"nvar", "nvar_wfg", "npos"}) {
        int v = 0;
        if (parser != nullptr) KIV_Parser_get_int(parser, &v, key);
        KIV_Parser_set(s.param.parser.get(), key, std::to_string(v).c_str());
    }
    KIV_Parser_set(s.param.parser.get(), "nobj", std::to_string(nobj).c_str());
    KIV_Benchmark_alloc(&s.mop, &s.param, problem);
    s.configured = true;
    if (nobj != 0 && s.mop.nobj != nobj)
        kiv::fatalf("Error, %s has %d objectives, not %d.\n", s.mop.name.c_str(), s.mop.nobj, nobj);

    Context c{&s.mop, s.mop.nvar, s.mop.nobj, s.mop.npos};
    const Plan plan = plan_for(c);
    Builder b{c, plan, std::vector<double>(static_cast<std::size_t>(c.n), 0.0)};
    std::vector<double> pts;
    if (plan.d == 0) {
        b.finite(&pts, npoints);
        if (finite != nullptr) *finite = static_cast<int>(plan.finite.size());
    } else if (plan.d == 1) {
        b.curve(&pts, npoints);
    } else {
        b.surface(&pts, npoints);
    }
    // Whatever the construction, no written point is dominated by another.
    const int M = c.M;
    const int rows = static_cast<int>(pts.size() / M);
    const std::vector<char> keep = nondominated(pts, rows, M);
    out->clear();
    for (int i = 0; i < rows; ++i)
        if (keep[i])
            out->insert(out->end(), pts.begin() + static_cast<std::size_t>(i) * M,
                        pts.begin() + static_cast<std::size_t>(i + 1) * M);
    return static_cast<int>(out->size() / M);
}

int KIV_Refront_make(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser) {
    return KIV_Refront_make_counted(out, problem, nobj, npoints, parser, nullptr);
}
