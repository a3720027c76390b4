/*
 * Turns the text of a study file into a checked KIV_Study and supplies the path, file and lookup
 * helpers that go with it. KIV_Study_parse_text cuts each line into a key and a value, finds the
 * key's row in kKeys and either calls its reader at once or sets the line aside in
 * Reading::per_count. The lines set aside are read after the loop, since they name entries,
 * problems and objective counts that may be declared further down. The HV rule comes after them,
 * because its check depends on which counts have a point of their own. Errors in the lines end in
 * parse_error, which does not return, so a reader may use a value straight after checking it.
 */
#include <kiv/framework/study_file.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <sstream>

#include <kiv/lib/error.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/sha256.h>
#include <kiv/lib/text.h>

namespace fs = std::filesystem;

namespace kiv::detail::study {

// Newlines are not stripped: the parser's lines come from getline without them, and reason()
// removes them itself. The "\r" matters for files with CRLF line ends, where it would otherwise
// stay on the value.
std::string trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string upper(std::string s) {
    KIV_to_upper(&s);
    return s;
}

bool parse_count(const std::string& text, long long lo, long long hi, long long* out) {
    return KIV_parse_long(text.c_str(), lo, hi, out);
}

bool parse_number(const std::string& text, double* out) {
    return KIV_parse_double(text.c_str(), out, KIV_NUMBER_FINITE);
}

// *ok stays false when the file cannot be opened, and is false too when reading stops on an error.
// The text read up to that point is still returned, so callers must test *ok and not whether the
// text is empty.
std::string read_text(const std::string& path, bool* ok) {
    kiv::FilePtr fp(std::fopen(path.c_str(), "rb"));
    std::string text;
    *ok = false;
    if (fp == nullptr) return text;
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, fp.get())) > 0) text.append(buf, n);
    *ok = std::ferror(fp.get()) == 0;
    return text;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or a path
// that cannot be examined gives false.
bool regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that exists but cannot be hashed gives "missing" too, so the word does not prove that the
// path is absent.
std::string file_digest(const std::string& path) {
    std::string d;
    if (!KIV_Sha256_file(path.c_str(), &d)) return "missing";
    return d;
}

void write_whole(const std::string& path, const std::string& text, bool durable) {
    std::string error;
    if (!KIV_File_write_whole(path, text, durable, &error)) kiv::fatalf("Error, %s\n", error.c_str());
}

// Works on the text of the path alone: nothing needs to exist and links are not resolved. With dir
// "/a/study", "../base/x.par" becomes "/a/base/x.par", while an absolute p keeps its place and is
// only normalised. The result is absolute only if dir or p is.
std::string absolute_from(const std::string& dir, const std::string& p) {
    fs::path path(p);
    if (path.is_relative()) path = fs::path(dir) / path;
    return path.lexically_normal().string();
}

// Also purely textual. Both paths should be absolute, or both relative: when one is absolute and
// the other is not, the result is an empty string.
std::string relative_to(const std::string& target, const std::string& from) {
    return fs::path(target).lexically_relative(fs::path(from)).string();
}

// Overlays up to four settings, widest first, field by field. A form that sets only feval
// therefore leaves the psize of a wider form standing.
KIV_StudySetting setting(const KIV_StudyObjectives& o, const std::string& problem, const std::string& label) {
    // From the widest form to the narrowest: each later one overrides.
    const KIV_StudySetting* levels[] = {&o, nullptr, nullptr, nullptr};
    // The order of these keys is the precedence. The problem's form comes after the entry's, so
    // with psize.3 = 92, psize.3.A = 91 and psize.DTLZ2.3 = 100, entry A gets 100 on DTLZ2 and 91
    // on the other problems. Only a psize.DTLZ2.3.A would override the 100.
    const std::pair<std::string, std::string> keys[] = {{"", label}, {problem, ""}, {problem, label}};
    for (int i = 0; i < 3; ++i)
        if (auto it = o.cells.find(keys[i]); it != o.cells.end()) levels[i + 1] = &it->second;
    KIV_StudySetting out;
    for (const KIV_StudySetting* l : levels) {
        // A form that the study file does not use has no cell and leaves its level null.
        if (l == nullptr) continue;
        if (l->psize > 0) out.psize = l->psize;
        if (l->feval > 0) out.feval = l->feval;
        // Weight file and divisions are two ways to give the same thing, so they are replaced as a
        // pair. If the wider form has a wfile and the narrower one has divisions, copying both
        // also clears the wfile; otherwise the result would carry two sources of weights.
        if (!l->wfile.empty() || !l->divisions.empty()) {
            out.wfile = l->wfile;
            out.divisions = l->divisions;
        }
    }
    return out;
}

// The nadir rule asks for reference sets whatever the indicators are. Otherwise it is enough that
// one indicator needs a set itself, or that one measured from a point is to be normalised.
bool needs_reference_sets(const KIV_Study& study) {
    if (study.hv_rule == "nadir") return true;
    for (const std::string& i : study.indicators) {
        // The row is used without a null check: the names must be ones KIV_Indicator_find knows,
        // as read_indicators makes sure for those given in the file.
        const KIV_Indicator* row = KIV_Indicator_find(i);
        if (row->needs_reference_set() || (study.hv_normalize && row->basis == KIV_IndicatorBasis::point)) return true;
    }
    return false;
}

// A count's own hv_point.M is looked up first, before the rule. After that only the point rule
// yields a value.
std::vector<double> hv_point(const KIV_Study& study, int nobj) {
    for (const KIV_StudyObjectives& o : study.objectives)
        if (o.nobj == nobj && !o.hv_point.empty()) return o.hv_point;
    if (study.hv_rule != "point") return {};
    // One value stands for each objective: "point 1.1" with nobj 3 gives {1.1, 1.1, 1.1}. A longer
    // list is returned as it is; read_hv_rule has checked its length against the counts without a
    // point of their own.
    return study.hv_point.size() == 1 ? std::vector<double>(static_cast<std::size_t>(nobj), study.hv_point[0])
                                      : study.hv_point;
}

std::string reason(const char* what) {
    // The message is trimmed first so that the prefix test below sees "Error, " at position 0 even
    // after leading blanks.
    std::string m = trim(what);
    while (!m.empty() && m.back() == '\n') m.pop_back();
    // 7 is the length of "Error, " with its blank.
    if (m.rfind("Error, ", 0) == 0) m.erase(0, 7);
    return m;
}

}  // namespace kiv::detail::study

// Both restrictions must hold, and an empty list restricts nothing. The problem is compared
// exactly, so it must be passed in upper case, as only_problems stores it.
bool KIV_StudyEntry::runs_on(const std::string& problem, int nobj) const {
    return (only_objectives.empty() ||
            std::find(only_objectives.begin(), only_objectives.end(), nobj) != only_objectives.end()) &&
           (only_problems.empty() || std::find(only_problems.begin(), only_problems.end(), problem) != only_problems.end());
}

namespace {

using namespace kiv::detail::study;

// The indicators a study measures: those of a reference point, a reference
// set, or the set alone (R2's weight vectors have no place in a study file).
bool measurable(const KIV_Indicator& row) { return row.basis != KIV_IndicatorBasis::weights; }

// Relies on the names in study.indicators being in the table, like needs_reference_sets.
bool uses_point(const KIV_Study& study) {
    for (const std::string& i : study.indicators)
        if (KIV_Indicator_find(i)->basis == KIV_IndicatorBasis::point) return true;
    return false;
}

// Names that become parts of paths: letters, digits, "_", "-" and "." (never
// first), so no name can climb out of the study directory or hide a file.
bool safe_name(const std::string& s) {
    // A leading "-" is refused as well as a leading ".", and so are an empty name and one of more
    // than 64 characters. "/" is not among the allowed characters, so a name is always a single
    // path component.
    if (s.empty() || s.size() > 64 || s[0] == '.' || s[0] == '-') return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// One line of the study file.
struct Line {
    std::string key, value;
    std::vector<std::string> words;
    int line = 0;
};

// The reading of one file: what the keys have given so far.
struct Reading {
    KIV_Study* study;
    std::string path, dir;
    std::string output, seed, hv_reference;
    int hv_line = 0;
    std::vector<Line> per_count;  // keys naming an objective count, checked once all are known
};

// Must not return: callers go on to use pointers and numbers that are valid only if the check
// before the call passed. The message is passed as an argument and not as the format, so a "%"
// from the study file is printed as it stands.
[[noreturn]] void parse_error(const Reading& r, int line, const std::string& message) {
    kiv::fatalf("Error, %s:%d: %s\n", r.path.c_str(), line, message.c_str());
}

// The pointer goes into study->objectives and is valid only until that vector grows. It is kept
// across calls only once the file has been read and no further count can be added.
KIV_StudyObjectives* objectives_of(KIV_Study* study, int nobj) {
    for (KIV_StudyObjectives& o : study->objectives)
        if (o.nobj == nobj) return &o;
    return nullptr;
}

long long count_of(const Reading& r, const Line& l, long long lo, long long hi, const char* message) {
    long long n = 0;
    if (!parse_count(l.value, lo, hi, &n)) parse_error(r, l.line, message);
    return n;
}

// ---- keys given once for the whole study, or lists ----

void read_output(Reading& r, const Line& l) { r.output = l.value; }
void read_seed(Reading& r, const Line& l) { r.seed = l.value; }
void read_plugin(Reading& r, const Line& l) { r.study->plugin = absolute_from(r.dir, l.value); }
// The lower limit of 1 lets KIV_Study_parse_text take runs == 0 to mean that the key was not
// given.
void read_runs(Reading& r, const Line& l) {
    r.study->runs = static_cast<int>(count_of(r, l, 1, 100000, "runs must be a count from 1 to 100000"));
}

void read_entry(Reading& r, const Line& l) {
    const std::vector<std::string>& w = l.words;
    // The words are split before this check, so a parameter file whose path contains blanks gives
    // more than three words and is refused.
    if (w.size() != 3) parse_error(r, l.line, "entry needs: label algorithm parameter_file");
    if (!safe_name(w[0]))
        parse_error(r, l.line, "entry label \"" + w[0] + "\" must be letters, digits, _ - . (up to 64)");
    // Labels must be unique because later keys such as psize.M.LABEL and only.LABEL find their
    // entry by label alone. The comparison respects case, unlike that of problem names.
    for (const KIV_StudyEntry& e : r.study->entries)
        if (e.label == w[0]) parse_error(r, l.line, "entry label " + w[0] + " used twice");
    KIV_StudyEntry e;
    e.label = w[0];
    e.algorithm = upper(w[1]);
    e.param_file = absolute_from(r.dir, w[2]);
    e.line = l.line;
    r.study->entries.push_back(std::move(e));
}

void read_problems(Reading& r, const Line& l) {
    for (const std::string& p : l.words) {
        // A dot is refused here though safe_name allows it: dots separate the parts of a key, and
        // read_per_count takes the text up to the first dot as the problem in KEY.PROBLEM.M.
        if (!safe_name(p) || p.find('.') != std::string::npos)
            parse_error(r, l.line, "problem name \"" + p + "\" must be letters, digits, _ -");
        // Converted before the duplicate test, so that "dtlz2" and "DTLZ2" count as the same
        // problem.
        const std::string u = upper(p);
        std::vector<std::string>& problems = r.study->problems;
        if (std::find(problems.begin(), problems.end(), u) != problems.end())
            parse_error(r, l.line, "problem " + u + " listed twice");
        problems.push_back(u);
    }
}

void read_objectives(Reading& r, const Line& l) {
    for (const std::string& m : l.words) {
        long long n = 0;
        if (!parse_count(m, 2, 100, &n)) parse_error(r, l.line, "objective count " + m + " is not 2 to 100");
        // Compared as numbers, so one count can have only one KIV_StudyObjectives, and
        // objectives_of has one answer.
        if (objectives_of(r.study, static_cast<int>(n)) != nullptr)
            parse_error(r, l.line, "objective count " + m + " listed twice");
        r.study->objectives.push_back({});
        r.study->objectives.back().nobj = static_cast<int>(n);
    }
}

void read_indicators(Reading& r, const Line& l) {
    std::vector<std::string>& chosen = r.study->indicators;
    for (const std::string& i : l.words) {
        const KIV_Indicator* row = KIV_Indicator_find(i);
        if (row == nullptr || !measurable(*row)) {
            std::string names;
            for (const KIV_Indicator& k : KIV_Indicator_table())
                if (measurable(k)) names += (names.empty() ? "" : ", ") + std::string(k.name);
            parse_error(r, l.line, "unknown indicator " + i + " (" + names + ")");
        }
        // The table's own spelling is stored and compared, not the text from the file, so later
        // lookups start from a name the table holds.
        const char* known = row->name;
        if (std::find(chosen.begin(), chosen.end(), known) != chosen.end())
            parse_error(r, l.line, "indicator " + i + " listed twice");
        chosen.push_back(known);
    }
}

// Only stored here: the number of values can be checked only once the objective counts and their
// hv_point.M keys are known. read_hv_rule does that.
void read_hv_reference(Reading& r, const Line& l) {
    r.hv_reference = l.value;
    r.hv_line = l.line;
}

void read_p(Reading& r, const Line& l) {
    if (!parse_number(l.value, &r.study->p) || r.study->p < 1) parse_error(r, l.line, "p must be a number >= 1");
}

void read_reference(Reading& r, const Line& l) {
    if (l.value != "refront" && l.value != "merged")
        parse_error(r, l.line, "reference = refront, or reference = merged, or reference.PROBLEM.M = file");
    // Both flags are set from one value, so at most one of them is true. Without this key both
    // keep their default of false, and files named by reference.PROBLEM.M are recorded separately
    // in references.
    r.study->refront = l.value == "refront";
    r.study->merged = l.value == "merged";
}

void read_refront_points(Reading& r, const Line& l) {
    r.study->refront_points = static_cast<int>(count_of(r, l, 2, 1000000, "refront_points must be 2 to 1000000"));
}

void read_base(Reading& r, const Line& l) { r.study->base = l.value; }

void read_independent_runs(Reading& r, const Line& l) {
    if (l.value != "yes" && l.value != "no") parse_error(r, l.line, "independent_runs = yes or no");
    r.study->independent_runs = l.value == "yes";
}

void read_figures(Reading& r, const Line& l) {
    if (l.value != "yes" && l.value != "no") parse_error(r, l.line, "figures = yes or no");
    r.study->figures = l.value == "yes";
}

void read_hv_normalize(Reading& r, const Line& l) {
    if (l.value != "yes" && l.value != "no") parse_error(r, l.line, "hv_normalize = yes or no");
    r.study->hv_normalize = l.value == "yes";
}

// Fields that a form does not mention keep their defaults. "auto 2.5" sets hv_seconds to 2.5 and
// leaves hv_samples at 1000000, while "auto 2.5 50000" sets both. The study is changed only after
// the whole value has passed its checks.
void read_hv_method(Reading& r, const Line& l) {
    const std::vector<std::string>& w = l.words;
    const char* form = "hv_method = exact, mc N (draws) or auto SECONDS [N]";
    long long n = 0;
    if (w.size() == 1 && w[0] == "exact") {
        r.study->hv_method = "exact";
    } else if (w.size() == 2 && w[0] == "mc") {
        if (!parse_count(w[1], 1, 1000000000000LL, &n)) parse_error(r, l.line, form);
        r.study->hv_method = "mc";
        r.study->hv_samples = n;
    } else if ((w.size() == 2 || w.size() == 3) && w[0] == "auto") {
        double s = 0;
        if (!parse_number(w[1], &s) || !(s > 0)) parse_error(r, l.line, form);
        if (w.size() == 3 && !parse_count(w[2], 1, 1000000000000LL, &n)) parse_error(r, l.line, form);
        r.study->hv_method = "auto";
        r.study->hv_seconds = s;
        if (w.size() == 3) r.study->hv_samples = n;
    } else {
        parse_error(r, l.line, form);
    }
}

void read_compare(Reading& r, const Line& l) {
    if (l.value != "base" && l.value != "all") parse_error(r, l.line, "compare = base or all");
    r.study->compare_all = l.value == "all";
}

void read_trace(Reading& r, const Line& l) {
    r.study->trace =
        static_cast<int>(count_of(r, l, 1, 1000000, "trace must be a number of checkpoints from 1 to 1000000"));
}

void read_values(Reading& r, const Line& l) {
    r.study->values = static_cast<int>(count_of(r, l, 1, 17, "values must be a count of digits from 1 to 17"));
}

// reference.PROBLEM.M = file
void read_reference_set(Reading& r, const Line& l) {
    const std::string rest = l.key.substr(std::string("reference.").size());
    // Splits at the last dot, since the count comes last: "reference.dtlz2.3" leaves "dtlz2.3",
    // which is stored under "DTLZ2.3".
    const std::size_t dot = rest.rfind('.');
    long long n = 0;
    if (dot == std::string::npos || dot == 0 || !parse_count(rest.substr(dot + 1), 2, 100, &n))
        parse_error(r, l.line, "reference key must be reference.PROBLEM.M");
    // The key is rebuilt from the parsed count and the upper-case name, so that it has the
    // "PROBLEM.M" form used for looking references up.
    r.study->references[upper(rest.substr(0, dot)) + "." + std::to_string(n)] = absolute_from(r.dir, l.value);
}

// ---- keys per objective count (stem.M, or stem.M.LABEL), read once every
// entry and count is known ----

struct CountKey {
    KIV_StudyObjectives* o;
    std::string problem;  // KEY.PROBLEM.M[...], or empty
    std::string label;    // KEY....M.LABEL: the entry's, or empty
    // The values this key sets: the count's own, or a narrower form's.
    KIV_StudySetting* target() const {
        if (problem.empty() && label.empty()) return o;
        // Creates the cell on first use and returns the same one afterwards, so psize.3.A and
        // feval.3.A fill one setting.
        return &o->cells[{problem, label}];
    }
};

void read_psize(Reading& r, const Line& l, const CountKey& k) {
    long long n = 0;
    // One entry's own count may be odd (MOEAD's equals its weights); its
    // algorithm refuses what does not suit it when it starts.
    if (!k.label.empty()) {
        if (!parse_count(l.value, 2, 10000000, &n)) parse_error(r, l.line, "psize must be a count >= 2");
    } else if (!parse_count(l.value, 2, 10000000, &n) || n % 2 != 0) {
        parse_error(r, l.line, "psize must be an even count >= 2");
    }
    // A problem's own psize without a label goes through the even test too; only a key that names
    // an entry may give an odd count.
    k.target()->psize = n;
}

void read_feval(Reading& r, const Line& l, const CountKey& k) {
    // Limited to the largest int although the field is a long long.
    k.target()->feval = count_of(r, l, 1, std::numeric_limits<int>::max(), "feval must be a count >= 1");
}

void read_wfile(Reading& r, const Line& l, const CountKey& k) { k.target()->wfile = absolute_from(r.dir, l.value); }

void read_divisions(Reading& r, const Line& l, const CountKey& k) {
    if (l.words.empty() || l.words.size() > 2) parse_error(r, l.line, "divisions = H [H_inner]");
    for (const std::string& h : l.words) {
        long long n = 0;
        if (!parse_count(h, 1, 10000, &n)) parse_error(r, l.line, "divisions must be counts from 1");
        k.target()->divisions.push_back(static_cast<int>(n));
    }
}

void read_hv_point(Reading& r, const Line& l, const CountKey& k) {
    for (const std::string& v : l.words) {
        double d = 0;
        if (!parse_number(v, &d)) parse_error(r, l.line, "hv_point values must be numbers");
        k.o->hv_point.push_back(d);
    }
    // Checked on the total after adding, so that the stored point has one value for each of the
    // count's objectives. The point goes to the count itself and not to a cell, because hv_point
    // has no narrower form.
    if (static_cast<int>(k.o->hv_point.size()) != k.o->nobj)
        parse_error(r, l.line, "hv_point." + std::to_string(k.o->nobj) + " needs " + std::to_string(k.o->nobj) +
                                   " values");
}

// only.LABEL = objectives M [M ...] [problems P [P ...]] (either part alone)
void read_only(Reading& r, const Line& l, KIV_StudyEntry* e) {
    // Points at the list that plain words are added to, and is null until a part has been named.
    // "objectives 3 5 problems DTLZ2" gives counts {3, 5} and problems {DTLZ2}; a number before
    // either word is an error.
    std::vector<std::string>* part = nullptr;
    std::vector<std::string> counts, problems;
    for (const std::string& w : l.words) {
        if (w == "objectives") part = &counts;
        else if (w == "problems") part = &problems;
        else if (part == nullptr) parse_error(r, l.line, "only." + e->label + " = objectives M ... and/or problems P ...");
        else part->push_back(w);
    }
    // Catches a part named without members, such as "objectives" alone. Left to pass, it would
    // give two empty lists, which runs_on takes as no restriction at all.
    if (counts.empty() && problems.empty())
        parse_error(r, l.line, "only." + e->label + " = objectives M ... and/or problems P ...");
    for (const std::string& c : counts) {
        long long m = 0;
        // Restrictions may name only what the study declares, which is why this key waits until
        // the whole file has been read.
        if (!parse_count(c, 2, 100, &m) || objectives_of(r.study, static_cast<int>(m)) == nullptr)
            parse_error(r, l.line, "only." + e->label + ": " + c + " is not an objective count of the study");
        e->only_objectives.push_back(static_cast<int>(m));
    }
    for (const std::string& p : problems) {
        const std::string u = upper(p);
        if (std::find(r.study->problems.begin(), r.study->problems.end(), u) == r.study->problems.end())
            parse_error(r, l.line, "only." + e->label + ": " + p + " is not a problem of the study");
        e->only_problems.push_back(u);
    }
}

// The keys. A key of the whole study is read as its line comes; a key per
// objective count once the file is read.
enum class Form {
    once,       // one line: KEY = value
    list,       // any number of lines, each adding to the list
    prefixed,   // KEY.REST = value, read as it comes (reference.PROBLEM.M)
    per_count,  // KEY.M = value
    per_cell,   // KEY.M, KEY.M.LABEL, KEY.PROBLEM.M or KEY.PROBLEM.M.LABEL = value: the narrowest wins
    per_entry,  // KEY.LABEL = value, read once every entry is known
};

// One of the three function pointers is set, and it must match the form. The parser calls read
// when it is not null and otherwise puts the line off; read_per_count then calls read_entry or
// read_count by form without a null check.
struct Key {
    const char* name;
    Form form;
    void (*read)(Reading&, const Line&);                    // once, list, prefixed
    void (*read_count)(Reading&, const Line&, const CountKey&);  // per_count, per_cell
    void (*read_entry)(Reading&, const Line&, KIV_StudyEntry*);  // per_entry
};

// "reference" has two rows: the plain key chooses a source for the whole study, the dotted one
// names a file for one problem and count. find_key tells them apart by the dot.
constexpr Key kKeys[] = {
    {"output", Form::once, read_output, nullptr, nullptr},
    {"seed", Form::once, read_seed, nullptr, nullptr},
    {"runs", Form::once, read_runs, nullptr, nullptr},
    {"plugin", Form::once, read_plugin, nullptr, nullptr},
    {"entry", Form::list, read_entry, nullptr, nullptr},
    {"problems", Form::list, read_problems, nullptr, nullptr},
    {"problem", Form::list, read_problems, nullptr, nullptr},
    {"objectives", Form::once, read_objectives, nullptr, nullptr},
    {"indicators", Form::once, read_indicators, nullptr, nullptr},
    {"hv_reference", Form::once, read_hv_reference, nullptr, nullptr},
    {"p", Form::once, read_p, nullptr, nullptr},
    {"reference", Form::once, read_reference, nullptr, nullptr},
    {"refront_points", Form::once, read_refront_points, nullptr, nullptr},
    {"base", Form::once, read_base, nullptr, nullptr},
    {"figures", Form::once, read_figures, nullptr, nullptr},
    {"independent_runs", Form::once, read_independent_runs, nullptr, nullptr},
    {"compare", Form::once, read_compare, nullptr, nullptr},
    {"hv_normalize", Form::once, read_hv_normalize, nullptr, nullptr},
    {"hv_method", Form::once, read_hv_method, nullptr, nullptr},
    {"values", Form::once, read_values, nullptr, nullptr},
    {"trace", Form::once, read_trace, nullptr, nullptr},
    {"reference", Form::prefixed, read_reference_set, nullptr, nullptr},
    {"psize", Form::per_cell, nullptr, read_psize, nullptr},
    {"feval", Form::per_cell, nullptr, read_feval, nullptr},
    {"wfile", Form::per_cell, nullptr, read_wfile, nullptr},
    {"divisions", Form::per_cell, nullptr, read_divisions, nullptr},
    {"hv_point", Form::per_count, nullptr, read_hv_point, nullptr},
    {"only", Form::per_entry, nullptr, nullptr, read_only},
};

// The row of `key`: its own name, or its stem before the first dot.
const Key* find_key(const std::string& key) {
    // Plain keys must match in full. "runs.3" fails here, and below its stem matches a row whose
    // form is not accepted, so it ends as an unknown key.
    for (const Key& k : kKeys)
        if ((k.form == Form::once || k.form == Form::list) && key == k.name) return &k;
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos) return nullptr;
    const std::string stem = key.substr(0, dot);
    // Only a per_count key is limited to one dot, so hv_point.3.A is unknown. The other dotted
    // forms take any number, since labels may hold dots, and their readers check the rest.
    const auto dots = std::count(key.begin(), key.end(), '.');
    for (const Key& k : kKeys) {
        if (stem != k.name) continue;
        if (k.form == Form::prefixed || k.form == Form::per_cell || k.form == Form::per_entry ||
            (k.form == Form::per_count && dots == 1))
            return &k;
    }
    return nullptr;
}

// Tells a count from a problem name in a key. An empty string is not a number, so a key with
// nothing between two dots does not pass for a count.
bool digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// KEY.REST with REST one of M, M.LABEL, PROBLEM.M, PROBLEM.M.LABEL. Labels
// may hold dots: the entries' labels are matched at the end of REST, the
// longest first, so that of "n3" and "n3.paper" the longer one is found.
void read_per_count(Reading& r, const Line& l) {
    // Not null: only lines whose key was already found in the table are set aside.
    const Key* k = find_key(l.key);
    if (k->form == Form::per_entry) {
        // Everything after the first dot is the label, with no further splitting, so labels with
        // dots need no special care here.
        const std::string label = l.key.substr(l.key.find('.') + 1);
        for (KIV_StudyEntry& e : r.study->entries)
            if (e.label == label) return k->read_entry(r, l, &e);
        parse_error(r, l.line, "key " + l.key + ": " + label + " is not an entry");
    }
    std::string rest = l.key.substr(l.key.find('.') + 1), label;
    if (k->form == Form::per_cell) {
        std::vector<const std::string*> labels;
        for (const KIV_StudyEntry& e : r.study->entries) labels.push_back(&e.label);
        std::stable_sort(labels.begin(), labels.end(),
                         [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
        for (const std::string* e : labels) {
            // Besides ending in the label, REST must have a dot before it and at least one
            // character before that dot, so a label never uses up the whole of REST. For
            // "WFG4.3.n3.paper" (15 characters) and label "n3.paper" (8), the dot is at index 6,
            // and cutting there leaves "WFG4.3".
            if (rest.size() > e->size() + 1 && rest.compare(rest.size() - e->size(), e->size(), *e) == 0 &&
                rest[rest.size() - e->size() - 1] == '.') {
                label = *e;
                rest.erase(rest.size() - e->size() - 1);
                break;
            }
        }
    }
    // What is left should be M or PROBLEM.M. Without a dot it is all taken as the count.
    std::string problem, count = rest;
    if (const std::size_t dot = rest.find('.'); dot != std::string::npos) {
        const std::string first = rest.substr(0, dot), after = rest.substr(dot + 1);
        if (digits(first)) {
            // M.X where X is no entry's label.
            parse_error(r, l.line, "key " + l.key + ": " + after + " is not an entry");
        }
        problem = upper(first);
        count = after;
        // Handles PROBLEM.M.X where X matched no label: for "WFG4.3.foo", after is "3.foo", and
        // the message names "foo" instead of complaining about the count.
        if (const std::size_t more = after.find('.'); more != std::string::npos && digits(after.substr(0, more)))
            parse_error(r, l.line, "key " + l.key + ": " + after.substr(more + 1) + " is not an entry");
        const std::vector<std::string>& problems = r.study->problems;
        // The problem is checked only when a number follows it. Otherwise the error below, that
        // the key must end in an objective count, describes the mistake better.
        if (digits(count) && std::find(problems.begin(), problems.end(), problem) == problems.end())
            parse_error(r, l.line, "key " + l.key + ": " + first + " is not a problem of the study");
    }
    long long m = 0;
    if (!parse_count(count, 2, 100, &m)) parse_error(r, l.line, "key " + l.key + " must end in an objective count");
    KIV_StudyObjectives* o = objectives_of(r.study, static_cast<int>(m));
    if (o == nullptr) parse_error(r, l.line, "objective count " + std::to_string(m) + " is not in objectives");
    const CountKey where{o, problem, label};
    k->read_count(r, l, where);
    // target() gives the same setting that the reader has just filled. The check covers this one
    // form only: a wfile in a wider form and divisions in a narrower one are allowed, since
    // setting() lets the narrower pair replace the wider.
    const KIV_StudySetting* set = where.target();
    if (!set->wfile.empty() && !set->divisions.empty())
        parse_error(r, l.line, "wfile and divisions both given for " + std::to_string(m) + " objectives");
}

// Runs after the keys per objective count, because a count with its own hv_point.M is exempt from
// the length check. Called only when hv_reference was given.
void read_hv_rule(Reading& r) {
    KIV_Study* study = r.study;
    const std::vector<std::string> w = KIV_split_words(r.hv_reference);
    if (w[0] == "point" && w.size() >= 2) {
        study->hv_rule = "point";
        for (std::size_t k = 1; k < w.size(); ++k) {
            double d = 0;
            if (!parse_number(w[k], &d)) parse_error(r, r.hv_line, "hv_reference point values must be numbers");
            study->hv_point.push_back(d);
        }
        // One value fits any number of objectives. Several must match each count that has no point
        // of its own: "point 1 1 1" with objectives 3 and 5 is accepted only if hv_point.5 is
        // given.
        if (study->hv_point.size() > 1)
            for (const KIV_StudyObjectives& o : study->objectives)
                if (o.hv_point.empty() && static_cast<int>(study->hv_point.size()) != o.nobj)
                    parse_error(r, r.hv_line,
                                "hv_reference point has " + std::to_string(study->hv_point.size()) +
                                    " values; give one, or hv_point." + std::to_string(o.nobj));
    } else if (w[0] == "nadir" && w.size() <= 2) {
        study->hv_rule = "nadir";
        // Without a second word the factor keeps its default of 1.1.
        if (w.size() == 2 && (!parse_number(w[1], &study->hv_factor) || study->hv_factor <= 0))
            parse_error(r, r.hv_line, "hv_reference nadir factor must be a positive number");
    } else {
        parse_error(r, r.hv_line, "hv_reference = point V [V ...] | nadir [factor]");
    }
}

}  // namespace

void KIV_Study_parse_text(KIV_Study* study, const std::string& text, const std::string& path,
                          const std::string& dir) {
    *study = KIV_Study{};
    study->path = path;
    study->dir = dir;
    Reading r{study, path, dir, "", "", "", 0, {}};
    // Maps each key to the line that first gave it; emplace does not overwrite, so the message for
    // a repeated key can name that first line.
    std::map<std::string, int> seen;
    // A byte-order mark that an editor put first is not part of the first key.
    std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // A "#" starts a comment wherever it stands, so no value, not even a path, can contain
        // one.
        const std::size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        const std::string stripped = trim(raw);
        if (stripped.empty()) continue;
        // Splits at the first "=", so a value may itself contain the character.
        const std::size_t eq = stripped.find('=');
        if (eq == std::string::npos) parse_error(r, line, "expected \"key = value\", got \"" + stripped + "\"");
        Line l{trim(stripped.substr(0, eq)), trim(stripped.substr(eq + 1)), {}, line};
        if (l.key.empty()) parse_error(r, line, "a line without a key");
        if (l.value.empty()) parse_error(r, line, "key " + l.key + " has no value");
        const Key* k = find_key(l.key);
        // List keys may be repeated and add to their lists. The full key is compared, so psize.3
        // and psize.5 do not clash, nor do reference and reference.DTLZ2.3.
        if ((k == nullptr || k->form != Form::list) && !seen.emplace(l.key, line).second)
            parse_error(r, line, "key " + l.key + " given twice (first on line " + std::to_string(seen[l.key]) + ")");
        if (k == nullptr) parse_error(r, line, "unknown key " + l.key);
        l.words = KIV_split_words(l.value);
        if (k->read != nullptr) k->read(r, l);
        else r.per_count.push_back(std::move(l));
    }

    // Something missing has no line of its own, so these errors give the number of the last line
    // read.
    if (study->entries.empty()) parse_error(r, line, "no entry (entry = label algorithm parameter_file)");
    if (study->problems.empty()) parse_error(r, line, "no problems (problems = DTLZ2 WFG4 ...)");
    if (study->objectives.empty()) parse_error(r, line, "no objective counts (objectives = 3 5)");
    if (study->runs == 0) parse_error(r, line, "runs is not given");
    if (r.output.empty()) parse_error(r, line, "output (the study directory) is not given");
    if (r.seed.empty()) parse_error(r, line, "seed (the seed file) is not given");
    study->output = absolute_from(dir, r.output);
    study->seed = absolute_from(dir, r.seed);
    if (study->indicators.empty()) study->indicators = {"HV"};
    // front() is valid because an empty entry list was refused above.
    if (study->base.empty()) study->base = study->entries.front().label;
    bool base_known = false;
    for (const KIV_StudyEntry& e : study->entries) base_known = base_known || e.label == study->base;
    // Reached only when the file gave a base, as the default is an existing label, so seen has its
    // line.
    if (!base_known) parse_error(r, seen["base"], "base entry " + study->base + " is not an entry");

    // This order matters: the keys per count fill the hv_point lists, read_hv_rule needs them for
    // its length check, and the last test needs both results.
    for (const Line& l : r.per_count) read_per_count(r, l);
    if (!r.hv_reference.empty()) read_hv_rule(r);
    if (uses_point(*study)) {
        // An indicator measured from a point needs either a rule or an hv_point.M for each count.
        // One count without a point is enough to require hv_reference.
        bool all_points = true;
        for (const KIV_StudyObjectives& o : study->objectives) all_points = all_points && !o.hv_point.empty();
        if (study->hv_rule.empty() && !all_points)
            parse_error(r, line, "HV needs hv_reference = point V ... or hv_reference = nadir [factor]");
    }
}

void KIV_Study_parse(KIV_Study* study, const char* path) {
    bool ok = false;
    // Tested before reading, so that a directory or a missing path is reported as a file that
    // cannot be opened.
    if (!regular_file(path)) kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot open the study file %s\n", path);
    const std::string text = read_text(path, &ok);
    if (!ok) kiv::fatalf("Error, cannot read the study file %s\n", path);
    std::error_code ec;
    // Made absolute so that relative paths in the study file start from the file's own directory
    // and not from the directory the program was started in.
    std::string dir = fs::absolute(fs::path(path), ec).parent_path().lexically_normal().string();
    if (ec) kiv::fatalf("Error, cannot resolve the study file %s\n", path);
    KIV_Study_parse_text(study, text, path, dir);
}
