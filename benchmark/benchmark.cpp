// The benchmark registry: the count rules of every problem and the set-up of a
// problem record from its name and the parameter file.
#include <kiv/benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <limits>
#include <new>
#include <string>

#include <kiv/benchmark/knapsack.h>
#include <kiv/framework/evaluator.h>
#include <kiv/framework/param.h>
#include <kiv/framework/plugin.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/random.h>
#include <kiv/lib/text.h>

namespace {

using namespace kiv::detail;  // the families' front plans

// Registry row: count rules of one problem and its front plan.
struct Row {
    // Stored in upper case: the lookups upper-case the wanted name and compare exactly, so a row
    // with a lower-case letter would never be found.
    const char* name;
    KIV_Eval f;
    // Gets nothing but the record, so it runs only after the counts are stored and xmin and xmax
    // have been sized to nvar.
    void (*range)(KIV_MOP*);
    int nobj;    // > 0 fixed; 0 scalable
    // Two negative marks are in use. No test looks for -1 itself: those rows are picked out by the
    // name prefix DTLZ, and their count is always recomputed. The mark -2 is tested directly and
    // keeps a positive nvar from the parameter file.
    int nvar;    // > 0 fixed; 0 scalable; -1 DTLZ rule
    int defvar;  // default when scalable, k for the DTLZ rows
    KIV_FrontFn front;  // its Pareto front for refront (nullptr: not known)
    // Constrained rows: the constraint function and count (-1: one per objective),
    // and the least nvar under which a formula would read past x or divide by zero.
    KIV_Con con = nullptr;
    // Unconstrained rows leave out con and ncon and so report 0 constraints. The -1 is replaced by
    // nobj once that count is final: C3-DTLZ1 with 4 objectives gets 4 constraints.
    int ncon = 0;
    // Compared with nvar after defaults are applied. A row that leaves it at 0 can't be refused by
    // that comparison, because negative counts are turned away earlier.
    int minvar = 0;
};

// Row order matters: lookup takes the first match.
constexpr Row kRows[] = {
    {"FON1", fon1, fon1Range, 2, 2, 0, fon1_front},
    {"FON2", fon2, fon2Range, 2, 0, 10, fon2_front},
    {"KUR", kur, kurRange, 2, 3, 0, nullptr},
    {"LAU", lau, lauRange, 2, 2, 0, lau_front},
    {"LIS", lis, lisRange, 2, 2, 0, lis_front},
    {"MUR", mur, murRange, 2, 2, 0, mur_front},
    {"POL", pol, polRange, 2, 2, 0, nullptr},
    {"QUA", qua, quaRange, 2, 0, 16, nullptr},
    {"REN1", ren1, renRange, 2, 2, 0, ren1_front},
    {"REN2", ren2, renRange, 2, 2, 0, ren2_front},
    {"SCH1", sch1, sch1Range, 2, 1, 0, sch1_front},
    {"SCH2", sch2, sch2Range, 2, 1, 0, sch2_front},
    {"VIE1", vie1, vie1Range, 3, 2, 0, vie1_front},
    {"VIE2", vie2, vie2Range, 3, 2, 0, vie2_front},
    {"VIE3", vie3, vie3Range, 3, 2, 0, nullptr},
    {"DEB1", deb1, debRange, 2, 2, 0, deb1_front},
    {"DEB2", deb2, debRange, 2, 2, 0, deb2_front},
    {"DEB3", deb3, debRange, 2, 2, 0, deb3_front},
    {"OKA1", oka1, oka1Range, 2, 2, 0, oka1_front},
    {"OKA2", oka2, oka2Range, 2, 3, 0, oka2_front},
    {"BNH1", bnh1, bnh1Range, 2, 2, 0, bnh1_front},
    {"BNH3", bnh3, bnh3Range, 3, 2, 0, bnh3_front},
    {"SDD", sdd, stzRange, 0, 0, 10, nullptr},
    {"STZ1", stz1, stzRange, 2, 2, 0, stz1_front},
    {"STZ2", stz2, stzRange, 2, 0, 10, stz2_front},
    {"STZ3", stz3, stzRange, 2, 2, 0, nullptr},
    {"ZDT1", zdt1, zdtRange, 2, 0, 30, zdt_front},
    {"ZDT2", zdt2, zdtRange, 2, 0, 30, zdt_front},
    {"ZDT3", zdt3, zdtRange, 2, 0, 30, zdt3_front},
    {"ZDT4", zdt4, zdt4Range, 2, 0, 10, zdt_front},
    {"ZDT5", zdt5, zdtRange, 2, 0, 11, zdt5_front},
    {"ZDT6", zdt6, zdtRange, 2, 0, 10, zdt6_front},
    {"UF1", uf1, ufaRange, 2, 0, 30, uf1_front},
    {"UF2", uf2, ufaRange, 2, 0, 30, uf2_front},
    {"UF3", uf3, uf3Range, 2, 0, 30, uf3_front},
    {"UF4", uf4, uf4Range, 2, 0, 30, uf1_front},
    {"UF5", uf5, ufaRange, 2, 0, 30, uf5_front},
    {"UF6", uf6, ufaRange, 2, 0, 30, uf6_front},
    {"UF7", uf7, ufaRange, 2, 0, 30, uf7_front},
    {"UF8", uf8, ufbRange, 3, 0, 30, uf8_front},
    {"UF9", uf9, ufbRange, 3, 0, 30, uf9_front},
    {"UF10", uf10, ufbRange, 3, 0, 30, uf8_front},
    {"DTLZ1", dtlz1, dtlzRange, 0, -1, 5, dtlz1_front},
    {"DTLZ2", dtlz2, dtlzRange, 0, -1, 10, dtlz2_front},
    {"DTLZ3", dtlz3, dtlzRange, 0, -1, 10, dtlz2_front},
    {"DTLZ4", dtlz4, dtlzRange, 0, -1, 10, dtlz4_front},
    {"DTLZ5", dtlz5, dtlzRange, 0, -1, 10, dtlz5_front},
    {"DTLZ6", dtlz6, dtlzRange, 0, -1, 10, dtlz6_front},
    {"DTLZ7", dtlz7, dtlzRange, 0, -1, 20, dtlz7_front},
    {"WFG1", wfg1, wfgRange, 0, 0, 24, wfg1_front},
    {"WFG2", wfg2, wfgRange, 0, 0, 24, wfg2_front},
    {"WFG3", wfg3, wfgRange, 0, 0, 24, wfg3_front},
    {"WFG4", wfg4, wfgRange, 0, 0, 24, wfg4_front},
    {"WFG5", wfg5, wfgRange, 0, 0, 24, wfg5_front},
    {"WFG6", wfg6, wfgRange, 0, 0, 24, wfg6_front},
    {"WFG7", wfg7, wfgRange, 0, 0, 24, wfg7_front},
    {"WFG8", wfg8, wfgRange, 0, 0, 24, wfg8_front},
    {"WFG9", wfg9, wfgRange, 0, 0, 24, wfg9_front},
    {"CF1", cf1, cf1Range, 2, 0, 10, cf1_front, cf1Con, 1, 3},
    {"CF2", cf2, cf2Range, 2, 0, 10, cf2_front, cf2Con, 1, 3},
    {"CF3", cf3, cfbRange, 2, 0, 10, cf3_front, cf3Con, 1, 3},
    {"CF4", cf4, cfbRange, 2, 0, 10, cf4_front, cf4Con, 1, 2},
    {"CF5", cf5, cfbRange, 2, 0, 10, cf5_front, cf5Con, 1, 2},
    {"CF6", cf6, cfbRange, 2, 0, 10, cf6_front, cf6Con, 2, 4},
    {"CF7", cf7, cfbRange, 2, 0, 10, cf7_front, cf7Con, 2, 4},
    {"CF8", cf8, cf8Range, 3, 0, 10, cf8_front, cf8Con, 1, 5},
    {"CF9", cf9, cfbRange, 3, 0, 10, cf9_front, cf9Con, 1, 5},
    {"CF10", cf10, cfbRange, 3, 0, 10, cf9_front, cf10Con, 1, 5},
    // nvar -2: the C-DTLZ rule, nvar as given or k + nobj - 1 when 0.
    {"C1-DTLZ1", dtlz1, dtlzRange, 0, -2, 5, c1dtlz1_front, c1dtlz1Con, 1},
    {"C1-DTLZ3", dtlz3, dtlzRange, 0, -2, 10, c1dtlz3_front, c1dtlz3Con, 1},
    {"C2-DTLZ2", dtlz2, dtlzRange, 0, -2, 10, c2dtlz2_front, c2dtlz2Con, 1},
    {"C2-CONVEX-DTLZ2", convex_dtlz2, dtlzRange, 0, -2, 10, c2dtlz2_front, c2convexDtlz2Con, 1},
    {"C3-DTLZ1", dtlz1, dtlzRange, 0, -2, 5, c3dtlz1_front, c3dtlz1Con, -1},
    {"C3-DTLZ4", dtlz4, dtlzRange, 0, -2, 10, c3dtlz4_front, c3dtlz4Con, -1},
    {"MW1", mw1, mwRange, 2, 0, 15, mw1_front, mw1Con, 1, 2},
    {"MW2", mw2, mwRange, 2, 0, 15, mw2_front, mw2Con, 1, 2},
    {"MW3", mw3, mwRange, 2, 0, 15, mw3_front, mw3Con, 2, 2},
    {"MW4", mw4, mwRange, 0, 0, 15, mw4_front, mw4Con, 1},
    {"MW5", mw5, mwRange, 2, 0, 15, mw5_front, mw5Con, 3, 2},
    {"MW6", mw6, mw6Range, 2, 0, 15, mw6_front, mw6Con, 1, 2},
    {"MW7", mw7, mwRange, 2, 0, 15, mw7_front, mw7Con, 2, 2},
    {"MW8", mw8, mwRange, 0, 0, 15, mw8_front, mw8Con, 1},
    {"MW9", mw9, mwRange, 2, 0, 15, mw9_front, mw9Con, 1, 2},
    {"MW10", mw10, mwRange, 2, 0, 15, mw10_front, mw10Con, 3, 2},
    {"MW11", mw11, mw11Range, 2, 0, 15, mw11_front, mw11Con, 4, 2},
    {"MW12", mw12, mwRange, 2, 0, 15, mw12_front, mw12Con, 2, 2},
    {"MW13", mw13, mw1314Range, 2, 0, 15, mw13_front, mw13Con, 2, 2},
    {"MW14", mw14, mw1314Range, 0, 0, 15, mw14_front, mw14Con, 1},
    {"RE21", re21, re21Range, 2, 4, 0, re_front},
    {"RE22", re22, re22Range, 2, 3, 0, re_front},
    {"RE23", re23, re23Range, 2, 4, 0, re_front},
    {"RE24", re24, re24Range, 2, 2, 0, re_front},
    {"RE25", re25, re25Range, 2, 3, 0, re_front},
    {"RE31", re31, re31Range, 3, 3, 0, re_front},
    {"RE32", re32, re32Range, 3, 4, 0, re_front},
    {"RE33", re33, re33Range, 3, 4, 0, re_front},
    {"RE34", re34, re34Range, 3, 5, 0, re_front},
    {"RE35", re35, re35Range, 3, 7, 0, re_front},
    {"RE36", re36, re36Range, 3, 4, 0, re_front},
    {"RE37", re37, re37Range, 3, 4, 0, re_front},
    {"RE41", re41, re41Range, 4, 7, 0, re_front},
    {"RE42", re42, re42Range, 4, 6, 0, re_front},
    {"RE61", re61, re61Range, 6, 3, 0, re_front},
    {"RE91", re91, re91Range, 9, 7, 0, re_front},
    {"CRE21", cre21, re31Range, 2, 3, 0, re_front, cre21Con, 3},
    {"CRE22", cre22, re32Range, 2, 4, 0, re_front, cre22Con, 4},
    {"CRE23", cre23, re33Range, 2, 4, 0, re_front, cre23Con, 4},
    {"CRE24", cre24, re35Range, 2, 7, 0, re_front, cre24Con, 11},
    {"CRE25", cre25, re36Range, 2, 4, 0, re_front, cre25Con, 1},
    {"CRE31", cre31, re41Range, 3, 7, 0, re_front, cre31Con, 10},
    {"CRE32", cre32, re42Range, 3, 6, 0, re_front, cre32Con, 9},
    {"CRE51", cre51, re61Range, 5, 3, 0, re_front, cre51Con, 7},
    // Not one of the published suites: binary, items = variables, knapsacks = objectives.
    {"KNAPSACK", knapsack_mop, knapsack_mopRange, 0, 0, 250, nullptr},
};

// Stands in for nobj = 0 on the knapsack row; the other scalable rows fall back to 3.
constexpr int kKnapsackDefaultObjectives = 2;
constexpr int kKnapsackDefaultSeed = 1;

// Searching backwards from position 0 can match only at the start of the string. "C1-DTLZ1"
// therefore does not count as a DTLZ name, and it follows the -2 rule instead.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A refused configuration leaves the record empty, as it was handed in (its
// data slot, such as a knapsack instance made here, released with it).
[[noreturn]] void refuse(KIV_MOP* mop, const std::string& message,
                         kiv::ErrorCategory category = kiv::ErrorCategory::value) {
    *mop = KIV_MOP{};
    // The record is already empty here, so the message must not point into it. Callers format the
    // problem name, which lives in the record, into a string of its own before the call.
    kiv::fatal(category, message);
}

// A plug-in's problem evaluates objectives and constraints in one call: the
// constraint values wait in the record's scratch vector for KIV_Con, which
// KIV_MOP_eval calls right after for the same x.
const KIV_PluginProblem* plugin_of(const KIV_MOP* mop) { return static_cast<const KIV_PluginProblem*>(mop->data.get()); }
// Needs wtmp to hold ncon values, as plugin_mop sets it up. A problem without constraints gets a
// null pointer in place of the scratch vector.
void plugin_eval(KIV_MOP* mop, double* f, const double* x) {
    const KIV_PluginProblem* p = plugin_of(mop);
    p->evaluate(p->context, x, f, p->ncon > 0 ? mop->wtmp.data() : nullptr);
    mop->feval++;
}
// Ignores the objectives and variables it is given and copies what the last plugin_eval on this
// record left behind. Another evaluation in between would hand back the constraints of the wrong
// point.
void plugin_con(KIV_MOP* mop, double* g, const double*, const double*) {
    std::copy(mop->wtmp.begin(), mop->wtmp.end(), g);
}

// Fills the record from the plug-in's own description, so the counts read from the parameter file
// are dropped, though their keys still had to be present. The pointer stored in data has no owner:
// emptying the record does not delete the plug-in's problem.
void plugin_mop(KIV_MOP* mop, const KIV_PluginProblem* p, KIV_Debug* dbg) {
    // The record refers to the plug-in's problem, which lives as long as the program.
    mop->data = std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<KIV_PluginProblem*>(p));
    mop->f = plugin_eval;
    mop->nvar = p->nvar;
    mop->nobj = p->nobj;
    mop->ncon = p->ncon;
    mop->con = p->ncon > 0 ? plugin_con : nullptr;
    mop->npos = 0;
    // Real coding, hence no bit string length; the binary rows of the registry use coding 0.
    mop->coding = 1;
    mop->nbits = 0;
    // Copies the bounds, so lower and upper must each hold nvar values.
    mop->xmin.assign(p->lower, p->lower + p->nvar);
    mop->xmax.assign(p->upper, p->upper + p->nvar);
    // Sized to exactly ncon, because plugin_con copies the whole vector into the caller's array.
    mop->wtmp.assign(static_cast<std::size_t>(p->ncon), 0.0);
    mop->feval = 0;
    // Taken from the plug-in's own statement, whereas registry rows are all marked true at the end
    // of KIV_Benchmark_alloc.
    mop->thread_safe = p->thread_safe != 0;
    KIV_Debug_printf(dbg, "Benchmark:plugin function %s", mop->name.c_str());
    KIV_Debug_printf(dbg, "Benchmark:variables: %d", mop->nvar);
    KIV_Debug_printf(dbg, "Benchmark:objective functions: %d", mop->nobj);
    KIV_Debug_printf(dbg, "Benchmark:constraints: %d", mop->ncon);
}

}  // namespace

// Knows only the table and the built-in problem. Problems of a loaded plug-in are not counted,
// which is what lets this function serve as the test for name clashes when a plug-in is loaded.
bool KIV_Benchmark_has(const char* name) {
    std::string upper = name == nullptr ? "" : name;
    KIV_to_upper(&upper);
    for (const Row& r : kRows)
        if (upper == r.name) return true;
    return KIV_MOP_is_builtin(upper.c_str());
}

// The clash test matters because KIV_Benchmark_alloc searches the rows first: a plug-in problem
// sharing a row's name would never be reached.
void KIV_Benchmark_load_plugin(const char* path) { KIV_Plugin_load(path, KIV_Benchmark_has); }

// Has to run before KIV_Benchmark_alloc if the problem is to come from that plug-in. Without a
// parser or without the key, nothing is loaded.
void KIV_Benchmark_plugin(KIV_Parser* parser) {
    std::string path;
    if (parser != nullptr && KIV_Parser_get_char(parser, &path, "plugin") != 0) KIV_Benchmark_load_plugin(path.c_str());
}

// Works in a fixed order: read the counts, find the row, settle nobj, then nvar (the DTLZ rules
// compute it from nobj), then npos, check the limits, and only then fill the record and call the
// range function. A name that matches no row is looked up among the plug-in problems. Each refusal
// goes through refuse, so a failed call does not leave half-filled counts behind.
void KIV_Benchmark_alloc(KIV_MOP* mop, KIV_Param* param, const char* name) {
    // An outside program as the problem: the name only names its files.
    if (param != nullptr && KIV_Evaluator_named(param->parser.get())) {
        try {
            KIV_Evaluator_alloc(mop, param->parser.get(), name);
        } catch (const kiv::FatalError& e) {
            // The text is copied into a string before the record is emptied, and the category of
            // the first error is passed on.
            refuse(mop, e.what(), e.category());
        }
        // Leaves before the registry's required keys are read, so none of the rules below apply to
        // an outside program.
        return;
    }
    mop->name = name;
    KIV_to_upper(&mop->name);
    // A reference into the record, not a copy: it holds the name only until refuse empties the
    // record.
    const std::string& uname = mop->name;

    KIV_Parser* parser = param != nullptr ? param->parser.get() : nullptr;
    KIV_Debug* dbg = param != nullptr ? param->dbg.get() : nullptr;
    // Yields false when there is no parser, so a call without a parameter record ends in the
    // refusal for the missing nvar key.
    const auto get_int = [&](int* out, const char* key) {
        return parser != nullptr && KIV_Parser_get_int(parser, out, key) != 0;
    };

    int nvar = 0;
    int nobj = 0;
    int npos = 0;
    // The key follows the name as typed: "WFG4" reads nvar_wfg, "wfg4" reads nvar.
    const bool wfg_key = std::strncmp(name, "WFG", 3) == 0;
    // The key must be present even for a row with a fixed count. A value of 0 is how the file asks
    // for the default.
    if (!get_int(&nvar, wfg_key ? "nvar_wfg" : "nvar"))
        refuse(mop, wfg_key ? "Error, nvar_wfg is not defined in the configuration file."
                            : "Error, nvar is not defined in the configuration file.");
    if (!get_int(&nobj, "nobj")) refuse(mop, "Error, nobj is not defined in the configuration file.");
    if (!get_int(&npos, "npos")) refuse(mop, "Error, npos is not defined in the configuration file.");
    // Negative counts must stop here: the sizes below are cast to std::size_t, where -1 would turn
    // into the largest possible value.
    if (nvar < 0 || nobj < 0) refuse(mop, "Error, invalid reference to the number of variables or objectives.");

    const Row* row = nullptr;
    for (const Row& r : kRows) {
        if (uname == r.name) {
            row = &r;
            break;
        }
    }
    if (row == nullptr) {
        // Returns at once, so the defaults and minimum counts below are applied to registry rows
        // only.
        if (const KIV_PluginProblem* p = KIV_Plugin_problem(uname.c_str())) return plugin_mop(mop, p, dbg);
        refuse(mop, kiv::format("Error, unknown function %s.\n", uname.c_str()));
    }
    mop->f = row->f;

    const bool is_knapsack = uname == "KNAPSACK";
    if (row->nobj > 0) {
        nobj = row->nobj;
        // Written whenever the row fixes the count, even if the file asked for the same number,
        // since the two are not compared.
        KIV_Debug_printf(dbg,
                         "Benchmark: warning, function %s is not scalable with respect to the number of objectives, "
                         "using the default value.",
                         uname.c_str());
    } else if (nobj == 0) {
        // For example, WFG4 with nobj = 0 gets 3 objectives.
        nobj = is_knapsack ? kKnapsackDefaultObjectives : 3;
    }

    if (row->nvar > 0) {
        nvar = row->nvar;
        KIV_Debug_printf(dbg,
                         "Benchmark: warning, function %s is not scalable with respect to the number of variables, "
                         "using the default value: %d.",
                         uname.c_str(), nvar);
    } else if (nvar == 0 && row->nvar != -2) {
        // For the DTLZ rows this puts k into nvar for a moment, and the next rule replaces it. The
        // -2 rows are left at 0 so that their rule can still tell a missing count from a given
        // one.
        nvar = row->defvar;
    }

    // The derived counts are formed in 64 bits: a huge nobj must be refused, not wrap.
    constexpr long long kMaxCount = std::numeric_limits<int>::max();
    if (starts_with(uname, "DTLZ")) {
        // Replaces any nvar from the file. DTLZ2 has k = 10, so 3 objectives give 10 + 3 - 1 = 12
        // variables.
        const long long count = static_cast<long long>(row->defvar) + nobj - 1;
        if (count > kMaxCount) refuse(mop, "Error, invalid reference to the number of variables or objectives.");
        nvar = static_cast<int>(count);
        KIV_Debug_printf(dbg, "Benchmark: warning, fixed number of variables (%d) in %s test problem.", nvar,
                         uname.c_str());
    }

    if (row->nvar == -2) {
        // C1-DTLZ1 has k = 5: with 3 objectives, nvar = 0 becomes 5 + 3 - 1 = 7, while nvar = 9
        // stays 9.
        const long long count = nvar > 0 ? nvar : static_cast<long long>(row->defvar) + nobj - 1;
        if (count > kMaxCount) refuse(mop, "Error, invalid reference to the number of variables or objectives.");
        nvar = static_cast<int>(count);
    }

    if (starts_with(uname, "WFG") && npos == 0) {
        // Two objectives are a case of their own, as the general formula would give 2 and not 4.
        // Three objectives give 2 * 3 - 2 = 4, and five give 8.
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
        // The UF rows leave minvar at 0 and get their limit here: 5 for the three-objective UF8,
        // UF9 and UF10, and 3 for the others.
        const int least = row->nobj == 3 ? 5 : 3;
        if (nvar < least)
            refuse(mop, kiv::format("Error, %s needs at least %d variables (nvar = %d).", uname.c_str(), least, nvar));
    }
    // A constraint function together with a scalable nobj picks out the C-DTLZ rows and MW4, MW8
    // and MW14. None of them sets minvar, so this check and the next take its place.
    if (row->con != nullptr && row->nobj == 0 && nobj < 2)
        refuse(mop, kiv::format("Error, %s needs at least 2 objectives (nobj = %d).", uname.c_str(), nobj));
    // With nobj - 1 position variables, this leaves at least one distance variable. C1-DTLZ3 with
    // nvar = 4 and nobj = 5 is refused.
    if (row->con != nullptr && row->nobj == 0 && nvar < nobj)
        refuse(mop, kiv::format("Error, %s needs at least as many variables as objectives (nvar = %d, nobj = %d).",
                                uname.c_str(), nvar, nobj));
    if (nvar < row->minvar)
        refuse(mop, kiv::format("Error, %s needs at least %d variables (nvar = %d).", uname.c_str(), row->minvar, nvar));
    // The g function of these four divides by nvar - 1, which is zero for a single variable.
    if ((uname == "ZDT1" || uname == "ZDT2" || uname == "ZDT3" || uname == "ZDT6") && nvar < 2)
        refuse(mop, kiv::format("Error, %s needs at least 2 variables (nvar = %d).", uname.c_str(), nvar));
    // SDD has no constraint function, so the similar check above passes it by.
    if (uname == "SDD" && nobj > nvar)
        refuse(mop, kiv::format("Error, SDD needs at least as many variables as objectives (nvar = %d, nobj = %d).",
                                nvar, nobj));

    if (uname == "DTLZ5" || uname == "DTLZ6") {
        try {
            // Here nobj is at least 1, because negative values were refused and 0 became 3, so
            // nobj - 1 cannot wrap in the cast.
            mop->t.assign(static_cast<std::size_t>(nobj - 1), 0.0);
        } catch (const std::bad_alloc&) {
            refuse(mop, "Not enough memory in benchmark");
        }
    }

    // Must come before nbits is set, which depends on it. Values of 0 mark the binary problems.
    mop->coding = starts_with(uname, "ZDT5") || starts_with(uname, "KNAPSACK") ? 0 : 1;

    if (is_knapsack) {
        std::string weights;
        std::string profits;
        const bool has_weights = parser != nullptr && KIV_Parser_get_char(parser, &weights, "knapsack_weights");
        const bool has_profits = parser != nullptr && KIV_Parser_get_char(parser, &profits, "knapsack_profits");
        int seed = kKnapsackDefaultSeed;
        KIV_Rand rand;
        // A seed is needed as soon as one of the two files is not named, because that part of the
        // instance must then be drawn.
        if (!has_weights || !has_profits) {
            // The result is ignored on purpose of the default: a missing key is no error.
            get_int(&seed, "knapsack_seed");
            // A negative seed is accepted and wraps modulo 2^64, so -1 becomes
            // 18446744073709551615.
            KIV_Rand_alloc(&rand, dbg, static_cast<std::uint64_t>(seed));
        }
        auto instance = std::make_shared<KIV_Knapsack>();
        // The record shares ownership from here on, so the instance outlives this function and is
        // released with the last record that refers to it.
        mop->data = instance;
        int status = 1;
        try {
            status = mallocKnapsack(instance.get(), &rand, nvar, nobj, has_weights ? weights.c_str() : nullptr,
                                    has_profits ? profits.c_str() : nullptr);
        } catch (const kiv::FatalError& e) {
            // Freed before refuse, which does not return.
            KIV_Rand_free(&rand);
            refuse(mop, e.what(), e.category());  // the file reader's message
        }
        KIV_Rand_free(&rand);
        if (status != 0) refuse(mop, "");
        if (instance->dimension != nobj) {
            KIV_Debug_printf(dbg, "Benchmark: warning, the knapsack files hold %d knapsacks, not %d; using %d objectives.",
                             instance->dimension, nobj, instance->dimension);
            // Must happen before nobj is stored, since each knapsack yields one objective. With
            // nobj = 0 in the file and three knapsacks in the data files, the default of 2 becomes
            // 3.
            nobj = instance->dimension;
        }
        // knapsack_mop writes nvar values here at each evaluation and does not resize it.
        mop->ytmp.assign(static_cast<std::size_t>(nvar), 0.0);  // the rounded string
    }

    // Stored before the calls to range and mallocWFG, which receive only the record and have no
    // other source for the counts.
    mop->nobj = nobj;
    mop->nvar = nvar;
    mop->npos = npos;
    // Relies on the final nobj: C3-DTLZ4 with 5 objectives gets 5 constraints.
    mop->ncon = row->ncon < 0 ? nobj : row->ncon;
    mop->con = row->con;
    // The binary operators read the string length from nbits; each variable is one bit.
    mop->nbits = mop->coding == 0 ? nvar : 0;

    // Sized before the range call because a range function may write through raw pointers, as
    // knapsack_mopRange does, and cannot grow the vectors.
    mop->xmin.assign(static_cast<std::size_t>(nvar), 0.0);
    mop->xmax.assign(static_cast<std::size_t>(nvar), 0.0);
    row->range(mop);
    mop->feval = 0;

    // Runs last among the steps that can fail; a non-zero result empties the record again, bounds
    // included.
    if (starts_with(uname, "WFG") && mallocWFG(mop) != 0) refuse(mop, "");
    // Every row evaluates from its arguments, the record's scratch vectors and
    // read-only data: copies of the record evaluate side by side.
    mop->thread_safe = true;

    KIV_Debug_printf(dbg, "Benchmark:test function %s", uname.c_str());
    KIV_Debug_printf(dbg, "Benchmark:variables: %d", mop->nvar);
    KIV_Debug_printf(dbg, "Benchmark:objective functions: %d", mop->nobj);
    KIV_Debug_printf(dbg, "Benchmark:constraints: %d", mop->ncon);
    KIV_Debug_printf(dbg, "Benchmark:position parameters: %d", mop->npos);
    KIV_Debug_printf(dbg, "Benchmark:encoding: %d", mop->coding);
    KIV_Debug_printv(dbg, mop->xmin.data(), mop->nvar, "Benchmark:lower bound");
    KIV_Debug_printv(dbg, mop->xmax.data(), mop->nvar, "Benchmark:upper bound");
}

// Searches the table only, so a problem from a loaded plug-in gives nullptr too.
KIV_FrontFn KIV_Benchmark_front(const char* name) {
    std::string upper = name == nullptr ? "" : name;
    KIV_to_upper(&upper);
    for (const Row& r : kRows)
        if (upper == r.name) return r.front;
    return nullptr;
}

// Does not check that the problem exists: an unknown name gets the general list. Both arrays are
// static, so the caller may keep the pointer and must not free it.
const char* const* KIV_Benchmark_keys(const char* name) {
    static const char* const size_keys[] = {"nvar", "nvar_wfg", "nobj", "npos", "evaluator", "evaluator_workers",
                                            "evaluator_timeout", "ncon", "lower", "upper", nullptr};
    // Leaves out the evaluator keys and the bounds, which the general list does contain.
    static const char* const knapsack_keys[] = {"nvar",          "nvar_wfg",         "nobj",         "npos",
                                                "knapsack_weights", "knapsack_profits", "knapsack_seed", nullptr};
    std::string upper = name == nullptr ? "" : name;
    KIV_to_upper(&upper);
    return upper == "KNAPSACK" ? knapsack_keys : size_keys;
}

// Assigning an empty record releases its vectors and gives up its share of data. A knapsack
// instance goes away with its last owner, while a plug-in's problem is left alone.
void KIV_Benchmark_free(KIV_MOP* mop) {
    *mop = KIV_MOP{};
}

// ---------------------------------------------------------------------------
// Knapsack row

// Real-coded operators (TARKU2's SBX and polynomial mutation) leave values
// between 0 and 1; the row reads a value of at least 0.5 as a packed item,
// as ZDT5 does, and hands the module the rounded string.
void kiv::detail::knapsack_mop(KIV_MOP* mop, double* f, const double* x) {
    // Scratch space of this record, so the caller's x stays unrounded. Two evaluations at the same
    // time need a record each.
    double* bits = mop->ytmp.data();
    // The limit itself counts as packed: 0.5 gives 1 and 0.49 gives 0. A NaN fails the comparison
    // and also gives 0.
    for (int j = 0; j < mop->nvar; ++j) bits[j] = x[j] >= 0.5 ? 1.0 : 0.0;
    knapsack(static_cast<const KIV_Knapsack*>(mop->data.get()), f, bits);
    mop->feval++;
}

// Needs the loaded instance in data and both bound vectors already at nvar elements, an order that
// KIV_Benchmark_alloc keeps.
void kiv::detail::knapsack_mopRange(KIV_MOP* mop) {
    knapsackRange(static_cast<const KIV_Knapsack*>(mop->data.get()), mop->xmin.data(), mop->xmax.data());
}
