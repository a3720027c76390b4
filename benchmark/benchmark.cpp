// The benchmark registry and the problem families: ZDT, DTLZ, WFG (with its
// toolkit), UF and the classic two- and three-objective problems.
#include <kiv/benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <kiv/benchmark/knapsack.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/random.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps01 = 1e-10;  // tolerance of correct_to_01

// Registry row: count rules of one problem.
struct Row {
    const char* name;
    KIV_Eval f;
    void (*range)(KIV_MOP*);
    int nobj;    // > 0 fixed; 0 scalable
    int nvar;    // > 0 fixed; 0 scalable; -1 DTLZ rule
    int defvar;  // default when scalable, k for the DTLZ rows
};

// Row order matters: lookup takes the first match.
constexpr Row kRows[] = {
    {"FON1", fon1, fon1Range, 2, 2, 0},
    {"FON2", fon2, fon2Range, 2, 0, 10},
    {"KUR", kur, kurRange, 2, 3, 0},
    {"LAU", lau, lauRange, 2, 2, 0},
    {"LIS", lis, lisRange, 2, 2, 0},
    {"MUR", mur, murRange, 2, 2, 0},
    {"POL", pol, polRange, 2, 2, 0},
    {"QUA", qua, quaRange, 2, 0, 16},
    {"REN1", ren1, renRange, 2, 2, 0},
    {"REN2", ren2, renRange, 2, 2, 0},
    {"SCH1", sch1, sch1Range, 2, 1, 0},
    {"SCH2", sch2, sch2Range, 2, 1, 0},
    {"VIE1", vie1, vie1Range, 3, 2, 0},
    {"VIE2", vie2, vie2Range, 3, 2, 0},
    {"VIE3", vie3, vie3Range, 3, 2, 0},
    {"DEB1", deb1, debRange, 2, 2, 0},
    {"DEB2", deb2, debRange, 2, 2, 0},
    {"DEB3", deb3, debRange, 2, 2, 0},
    {"OKA1", oka1, oka1Range, 2, 2, 0},
    {"OKA2", oka2, oka2Range, 2, 3, 0},
    {"BNH1", bnh1, bnh1Range, 2, 2, 0},
    {"BNH3", bnh3, bnh3Range, 3, 2, 0},
    {"SDD", sdd, stzRange, 0, 0, 10},
    {"STZ1", stz1, stzRange, 2, 2, 0},
    {"STZ2", stz2, stzRange, 2, 0, 10},
    {"STZ3", stz3, stzRange, 2, 2, 0},
    {"ZDT1", zdt1, zdtRange, 2, 0, 30},
    {"ZDT2", zdt2, zdtRange, 2, 0, 30},
    {"ZDT3", zdt3, zdtRange, 2, 0, 30},
    {"ZDT4", zdt4, zdt4Range, 2, 0, 10},
    {"ZDT5", zdt5, zdtRange, 2, 0, 11},
    {"ZDT6", zdt6, zdtRange, 2, 0, 10},
    {"UF1", uf1, ufaRange, 2, 0, 30},
    {"UF2", uf2, ufaRange, 2, 0, 30},
    {"UF3", uf3, uf3Range, 2, 0, 30},
    {"UF4", uf4, uf4Range, 2, 0, 30},
    {"UF5", uf5, ufaRange, 2, 0, 30},
    {"UF6", uf6, ufaRange, 2, 0, 30},
    {"UF7", uf7, ufaRange, 2, 0, 30},
    {"UF8", uf8, ufbRange, 3, 0, 30},
    {"UF9", uf9, ufbRange, 3, 0, 30},
    {"UF10", uf10, ufbRange, 3, 0, 30},
    {"DTLZ1", dtlz1, dtlzRange, 0, -1, 5},
    {"DTLZ2", dtlz2, dtlzRange, 0, -1, 10},
    {"DTLZ3", dtlz3, dtlzRange, 0, -1, 10},
    {"DTLZ4", dtlz4, dtlzRange, 0, -1, 10},
    {"DTLZ5", dtlz5, dtlzRange, 0, -1, 10},
    {"DTLZ6", dtlz6, dtlzRange, 0, -1, 10},
    {"DTLZ7", dtlz7, dtlzRange, 0, -1, 20},
    {"WFG1", wfg1, wfgRange, 0, 0, 24},
    {"WFG2", wfg2, wfgRange, 0, 0, 24},
    {"WFG3", wfg3, wfgRange, 0, 0, 24},
    {"WFG4", wfg4, wfgRange, 0, 0, 24},
    {"WFG5", wfg5, wfgRange, 0, 0, 24},
    {"WFG6", wfg6, wfgRange, 0, 0, 24},
    {"WFG7", wfg7, wfgRange, 0, 0, 24},
    {"WFG8", wfg8, wfgRange, 0, 0, 24},
    {"WFG9", wfg9, wfgRange, 0, 0, 24},
    // Not one of the published suites: binary, items = variables, knapsacks = objectives.
    {"KNAPSACK", knapsack_mop, knapsack_mopRange, 0, 0, 250},
};

constexpr int kKnapsackDefaultObjectives = 2;
constexpr int kKnapsackDefaultSeed = 1;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

void release_data(KIV_MOP* mop) {
    release(mop->t);
    release(mop->xs);
    release(mop->h);
    release(mop->S);
    release(mop->A);
    release(mop->ytmp);
    release(mop->wtmp);
}

// A refused configuration leaves the record empty, as it was handed in; the
// knapsack instance is released only when this configuration made it.
[[noreturn]] void refuse(KIV_MOP* mop, const std::string& message, bool made_knapsack = false) {
    if (made_knapsack) freeKnapsack();
    release_data(mop);
    release(mop->xmin);
    release(mop->xmax);
    mop->name.clear();
    mop->name.shrink_to_fit();
    kiv::fatal(message);
}

void fill_range(KIV_MOP* mop, int from, double lo, double hi) {
    for (int i = from; i < mop->nvar; ++i) {
        mop->xmin[i] = lo;
        mop->xmax[i] = hi;
    }
}

inline double sq(double v) { return v * v; }

}  // namespace

// ---------------------------------------------------------------------------
// Registry

void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name) {
    mop->name = name;
    for (char& c : mop->name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string& uname = mop->name;

    KIV_Parser* parser = param != nullptr ? param->parser.get() : nullptr;
    KIV_Debug* dbg = param != nullptr ? param->dbg.get() : nullptr;
    const auto get_int = [&](int* out, const char* key) {
        return parser != nullptr && KIV_Parser_get_int(parser, out, key) != 0;
    };

    int nvar = 0;
    int nobj = 0;
    int npos = 0;
    // The key follows the name as typed: "WFG4" reads nvar_wfg, "wfg4" reads nvar.
    const bool wfg_key = std::strncmp(name, "WFG", 3) == 0;
    if (!get_int(&nvar, wfg_key ? "nvar_wfg" : "nvar"))
        refuse(mop, wfg_key ? "Error, nvar_wfg is not defined in the configuration file."
                            : "Error, nvar is not defined in the configuration file.");
    if (!get_int(&nobj, "nobj")) refuse(mop, "Error, nobj is not defined in the configuration file.");
    if (!get_int(&npos, "npos")) refuse(mop, "Error, npos is not defined in the configuration file.");
    if (nvar < 0 || nobj < 0) refuse(mop, "Error, invalid reference to the number of variables or objectives.");

    const Row* row = nullptr;
    for (const Row& r : kRows) {
        if (uname == r.name) {
            row = &r;
            break;
        }
    }
    if (row == nullptr) refuse(mop, kiv::format("Error, unknown function %s.\n", uname.c_str()));
    mop->f = row->f;

    const bool is_knapsack = uname == "KNAPSACK";
    if (row->nobj > 0) {
        nobj = row->nobj;
        KIV_Debug_printf(dbg,
                         "Benchmark: warning, function %s is not scalable with respect to the number of objectives, "
                         "using the default value.",
                         uname.c_str());
    } else if (nobj == 0) {
        nobj = is_knapsack ? kKnapsackDefaultObjectives : 3;
    }

    if (row->nvar > 0) {
        nvar = row->nvar;
        KIV_Debug_printf(dbg,
                         "Benchmark: warning, function %s is not scalable with respect to the number of variables, "
                         "using the default value: %d.",
                         uname.c_str(), nvar);
    } else if (nvar == 0) {
        nvar = row->defvar;
    }

    // The derived counts are formed in 64 bits: a huge nobj must be refused, not wrap.
    constexpr long long kMaxCount = std::numeric_limits<int>::max();
    if (starts_with(uname, "DTLZ")) {
        const long long count = static_cast<long long>(row->defvar) + nobj - 1;
        if (count > kMaxCount) refuse(mop, "Error, invalid reference to the number of variables or objectives.");
        nvar = static_cast<int>(count);
        KIV_Debug_printf(dbg, "Benchmark: warning, fixed number of variables (%d) in %s test problem.", nvar,
                         uname.c_str());
    }

    if (starts_with(uname, "WFG") && npos == 0) {
        const long long count = nobj == 2 ? 4 : 2LL * nobj - 2;
        if (count > kMaxCount) refuse(mop, "Error, invalid reference to the number of variables or objectives.");
        npos = static_cast<int>(count);
        KIV_Debug_printf(dbg,
                         "Benchmark: warning, number of position parameters in %s is not specified, using the default "
                         "value %d.",
                         uname.c_str(), npos);
    }

    // Counts under which a formula would divide by zero or read past the vector.
    if (starts_with(uname, "UF")) {
        const int least = row->nobj == 3 ? 5 : 3;
        if (nvar < least)
            refuse(mop, kiv::format("Error, %s needs at least %d variables (nvar = %d).", uname.c_str(), least, nvar));
    }
    if ((uname == "ZDT1" || uname == "ZDT2" || uname == "ZDT3" || uname == "ZDT6") && nvar < 2)
        refuse(mop, kiv::format("Error, %s needs at least 2 variables (nvar = %d).", uname.c_str(), nvar));
    if (uname == "SDD" && nobj > nvar)
        refuse(mop, kiv::format("Error, SDD needs at least as many variables as objectives (nvar = %d, nobj = %d).",
                                nvar, nobj));

    if (uname == "DTLZ5" || uname == "DTLZ6") {
        try {
            mop->t.assign(static_cast<std::size_t>(nobj - 1), 0.0);
        } catch (const std::bad_alloc&) {
            refuse(mop, "Not enough memory in benchmark");
        }
    }

    mop->coding = starts_with(uname, "ZDT5") || starts_with(uname, "KNAPSACK") ? 0 : 1;

    if (is_knapsack) {
        std::string weights;
        std::string profits;
        const bool has_weights = parser != nullptr && KIV_Parser_get_char(parser, &weights, "knapsack_weights");
        const bool has_profits = parser != nullptr && KIV_Parser_get_char(parser, &profits, "knapsack_profits");
        int seed = kKnapsackDefaultSeed;
        KIV_Rand rand;
        if (!has_weights || !has_profits) {
            get_int(&seed, "knapsack_seed");
            KIV_Rand_alloc(&rand, dbg, static_cast<std::uint64_t>(seed));
        }
        int status = 1;
        try {
            status = mallocKnapsack(&rand, nvar, nobj, has_weights ? weights.c_str() : nullptr,
                                    has_profits ? profits.c_str() : nullptr);
        } catch (const kiv::FatalError& e) {
            KIV_Rand_free(&rand);
            refuse(mop, e.what(), true);  // the file reader's message
        }
        KIV_Rand_free(&rand);
        if (status != 0) refuse(mop, "", true);
        if (knapsack_data::_dimension != nobj) {
            KIV_Debug_printf(dbg, "Benchmark: warning, the knapsack files hold %d knapsacks, not %d; using %d objectives.",
                             knapsack_data::_dimension, nobj, knapsack_data::_dimension);
            nobj = knapsack_data::_dimension;
        }
        mop->ytmp.assign(static_cast<std::size_t>(nvar), 0.0);  // the rounded string
    }

    mop->nobj = nobj;
    mop->nvar = nvar;
    mop->npos = npos;
    mop->ncon = 0;
    // The binary operators read the string length from nbits; each variable is one bit.
    mop->nbits = mop->coding == 0 ? nvar : 0;

    mop->xmin.assign(static_cast<std::size_t>(nvar), 0.0);
    mop->xmax.assign(static_cast<std::size_t>(nvar), 0.0);
    row->range(mop);
    mop->feval = 0;

    if (starts_with(uname, "WFG") && mallocWFG(mop) != 0) refuse(mop, "");

    KIV_Debug_printf(dbg, "Benchmark:test function %s", uname.c_str());
    KIV_Debug_printf(dbg, "Benchmark:variables: %d", mop->nvar);
    KIV_Debug_printf(dbg, "Benchmark:objective functions: %d", mop->nobj);
    KIV_Debug_printf(dbg, "Benchmark:constraints: %d", 0);
    KIV_Debug_printf(dbg, "Benchmark:position parameters: %d", mop->npos);
    KIV_Debug_printf(dbg, "Benchmark:encoding: %d", mop->coding);
    KIV_Debug_printv(dbg, mop->xmin.data(), mop->nvar, "Benchmark:lower bound");
    KIV_Debug_printv(dbg, mop->xmax.data(), mop->nvar, "Benchmark:upper bound");
}

void KIV_Benchmark_free(KIV_MOP* mop) {
    if (starts_with(mop->name, "KNAPSACK")) freeKnapsack();
    release_data(mop);
    release(mop->xmin);
    release(mop->xmax);
    mop->name.clear();
    mop->name.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// Range functions

void fon1Range(KIV_MOP* mop) { fill_range(mop, 0, -1.0, 1.0); }
void fon2Range(KIV_MOP* mop) { fill_range(mop, 0, -4.0, 4.0); }
void kurRange(KIV_MOP* mop) { fill_range(mop, 0, -5.0, 5.0); }
void lauRange(KIV_MOP* mop) { fill_range(mop, 0, -50.0, 50.0); }
void lisRange(KIV_MOP* mop) { fill_range(mop, 0, -5.0, 10.0); }
void murRange(KIV_MOP* mop) {
    mop->xmin[0] = 1.0;
    mop->xmax[0] = 4.0;
    mop->xmin[1] = 1.0;
    mop->xmax[1] = 2.0;
}
void polRange(KIV_MOP* mop) { fill_range(mop, 0, -kPi, kPi); }
void quaRange(KIV_MOP* mop) { fill_range(mop, 0, -5.12, 5.12); }
void renRange(KIV_MOP* mop) { fill_range(mop, 0, -3.0, 3.0); }
void sch1Range(KIV_MOP* mop) {
    mop->xmin[0] = -10.0;
    mop->xmax[0] = 10.0;
}
void sch2Range(KIV_MOP* mop) {
    mop->xmin[0] = -5.0;
    mop->xmax[0] = 10.0;
}
void vie1Range(KIV_MOP* mop) { fill_range(mop, 0, -2.0, 2.0); }
void vie2Range(KIV_MOP* mop) { fill_range(mop, 0, -4.0, 4.0); }
void vie3Range(KIV_MOP* mop) { fill_range(mop, 0, -3.0, 3.0); }
void debRange(KIV_MOP* mop) { fill_range(mop, 0, 0.0, 1.0); }
void oka1Range(KIV_MOP* mop) {
    const double c = std::cos(kPi / 12.0);
    const double s = std::sin(kPi / 12.0);
    mop->xmin[0] = 6.0 * s;
    mop->xmax[0] = 6.0 * s + 2.0 * kPi * c;
    mop->xmin[1] = -2.0 * kPi * s;
    mop->xmax[1] = 6.0 * c;
}
void oka2Range(KIV_MOP* mop) {
    mop->xmin[0] = -kPi;
    mop->xmax[0] = kPi;
    fill_range(mop, 1, -5.0, 5.0);
}
void bnh1Range(KIV_MOP* mop) { fill_range(mop, 0, -5.0, 10.0); }
void bnh3Range(KIV_MOP* mop) { fill_range(mop, 0, 0.000001, 1000000.0); }
void stzRange(KIV_MOP* mop) { fill_range(mop, 0, -10.0, 10.0); }
void zdtRange(KIV_MOP* mop) { fill_range(mop, 0, 0.0, 1.0); }
void zdt4Range(KIV_MOP* mop) {
    std::printf("zdt4Range\n");
    if (mop->nvar < 1) return;
    mop->xmin[0] = 0.0;
    mop->xmax[0] = 1.0;
    fill_range(mop, 1, -5.0, 5.0);
}
void ufaRange(KIV_MOP* mop) {
    mop->xmin[0] = 0.0;
    mop->xmax[0] = 1.0;
    fill_range(mop, 1, -1.0, 1.0);
}
void uf3Range(KIV_MOP* mop) { fill_range(mop, 0, 0.0, 1.0); }
void uf4Range(KIV_MOP* mop) {
    mop->xmin[0] = 0.0;
    mop->xmax[0] = 1.0;
    fill_range(mop, 1, -2.0, 2.0);
}
void ufbRange(KIV_MOP* mop) {
    fill_range(mop, 0, 0.0, 1.0);
    fill_range(mop, 2, -2.0, 2.0);
}
void dtlzRange(KIV_MOP* mop) { fill_range(mop, 0, 0.0, 1.0); }
void wfgRange(KIV_MOP* mop) { fill_range(mop, 0, 0.0, 1.0); }

// ---------------------------------------------------------------------------
// ZDT

namespace {

// 1 + 9·(x_2 + … + x_n)/(n − 1)
double zdt_g(const double* x, int n) {
    double sum = 0.0;
    for (int i = 1; i < n; ++i) sum += x[i];
    return 1.0 + 9.0 * sum / (n - 1.0);
}

}  // namespace

void zdt1(KIV_MOP* mop, double* f, const double* x) {
    const double g = zdt_g(x, mop->nvar);
    f[0] = x[0];
    f[1] = g * (1.0 - std::sqrt(f[0] / g));
    mop->feval++;
}

void zdt2(KIV_MOP* mop, double* f, const double* x) {
    const double g = zdt_g(x, mop->nvar);
    f[0] = x[0];
    f[1] = g * (1.0 - sq(f[0] / g));
    mop->feval++;
}

void zdt3(KIV_MOP* mop, double* f, const double* x) {
    const double g = zdt_g(x, mop->nvar);
    f[0] = x[0];
    f[1] = g * (1.0 - std::sqrt(f[0] / g) - (f[0] / g) * std::sin(10.0 * kPi * f[0]));
    mop->feval++;
}

void zdt4(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double g = 1.0 + 10.0 * (n - 1);
    for (int i = 1; i < n; ++i) g += x[i] * x[i] - 10.0 * std::cos(4.0 * kPi * x[i]);
    f[0] = x[0];
    f[1] = g * (1.0 - std::sqrt(x[0] / g));
    mop->feval++;
}

// Binary ZDT5. Every variable is one bit (a value of at least 0.5 is a one).
// The first string is bits 1 .. min(30, n - 1); the remaining bits form
// strings of 5 in order, the last one shorter when they do not divide evenly.
// f1 = 1 + u(first string); g = sum of v over the other strings with
// v(u) = 2 + u for u < L and 1 for u = L (L the string's length); f2 = g / f1.
// With n = 80 this is the published problem (30 bits, then ten 5-bit strings).
void zdt5(KIV_MOP* mop, double* f, const double* x) {
    constexpr int kFirst = 30;
    constexpr int kString = 5;
    const int n = mop->nvar;
    const int first = std::min(kFirst, n - 1);
    int ones = 0;
    for (int i = 0; i < first; ++i) ones += x[i] >= 0.5 ? 1 : 0;
    const double f1 = 1.0 + ones;
    double g = 0.0;
    for (int start = std::max(first, 0); start < n; start += kString) {
        const int len = std::min(kString, n - start);
        int u = 0;
        for (int i = start; i < start + len; ++i) u += x[i] >= 0.5 ? 1 : 0;
        g += u < len ? 2.0 + u : 1.0;
    }
    f[0] = f1;
    f[1] = g / f1;
    mop->feval++;
}

void zdt6(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double sum = 0.0;
    for (int i = 1; i < n; ++i) sum += x[i];
    const double g = 1.0 + 9.0 * std::pow(sum / (n - 1.0), 0.25);
    f[0] = 1.0 - std::exp(-4.0 * x[0]) * std::pow(std::sin(6.0 * kPi * x[0]), 6.0);
    f[1] = g * (1.0 - sq(f[0] / g));
    mop->feval++;
}

// ---------------------------------------------------------------------------
// DTLZ

namespace {

// 100·(k + Σ ((x_i − 0.5)² − cos(20π·(x_i − 0.5)))) over the distance variables.
double dtlz1_g(const double* x, int n, int M) {
    const int k = n - M + 1;
    double sum = 0.0;
    for (int i = M - 1; i < n; ++i) sum += sq(x[i] - 0.5) - std::cos(20.0 * kPi * (x[i] - 0.5));
    return 100.0 * (k + sum);
}

double dtlz2_g(const double* x, int n, int M) {
    double g = 0.0;
    for (int i = M - 1; i < n; ++i) g += sq(x[i] - 0.5);
    return g;
}

// f_m = (1 + g)·c_1·…·c_{M−m}·s_{M−m+1} with c_j = cos(a_j), s_j = sin(a_j).
// One running product serves every objective: each angle is evaluated once
// and the factors are multiplied in the same order as the formula.
template <typename Angle>
void dtlz_sphere(double* f, int M, double g, Angle angle) {
    double p = 1.0 + g;
    for (int i = 0; i < M - 1; ++i) {
        const double a = angle(i);
        f[M - 1 - i] = p * std::sin(a);
        p *= std::cos(a);
    }
    f[0] = p;
}

void dtlz56(KIV_MOP* mop, double* f, const double* x, double g) {
    const int M = mop->nobj;
    double* theta = mop->t.data();
    if (M > 1) theta[0] = x[0] * kPi / 2.0;
    for (int j = 1; j < M - 1; ++j) theta[j] = kPi / (4.0 * (1.0 + g)) * (1.0 + 2.0 * g * x[j]);
    dtlz_sphere(f, M, g, [theta](int j) { return theta[j]; });
    mop->feval++;
}

}  // namespace

void dtlz1(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const double g = dtlz1_g(x, mop->nvar, M);
    double p = 0.5 * (1.0 + g);
    for (int i = 0; i < M - 1; ++i) {
        f[M - 1 - i] = p * (1.0 - x[i]);
        p *= x[i];
    }
    f[0] = p;
    mop->feval++;
}

void dtlz2(KIV_MOP* mop, double* f, const double* x) {
    const double g = dtlz2_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return x[j] * kPi / 2.0; });
    mop->feval++;
}

void dtlz3(KIV_MOP* mop, double* f, const double* x) {
    const double g = dtlz1_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return x[j] * kPi / 2.0; });
    mop->feval++;
}

void dtlz4(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kAlpha = 100.0;
    const double g = dtlz2_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return std::pow(x[j], kAlpha) * kPi / 2.0; });
    mop->feval++;
}

void dtlz5(KIV_MOP* mop, double* f, const double* x) {
    dtlz56(mop, f, x, dtlz2_g(x, mop->nvar, mop->nobj));
}

void dtlz6(KIV_MOP* mop, double* f, const double* x) {
    double g = 0.0;
    for (int i = mop->nobj - 1; i < mop->nvar; ++i) g += std::pow(x[i], 0.1);
    dtlz56(mop, f, x, g);
}

void dtlz7(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const int n = mop->nvar;
    const int k = n - M + 1;
    double sum = 0.0;
    for (int i = M - 1; i < n; ++i) sum += x[i];
    const double g = 1.0 + 9.0 * sum / k;
    double h = M;
    for (int m = 0; m < M - 1; ++m) {
        f[m] = x[m];
        h -= (f[m] / (1.0 + g)) * (1.0 + std::sin(3.0 * kPi * f[m]));
    }
    f[M - 1] = (1.0 + g) * h;
    mop->feval++;
}

// ---------------------------------------------------------------------------
// WFG toolkit

double correct_to_01(double v) {
    if (v <= 0.0 && v >= -kEps01) return 0.0;
    if (v >= 1.0 && v <= 1.0 + kEps01) return 1.0;
    return v;
}

double tr_b_poly(double y, double alpha) { return correct_to_01(std::pow(y, alpha)); }

double tr_b_flat(double y, double A, double B, double C) {
    const double t1 = std::min(0.0, std::floor(y - B)) * A * (B - y) / B;
    const double t2 = std::min(0.0, std::floor(C - y)) * (1.0 - A) * (y - C) / (1.0 - C);
    return correct_to_01(A + t1 - t2);
}

double tr_b_param(double y, double u, double A, double B, double C) {
    const double v = A - (1.0 - 2.0 * u) * std::fabs(std::floor(0.5 - u) + A);
    return correct_to_01(std::pow(y, B + (C - B) * v));
}

double tr_s_linear(double y, double A) {
    return correct_to_01(std::fabs(y - A) / std::fabs(std::floor(A - y) + A));
}

double tr_s_decept(double y, double A, double B, double C) {
    const double t1 = std::floor(y - A + B) * (1.0 - C + (A - B) / B) / (A - B);
    const double t2 = std::floor(A + B - y) * (1.0 - C + (1.0 - A - B) / B) / (1.0 - A - B);
    return correct_to_01(1.0 + (std::fabs(y - A) - B) * (t1 + t2 + 1.0 / B));
}

double tr_s_multi(double y, double A, double B, double C) {
    const double q = std::fabs(y - C) / (2.0 * (std::floor(C - y) + C));
    const double t = (4.0 * A + 2.0) * kPi * (0.5 - q);
    return correct_to_01((1.0 + std::cos(t) + 4.0 * B * q * q) / (B + 2.0));
}

double tr_r_sum(const double* y, const double* w, int n) {
    if (n <= 0) return 0.0;
    double num = 0.0;
    double den = 0.0;
    for (int i = 0; i < n; ++i) {
        num += w[i] * y[i];
        den += w[i];
    }
    return correct_to_01(num / den);
}

double tr_r_nonsep(const double* y, int n, int A) {
    if (n <= 0) return 0.0;
    double num = 0.0;
    for (int j = 0; j < n; ++j) {
        num += y[j];
        for (int c = 0; c <= A - 2; ++c) num += std::fabs(y[j] - y[(j + c + 1) % n]);
    }
    const double half = std::ceil(A / 2.0);
    const double den = (static_cast<double>(n) / A) * half * (1.0 + 2.0 * A - 2.0 * half);
    return correct_to_01(num / den);
}

double sh_linear_1(const double* x, int M) {
    double r = 1.0;
    for (int i = 0; i < M - 1; ++i) r *= x[i];
    return correct_to_01(r);
}

double sh_linear_m(const double* x, int M, int m) {
    double r = 1.0;
    for (int i = 0; i < M - m; ++i) r *= x[i];
    return correct_to_01(r * (1.0 - x[M - m]));
}

double sh_linear_M(const double* x, int) { return correct_to_01(1.0 - x[0]); }

double sh_convex_1(const double* x, int M) {
    double r = 1.0;
    for (int i = 0; i < M - 1; ++i) r *= 1.0 - std::cos(x[i] * kPi / 2.0);
    return correct_to_01(r);
}

double sh_convex_m(const double* x, int M, int m) {
    double r = 1.0;
    for (int i = 0; i < M - m; ++i) r *= 1.0 - std::cos(x[i] * kPi / 2.0);
    return correct_to_01(r * (1.0 - std::sin(x[M - m] * kPi / 2.0)));
}

double sh_convex_M(const double* x, int) { return correct_to_01(1.0 - std::sin(x[0] * kPi / 2.0)); }

double sh_concave_1(const double* x, int M) {
    double r = 1.0;
    for (int i = 0; i < M - 1; ++i) r *= std::sin(x[i] * kPi / 2.0);
    return correct_to_01(r);
}

double sh_concave_m(const double* x, int M, int m) {
    double r = 1.0;
    for (int i = 0; i < M - m; ++i) r *= std::sin(x[i] * kPi / 2.0);
    return correct_to_01(r * std::cos(x[M - m] * kPi / 2.0));
}

double sh_concave_M(const double* x, int) { return correct_to_01(std::cos(x[0] * kPi / 2.0)); }

double sh_mixed_M(const double* x, double A, double alpha) {
    const double t = 2.0 * A * kPi;
    return correct_to_01(std::pow(1.0 - x[0] - std::cos(t * x[0] + kPi / 2.0) / t, alpha));
}

double sh_disc_M(const double* x, double A, double alpha, double beta) {
    const double c = std::cos(A * std::pow(x[0], beta) * kPi);
    return correct_to_01(1.0 - std::pow(x[0], alpha) * c * c);
}

namespace {

// h_1 = Π a(x_i) over i < M−1; h_m = Π a(x_i) over i < M−m, times b(x_{M−m}).
// A running product gives every h_m with each factor evaluated once, in the
// order of the single-value shape functions above.
template <double (*Factor)(double), double (*Last)(double)>
void fill_shape(KIV_MOP* mop) {
    const int M = mop->nobj;
    const double* x = mop->xs.data();
    double* h = mop->h.data();
    double p = 1.0;
    for (int i = 0; i < M - 1; ++i) {
        h[M - 1 - i] = correct_to_01(p * Last(x[i]));
        p *= Factor(x[i]);
    }
    h[0] = correct_to_01(p);
}

double linear_factor(double x) { return x; }
double linear_last(double x) { return 1.0 - x; }
double convex_factor(double x) { return 1.0 - std::cos(x * kPi / 2.0); }
double convex_last(double x) { return 1.0 - std::sin(x * kPi / 2.0); }
double concave_factor(double x) { return std::sin(x * kPi / 2.0); }
double concave_last(double x) { return std::cos(x * kPi / 2.0); }

}  // namespace

void sh_linear(KIV_MOP* mop) { fill_shape<linear_factor, linear_last>(mop); }
void sh_convex(KIV_MOP* mop) { fill_shape<convex_factor, convex_last>(mop); }
void sh_concave(KIV_MOP* mop) { fill_shape<concave_factor, concave_last>(mop); }

void calc_x(KIV_MOP* mop) {
    const int M = mop->nobj;
    const double* t = mop->t.data();
    const double tM = t[M - 1];
    for (int i = 0; i < M - 1; ++i) mop->xs[i] = std::max(tM, mop->A[i]) * (t[i] - 0.5) + 0.5;
    mop->xs[M - 1] = tM;
}

void calc_f(KIV_MOP* mop, double* f) {
    const int M = mop->nobj;
    const double xM = mop->xs[M - 1];
    for (int m = 0; m < M; ++m) f[m] = xM + mop->S[m] * mop->h[m];
}

int mallocWFG(KIV_MOP* mop) {
    const int M = mop->nobj;
    const int k = mop->npos;
    const int n = mop->nvar;
    if (M < 2) {
        std::printf("Error, nobj must be greather than 2 in wfg\n");
        return 1;
    }
    if (k <= 0) {
        std::printf("Error, npos must be greather than 1 in wfg\n");
        return 1;
    }
    if (k > n) {
        std::printf("Error, npos must be less than nvar in wfg\n");
        return 1;
    }
    if (k % (M - 1) != 0) {
        std::printf("Error, npos must be in {nobj-1, 2(nobj-1), 3(nobj-1),...} in wfg\n");
        return 1;
    }
    try {
        mop->t.assign(n, 0.0);
        mop->xs.assign(M, 0.0);
        mop->h.assign(M, 0.0);
        mop->S.assign(M, 0.0);
        mop->A.assign(M - 1, 0.0);
        mop->ytmp.assign(n, 0.0);
        mop->wtmp.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        std::printf("Not enough memory in wfg\n");
        return 1;
    }
    for (int m = 0; m < M; ++m) mop->S[m] = 2.0 * (m + 1);
    mop->A[0] = 1.0;
    const bool degenerate = mop->name == "WFG3";
    if (degenerate) std::printf("degenerate wfg3, v %f\n", 0.0);
    for (int i = 1; i < M - 1; ++i) mop->A[i] = degenerate ? 0.0 : 1.0;
    return 0;
}

void freeWFG(KIV_MOP* mop) { release_data(mop); }

namespace {

enum class Weights { Ones, Index };

// r_sum of every position group into t_1..t_{M-1} and of y[k, end) into t_M.
void reduce_sum(KIV_MOP* mop, const double* y, int end, Weights weights) {
    const int M = mop->nobj;
    const int k = mop->npos;
    double* yt = mop->ytmp.data();
    double* wt = mop->wtmp.data();
    const auto group = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            yt[i - from] = y[i];
            wt[i - from] = weights == Weights::Index ? 2.0 * (i + 1) : 1.0;
        }
        return tr_r_sum(yt, wt, to - from);
    };
    for (int m = 1; m <= M - 1; ++m) mop->t[m - 1] = group((m - 1) * k / (M - 1), m * k / (M - 1));
    mop->t[M - 1] = group(k, end);
}

// r_nonsep of every position group (A = k/(M-1)) and of the distance part (A = l).
void reduce_nonsep(KIV_MOP* mop, const double* y) {
    const int M = mop->nobj;
    const int k = mop->npos;
    const int n = mop->nvar;
    double* yt = mop->ytmp.data();
    const auto group = [&](int from, int to, int A) {
        for (int i = from; i < to; ++i) yt[i - from] = y[i];
        return tr_r_nonsep(yt, to - from, A);
    };
    const int A = static_cast<int>(static_cast<double>(k) / (M - 1));
    for (int m = 1; m <= M - 1; ++m) mop->t[m - 1] = group((m - 1) * k / (M - 1), m * k / (M - 1), A);
    mop->t[M - 1] = group(k, n, n - k);
}

void copy_into_t(KIV_MOP* mop, const double* y, int from, int to) {
    double* t = mop->t.data();
    if (y != t)
        for (int i = from; i < to; ++i) t[i] = y[i];
}

constexpr double kParamA = 0.98 / 49.98;
constexpr double kParamB = 0.02;
constexpr double kParamC = 50.0;

// Mean of y[from, to) with unit weights.
double mean_of(KIV_MOP* mop, const double* y, int from, int to) {
    double* wt = mop->wtmp.data();
    for (int i = 0; i < to - from; ++i) wt[i] = 1.0;
    return tr_r_sum(y + from, wt, to - from);
}

template <void (*Shape)(KIV_MOP*)>
void finish(KIV_MOP* mop, double* f) {
    calc_x(mop);
    Shape(mop);
    calc_f(mop, f);
    mop->feval++;
}

}  // namespace

void wfg1_t1(KIV_MOP* mop, const double* y) {
    copy_into_t(mop, y, 0, mop->npos);
    for (int i = mop->npos; i < mop->nvar; ++i) mop->t[i] = tr_s_linear(y[i], 0.35);
}

void wfg1_t2(KIV_MOP* mop, const double* y) {
    copy_into_t(mop, y, 0, mop->npos);
    for (int i = mop->npos; i < mop->nvar; ++i) mop->t[i] = tr_b_flat(y[i], 0.8, 0.75, 0.85);
}

void wfg1_t3(KIV_MOP* mop, const double* y) {
    for (int i = 0; i < mop->nvar; ++i) mop->t[i] = tr_b_poly(y[i], 0.02);
}

void wfg1_t4(KIV_MOP* mop, const double* y) { reduce_sum(mop, y, mop->nvar, Weights::Index); }

void wfg2_t2(KIV_MOP* mop, const double* y) {
    const int k = mop->npos;
    const int half = (mop->nvar - k) / 2;
    copy_into_t(mop, y, 0, k);
    // Writes position k+i-1 after reading k+2i-2 and k+2i-1, so it may run in place.
    for (int i = 1; i <= half; ++i) {
        const double pair[2] = {y[k + 2 * i - 2], y[k + 2 * i - 1]};
        mop->t[k + i - 1] = tr_r_nonsep(pair, 2, 2);
    }
    copy_into_t(mop, y, k + half, mop->nvar);
}

void wfg2_t3(KIV_MOP* mop, const double* y) {
    reduce_sum(mop, y, mop->npos + (mop->nvar - mop->npos) / 2, Weights::Ones);
}

void wfg4_t1(KIV_MOP* mop, const double* y) {
    for (int i = 0; i < mop->nvar; ++i) mop->t[i] = tr_s_multi(y[i], 30.0, 10.0, 0.35);
}

void wfg4_t2(KIV_MOP* mop, const double* y) { reduce_sum(mop, y, mop->nvar, Weights::Ones); }

void wfg5_t1(KIV_MOP* mop, const double* y) {
    for (int i = 0; i < mop->nvar; ++i) mop->t[i] = tr_s_decept(y[i], 0.35, 0.001, 0.05);
}

void wfg6_t2(KIV_MOP* mop, const double* y) { reduce_nonsep(mop, y); }

void wfg7_t1(KIV_MOP* mop, const double* y) {
    const int n = mop->nvar;
    // Ascending: u of position i reads only positions after i, not yet rewritten.
    for (int i = 0; i < mop->npos; ++i) mop->t[i] = tr_b_param(y[i], mean_of(mop, y, i + 1, n), kParamA, kParamB, kParamC);
    copy_into_t(mop, y, mop->npos, n);
}

void wfg8_t1(KIV_MOP* mop, const double* y) {
    const int k = mop->npos;
    copy_into_t(mop, y, 0, k);
    // Descending: u of position i reads only positions before i, not yet rewritten.
    for (int i = mop->nvar - 1; i >= k; --i) mop->t[i] = tr_b_param(y[i], mean_of(mop, y, 0, i), kParamA, kParamB, kParamC);
}

void wfg9_t1(KIV_MOP* mop, const double* y) {
    const int n = mop->nvar;
    for (int i = 0; i < n - 1; ++i) mop->t[i] = tr_b_param(y[i], mean_of(mop, y, i + 1, n), kParamA, kParamB, kParamC);
    copy_into_t(mop, y, n - 1, n);
}

void wfg9_t2(KIV_MOP* mop, const double* y) {
    const int k = mop->npos;
    for (int i = 0; i < k; ++i) mop->t[i] = tr_s_decept(y[i], 0.35, 0.001, 0.05);
    for (int i = k; i < mop->nvar; ++i) mop->t[i] = tr_s_multi(y[i], 30.0, 95.0, 0.35);
}

void wfg1(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg1_t2(mop, t);
    wfg1_t3(mop, t);
    wfg1_t4(mop, t);
    calc_x(mop);
    sh_convex(mop);
    mop->h[mop->nobj - 1] = sh_mixed_M(mop->xs.data(), 5.0, 1.0);
    calc_f(mop, f);
    mop->feval++;
}

void wfg2(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg2_t2(mop, t);
    wfg2_t3(mop, t);
    calc_x(mop);
    sh_convex(mop);
    mop->h[mop->nobj - 1] = sh_disc_M(mop->xs.data(), 5.0, 1.0, 1.0);
    calc_f(mop, f);
    mop->feval++;
}

void wfg3(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg2_t2(mop, t);
    wfg2_t3(mop, t);
    finish<sh_linear>(mop, f);
}

void wfg4(KIV_MOP* mop, double* f, const double* x) {
    wfg4_t1(mop, x);
    wfg4_t2(mop, mop->t.data());
    finish<sh_concave>(mop, f);
}

void wfg5(KIV_MOP* mop, double* f, const double* x) {
    wfg5_t1(mop, x);
    wfg4_t2(mop, mop->t.data());
    finish<sh_concave>(mop, f);
}

void wfg6(KIV_MOP* mop, double* f, const double* x) {
    wfg1_t1(mop, x);
    wfg6_t2(mop, mop->t.data());
    finish<sh_concave>(mop, f);
}

void wfg7(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg7_t1(mop, x);
    wfg1_t1(mop, t);
    wfg4_t2(mop, t);
    finish<sh_concave>(mop, f);
}

void wfg8(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg8_t1(mop, x);
    wfg1_t1(mop, t);
    wfg4_t2(mop, t);
    finish<sh_concave>(mop, f);
}

void wfg9(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg9_t1(mop, x);
    wfg9_t2(mop, t);
    wfg6_t2(mop, t);
    finish<sh_concave>(mop, f);
}

// ---------------------------------------------------------------------------
// UF (CEC 2009)

namespace {

// Sums of the two-objective index sets: J1 odd j >= 3, J2 even j >= 2.
struct Sums2 {
    double s1 = 0.0, s2 = 0.0;
    double p1 = 1.0, p2 = 1.0;
    int c1 = 0, c2 = 0;
};

// y_j = x_j − sin(6π·x_1 + j·π/n)
inline double uf_y2(const double* x, int j, int n) { return x[j - 1] - std::sin(6.0 * kPi * x[0] + j * kPi / n); }

// y_j = x_j − 2·x_2·sin(2π·x_1 + j·π/n)
inline double uf_y3(const double* x, int j, int n) {
    return x[j - 1] - 2.0 * x[1] * std::sin(2.0 * kPi * x[0] + j * kPi / n);
}

template <typename Term>
Sums2 uf_sums2(int n, Term term) {
    Sums2 s;
    for (int j = 2; j <= n; ++j) {
        const double v = term(j);
        if (j % 2 == 1) {
            s.s1 += v;
            s.c1++;
        } else {
            s.s2 += v;
            s.c2++;
        }
    }
    return s;
}

// Sum of squares and product of cos(20·y_j·π/√j) per set (UF3, UF6).
template <typename Y>
Sums2 uf_sums2_prod(int n, Y yfun) {
    Sums2 s;
    for (int j = 2; j <= n; ++j) {
        const double y = yfun(j);
        const double p = std::cos(20.0 * y * kPi / std::sqrt(static_cast<double>(j)));
        if (j % 2 == 1) {
            s.s1 += y * y;
            s.p1 *= p;
            s.c1++;
        } else {
            s.s2 += y * y;
            s.p2 *= p;
            s.c2++;
        }
    }
    return s;
}

struct Sums3 {
    double s[3] = {0.0, 0.0, 0.0};
    int c[3] = {0, 0, 0};
};

// J1: j mod 3 = 1, J2: j mod 3 = 2, J3: j mod 3 = 0, j from 3.
template <typename Term>
Sums3 uf_sums3(int n, Term term) {
    Sums3 s;
    for (int j = 3; j <= n; ++j) {
        const int set = (j % 3 + 2) % 3;  // 1 -> 0, 2 -> 1, 0 -> 2
        s.s[set] += term(j);
        s.c[set]++;
    }
    return s;
}

}  // namespace

void uf1(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = uf_sums2(n, [&](int j) { return sq(uf_y2(x, j, n)); });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - std::sqrt(x[0]) + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void uf2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double x1 = x[0];
    const Sums2 s = uf_sums2(n, [&](int j) {
        const double a = 0.3 * x1 * x1 * std::cos(24.0 * kPi * x1 + 4.0 * j * kPi / n) + 0.6 * x1;
        const double phase = 6.0 * kPi * x1 + j * kPi / n;
        const double y = x[j - 1] - a * (j % 2 == 1 ? std::cos(phase) : std::sin(phase));
        return y * y;
    });
    f[0] = x1 + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - std::sqrt(x1) + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void uf3(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double x1 = x[0];
    const Sums2 s = uf_sums2_prod(n, [&](int j) {
        return x[j - 1] - std::pow(x1, 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)));
    });
    f[0] = x1 + 2.0 * (4.0 * s.s1 - 2.0 * s.p1 + 2.0) / s.c1;
    f[1] = 1.0 - std::sqrt(x1) + 2.0 * (4.0 * s.s2 - 2.0 * s.p2 + 2.0) / s.c2;
    mop->feval++;
}

void uf4(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = uf_sums2(n, [&](int j) {
        const double a = std::fabs(uf_y2(x, j, n));
        return a / (1.0 + std::exp(2.0 * a));
    });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - x[0] * x[0] + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void uf5(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kN = 10.0;
    constexpr double kE = 0.1;
    const int n = mop->nvar;
    const Sums2 s = uf_sums2(n, [&](int j) {
        const double y = uf_y2(x, j, n);
        return 2.0 * y * y - std::cos(4.0 * kPi * y) + 1.0;
    });
    const double b = (0.5 / kN + kE) * std::fabs(std::sin(2.0 * kN * kPi * x[0]));
    f[0] = x[0] + b + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - x[0] + b + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void uf6(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = uf_sums2_prod(n, [&](int j) { return uf_y2(x, j, n); });
    const double b = std::max(0.0, 0.7 * std::sin(4.0 * kPi * x[0]));
    f[0] = x[0] + b + 2.0 * (4.0 * s.s1 - 2.0 * s.p1 + 2.0) / s.c1;
    f[1] = 1.0 - x[0] + b + 2.0 * (4.0 * s.s2 - 2.0 * s.p2 + 2.0) / s.c2;
    mop->feval++;
}

void uf7(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = uf_sums2(n, [&](int j) { return sq(uf_y2(x, j, n)); });
    const double r = std::pow(x[0], 0.2);
    f[0] = r + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - r + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

namespace {

void uf8_front(double* f, const double* x, const Sums3& s) {
    f[0] = std::cos(0.5 * kPi * x[0]) * std::cos(0.5 * kPi * x[1]) + 2.0 * s.s[0] / s.c[0];
    f[1] = std::cos(0.5 * kPi * x[0]) * std::sin(0.5 * kPi * x[1]) + 2.0 * s.s[1] / s.c[1];
    f[2] = std::sin(0.5 * kPi * x[0]) + 2.0 * s.s[2] / s.c[2];
}

}  // namespace

void uf8(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    uf8_front(f, x, uf_sums3(n, [&](int j) { return sq(uf_y3(x, j, n)); }));
    mop->feval++;
}

void uf9(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kE = 0.1;
    const int n = mop->nvar;
    const Sums3 s = uf_sums3(n, [&](int j) { return sq(uf_y3(x, j, n)); });
    const double g = std::max(0.0, (1.0 + kE) * (1.0 - 4.0 * sq(2.0 * x[0] - 1.0)));
    f[0] = 0.5 * (g + 2.0 * x[0]) * x[1] + 2.0 * s.s[0] / s.c[0];
    f[1] = 0.5 * (g - 2.0 * x[0] + 2.0) * x[1] + 2.0 * s.s[1] / s.c[1];
    f[2] = 1.0 - x[1] + 2.0 * s.s[2] / s.c[2];
    mop->feval++;
}

void uf10(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    uf8_front(f, x, uf_sums3(n, [&](int j) {
                  const double y = uf_y3(x, j, n);
                  return 4.0 * y * y - std::cos(8.0 * kPi * y) + 1.0;
              }));
    mop->feval++;
}

// ---------------------------------------------------------------------------
// Classic problems

namespace {
constexpr double kThird = 0.3333333333333333;
}

void fon1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 1.0 - std::exp(-sq(x[0] - 1.0) - sq(x[1] + 1.0));
    f[1] = 1.0 - std::exp(-sq(x[0] + 1.0) - sq(x[1] - 1.0));
    mop->feval++;
}

void fon2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double c = 1.0 / std::sqrt(static_cast<double>(n));
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        s1 += sq(x[i] - c);
        s2 += sq(x[i] + c);
    }
    f[0] = 1.0 - std::exp(-s1);
    f[1] = 1.0 - std::exp(-s2);
    mop->feval++;
}

void kur(KIV_MOP* mop, double* f, const double* x) {
    f[0] = -10.0 * (std::exp(-0.2 * std::sqrt(x[0] * x[0] + x[1] * x[1])) +
                    std::exp(-0.2 * std::sqrt(x[1] * x[1] + x[2] * x[2])));
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += std::pow(std::fabs(x[i]), 0.8) + 5.0 * std::sin(std::pow(x[i], 3.0));
    f[1] = s;
    mop->feval++;
}

void lau(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + x[1] * x[1];
    f[1] = sq(x[0] + 2.0) + x[1] * x[1];
    mop->feval++;
}

void lis(KIV_MOP* mop, double* f, const double* x) {
    f[0] = std::pow(x[0] * x[0] + x[1] * x[1], 0.125);
    f[1] = std::pow(sq(x[0] - 0.5) + sq(x[1] - 0.5), 0.25);
    mop->feval++;
}

void mur(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 2.0 * std::sqrt(x[0]);
    f[1] = x[0] * (1.0 - x[1]) + 5.0;
    mop->feval++;
}

void pol(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kA1 = 0.8736485623140641;
    constexpr double kA2 = 2.7485724432686394;
    const double b1 = 0.5 * std::sin(x[0]) - 2.0 * std::cos(x[0]) + std::sin(x[1]) - 1.5 * std::cos(x[1]);
    const double b2 = 1.5 * std::sin(x[0]) - std::cos(x[0]) + 2.0 * std::sin(x[1]) - 0.5 * std::cos(x[1]);
    f[0] = 1.0 + sq(kA1 - b1) + sq(kA2 - b2);
    f[1] = sq(x[0] + 3.0) + sq(x[1] + 1.0);
    mop->feval++;
}

void qua(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        s1 += x[i] * x[i] - 10.0 * std::cos(2.0 * kPi * x[i]) + 10.0;
        const double z = x[i] - 1.5;
        s2 += z * z - 10.0 * std::cos(2.0 * kPi * z) + 10.0;
    }
    f[0] = std::pow((1.0 / n) * s1, 0.25);
    f[1] = std::pow((1.0 / n) * s2, 0.25);
    mop->feval++;
}

void ren1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = 1.0 / (x[0] * x[0] + x[1] * x[1] + 1.0);
    f[1] = x[0] * x[0] + 3.0 * x[1] * x[1] + 1.0;
    mop->feval++;
}

void ren2(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] + x[1] + 1.0;
    f[1] = x[0] * x[0] + 2.0 * x[1] - 1.0;
    mop->feval++;
}

void sch1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0];
    f[1] = sq(x[0] - 2.0);
    mop->feval++;
}

void sch2(KIV_MOP* mop, double* f, const double* x) {
    const double v = x[0];
    if (v <= 1.0)
        f[0] = -v;
    else if (v <= 3.0)
        f[0] = v - 2.0;
    else if (v <= 4.0)
        f[0] = 4.0 - v;
    else
        f[0] = v - 4.0;
    f[1] = sq(v - 5.0);
    mop->feval++;
}

void vie1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + sq(x[1] - 1.0);
    f[1] = x[0] * x[0] + sq(x[1] + 1.0) + 1.0;
    f[2] = sq(x[0] - 1.0) + x[1] * x[1] + 2.0;
    mop->feval++;
}

void vie2(KIV_MOP* mop, double* f, const double* x) {
    f[0] = sq(x[0] - 2.0) / 2.0 + sq(x[1] + 1.0) / 13.0 + 3.0;
    f[1] = sq(x[0] + x[1] - 3.0) / 36.0 + sq(-x[0] + x[1] + 2.0) / 8.0 - 17.0;
    f[2] = sq(x[0] + 2.0 * x[1] - 1.0) / 175.0 + sq(2.0 * x[1] - x[0]) / 17.0 - 13.0;
    mop->feval++;
}

void vie3(KIV_MOP* mop, double* f, const double* x) {
    const double r = x[0] * x[0] + x[1] * x[1];
    f[0] = 0.5 * r + std::sin(r);
    f[1] = sq(3.0 * x[0] - 2.0 * x[1] + 4.0) / 8.0 + sq(x[0] - x[1] + 1.0) / 27.0 + 15.0;
    f[2] = 1.0 / (r + 1.0) - 1.1 * std::exp(-r);
    mop->feval++;
}

void deb1(KIV_MOP* mop, double* f, const double* x) {
    const double g = 1.0 + x[1] * x[1];
    f[0] = x[0];
    f[1] = x[0] <= g ? g * (1.0 - sq(x[0] / g)) : 0.0;
    mop->feval++;
}

void deb2(KIV_MOP* mop, double* f, const double* x) {
    const double g = 1.0 + 10.0 * x[1];
    const double r = x[0] / g;
    f[0] = x[0];
    f[1] = g * (1.0 - r * r - r * std::sin(12.0 * kPi * x[0]));
    mop->feval++;
}

void deb3(KIV_MOP* mop, double* f, const double* x) {
    const double f1 = 1.0 - std::exp(-4.0 * x[0]) * std::pow(std::sin(10.0 * kPi * x[0]), 4.0);
    const double g = 1.0 + x[1] * x[1];
    f[0] = f1;
    f[1] = f1 <= g ? g * (1.0 - std::pow(f1 / g, 10.0)) : 0.0;
    mop->feval++;
}

void oka1(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kCos = 0.9659258262890683;
    constexpr double kSin = 0.25881904510252074;
    constexpr double kSqrt2Pi = 2.5066282746310002;
    const double u = kCos * x[0] - kSin * x[1];
    const double v = kSin * x[0] + kCos * x[1];
    f[0] = u;
    f[1] = kSqrt2Pi - std::sqrt(std::fabs(u)) + 2.0 * std::pow(std::fabs(v - 3.0 * std::cos(u) - 3.0), kThird);
    mop->feval++;
}

void oka2(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kFourPi2 = 39.47841760435743;
    f[0] = x[0];
    f[1] = 1.0 - sq(x[0] + kPi) / kFourPi2 + std::pow(std::fabs(x[1] - 5.0 * std::cos(x[0])), kThird) +
           std::pow(std::fabs(x[2] - 5.0 * std::sin(x[0])), kThird);
    mop->feval++;
}

void bnh1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0] + x[1] * x[1];
    f[1] = sq(x[0] - 5.0) + sq(x[1] - 5.0);
    mop->feval++;
}

void bnh3(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] - 1000000.0;
    f[1] = x[1] - 0.000002;
    f[2] = x[0] * x[1] - 2.0;
    mop->feval++;
}

void sdd(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const int M = mop->nobj;
    for (int m = 0; m < M; ++m) {
        const auto target = [m](int i) {
            if (m == 0) return 1.0;
            if (m == 1) return -1.0;
            return (i / (m - 1)) % 2 == 0 ? 1.0 : -1.0;
        };
        const double d = x[m] - target(m);
        double v = d * d * d * d;
        for (int i = 0; i < n; ++i)
            if (i != m) v += sq(x[i] - target(i));
        f[m] = v;
    }
    mop->feval++;
}

void stz1(KIV_MOP* mop, double* f, const double* x) {
    f[0] = sq(x[0] - 1.0) + x[1] * x[1];
    f[1] = x[0] * x[0] + sq(x[1] - 1.0);
    mop->feval++;
}

void stz2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double d = x[0] - 1.0;
    double s1 = d * d * d * d;
    for (int i = 1; i < n; ++i) s1 += sq(x[i] - 1.0);
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) s2 += sq(x[i] + 1.0);
    f[0] = s1;
    f[1] = s2;
    mop->feval++;
}

void stz3(KIV_MOP* mop, double* f, const double* x) {
    const double a = std::sqrt(1.0 + sq(x[0] + x[1]));
    const double b = std::sqrt(1.0 + sq(x[0] - x[1]));
    const double e = 0.85 * std::exp(-sq(x[0] - x[1]));
    f[0] = 0.5 * (x[0] + a + b - x[1]) + e;
    f[1] = 0.5 * (a + b - x[0] + x[1]) + e;
    mop->feval++;
}

// ---------------------------------------------------------------------------
// Knapsack row

// Real-coded operators (TARKU2's SBX and polynomial mutation) leave values
// between 0 and 1; the row reads a value of at least 0.5 as a packed item,
// as ZDT5 does, and hands the module the rounded string.
void knapsack_mop(KIV_MOP* mop, double* f, const double* x) {
    double* bits = mop->ytmp.data();
    for (int j = 0; j < mop->nvar; ++j) bits[j] = x[j] >= 0.5 ? 1.0 : 0.0;
    knapsack(f, bits);
    mop->feval++;
}

void knapsack_mopRange(KIV_MOP* mop) { knapsackRange(mop->xmin.data(), mop->xmax.data()); }
