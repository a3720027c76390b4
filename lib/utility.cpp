/*
 * Turns a function name into one of seven scalarizing functions, which reduce objective values f
 * and weights w to a single number. Allocation fills the record with the objective count, the
 * matching pointer and the lower-case name, after which fn can be called with that same record.
 * The functions take the vector length from the record, and only the pbi one uses its work vector.
 * Freeing resets the record to its defaults.
 */
#include <kiv/lib/utility.h>

#include <cmath>
#include <new>

#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>

namespace {

struct Entry {
    const char* name;
    KIV_ScalarFn fn;
};

// Matched in this order; note "least_square" against the function's name.
constexpr Entry kTable[] = {
    {"asf", KIV_Utility_asf},
    {"weighted_sum", KIV_Utility_weighted_sum},
    {"least_square", KIV_Utility_least_squares},
    {"tchebycheff", KIV_Utility_tchebycheff},
    {"aug_tchebycheff", KIV_Utility_aug_tchebycheff},
    {"mod_tchebycheff", KIV_Utility_mod_tchebycheff},
    {"pbi", KIV_Utility_pbi},
};

}  // namespace

void KIV_Utility_alloc(KIV_Utility* utl, int nobj, const char* name) {
    utl->nobj = nobj;
    utl->fn = nullptr;
    // A null name becomes an empty string, which matches no entry and so reaches the fatal error
    // below.
    std::string lower = name != nullptr ? name : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const Entry& e : kTable) {
        if (lower == e.name) {
            utl->fn = e.fn;
            break;
        }
    }
    if (utl->fn == nullptr) kiv::fatalf("Error, unknown function %s.\n", lower.c_str());
    if (lower == "pbi") {
        try {
            utl->buf.assign(nobj > 0 ? static_cast<std::size_t>(nobj) : 0, 0.0);
        } catch (const std::bad_alloc&) {
            // Cleared first, so the record does not keep a function whose buffer could not be
            // obtained.
            utl->fn = nullptr;
            kiv::fatal("Not enough memory in utility\n");
        }
    }
    // Moved last, because the table search and the pbi test still read lower.
    utl->name = std::move(lower);
}

void KIV_Utility_free(KIV_Utility* utl) {
    *utl = KIV_Utility{};
}

double KIV_Utility_asf(KIV_Utility* utl, const double* w, const double* f) {
    double m = 0.0;
    for (int j = 0; j < utl->nobj; ++j) {
        // A zero weight counts as 0.01 to avoid dividing by zero: f = 2 with w = 0 gives 200.
        const double t = std::fabs(f[j]) / (w[j] == 0.0 ? 0.01 : w[j]);
        if (t > m) m = t;
    }
    return m;
}

double KIV_Utility_weighted_sum(KIV_Utility* utl, const double* w, const double* f) {
    double s = 0.0;
    for (int j = 0; j < utl->nobj; ++j) s += w[j] * f[j];
    return s;
}

double KIV_Utility_least_squares(KIV_Utility* utl, const double* w, const double* f) {
    double s = 0.0;
    for (int j = 0; j < utl->nobj; ++j) s += (w[j] * f[j]) * f[j];
    return std::sqrt(s);
}

double KIV_Utility_tchebycheff(KIV_Utility* utl, const double* w, const double* f) {
    double m = -KIV_MAXD;
    for (int j = 0; j < utl->nobj; ++j) {
        // The tiny substitute keeps a zero-weighted objective in the maximum, so it can still
        // separate otherwise equal vectors.
        const double t = std::fabs(f[j]) * (w[j] == 0.0 ? 0.000001 : w[j]);
        if (t > m) m = t;
    }
    return m;
}

double KIV_Utility_aug_tchebycheff(KIV_Utility* utl, const double* w, const double* f) {
    double m = 0.0, s = 0.0;
    for (int j = 0; j < utl->nobj; ++j) {
        const double t = w[j] * f[j];
        if (t > m) m = t;
        s += f[j];
    }
    // For w = (0.5, 0.5) and f = (2, 4) the maximum is 2 and the unweighted sum 6, giving 2.06.
    return m + 0.01 * s;
}

double KIV_Utility_mod_tchebycheff(KIV_Utility* utl, const double* w, const double* f) {
    // The sum must be complete before the second loop, since each term includes it. With the same
    // w and f, the larger term is (4 + 0.06) * 0.5 = 2.03.
    double s = 0.0;
    for (int j = 0; j < utl->nobj; ++j) s += f[j];
    double m = 0.0;
    for (int j = 0; j < utl->nobj; ++j) {
        const double t = (f[j] + 0.01 * s) * w[j];
        if (t > m) m = t;
    }
    return m;
}

double KIV_Utility_pbi(KIV_Utility* utl, const double* w, const double* f) {
    const int n = utl->nobj;
    if (n <= 0) return 0.0;
    double nw = 0.0;
    for (int j = 0; j < n; ++j) nw += w[j] * w[j];
    nw = std::sqrt(nw);
    double d1 = 0.0;
    for (int j = 0; j < n; ++j) d1 += (f[j] * w[j]) / nw;
    d1 = std::fabs(d1);
    // The perpendicular component goes to buf when the record has one.
    double* buf = utl->buf.size() >= static_cast<std::size_t>(n) ? utl->buf.data() : nullptr;
    double d2 = 0.0;
    for (int j = 0; j < n; ++j) {
        // Removes the part of f along w, whose length is d1. For w = (1, 0) and f = (3, 4), d1 is
        // 3, d2 is 4 and the result 23.
        const double p = f[j] - (w[j] * d1) / nw;
        if (buf != nullptr) buf[j] = p;
        d2 += p * p;
    }
    d2 = std::sqrt(d2);
    return 5.0 * d2 + d1;
}
