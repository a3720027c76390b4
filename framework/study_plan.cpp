#include <kiv/framework/study_plan.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <memory>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/lattice.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/sha256.h>
#include <kiv/version.h>

namespace fs = std::filesystem;
using namespace kiv::detail::study;

namespace {

KIV_StudyProblems g_problems;

}  // namespace

const KIV_StudyProblems& kiv::detail::study::problems() {
    if (g_problems.configure == nullptr || g_problems.release == nullptr || g_problems.front == nullptr)
        kiv::fatal("Error, optistudy was started without its problem registry.");
    return g_problems;
}

void KIV_Study_set_problems(const KIV_StudyProblems& problems) { g_problems = problems; }

namespace {

// Seconds of one evaluation of a configured problem, timed on a fixed set of
// points spread over its box (at most about a millisecond): only the order in
// which experiments start depends on it, never a result. Problems that are not
// real-coded are given a cost by their size.
double evaluation_seconds(KIV_MOP* mop) {
    const std::size_t nvar = static_cast<std::size_t>(std::max(mop->nvar, 0));
    if (mop->f == nullptr || mop->coding != 1 || mop->xmin.size() < nvar || mop->xmax.size() < nvar)
        return 5e-9 * static_cast<double>(nvar + static_cast<std::size_t>(std::max(mop->nobj, 0)));
    std::vector<double> x(nvar), f(static_cast<std::size_t>(std::max(mop->nobj, 1)) + 1);
    const std::int64_t feval = mop->feval;
    // The least time of batches of 8: a batch that the scheduler cut into
    // (the machine may be busy) takes longer, never shorter.
    double best = 0, total = 0;
    int n = 0;
    for (int batch = 0; batch < 50 && (batch < 3 || total < 1e-3); ++batch) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 8; ++k, ++n) {
            for (std::size_t j = 0; j < nvar; ++j) {
                const double u = std::fmod(0.6180339887 * (n + 1) + 0.4142135624 * static_cast<double>(j + 1), 1.0);
                x[j] = mop->xmin[j] + u * (mop->xmax[j] - mop->xmin[j]);
            }
            mop->f(mop, f.data(), x.data());
        }
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += t;
        if (batch == 0 || t < best) best = t;
    }
    mop->feval = feval;
    return best / 8;
}

// ---------------------------------------------------------------------------
// What optirun reads: the driver's keys, the registry's, and each
// algorithm's own (from the dispatcher); the required ones are refused early.

constexpr const char* kProblemKeys[] = {"nvar", "nvar_wfg", "nobj", "npos", "knapsack_weights", "knapsack_profits",
                                        "knapsack_seed"};
constexpr const char* kDriverRequired[] = {"nobj", "npos", "psize", "plot", "term", "debug", "feval"};
// Keys whose values name files: rewritten for the experiment's working
// directory (the algorithms' own come from their dispatcher rows).
constexpr const char* kFileKeys[] = {"seed", "knapsack_weights", "knapsack_profits", "plugin"};

// Whether `key` is one of the algorithm's file keys.
bool algorithm_file_key(const KIV_MOEA_Study* traits, const std::string& key) {
    for (const char* const* k = traits->file_keys; k != nullptr && *k != nullptr; ++k)
        if (key == *k) return true;
    return false;
}

bool known_key(const std::string& algorithm, const std::string& key) {
    for (const char* k : kProblemKeys)
        if (key == k) return true;
    for (const char* const* k = KIV_Param_keys; *k != nullptr; ++k)
        if (key == *k) return true;
    const char* const* own = KIV_MOEA_keys(algorithm.c_str());
    for (const char* const* k = own; k != nullptr && *k != nullptr; ++k)
        if (key == *k) return true;
    return false;
}

// Runs fn with standard output going to a scratch file; what it printed goes
// to *printed. The registry prints some refusals (and notes) before raising
// an empty error; such a refusal is raised again with the printed text.
template <typename Fn>
void quietly(Fn&& fn, std::string* printed) {
    std::fflush(stdout);
    std::FILE* scratch = std::tmpfile();
    const int saved = dup(1);
    if (scratch == nullptr || saved < 0) {
        if (scratch != nullptr) std::fclose(scratch);
        if (saved >= 0) close(saved);
        fn();
        return;
    }
    dup2(fileno(scratch), 1);
    std::string error;
    bool failed = false;
    try {
        fn();
    } catch (const kiv::FatalError& e) {
        failed = true;
        error = e.what();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(scratch);
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, scratch)) > 0) printed->append(buf, n);
    std::fclose(scratch);
    if (failed) throw kiv::FatalError(trim(error).empty() ? *printed : error);
}

int count_seeds(const std::string& text) {
    // A seed line ends with a line feed and has no "#" (the generator's rule).
    int n = 0;
    bool comment = false;
    for (char c : text) {
        if (c == '#') comment = true;
        if (c == '\n') {
            if (!comment) ++n;
            comment = false;
        }
    }
    return n;
}

// Whether the study directory can be made (or written when it exists): a
// directory is made in the nearest existing one and removed again, which is
// what the runner will do; permissions alone do not tell (root may write
// anywhere, and /proc refuses root too).
bool writable_dir(const std::string& dir) {
    fs::path p(dir);
    std::error_code ec;
    while (!p.empty()) {
        if (fs::exists(p, ec)) {
            if (!fs::is_directory(p, ec)) return false;
            std::string probe = (p / ".optistudy-probe-XXXXXX").string();
            if (mkdtemp(probe.data()) == nullptr) return false;
            rmdir(probe.c_str());
            return true;
        }
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return false;
}

std::string weight_name(int nobj, const std::vector<int>& div) {
    std::string s = kiv::format("W%02dD_H%d", nobj, div[0]);
    if (div.size() > 1) s += "_" + std::to_string(div[1]);
    return s + ".txt";
}

}  // namespace

std::string kiv::detail::study::weight_text(int m, const std::vector<int>& div) {
    std::vector<double> w;
    KIV_Lattice_append(&w, m, div[0], 1.0, 0.0, div[0]);
    if (div.size() > 1) KIV_Lattice_append(&w, m, div[1], m, div[1], 2.0 * m * div[1]);
    const std::size_t rows = w.size() / static_cast<std::size_t>(m);
    std::string text = kiv::format("# %zu %d\n", rows, m);
    char buf[64];
    for (std::size_t i = 0; i < rows; ++i) {
        for (int j = 0; j < m; ++j) {
            const auto r = std::to_chars(buf, buf + sizeof buf, w[i * static_cast<std::size_t>(m) + static_cast<std::size_t>(j)],
                                         std::chars_format::general, 17);
            text.append(buf, r.ptr);
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

namespace {

long long lattice(int m, int h) {
    double c = 1;
    for (int k = 1; k < m; ++k) c = c * (h + k) / k;
    return c > 1e9 ? -1 : static_cast<long long>(std::llround(c));
}

}  // namespace

std::vector<KIV_Experiment> KIV_Study_expand(const KIV_Study& study, bool fronts) {
    std::vector<std::string> errors;
    auto fail = [&](const std::string& m) {
        if (errors.size() < 20) errors.push_back(m);
    };
    if (!writable_dir(study.output)) fail("the study directory " + study.output + " cannot be written");

    bool ok = false;
    const std::string seed_text = read_text(study.seed, &ok);
    if (!regular_file(study.seed) || !ok) fail("cannot read the seed file " + study.seed);
    else if (count_seeds(seed_text) < study.runs)
        fail(kiv::format("the seed file %s has %d seeds for %d runs", study.seed.c_str(), count_seeds(seed_text),
                         study.runs));
    const std::string seed_digest = KIV_Sha256_text(seed_text);
    // The seed lines as optirun reads them: lines with a line feed and no "#".
    std::vector<std::string> seed_lines;
    for (std::size_t b = 0; b < seed_text.size();) {
        const std::size_t e = seed_text.find('\n', b);
        if (e == std::string::npos) break;
        const std::string line = seed_text.substr(b, e + 1 - b);
        if (line.find('#') == std::string::npos) seed_lines.push_back(line);
        b = e + 1;
    }

    // Base parameter files: their pairs as optirun's parser reads them (the
    // last value of a name counts), in the order of first appearance.
    struct Base {
        std::vector<std::pair<std::string, std::string>> pairs;
        bool ok = false;
    };
    std::vector<Base> bases(study.entries.size());
    // A plug-in's names must be known before the entries' algorithms are checked.
    const auto load_plugin = [&](const std::string& path, const std::string& where) {
        try {
            if (problems().load_plugin == nullptr) kiv::fatal("plugins cannot be loaded here");
            problems().load_plugin(path.c_str());
        } catch (const kiv::FatalError& err) {
            fail(where + reason(err.what()));
            return false;
        }
        return true;
    };
    if (!study.plugin.empty()) load_plugin(study.plugin, "");
    for (std::size_t e = 0; e < study.entries.size(); ++e) {
        const KIV_StudyEntry& entry = study.entries[e];
        if (!regular_file(entry.param_file)) {
            fail("entry " + entry.label + ": cannot open the parameter file " + entry.param_file);
            continue;
        }
        KIV_Parser parser;
        KIV_Debug quiet;  // disabled: lookups leave no trace
        try {
            KIV_Parser_alloc_from_file(&parser, &quiet, entry.param_file.c_str());
        } catch (const kiv::FatalError& err) {
            fail("entry " + entry.label + ": " + reason(err.what()));
            continue;
        }
        std::map<std::string, std::size_t> at;
        for (int i = 0; i < parser.pos; ++i) {
            const std::string& k = parser.name[static_cast<std::size_t>(i)];
            const std::string& v = parser.value[static_cast<std::size_t>(i)];
            auto it = at.find(k);
            if (it == at.end()) {
                at[k] = bases[e].pairs.size();
                bases[e].pairs.emplace_back(k, v);
            } else {
                bases[e].pairs[it->second].second = v;
            }
        }
        bool loaded = true;
        for (const auto& [k, v] : bases[e].pairs)
            if (k == "plugin") loaded = load_plugin(absolute_from(study.dir, v), "entry " + entry.label + ": ");
        if (!loaded) continue;
        if (KIV_MOEA_keys(entry.algorithm.c_str()) == nullptr) {
            fail("entry " + entry.label + ": unknown algorithm " + entry.algorithm);
            continue;
        }
        for (const auto& [k, v] : bases[e].pairs) {
            if (!known_key(entry.algorithm, k)) fail("entry " + entry.label + ": unknown key " + k + " in " + entry.param_file);
            if (k == "time")
                fail("entry " + entry.label + ": runs that stop on time cannot be reproduced; use feval in " +
                     entry.param_file);
        }
        bases[e].ok = true;
    }

    std::vector<KIV_Experiment> exps;
    std::map<std::string, std::string> weight_digest;  // weight file -> digest (or recipe)
    std::map<std::string, int> weight_rows;            // weight file -> its vectors
    std::set<std::string> warned;                      // "PROBLEM.M" whose HV point was warned about
    std::map<std::string, double> eval_seconds;        // "PROBLEM nobj nvar" -> seconds per evaluation
    for (std::size_t e = 0; e < study.entries.size(); ++e) {
        if (!bases[e].ok) continue;
        const KIV_StudyEntry& entry = study.entries[e];
        const KIV_MOEA_Study* traits = KIV_MOEA_study(entry.algorithm.c_str());
        for (const std::string& problem : study.problems) {
            for (const KIV_StudyObjectives& o : study.objectives) {
                if (!entry.runs_on(problem, o.nobj)) continue;  // only.LABEL
                KIV_Experiment x;
                x.index = static_cast<int>(exps.size());
                x.entry = static_cast<int>(e);
                x.algorithm = entry.algorithm;
                x.problem = problem;
                x.nobj = o.nobj;
                x.runs = study.runs;
                x.name = kiv::format("%s/%s_%02dD", entry.label.c_str(), problem.c_str(), o.nobj);
                x.workdir = (fs::path(study.output) / "experiments" / entry.label /
                             kiv::format("%s_%02dD", problem.c_str(), o.nobj))
                                .string();
                const std::string where = "experiment " + x.name + ": ";

                std::vector<std::pair<std::string, std::string>> pairs = bases[e].pairs;
                auto set = [&](const std::string& k, const std::string& v) {
                    for (auto& kv : pairs)
                        if (kv.first == k) {
                            kv.second = v;
                            return;
                        }
                    pairs.emplace_back(k, v);
                };
                auto get = [&](const std::string& k) -> const std::string* {
                    for (auto& kv : pairs)
                        if (kv.first == k) return &kv.second;
                    return nullptr;
                };
                set("nobj", std::to_string(o.nobj));
                set("output", ".");
                // The study's plug-in goes to every experiment whose file names none.
                if (!study.plugin.empty() && get("plugin") == nullptr) set("plugin", study.plugin);
                set("seed", study.seed);
                const KIV_StudySetting cell = setting(o, problem, entry.label);
                if (cell.psize > 0) set("psize", std::to_string(cell.psize));
                if (cell.feval > 0) set("feval", std::to_string(cell.feval));
                if (study.trace > 0) set("trace", std::to_string(study.trace));
                x.traced = get("trace") != nullptr;
                // Weights go only to an algorithm that reads them.
                const bool reads_weights = algorithm_file_key(traits, "wfile");
                if (reads_weights && !cell.wfile.empty()) set("wfile", cell.wfile);
                if (reads_weights && !cell.divisions.empty()) {
                    x.weight_source = (fs::path(study.output) / "weights" / weight_name(o.nobj, cell.divisions)).string();
                    x.divisions = cell.divisions;
                    set("wfile", x.weight_source);
                }
                bool complete = true;
                for (const char* r : kDriverRequired)
                    if (get(r) == nullptr) {
                        fail(where + "the parameter file " + entry.param_file + " lacks " + r);
                        complete = false;
                    }
                for (const char* const* r = traits->required; r != nullptr && *r != nullptr; ++r)
                    if (get(*r) == nullptr) {
                        fail(where + "the parameter file " + entry.param_file + " lacks " + *r);
                        complete = false;
                    }
                if (!complete) continue;

                // File keys: relative paths of the base file start at the study
                // file's directory; every one is rewritten relative to the
                // experiment's working directory and becomes an input, under
                // its own key. The registry below reads them from here, so it
                // gets them absolute.
                std::vector<std::pair<std::string, std::string>> here = pairs;
                std::set<std::string> file_keys;
                for (std::size_t k = 0; k < pairs.size(); ++k) {
                    auto& kv = pairs[k];
                    bool file_key = false;
                    for (const char* f : kFileKeys) file_key = file_key || kv.first == f;
                    file_key = file_key || algorithm_file_key(traits, kv.first);
                    if (!file_key) continue;
                    const std::string abs = absolute_from(study.dir, kv.second);
                    here[k].second = abs;
                    file_keys.insert(kv.first);
                    kv.second = relative_to(abs, x.workdir);
                    // optirun drops every blank of a parameter file's line:
                    // it would read another file than the one hashed here.
                    if (kv.second.find_first_of(" \t") != std::string::npos)
                        fail(where + kv.first + " = " + kv.second +
                             " has a blank, which a parameter file cannot carry: rename the file");
                    if (kv.first == "seed") {
                        x.inputs.push_back({"seed file", kv.second, seed_digest});
                    } else if (kv.first == "wfile") {
                        if (abs == x.weight_source) {
                            const std::vector<int>& div = x.divisions;
                            std::string recipe = kiv::format("weightgen %d %d", o.nobj, div[0]);
                            if (div.size() > 1) recipe += " " + std::to_string(div[1]);
                            const long long n0 = lattice(o.nobj, div[0]);
                            if (n0 < 0 || n0 > 1000000) {
                                fail(where + "divisions make too many weight vectors");
                                continue;
                            }
                            // The content weightgen makes, hashed: an edited
                            // file is told apart from the recipe's and made again.
                            auto it = weight_digest.find(abs);
                            if (it == weight_digest.end())
                                it = weight_digest.emplace(abs, KIV_Sha256_text(weight_text(o.nobj, div))).first;
                            x.weight_digest = it->second;
                            weight_rows[abs] = static_cast<int>(n0 + (div.size() > 1 ? lattice(o.nobj, div[1]) : 0));
                            // Manifests written before the content was hashed
                            // recorded the recipe.
                            x.inputs.push_back({"weight file", kv.second, it->second, KIV_Sha256_text(recipe)});
                            continue;
                        }
                        auto it = weight_digest.find(abs);
                        if (it == weight_digest.end()) {
                            std::string digest = "missing";
                            if (!regular_file(abs)) {
                                fail(where + "cannot open the weight file " + abs);
                            } else {
                                std::vector<double> w;
                                int rows = 0;
                                int cols = 0;
                                try {
                                    KIV_File_read(&w, &rows, &cols, abs.c_str(), 0);
                                    digest = file_digest(abs);
                                    weight_rows[abs] = rows;
                                    if (cols != o.nobj)
                                        fail(kiv::format("%sthe weight file %s has %d columns for %d objectives",
                                                         where.c_str(), abs.c_str(), cols, o.nobj));
                                } catch (const kiv::FatalError& err) {
                                    fail(where + reason(err.what()));
                                }
                            }
                            it = weight_digest.emplace(abs, digest).first;
                        }
                        x.inputs.push_back({"weight file", kv.second, it->second});
                    } else {
                        if (!regular_file(abs)) fail(where + "cannot open the " + kv.first + " file " + abs);
                        x.inputs.push_back({kv.first + " file", kv.second, file_digest(abs)});
                    }
                }

                if (traits->psize_is_weights) {
                    const std::string* w = get("wfile");
                    long long psize = 0;
                    if (w != nullptr && parse_count(*get("psize"), 0, std::numeric_limits<int>::max(), &psize)) {
                        const std::string abs = absolute_from(x.workdir, *w);
                        if (auto rows = weight_rows.find(abs); rows != weight_rows.end() && rows->second != psize)
                            fail(kiv::format("%spsize %lld must equal the number of weight vectors (%d) in %s",
                                             where.c_str(), psize, rows->second, abs.c_str()));
                    }
                }

                // The problem through the registry itself, with the experiment's
                // pairs: unknown names and counts it refuses fail here.
                double eval_cost = 0;
                {
                    KIV_Param param;
                    KIV_Param_alloc(&param, static_cast<int>(here.size()));
                    param.dbg = std::make_unique<KIV_Debug>();  // disabled
                    param.parser->dbg = param.dbg.get();
                    for (const auto& kv : here) KIV_Param_set(&param, kv.first.c_str(), kv.second.c_str());
                    KIV_MOP mop;
                    std::string printed;
                    try {
                        quietly([&]() { problems().configure(&mop, &param, problem.c_str()); }, &printed);
                        if (mop.nobj != o.nobj)
                            fail(kiv::format("%s%s has %d objectives, not %d", where.c_str(), problem.c_str(), mop.nobj,
                                             o.nobj));
                        x.ncon = mop.ncon;
                        x.prefix = kiv::format("%s_%s_%02dD_R", entry.algorithm.c_str(), mop.name.c_str(), mop.nobj);
                        const std::string shape = kiv::format("%s %d %d", mop.name.c_str(), mop.nobj, mop.nvar);
                        auto known = eval_seconds.find(shape);
                        if (known == eval_seconds.end())
                            known = eval_seconds.emplace(shape, evaluation_seconds(&mop)).first;
                        eval_cost = known->second;
                        problems().release(&mop);
                    } catch (const kiv::FatalError& err) {
                        fail(where + reason(err.what()));
                    }
                    KIV_Parser_free(param.parser.get());
                }

                // Expected seconds: every evaluation costs the problem's own time
                // plus the selection's share, which grows with psize x nobj
                // (the dispatcher row's figure per member and objective).
                double feval = 0, psize = 0;
                parse_number(*get("feval"), &feval);
                parse_number(*get("psize"), &psize);
                x.cost = static_cast<double>(study.runs) * std::max(feval, 1.0) *
                         (eval_cost + traits->member_objective_seconds * std::max(psize, 1.0) * o.nobj);

                for (const auto& [k, v] : pairs) x.param_text += k + " = " + v + "\n";
                // Runs that share nothing may each run alone: every baseline's,
                // and TARKU2's when the study asks (then they are no longer
                // the runs of one experiment that hand state on).
                x.split = study.runs > 1 && (traits->independent_runs || study.independent_runs);
                if (x.split) {
                    for (const auto& [k, v] : pairs)
                        x.run_param_text += k + " = " + (k == "seed" ? "seed.txt" : file_keys.count(k) ? "../" + v : v) + "\n";
                    x.seed_lines = seed_lines;
                }
                x.absolute_pairs = std::move(here);
                x.inputs.insert(x.inputs.begin(), {"parameter file", "params.txt", KIV_Sha256_text(x.param_text)});
                x.inputs.push_back({"command", "", KIV_Sha256_text(entry.algorithm + " " + problem + " " +
                                                                   std::to_string(study.runs))});
                x.inputs.push_back({"runs", std::to_string(study.runs), KIV_Sha256_text(std::to_string(study.runs))});
                if (study.independent_runs && !traits->independent_runs)
                    x.inputs.push_back({"independent runs", "yes", KIV_Sha256_text("yes")});
                x.inputs.push_back({"toolkit version", KIV_VERSION, KIV_Sha256_text(KIV_VERSION)});
                exps.push_back(std::move(x));
            }
        }
    }

    // Reference sets: the ones the indicators need must be there, and every
    // one given must fit; a fixed HV point is checked against them.
    const bool need_ref = needs_reference_sets(study);
    for (const std::string& problem : study.problems)
        for (const KIV_StudyObjectives& o : study.objectives) {
            const std::string key = problem + "." + std::to_string(o.nobj);
            std::vector<double> pts;
            int rows = 0;
            std::string source;
            auto it = study.references.find(key);
            if (it != study.references.end()) {
                if (!regular_file(it->second)) {
                    fail("cannot open the reference set " + it->second);
                    continue;
                }
                try {
                    int cols = o.nobj;
                    KIV_File_read(&pts, &rows, &cols, it->second.c_str(), 0);
                    source = "the reference set " + it->second;
                } catch (const kiv::FatalError& err) {
                    fail("reference set for " + problem + " with " + std::to_string(o.nobj) +
                         " objectives: " + reason(err.what()));
                    continue;
                }
            } else if (study.merged) {
                // Made from the runs once they are done.
            } else if (study.refront && fronts) {
                // A small front now: a problem without a known front fails
                // here, not after its experiments ran.
                try {
                    rows = problems().front(&pts, problem.c_str(), o.nobj, 10, nullptr);
                    source = "the true front";
                } catch (const kiv::FatalError& err) {
                    if (need_ref)
                        fail("no true front for " + problem + " with " + std::to_string(o.nobj) + " objectives: " +
                             reason(err.what()) + " (give reference." + key + " = file)");
                    rows = 0;
                }
            } else if (need_ref && !study.refront) {
                fail("no reference set for " + problem + " with " + std::to_string(o.nobj) +
                     " objectives (reference." + key + " = file, or reference = refront, or reference = merged)");
                continue;
            }
            const std::vector<double> point = hv_point(study, o.nobj);
            if (point.empty()) continue;
            double box = 1;
            for (int k = 0; k < o.nobj; ++k) {
                double low = 0;
                for (int i = 0; i < rows; ++i) low = std::min(low, pts[static_cast<std::size_t>(i) * o.nobj + k]);
                box *= std::fabs(point[static_cast<std::size_t>(k)] - low);
            }
            if (!std::isfinite(box))
                fail(kiv::format("the HV reference point for %d objectives is too far out: hypervolumes up to it "
                                 "exceed what a number can hold",
                                 o.nobj));
            if (rows > 0 && !warned.count(key)) {
                bool beaten = false;
                for (int i = 0; i < rows && !beaten; ++i) {
                    int k = 0;
                    while (k < o.nobj && pts[static_cast<std::size_t>(i) * o.nobj + k] < point[static_cast<std::size_t>(k)])
                        ++k;
                    beaten = k == o.nobj;
                }
                if (!beaten)
                    std::fprintf(stderr,
                                 "Warning, no point of %s of %s with %d objectives is better than the HV reference "
                                 "point: every hypervolume there is 0.\n",
                                 source.c_str(), problem.c_str(), o.nobj);
                warned.insert(key);
            }
        }

    if (!errors.empty()) {
        std::string m;
        for (const std::string& e : errors) m += "Error, " + e + "\n";
        kiv::fatal(m);
    }
    return exps;
}

