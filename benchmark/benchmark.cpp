// The benchmark registry: the count rules of every problem and the set-up of a
// problem record from its name and the parameter file.
#include <kiv/benchmark/benchmark.h>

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
#include <kiv/lib/text.h>

namespace {

// Registry row: count rules of one problem.
struct Row {
    // Must be upper case: lookup compares it in full with the upper-cased request, so UF1 does not
    // match UF10.
    const char* name;
    KIV_Eval f;
    // Called once the counts are stored and both bound vectors have nvar entries, because it
    // writes them by index.
    void (*range)(KIV_MOP*);
    // A fixed count replaces the configured one with a warning; for a scalable row a configured 0
    // means 3, or 2 for the knapsack.
    int nobj;    // > 0 fixed; 0 scalable
    // The value -1 is not tested itself: it merely fails the > 0 test, and the DTLZ name prefix
    // later selects the rule.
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

// Searching backwards from position 0 can only match at the start, so the rest of the string is
// not scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A refused configuration leaves the record empty, as it was handed in; the
// knapsack instance is released only when this configuration made it.
[[noreturn]] void refuse(KIV_MOP* mop, const std::string& message, bool made_knapsack = false) {
    // Comes before the fatal call, which does not return, so nothing after it could release the
    // instance.
    if (made_knapsack) freeKnapsack();
    *mop = KIV_MOP{};
    kiv::fatal(message);
}

}  // namespace

// Resolves the configured counts against the registry row, checks them, and only then sizes the
// vectors and calls the row's range function. A zero count asks for the default. Refusals go
// through refuse(), which does not return, so the code after each check may rely on it. For the
// knapsack an instance is also made in module-wide storage, which KIV_Benchmark_free releases.
void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name) {
    mop->name = name;
    KIV_to_upper(&mop->name);
    // Refers to the record's own name, which refuse() clears; messages that use it are therefore
    // formatted into a string before the call.
    const std::string& uname = mop->name;

    KIV_Parser* parser = param != nullptr ? param->parser.get() : nullptr;
    KIV_Debug* dbg = param != nullptr ? param->dbg.get() : nullptr;
    // Reports failure both for a missing key and for a missing parser, so a null param ends in the
    // nvar refusal below.
    const auto get_int = [&](int* out, const char* key) {
        return parser != nullptr && KIV_Parser_get_int(parser, out, key) != 0;
    };

    int nvar = 0;
    int nobj = 0;
    int npos = 0;
    // The key follows the name as typed: "WFG4" reads nvar_wfg, "wfg4" reads nvar.
    const bool wfg_key = std::strncmp(name, "WFG", 3) == 0;
    // All three keys must be present, even for a problem with fixed counts; their values may be 0.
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
    // A row with a fixed count wins over the file: ZDT1 with nobj = 5 still gets 2 objectives.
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
        // For example, ZDT1 with nvar = 0 gets 30 variables. DTLZ rows may pass through here too,
        // but their count is replaced just below.
        nvar = row->defvar;
    }

    // The derived counts are formed in 64 bits: a huge nobj must be refused, not wrap.
    constexpr long long kMaxCount = std::numeric_limits<int>::max();
    if (starts_with(uname, "DTLZ")) {
        // The configured nvar is ignored for this family: DTLZ1 with 3 objectives gets 5 + 3 - 1 =
        // 7. With nobj = 2147483647, DTLZ2 would need 2147483656, which is refused.
        const long long count = static_cast<long long>(row->defvar) + nobj - 1;
        if (count > kMaxCount) refuse(mop, "Error, invalid reference to the number of variables or objectives.");
        nvar = static_cast<int>(count);
        KIV_Debug_printf(dbg, "Benchmark: warning, fixed number of variables (%d) in %s test problem.", nvar,
                         uname.c_str());
    }

    if (starts_with(uname, "WFG") && npos == 0) {
        // Gives 4 for both 2 and 3 objectives, and 8 for 5. Only a configured 0 is replaced;
        // another npos is kept as given.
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
        // The three-objective rows UF8 to UF10 need 5 variables, the two-objective ones 3.
        const int least = row->nobj == 3 ? 5 : 3;
        if (nvar < least)
            refuse(mop, kiv::format("Error, %s needs at least %d variables (nvar = %d).", uname.c_str(), least, nvar));
    }
    if ((uname == "ZDT1" || uname == "ZDT2" || uname == "ZDT3" || uname == "ZDT6") && nvar < 2)
        refuse(mop, kiv::format("Error, %s needs at least 2 variables (nvar = %d).", uname.c_str(), nvar));
    // Objective m of sdd reads x[m] directly, so with more objectives than variables it would read
    // past the end of x.
    if (uname == "SDD" && nobj > nvar)
        refuse(mop, kiv::format("Error, SDD needs at least as many variables as objectives (nvar = %d, nobj = %d).",
                                nvar, nobj));

    if (uname == "DTLZ5" || uname == "DTLZ6") {
        try {
            // nobj is at least 1 here, since negatives were refused and 0 became 3, so the size
            // cannot drop below zero.
            mop->t.assign(static_cast<std::size_t>(nobj - 1), 0.0);
        } catch (const std::bad_alloc&) {
            refuse(mop, "Not enough memory in benchmark");
        }
    }

    // 0 marks a binary string and 1 real-valued variables; nbits below follows from it.
    mop->coding = starts_with(uname, "ZDT5") || starts_with(uname, "KNAPSACK") ? 0 : 1;

    if (is_knapsack) {
        std::string weights;
        std::string profits;
        const bool has_weights = parser != nullptr && KIV_Parser_get_char(parser, &weights, "knapsack_weights");
        const bool has_profits = parser != nullptr && KIV_Parser_get_char(parser, &profits, "knapsack_profits");
        int seed = kKnapsackDefaultSeed;
        KIV_Rand rand;
        // The generator is seeded when at least one of the two files is not named. The result of
        // get_int is ignored on purpose of the default: without the key, seed stays 1.
        if (!has_weights || !has_profits) {
            get_int(&seed, "knapsack_seed");
            KIV_Rand_alloc(&rand, dbg, static_cast<std::uint64_t>(seed));
        }
        // Starts as failure, so only an explicit 0 from the module counts as success.
        int status = 1;
        try {
            status = mallocKnapsack(&rand, nvar, nobj, has_weights ? weights.c_str() : nullptr,
                                    has_profits ? profits.c_str() : nullptr);
        } catch (const kiv::FatalError& e) {
            // Released by hand on this path, because refuse() does not return to the call below.
            KIV_Rand_free(&rand);
            refuse(mop, e.what(), true);  // the file reader's message
        }
        KIV_Rand_free(&rand);
        if (status != 0) refuse(mop, "", true);
        // The dimension the module ends up with decides the number of objectives. This must
        // precede the assignment to mop->nobj, or the record would disagree with the instance.
        if (knapsack_data::_dimension != nobj) {
            KIV_Debug_printf(dbg, "Benchmark: warning, the knapsack files hold %d knapsacks, not %d; using %d objectives.",
                             knapsack_data::_dimension, nobj, knapsack_data::_dimension);
            nobj = knapsack_data::_dimension;
        }
        // One entry per variable; knapsack_mop overwrites it at each evaluation, so evaluations
        // that share a record must not overlap.
        mop->ytmp.assign(static_cast<std::size_t>(nvar), 0.0);  // the rounded string
    }

    // Stored only now, when no later rule can change the counts; the range function and the WFG
    // set-up receive the record and need them in place.
    mop->nobj = nobj;
    mop->nvar = nvar;
    mop->npos = npos;
    mop->ncon = 0;
    // The binary operators read the string length from nbits; each variable is one bit.
    mop->nbits = mop->coding == 0 ? nvar : 0;

    // Sized before the range call, which assigns elements and does not grow the vectors.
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

// The name decides whether the module's instance is released, so it has to be read before the
// record is reset. That instance is shared by the whole module and not held in the record, so
// freeing one knapsack record ends it for any other.
void KIV_Benchmark_free(KIV_MOP* mop) {
    if (starts_with(mop->name, "KNAPSACK")) freeKnapsack();
    *mop = KIV_MOP{};
}

// ---------------------------------------------------------------------------
// Knapsack row

// Real-coded operators (TARKU2's SBX and polynomial mutation) leave values
// between 0 and 1; the row reads a value of at least 0.5 as a packed item,
// as ZDT5 does, and hands the module the rounded string.
void knapsack_mop(KIV_MOP* mop, double* f, const double* x) {
    double* bits = mop->ytmp.data();
    // 0.5 itself counts as packed and 0.49 does not. The caller's x is left as it was; only the
    // scratch copy is rounded.
    for (int j = 0; j < mop->nvar; ++j) bits[j] = x[j] >= 0.5 ? 1.0 : 0.0;
    knapsack(f, bits);
    mop->feval++;
}

// No length is passed, so the module has to know the number of items already: the instance must be
// made before this runs.
void knapsack_mopRange(KIV_MOP* mop) { knapsackRange(mop->xmin.data(), mop->xmax.data()); }
