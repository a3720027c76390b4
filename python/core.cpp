// The compiled part of the Python module `kiv`: the library's indicators,
// non-dominated sorting, problems, reference fronts and weight sets on numpy
// arrays. Arrays of shape (n, m), float64 in C order, are used in place;
// other real or integer arrays are converted once; anything that would lose
// information (complex, object, long double, integers beyond 2^53) is
// refused. Long computations release the GIL. The library's fatal errors
// become ValueError (OSError for files that cannot be opened or written).
// minimize() runs an algorithm in-process through kiv::run on a registry
// problem or on a Python function.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/benchmark/refront.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/lattice.h>
#include <kiv/lib/ndsort.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/utility.h>
#include <kiv/version.h>
#include <kiv/kiv.h>

#include <unistd.h>

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::string strip(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The library's notes of the current call: some refusals print their text as
// a note and end with an empty fatal error, and the exception needs the text.
thread_local std::string g_notes;

// Runs f with the library's errors turned into Python exceptions.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
    g_notes.clear();
    try {
        return f();
    } catch (const kiv::FatalError& e) {
        const std::string msg = strip(e.what()[0] != '\0' ? std::string(e.what()) : g_notes);
        if (e.category() == kiv::ErrorCategory::file) {
            PyErr_SetString(PyExc_OSError, msg.c_str());
            throw py::error_already_set();
        }
        throw py::value_error(msg);
    }
}

// A real matrix of `ndim` dimensions as float64 in C order; a view of the
// caller's array whenever it already is one.
Array as_real(const py::handle& obj, const char* what, int ndim) {
    py::array a = py::array::ensure(obj);
    if (!a) throw py::type_error(std::string(what) + " must be an array of numbers");
    const char kind = a.dtype().kind();
    // A long double wider than a double would be rounded to one.
    if ((kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b') || (kind == 'f' && a.itemsize() > 8))
        throw py::value_error(std::string(what) + " must hold real numbers that a double holds exactly (dtype " +
                              std::string(py::str(a.dtype())) + " would lose information)");
    if (a.ndim() != ndim)
        throw py::value_error(std::string(what) + " must have " + std::to_string(ndim) + " dimension" +
                              (ndim == 1 ? "" : "s") + ", not " + std::to_string(a.ndim()));
    if ((kind == 'i' || kind == 'u') && a.itemsize() == 8 && a.size() > 0) {
        // 64-bit integers beyond 2^53 have no exact double. The extremes are
        // compared, not abs(): abs(-2^63) wraps to itself, a negative number.
        const double limit = 9007199254740992.0;
        if (py::cast<double>(a.attr("max")()) > limit || py::cast<double>(a.attr("min")()) < -limit)
            throw py::value_error(std::string(what) + " holds integers that a double cannot represent exactly");
    }
    Array out = Array::ensure(a);
    if (!out) throw py::error_already_set();
    return out;
}

int rows_of(const Array& a) {
    if (a.shape(0) > std::numeric_limits<int>::max()) throw py::value_error("too many rows");
    return static_cast<int>(a.shape(0));
}
int cols_of(const Array& a) {
    if (a.ndim() < 2 || a.shape(1) > std::numeric_limits<int>::max()) throw py::value_error("too many columns");
    return static_cast<int>(a.shape(1));
}

void need_cols(const Array& a, int m, const char* what) {
    if (cols_of(a) != m)
        throw py::value_error(std::string(what) + " must have " + std::to_string(m) + " columns, not " +
                              std::to_string(cols_of(a)));
}

// Whole-number arguments arrive as Python ints of any size: one outside the
// C int range is a ValueError, not a failed overload.
int to_int(long long v, const char* what) {
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw py::value_error(std::string(what) + " is out of range: " + std::to_string(v));
    return static_cast<int>(v);
}

// A count: any whole number (int, numpy integer) at least `least`. A bool is
// an int to Python (and numpy's bool an index), but True for a count is a
// mistake, not 1.
int count_arg(const py::handle& obj, const char* what, int least) {
    if (PyBool_Check(obj.ptr()) || py::isinstance(obj, py::module_::import("numpy").attr("bool_")))
        throw py::value_error(std::string(what) + " must be a whole number, not " + std::string(py::repr(obj)));
    PyObject* index = PyNumber_Index(obj.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(what) + " must be a whole number, not " +
                             std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    }
    const py::object number = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0) throw py::value_error(std::string(what) + " is out of range: " + std::string(py::str(number)));
    const int n = to_int(v, what);
    if (n < least)
        throw py::value_error(std::string(what) + " must be at least " + std::to_string(least) + ", not " +
                              std::to_string(n));
    return n;
}

// Names travel to the library as C strings: an embedded NUL would cut them.
void check_name(const std::string& s, const char* what) {
    if (s.find('\0') != std::string::npos) throw py::value_error(std::string(what) + " contains a NUL character");
}

Array points_arg(const py::handle& obj) {
    Array p = as_real(obj, "points", 2);
    if (cols_of(p) < 1) throw py::value_error("points must have at least one column");
    return p;
}

// A point argument (ref, ideal): m finite values. Unlike the rows of a set,
// which may hold NaN by the library's rules, a point with inf or NaN has no
// meaning as a reference (HV would be inf or 0 without a word), so it is
// refused as qualind and volcalc refuse one.
Array point_arg(const py::handle& obj, const char* what, int m) {
    Array r = as_real(obj, what, 1);
    if (r.shape(0) != m)
        throw py::value_error(std::string(what) + " must have " + std::to_string(m) +
                              " values, one per column of points, not " + std::to_string(r.shape(0)));
    for (int j = 0; j < m; ++j)
        if (!std::isfinite(r.data()[j]))
            throw py::value_error(kiv::format("invalid %s value %g at index %d (a finite number is expected)", what,
                                              r.data()[j], j));
    return r;
}

Array ref_arg(const py::handle& obj, int m) { return point_arg(obj, "ref", m); }

// The workspace of n rows and m objectives holds about n*m*(m-3) doubles (a
// limited front per slicing level from 5 objectives on). Filling one larger
// than the machine's memory would end in the kernel's OOM killer, not in an
// exception, so such a size is refused before anything is allocated.
void check_hypervolume_workspace(int n, int m) {
    const double bytes = 8.0 * n * m * (m >= 5 ? m - 3.0 : 1.0) + 64.0 * n;
    const double pages = static_cast<double>(sysconf(_SC_PHYS_PAGES));
    const double memory = pages * static_cast<double>(sysconf(_SC_PAGESIZE));
    if (pages > 0 && bytes > memory)
        throw py::value_error("the hypervolume of " + std::to_string(n) + " points in " + std::to_string(m) +
                              " objectives needs a workspace of " + std::to_string(bytes / 1e9) +
                              " GB, more than this machine's memory");
}

// Each thread keeps the workspace of its last hypervolume call for the next
// one: making it afresh (fresh pages, zero fill) cost up to a quarter of the
// time of a three-objective set. Workspaces above kKeptWorkspace bytes are
// made for the call and released after it, so one huge call does not pin its
// memory for the life of the thread.
constexpr double kKeptWorkspace = 64e6;

struct WorkspaceLease {
    KIV_Hypervolume* w;
    KIV_Hypervolume own;
    WorkspaceLease(int n, int m) {
        thread_local KIV_Hypervolume kept;
        const double bytes = 8.0 * n * m * (m >= 5 ? m - 3.0 : 1.0) + 64.0 * n;
        if (bytes > kKeptWorkspace) {
            KIV_Hypervolume_alloc(&own, n, m);
            w = &own;
            return;
        }
        if (kept.nobj != m || kept.maxpoints < n) {
            KIV_Hypervolume_free(&kept);
            KIV_Hypervolume_alloc(&kept, n, m);
        }
        w = &kept;
    }
};

// The points of a hypervolume call, refused by their shape before a strided
// or other-typed array is converted.
Array hv_points_arg(const py::handle& obj) {
    py::array a = py::array::ensure(obj);
    if (a && a.ndim() == 2 && a.shape(0) <= std::numeric_limits<int>::max() &&
        a.shape(1) <= std::numeric_limits<int>::max())
        check_hypervolume_workspace(static_cast<int>(a.shape(0)), static_cast<int>(a.shape(1)));
    return points_arg(a ? py::object(a) : py::reinterpret_borrow<py::object>(obj));
}

// A row of the library's indicator table, by its name.
const KIV_Indicator& indicator(const char* name) {
    const KIV_Indicator* ind = KIV_Indicator_find(name);
    if (ind == nullptr) throw std::logic_error(std::string("no indicator ") + name);
    return *ind;
}

// The indicator table as (name, result file suffix, larger is better) tuples.
py::list indicator_table() {
    py::list rows;
    for (const KIV_Indicator& ind : KIV_Indicator_table())
        rows.append(py::make_tuple(ind.name, ind.suffix, ind.larger_is_better));
    return rows;
}

double hypervolume(const py::object& points, const py::object& ref) {
    const Array P = hv_points_arg(points);
    const int n = rows_of(P), m = cols_of(P);
    const Array R = ref_arg(ref, m);
    return guarded([&] {
        py::gil_scoped_release release;
        WorkspaceLease lease(n, m);
        KIV_IndicatorInput in;
        in.A = P.data();
        in.nA = n;
        in.dim = m;
        in.point = R.data();
        in.hv = lease.w;
        return indicator("HV").fn(in);
    });
}

py::array_t<double> hv_contributions(const py::object& points, const py::object& ref) {
    const Array P = hv_points_arg(points);
    const int n = rows_of(P), m = cols_of(P);
    const Array R = ref_arg(ref, m);
    py::array_t<double> out(n);
    double* c = out.mutable_data();
    guarded([&] {
        py::gil_scoped_release release;
        WorkspaceLease lease(n, m);
        KIV_Hypervolume_contribution(lease.w, c, P.data(), nullptr, n, R.data());
        return 0;
    });
    return out;
}

py::array_t<int> nondominated_ranks(const py::object& points) {
    const Array P = points_arg(points);
    const int n = rows_of(P), m = cols_of(P);
    py::array_t<int> out(n);
    int* r = out.mutable_data();
    guarded([&] {
        py::gil_scoped_release release;
        KIV_FastNDSort s;
        KIV_FastNDSort_alloc(&s, n, m);
        KIV_FastNDSort_run(&s, r, P.data(), nullptr, n, m);
        return 0;
    });
    return out;
}

py::array_t<bool> nondominated(const py::object& points) {
    const Array P = points_arg(points);
    const int n = rows_of(P), m = cols_of(P);
    std::vector<int> mask(static_cast<std::size_t>(n));
    guarded([&] {
        py::gil_scoped_release release;
        KIV_FastNDSort s;
        KIV_FastNDSort_alloc(&s, n, m);
        KIV_FastNDSort_filter(&s, mask.data(), P.data(), n, m);
        return 0;
    });
    py::array_t<bool> out(n);
    bool* o = out.mutable_data();
    for (int i = 0; i < n; ++i) o[i] = mask[static_cast<std::size_t>(i)] != 0;
    return out;
}

// GD, IGD, IGD+ and Delta_p of points against a reference set.
double distance(const char* name, const py::object& points, const py::object& reference, double p) {
    const Array A = points_arg(points);
    const int n = rows_of(A), m = cols_of(A);
    const Array R = as_real(reference, "reference_set", 2);
    need_cols(R, m, "reference_set");
    const int nr = rows_of(R);
    if (n == 0) throw py::value_error("points must have at least one row");
    if (nr == 0) throw py::value_error("reference_set must have at least one row");
    if (!(p > 0) || !std::isfinite(p)) throw py::value_error("p must be a positive finite number");
    KIV_IndicatorInput in;
    in.A = A.data();
    in.nA = n;
    in.dim = m;
    in.R = R.data();
    in.nR = nr;
    in.p = p;
    const KIV_Indicator& ind = indicator(name);
    return guarded([&] {  // the multiplicative epsilon refuses values that are not positive
        py::gil_scoped_release release;
        return ind.fn(in);
    });
}

// R2 (Brockhoff, Wagner and Trautmann, "On the properties of the R2
// indicator", GECCO 2012): the mean over the weight vectors of the best
// utility any point reaches, here of the points relative to the ideal point.
// Without an ideal point the points are measured as they are, which is what
// qualind's R2 does with the same utility.
double r2(const py::object& points, const py::object& weights, const py::object& ideal, const std::string& utility) {
    const Array A = points_arg(points);
    const int n = rows_of(A), m = cols_of(A);
    const Array W = as_real(weights, "weights", 2);
    need_cols(W, m, "weights");
    const int nw = rows_of(W);
    if (n == 0) throw py::value_error("points must have at least one row");
    if (nw == 0) throw py::value_error("weights must have at least one row");
    std::vector<double> shifted;
    if (!ideal.is_none()) {
        const Array z = point_arg(ideal, "ideal", m);
        shifted.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
        const double* a = A.data();
        const double* zk = z.data();
        for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] = a[i] - zk[i % static_cast<std::size_t>(m)];
    }
    return guarded([&] {
        KIV_Utility utl;
        check_name(utility, "utility");
        KIV_Utility_alloc(&utl, m, utility.c_str());
        KIV_IndicatorInput in;
        in.A = shifted.empty() ? A.data() : shifted.data();
        in.nA = n;
        in.dim = m;
        in.R = W.data();
        in.nR = nw;
        in.utl = &utl;
        const KIV_Indicator& ind = indicator("R2");
        py::gil_scoped_release release;
        return ind.fn(in);
    });
}

// Schott's spacing, the library's (qualind's SP).
double spacing(const py::object& points) {
    const Array A = points_arg(points);
    KIV_IndicatorInput in;
    in.A = A.data();
    in.nA = rows_of(A);
    in.dim = cols_of(A);
    const KIV_Indicator& ind = indicator("SP");
    py::gil_scoped_release release;
    return ind.fn(in);
}

// A parameter block whose log drops every line (a default log is disabled),
// so configuring a problem prints nothing.
void quiet_param(KIV_Param* param, int capacity) {
    KIV_Param_alloc(param, capacity);
    param->dbg = std::make_unique<KIV_Debug>();
    param->parser->dbg = param->dbg.get();
}

// The library sizes a problem's vectors by these counts without a limit; an
// absurd one (a typo, 2**31 - 1) would fill the memory until the kernel kills
// the interpreter, so the module refuses counts above a million.
constexpr int kMaxCount = 1000000;
void check_counts(int nobj, int nvar, int npos) {
    for (const auto& [what, v] : {std::pair<const char*, int>{"nobj", nobj}, {"nvar", nvar}, {"npos", npos}})
        if (v > kMaxCount)
            throw py::value_error(std::string(what) + " must be at most " + std::to_string(kMaxCount) + ", not " +
                                  std::to_string(v));
}

// One parameter-file key, refused when it could not be written as a line of
// a parameter file or sets a count above kMaxCount.
void set_key(KIV_Param* param, const std::string& k, const std::string& v) {
    static const std::string key_stops("=#\n\r\0", 5), value_stops("#\n\r\0", 4);
    if (k.empty() || k.find_first_of(key_stops) != std::string::npos || v.find_first_of(value_stops) != std::string::npos)
        throw py::value_error("invalid key or value " + k + " = " + v);
    if (k == "nobj" || k == "nvar" || k == "nvar_wfg" || k == "npos") {
        // The parser takes only a value that is wholly one int (it refuses
        // "30x" or "1e5" itself), but a whole number above kMaxCount would
        // pass it and size the problem's vectors: refused here. Blanks are
        // dropped for this check, as a parameter file drops them, so
        // "2 147483647" is refused by its size too.
        std::string digits;
        for (char c : v)
            if (c != ' ' && c != '\t') digits += c;
        const long long count = std::strtoll(digits.c_str(), nullptr, 10);
        if (count > kMaxCount || count < -kMaxCount)
            throw py::value_error(k + " must be at most " + std::to_string(kMaxCount) + " in size, not " + v);
    }
    KIV_Param_set(param, k.c_str(), v.c_str());
}

// The keys of a call: those of `keys` (a dict, or None) and the keyword
// arguments, as text, each key once. Every key must be one of `known`, a
// null-terminated list: a misspelled key would otherwise be dropped without
// a word (optirun warns about it; a function can refuse).
std::vector<std::pair<std::string, std::string>> call_keys(const py::object& keys, const py::kwargs& extra,
                                                           const char* const* known, const std::string& owner) {
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&](const py::handle& k, const py::handle& v) {
        if (!py::isinstance<py::str>(k))
            throw py::type_error("a key must be a str, not " + std::string(py::str(py::type::handle_of(k).attr("__name__"))));
        const std::string key = py::str(k);
        for (const auto& kv : out)
            if (kv.first == key) throw py::value_error("key " + key + " is given twice (in keys and as a keyword argument)");
        bool ok = false;
        for (const char* const* p = known; *p != nullptr && !ok; ++p) ok = key == *p;
        if (!ok) {
            std::string names;
            for (const char* const* p = known; *p != nullptr; ++p) names += std::string(names.empty() ? "" : ", ") + *p;
            throw py::value_error("unknown key " + key + " for " + owner + " (its keys: " + names + ")");
        }
        out.emplace_back(key, std::string(py::str(v)));
    };
    if (!keys.is_none()) {
        if (!py::isinstance<py::dict>(keys))
            throw py::type_error("keys must be a dict, not " + std::string(py::str(py::type::handle_of(keys).attr("__name__"))));
        for (const auto& [k, v] : py::reinterpret_borrow<py::dict>(keys)) add(k, v);
    }
    for (const auto& [k, v] : extra) add(k, v);
    return out;
}

// A registry problem configured as optirun configures it, evaluated in rows.
class Problem {
public:
    Problem(const std::string& name, const py::object& nobj_arg, const py::object& nvar_arg,
            const py::object& npos_arg, const py::object& keys_arg, const py::kwargs& extra) {
        // 0: the problem's default count.
        const int nobj = count_arg(nobj_arg, "nobj", 0), nvar = count_arg(nvar_arg, "nvar", 0),
                  npos = count_arg(npos_arg, "npos", 0);
        check_counts(nobj, nvar, npos);
        check_name(name, "name");
        const auto keys = call_keys(keys_arg, extra, KIV_Benchmark_keys(name.c_str()), name);
        quiet_param(&param_, static_cast<int>(keys.size()) + 4);
        auto set = [&](const std::string& k, const std::string& v) {
            set_key(&param_, k, v);
            keys_[k] = v;
        };
        set("nobj", std::to_string(nobj));
        set("nvar", std::to_string(nvar));
        set("nvar_wfg", std::to_string(nvar));
        set("npos", std::to_string(npos));
        for (const auto& [k, v] : keys) set(k, v);
        guarded([&] {
            KIV_Benchmark_alloc(&mop_, &param_, name.c_str());
            return 0;
        });
        allocated_ = true;
        name_ = name;
    }
    ~Problem() {
        if (allocated_) KIV_Benchmark_free(&mop_);
        if (param_.parser != nullptr) KIV_Parser_free(param_.parser.get());
    }
    Problem(const Problem&) = delete;
    Problem& operator=(const Problem&) = delete;

    // F, or (F, G) with the constraint values when asked for (G has ncon columns, none for an
    // unconstrained problem), so that the result's type never depends on the problem.
    py::object evaluate(const py::object& X, bool constraints) {
        const Array A = as_real(X, "X", 2);
        if (cols_of(A) != mop_.nvar)
            throw py::value_error("X must have " + std::to_string(mop_.nvar) + " columns (the number of variables of " +
                                  mop_.name + "), not " + std::to_string(cols_of(A)));
        const int n = rows_of(A);
        py::array_t<double> F({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(mop_.nobj)});
        py::array_t<double> G({static_cast<py::ssize_t>(constraints ? n : 0), static_cast<py::ssize_t>(mop_.ncon)});
        double* f = F.mutable_data();
        double* g = G.mutable_data();
        const double* x = A.data();
        {
            py::gil_scoped_release release;
            // The problem's scratch vectors are shared by its evaluations.
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t nv = static_cast<std::size_t>(mop_.nvar), no = static_cast<std::size_t>(mop_.nobj);
            const std::size_t nc = static_cast<std::size_t>(mop_.ncon);
            for (int i = 0; i < n; ++i) {
                if (constraints)
                    KIV_MOP_eval(&mop_, f + i * no, g + i * nc, x + i * nv);
                else
                    mop_.f(&mop_, f + i * no, x + i * nv);
            }
        }
        if (constraints) return py::make_tuple(F, G);
        return F;
    }
    py::tuple bounds() const {
        py::array_t<double> lo(mop_.nvar), hi(mop_.nvar);
        std::copy(mop_.xmin.begin(), mop_.xmin.end(), lo.mutable_data());
        std::copy(mop_.xmax.begin(), mop_.xmax.end(), hi.mutable_data());
        return py::make_tuple(lo, hi);
    }
    int nobj() const { return mop_.nobj; }
    int ncon() const { return mop_.ncon; }
    int nvar() const { return mop_.nvar; }
    int npos() const { return mop_.npos; }
    std::int64_t evaluations() const { return mop_.feval; }
    const std::string& name() const { return mop_.name; }
    // The same problem for kiv::run, configured afresh from the same keys.
    kiv::Problem for_run() const { return kiv::registry(name_, keys_); }

private:
    std::string name_;
    kiv::Params keys_;
    KIV_Param param_;
    KIV_MOP mop_;
    bool allocated_ = false;
    std::mutex mutex_;
};

// rows x cols values (row-major) as a new array.
py::array_t<double> copy_matrix(const double* data, int rows, int cols) {
    py::array_t<double> out({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
    if (rows > 0 && cols > 0) std::copy(data, data + static_cast<std::ptrdiff_t>(rows) * cols, out.mutable_data());
    return out;
}

py::array_t<double> matrix(std::vector<double>&& v, int rows, int cols) { return copy_matrix(v.data(), rows, cols); }

py::array_t<double> reference_front(const std::string& name, const py::object& nobj_arg, const py::object& n_arg,
                                    const py::object& nvar_arg, const py::object& npos_arg, const py::object& keys_arg,
                                    const py::kwargs& extra) {
    const int nobj = count_arg(nobj_arg, "nobj", 0), n = count_arg(n_arg, "n", 1), nvar = count_arg(nvar_arg, "nvar", 0),
              npos = count_arg(npos_arg, "npos", 0);
    check_counts(nobj, nvar, npos);
    check_name(name, "name");
    // The keys the front's construction reads (nobj is an argument).
    static const char* const front_keys[] = {"nvar", "nvar_wfg", "npos", nullptr};
    const auto keys = call_keys(keys_arg, extra, front_keys, "the reference front of " + name);
    KIV_Param param;
    quiet_param(&param, static_cast<int>(keys.size()) + 3);
    KIV_Param_set(&param, "nvar", std::to_string(nvar).c_str());
    KIV_Param_set(&param, "nvar_wfg", std::to_string(nvar).c_str());
    KIV_Param_set(&param, "npos", std::to_string(npos).c_str());
    for (const auto& [k, v] : keys) set_key(&param, k, v);
    std::vector<double> out;
    const int rows = guarded([&] {
        py::gil_scoped_release release;
        return KIV_Refront_make(&out, name.c_str(), nobj, n, param.parser.get());
    });
    KIV_Parser_free(param.parser.get());
    return matrix(std::move(out), rows, nobj > 0 ? nobj : (rows > 0 ? static_cast<int>(out.size() / rows) : 0));
}

py::array_t<double> weights(const py::object& nobj_arg, const py::object& divisions_arg, const py::object& inner) {
    const int nobj = count_arg(nobj_arg, "nobj", 2), divisions = count_arg(divisions_arg, "divisions", 1);
    const int h2 = inner.is_none() ? 0 : count_arg(inner, "inner", 1);
    const double total = KIV_Lattice_size(nobj, divisions) + (h2 > 0 ? KIV_Lattice_size(nobj, h2) : 0.0);
    if (total * nobj > 1e8)
        throw py::value_error("too many weight vectors: " + std::to_string(total) + " of " + std::to_string(nobj) +
                              " objectives (more than 100000000 numbers)");
    std::vector<double> W;
    KIV_Lattice_append(&W, nobj, divisions, 1.0, 0.0, divisions);
    if (h2 > 0) KIV_Lattice_append(&W, nobj, h2, nobj, h2, 2.0 * nobj * h2);
    const int rows = static_cast<int>(W.size() / static_cast<std::size_t>(nobj));
    return matrix(std::move(W), rows, nobj);
}

py::array_t<double> read_matrix(const std::string& path) {
    check_name(path, "path");
    std::vector<double> v;
    int rows = 0, cols = 0;
    guarded([&] {
        KIV_File_read(&v, &rows, &cols, path.c_str(), 0);
        return 0;
    });
    return matrix(std::move(v), rows, cols);
}

// --- minimize: kiv::run on a registry problem or on a Python function ---

// A Python exception raised in a call made from inside kiv::run (the
// problem's function, the callback), kept until the run has unwound and the
// GIL is held again; the run itself sees only a Raised.
struct Raised {};

struct Kept {
    std::mutex mutex;
    py::object type, value, trace;
    // Keeps the first error only: with threads > 1 the other shares' errors
    // are consequences or repeats. Called with the GIL held.
    void keep(py::error_already_set& e) {
        std::lock_guard<std::mutex> lock(mutex);
        if (type) return;
        type = e.type();
        value = e.value();
        trace = e.trace();
    }
    [[noreturn]] void raise() {
        PyErr_Restore(type.release().ptr(), value.release().ptr(), trace.release().ptr());
        throw py::error_already_set();
    }
};

std::string shape_text(long long rows, long long cols) {
    return "(" + std::to_string(rows) + ", " + std::to_string(cols) + ")";
}

// One of the matrices a problem's function returned, copied into `out`:
// a real array of exactly rows x cols (float64 or any type a double holds
// exactly), else a ValueError that names the expected shape.
void take_matrix(const py::handle& obj, const char* what, int rows, int cols, double* out) {
    const std::string expected = std::string(what) + " returned by the problem must be a real array of shape " +
                                 shape_text(rows, cols);
    py::array a = py::array::ensure(obj);
    if (!a) throw py::value_error(expected + ", not " + std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    const char kind = a.dtype().kind();
    if ((kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b') || (kind == 'f' && a.itemsize() > 8))
        throw py::value_error(expected + ", not of dtype " + std::string(py::str(a.dtype())));
    if (a.ndim() != 2 || a.shape(0) != rows || a.shape(1) != cols) {
        std::string got = "(";
        for (py::ssize_t d = 0; d < a.ndim(); ++d) got += (d > 0 ? ", " : "") + std::to_string(a.shape(d));
        throw py::value_error(expected + ", not " + got + (a.ndim() == 1 ? ",)" : ")"));
    }
    const Array c = as_real(a, what, 2);  // refuses 64-bit integers beyond 2^53 too
    std::copy(c.data(), c.data() + static_cast<std::ptrdiff_t>(rows) * cols, out);
}

// A problem given as a Python function of a whole batch X (n, nvar) that
// returns F (n, nobj), or (F, G) with G (n, ncon). The function is called
// with the GIL held, once per batch the algorithm evaluates.
struct PythonProblem {
    py::object evaluate;
    int nvar = 0, nobj = 0, ncon = 0;
    Kept* kept = nullptr;

    void batch(int n, const double* X, double* F, double* G) const {
        py::gil_scoped_acquire gil;
        try {
            const py::object out = evaluate(copy_matrix(X, n, nvar));
            const bool pair = py::isinstance<py::tuple>(out) && py::len(out) == 2;
            if (ncon > 0 && !pair)
                throw py::value_error("the problem has " + std::to_string(ncon) +
                                      " constraints: its function must return (F, G), F of shape " +
                                      shape_text(n, nobj) + " and G of shape " + shape_text(n, ncon));
            take_matrix(pair ? py::handle(out[py::int_(0)]) : py::handle(out), "F", n, nobj, F);
            if (ncon > 0) {
                take_matrix(out[py::int_(1)], "G", n, ncon, G);
            } else if (pair && !out[py::int_(1)].is_none()) {
                std::vector<double> none;
                take_matrix(out[py::int_(1)], "G", n, 0, none.data());
            }
        } catch (py::error_already_set& e) {
            kept->keep(e);
            throw Raised{};
        } catch (py::builtin_exception& e) {
            e.set_error();
            py::error_already_set raised;
            kept->keep(raised);
            throw Raised{};
        }
    }
};

// The bounded history of a run: the population's objective vectors (and
// constraint values) at no more than `checkpoints` generations, spaced evenly
// in log(evaluations) from the first generation to the feval limit; without
// one, in log(seconds) to the time limit; with neither (a fitness stop alone)
// where the evaluations have doubled since the last. The final population is
// always the last.
struct History {
    int checkpoints = 0;
    double end = 0;        // the clock at the run's end (feval, else time); 0: unknown
    bool seconds = false;  // the clock is seconds since the run began, not evaluations
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::vector<double> targets;
    std::size_t next = 0;
    std::int64_t last = -1;    // evaluations of the last entry
    py::list entries;          // (generation, evaluations, F, G) tuples

    void limits(const std::map<std::string, std::string>& params) {
        auto value = [&](const char* key) {
            const auto it = params.find(key);
            return it == params.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
        };
        end = value("feval");
        if (end <= 0) {
            end = std::max(value("time"), 0.0);
            seconds = end > 0;
        }
    }
    bool due(std::int64_t evaluations) {
        if (checkpoints < 2) return false;
        const double now = seconds ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                                   : static_cast<double>(evaluations);
        if (targets.empty()) {
            const double c0 = std::max(now, 1e-9);
            const int inner = checkpoints - 1;  // the last checkpoint is the final population
            for (int i = 0; i < inner; ++i)
                targets.push_back(end > c0 ? c0 * std::pow(end / c0, static_cast<double>(i) / inner)
                                           : c0 * std::ldexp(1.0, i));
        }
        // At most one entry per generation: checkpoints that fall within one
        // generation move to the following ones.
        if (next >= targets.size() || now < targets[next]) return false;
        ++next;
        return true;
    }
    void add(int generation, std::int64_t evaluations, const double* F, const double* G, int n, int nobj, int ncon) {
        entries.append(py::make_tuple(generation, evaluations, copy_matrix(F, n, nobj), copy_matrix(G, n, ncon)));
        last = evaluations;
    }
};

struct Observer {
    py::object callback;  // None: no callback
    History* history = nullptr;
    Kept* kept = nullptr;

    bool operator()(const kiv::Generation& g) const {
        const bool record = history != nullptr && history->due(g.evaluations);
        if (!record && callback.is_none()) return false;
        py::gil_scoped_acquire gil;
        try {
            if (record) history->add(g.generation, g.evaluations, g.F, g.G, g.size, g.nobj, g.ncon);
            if (callback.is_none()) return false;
            const py::object stop = callback(g.generation, g.evaluations, copy_matrix(g.X, g.size, g.nvar),
                                             copy_matrix(g.F, g.size, g.nobj));
            const int truth = PyObject_IsTrue(stop.ptr());  // a truthy value ends the run
            if (truth < 0) throw py::error_already_set();
            return truth == 1;
        } catch (py::error_already_set& e) {
            kept->keep(e);
            throw Raised{};
        }
    }
};

// minimize's core: one run of `algorithm` with the parameter-file keys
// `params` from `seed`. `problem` is a registry Problem, or None with the
// Python function `evaluate` and its sizes. Returns (X, F, G, evaluations,
// generations, history list or None).
py::tuple minimize(const std::string& algorithm, const py::object& problem, const py::object& evaluate, int nvar,
                   int nobj, int ncon, const py::object& lower_arg, const py::object& upper_arg, bool thread_safe,
                   const std::map<std::string, std::string>& params, std::uint64_t seed, const py::object& callback,
                   int checkpoints) {
    check_name(algorithm, "algorithm");
    for (const auto& [k, v] : params) {
        check_name(k, "a key");
        check_name(v, "a value");
    }
    Kept kept;
    PythonProblem function;
    kiv::Problem p;
    if (!problem.is_none()) {
        p = guarded([&] { return problem.cast<const Problem&>().for_run(); });
    } else {
        check_counts(nobj, nvar, 0);
        if (ncon > kMaxCount) throw py::value_error("ncon must be at most " + std::to_string(kMaxCount));
        const Array lo = as_real(lower_arg, "lower", 1), hi = as_real(upper_arg, "upper", 1);
        if (lo.shape(0) != nvar || hi.shape(0) != nvar)
            throw py::value_error("lower and upper must have nvar = " + std::to_string(nvar) + " values each, not " +
                                  std::to_string(lo.shape(0)) + " and " + std::to_string(hi.shape(0)));
        function.evaluate = evaluate;
        function.nvar = nvar;
        function.nobj = nobj;
        function.ncon = ncon;
        function.kept = &kept;
        p.name = "PYTHON";
        p.nvar = nvar;
        p.nobj = nobj;
        p.ncon = ncon;
        p.lower.assign(lo.data(), lo.data() + nvar);
        p.upper.assign(hi.data(), hi.data() + nvar);
        // The std::functions hold a pointer only: kiv::run copies them with
        // the GIL released, which a Python reference must not see.
        const PythonProblem* fp = &function;
        p.evaluate_batch = [fp](int n, const double* X, double* F, double* G) { fp->batch(n, X, F, G); };
        p.thread_safe = thread_safe;
    }
    History history;
    history.checkpoints = checkpoints;
    history.limits(params);
    Observer observer{callback, checkpoints > 0 ? &history : nullptr, &kept};
    kiv::Callback observe;
    if (!callback.is_none() || checkpoints > 1) {
        const Observer* o = &observer;
        observe = [o](const kiv::Generation& g) { return (*o)(g); };
    }
    std::vector<kiv::Run> runs;
    try {
        runs = guarded([&] {
            py::gil_scoped_release release;
            return kiv::run(algorithm, p, params, {seed}, observe);
        });
    } catch (const Raised&) {
        kept.raise();
    }
    kiv::Run& r = runs.front();
    py::object hist = py::none();
    if (checkpoints > 0) {
        if (history.last != r.evaluations)
            history.add(r.generations, r.evaluations, r.F.data(), r.G.data(), r.size, r.nobj, r.ncon);
        hist = history.entries;
    }
    return py::make_tuple(copy_matrix(r.X.data(), r.size, r.nvar), copy_matrix(r.F.data(), r.size, r.nobj),
                          copy_matrix(r.G.data(), r.size, r.ncon), r.evaluations, r.generations, hist);
}

std::atomic<bool> g_verbose{false};
void sink(const char* text) {
    if (g_notes.size() < 4096) g_notes += text;
    if (!g_verbose) return;
    py::gil_scoped_acquire gil;
    py::print(text, py::arg("end") = "");
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "Compiled core of the kiv toolkit (use the kiv package).";
    kiv::set_message_sink(sink);
    m.attr("__version__") = KIV_VERSION;

    m.def("set_verbose", [](bool on) { g_verbose = on; }, py::arg("on"),
          "Print the library's notes (problem set-up messages) on standard output; off by default.");
    m.def("hypervolume", &hypervolume, py::arg("points"), py::arg("ref"),
          R"(Exact hypervolume of points (n, m) dominated up to ref (m,), minimization.

Rows not better than ref in every objective (or NaN there) are left out;
dominated rows and duplicates add nothing. The engine is chosen by m: a
sweep over the sorted points for 1-2 objectives and over a staircase for 3
(O(n log n)); a sweep of exclusive three-objective volumes for 4 below 350
rows (O(n^2)); from 5 objectives, and for 4 from 350 rows, a divide and
conquer (QHV-II) whose top levels take exclusive volumes one objective at a
time (WFG) from 7 objectives, with slicing as the fallback when its stack
runs out. The workspace is kept per thread between calls of moderate size.)");
    m.def("hv_contributions", &hv_contributions, py::arg("points"), py::arg("ref"),
          "Exclusive hypervolume contribution of every row: the total minus the hypervolume without it.");
    m.def("nondominated_ranks", &nondominated_ranks, py::arg("points"),
          "Non-dominated sorting: rank 0 for the first front, 1 for the next, ... (equal rows share a rank).");
    m.def("nondominated", &nondominated, py::arg("points"),
          "Boolean mask of the non-dominated rows (equal rows keep each other).");
    m.def("gd", [](const py::object& a, const py::object& r, double p) { return distance("GD", a, r, p); },
          py::arg("points"), py::arg("reference_set"), py::arg("p") = 1.0,
          "Generational distance: (mean over points of d(a, R)^p)^(1/p), d Euclidean.");
    m.def("igd", [](const py::object& a, const py::object& r, double p) { return distance("IGD", a, r, p); },
          py::arg("points"), py::arg("reference_set"), py::arg("p") = 1.0,
          "Inverted generational distance: (mean over the reference set of d(r, A)^p)^(1/p).");
    m.def("igd_plus",
          [](const py::object& a, const py::object& r) { return distance("IGD+", a, r, 1.0); },
          py::arg("points"), py::arg("reference_set"),
          "IGD+: mean over the reference set of the smallest d+(r, a) = ||max(a - r, 0)||.");
    m.def("epsilon_additive",
          [](const py::object& a, const py::object& r) { return distance("EPS+", a, r, 1.0); },
          py::arg("points"), py::arg("reference_set"),
          "Additive epsilon: max over the reference set of min over the points of max_k (a_k - r_k); smaller is "
          "better, <= 0 when the points weakly dominate the reference set.");
    m.def("epsilon_multiplicative",
          [](const py::object& a, const py::object& r) { return distance("EPS*", a, r, 1.0); },
          py::arg("points"), py::arg("reference_set"),
          "Multiplicative epsilon: max over the reference set of min over the points of max_k a_k / r_k; smaller is "
          "better, <= 1 when the points weakly dominate the reference set. Every value must be positive.");
    m.def("delta_p", [](const py::object& a, const py::object& r, double p) { return distance("DeltaP", a, r, p); },
          py::arg("points"), py::arg("reference_set"), py::arg("p") = 1.0, "Averaged Hausdorff distance max(GD_p, IGD_p).");

    m.def("r2", &r2, py::arg("points"), py::arg("weights"), py::arg("ideal") = py::none(),
          py::arg("utility") = "tchebycheff",
          R"(R2 indicator: the mean over the weight vectors w (k, m) of min over the points a
of utility(w, a - ideal); smaller is better.

utility is one of the library's scalarizing functions: tchebycheff (default,
max_j w_j |a_j - z_j|, a zero weight counting as 1e-6), asf, weighted_sum,
least_square, aug_tchebycheff, mod_tchebycheff, pbi. ideal=None measures the
points as they are (qualind's R2).)");
    m.def("spacing", &spacing, py::arg("points"),
          "Schott's spacing: the standard deviation (divisor n-1) of each point's Manhattan distance to its "
          "nearest other point; 0 for fewer than two points.");

    py::class_<Problem>(m, "Problem", "A benchmark problem of the registry, configured as optirun configures it.")
        .def(py::init<const std::string&, const py::object&, const py::object&, const py::object&, const py::object&,
                      const py::kwargs&>(),
             py::arg("name"), py::arg("nobj") = 0, py::arg("nvar") = 0, py::arg("npos") = 0,
             py::arg("keys") = py::none(),
             R"(A problem of the registry: nobj, nvar and npos (0: the problem's default) and
its other keys as keyword arguments (Problem("KNAPSACK", knapsack_seed=3)) or
as a dict keys={...}. A key the problem does not read is a ValueError.)")
        .def("evaluate", &Problem::evaluate, py::arg("X"), py::arg("constraints") = false,
             "Objective vectors (n, nobj) of the decision vectors X (n, nvar); with constraints=True the pair "
             "(F, G), G the constraint values (n, ncon), each <= 0 when satisfied.")
        .def_property_readonly("bounds", &Problem::bounds, "(lower, upper) bounds of the variables.")
        .def_property_readonly("nobj", &Problem::nobj)
        .def_property_readonly("ncon", &Problem::ncon, "Number of constraint values (0: unconstrained).")
        .def_property_readonly("nvar", &Problem::nvar)
        .def_property_readonly("npos", &Problem::npos)
        .def_property_readonly("name", &Problem::name)
        .def_property_readonly("evaluations", &Problem::evaluations, "Evaluations made so far.");
    m.def("reference_front", &reference_front, py::arg("name"), py::arg("nobj"), py::arg("n"), py::arg("nvar") = 0,
          py::arg("npos") = 0, py::arg("keys") = py::none(),
          "About n points of the true Pareto front of a registry problem, spread evenly (keys: nvar_wfg, as a "
          "keyword argument or in keys={...}).");
    m.def("weights", &weights, py::arg("nobj"), py::arg("divisions"), py::arg("inner") = py::none(),
          "Simplex-lattice weight vectors (as weightgen writes them).");
    m.def("_indicators", &indicator_table,
          "The library's indicator table: (name, result file suffix, larger is better) per indicator.");
    m.def("_real_array", [](const py::object& a, const std::string& what, int ndim) { return as_real(a, what.c_str(), ndim); },
          py::arg("a"), py::arg("what"), py::arg("ndim"), "An array as float64, refused where that would lose information.");
    m.def("_minimize", &minimize, py::arg("algorithm"), py::arg("problem"), py::arg("evaluate"), py::arg("nvar"),
          py::arg("nobj"), py::arg("ncon"), py::arg("lower"), py::arg("upper"), py::arg("thread_safe"),
          py::arg("params"), py::arg("seed"), py::arg("callback"), py::arg("checkpoints"),
          "One in-process run through kiv::run (use kiv.minimize).");
    m.def("read_matrix", &read_matrix, py::arg("path"), "A matrix text file (run files, result files, weight files).");
}
