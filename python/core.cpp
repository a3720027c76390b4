// The compiled part of the Python module `kiv`: the library's indicators,
// non-dominated sorting, problems, reference fronts and weight sets on numpy
// arrays. Arrays of shape (n, m), float64 in C order, are used in place;
// other real or integer arrays are converted once; anything that would lose
// information (complex, object, integers beyond 2^53) is refused. Long
// computations release the GIL. The library's fatal errors become ValueError
// (OSError for files that cannot be opened or written).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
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
#include <kiv/version.h>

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
        if (msg.rfind("Error to open", 0) == 0 || msg.rfind("Error to write", 0) == 0 ||
            msg.rfind("Error to create", 0) == 0) {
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
    if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
        throw py::value_error(std::string(what) + " must hold real numbers (dtype " +
                              std::string(py::str(a.dtype())) + " would lose information)");
    if (a.ndim() != ndim)
        throw py::value_error(std::string(what) + " must have " + std::to_string(ndim) + " dimension" +
                              (ndim == 1 ? "" : "s") + ", not " + std::to_string(a.ndim()));
    if ((kind == 'i' || kind == 'u') && a.itemsize() == 8) {
        // 64-bit integers beyond 2^53 have no exact double.
        py::object big = py::module_::import("numpy").attr("abs")(a).attr("max")(py::arg("initial") = 0);
        if (py::cast<double>(big) > 9007199254740992.0)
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

Array points_arg(const py::handle& obj) {
    Array p = as_real(obj, "points", 2);
    if (cols_of(p) < 1) throw py::value_error("points must have at least one column");
    return p;
}

Array ref_arg(const py::handle& obj, int m) {
    Array r = as_real(obj, "ref", 1);
    if (r.shape(0) != m)
        throw py::value_error("ref must have " + std::to_string(m) + " values, one per column of points, not " +
                              std::to_string(r.shape(0)));
    return r;
}

double hypervolume(const py::object& points, const py::object& ref) {
    const Array P = points_arg(points);
    const int n = rows_of(P), m = cols_of(P);
    const Array R = ref_arg(ref, m);
    return guarded([&] {
        py::gil_scoped_release release;
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, m);
        return KIV_Hypervolume_run(&w, P.data(), nullptr, n, R.data());
    });
}

py::array_t<double> hv_contributions(const py::object& points, const py::object& ref) {
    const Array P = points_arg(points);
    const int n = rows_of(P), m = cols_of(P);
    const Array R = ref_arg(ref, m);
    py::array_t<double> out(n);
    double* c = out.mutable_data();
    guarded([&] {
        py::gil_scoped_release release;
        KIV_Hypervolume w;
        KIV_Hypervolume_alloc(&w, n, m);
        KIV_Hypervolume_contribution(&w, c, P.data(), nullptr, n, R.data());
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
enum class Distance { GD, IGD, IGDPlus, DeltaP };

double distance(Distance kind, const py::object& points, const py::object& reference, double p) {
    const Array A = points_arg(points);
    const int n = rows_of(A), m = cols_of(A);
    const Array R = as_real(reference, "reference_set", 2);
    need_cols(R, m, "reference_set");
    const int nr = rows_of(R);
    if (n == 0) throw py::value_error("points must have at least one row");
    if (nr == 0) throw py::value_error("reference_set must have at least one row");
    if (!(p > 0) || !std::isfinite(p)) throw py::value_error("p must be a positive finite number");
    py::gil_scoped_release release;
    switch (kind) {
        case Distance::GD: return KIV_gd(A.data(), nullptr, n, R.data(), nr, m, p);
        case Distance::IGD: return KIV_igd(A.data(), nullptr, n, R.data(), nr, m, p);
        case Distance::IGDPlus: return KIV_igd_plus(A.data(), nullptr, n, R.data(), nr, m);
        case Distance::DeltaP: return KIV_deltap(A.data(), nullptr, n, R.data(), nr, m, p);
    }
    return 0;
}

// A parameter block whose log drops every line (a default log is disabled),
// so configuring a problem prints nothing.
void quiet_param(KIV_Param* param, int capacity) {
    KIV_Param_alloc(param, capacity);
    param->dbg = std::make_unique<KIV_Debug>();
    param->parser->dbg = param->dbg.get();
}

// A registry problem configured as optirun configures it, evaluated in rows.
class Problem {
public:
    Problem(const std::string& name, int nobj, int nvar, int npos, const py::dict& keys) {
        quiet_param(&param_, static_cast<int>(keys.size()) + 4);
        auto set = [&](const std::string& k, const std::string& v) {
            if (k.empty() || k.find_first_of("=#\n\r") != std::string::npos || v.find_first_of("#\n\r") != std::string::npos)
                throw py::value_error("invalid key or value " + k + " = " + v);
            KIV_Param_set(&param_, k.c_str(), v.c_str());
        };
        set("nobj", std::to_string(nobj));
        set("nvar", std::to_string(nvar));
        set("nvar_wfg", std::to_string(nvar));
        set("npos", std::to_string(npos));
        for (const auto& [k, v] : keys) set(py::str(k), py::str(v));
        guarded([&] {
            KIV_Benchmark_alloc(&mop_, &param_, name.c_str());
            return 0;
        });
        allocated_ = true;
    }
    ~Problem() {
        if (allocated_) KIV_Benchmark_free(&mop_);
        if (param_.parser != nullptr) KIV_Parser_free(param_.parser.get());
    }
    Problem(const Problem&) = delete;
    Problem& operator=(const Problem&) = delete;

    py::array_t<double> evaluate(const py::object& X) {
        const Array A = as_real(X, "X", 2);
        if (cols_of(A) != mop_.nvar)
            throw py::value_error("X must have " + std::to_string(mop_.nvar) + " columns (the number of variables of " +
                                  mop_.name + "), not " + std::to_string(cols_of(A)));
        const int n = rows_of(A);
        py::array_t<double> F({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(mop_.nobj)});
        double* f = F.mutable_data();
        const double* x = A.data();
        {
            py::gil_scoped_release release;
            // The problem's scratch vectors are shared by its evaluations.
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t nv = static_cast<std::size_t>(mop_.nvar), no = static_cast<std::size_t>(mop_.nobj);
            for (int i = 0; i < n; ++i) mop_.f(&mop_, f + i * no, x + i * nv);
        }
        return F;
    }
    py::tuple bounds() const {
        py::array_t<double> lo(mop_.nvar), hi(mop_.nvar);
        std::copy(mop_.xmin.begin(), mop_.xmin.end(), lo.mutable_data());
        std::copy(mop_.xmax.begin(), mop_.xmax.end(), hi.mutable_data());
        return py::make_tuple(lo, hi);
    }
    int nobj() const { return mop_.nobj; }
    int nvar() const { return mop_.nvar; }
    int npos() const { return mop_.npos; }
    std::int64_t evaluations() const { return mop_.feval; }
    const std::string& name() const { return mop_.name; }

private:
    KIV_Param param_;
    KIV_MOP mop_;
    bool allocated_ = false;
    std::mutex mutex_;
};

py::array_t<double> matrix(std::vector<double>&& v, int rows, int cols) {
    py::array_t<double> out({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(rows) * cols, out.mutable_data());
    return out;
}

py::array_t<double> reference_front(const std::string& name, int nobj, int n, int nvar, int npos, const py::dict& keys) {
    KIV_Param param;
    quiet_param(&param, static_cast<int>(keys.size()) + 3);
    KIV_Param_set(&param, "nvar", std::to_string(nvar).c_str());
    KIV_Param_set(&param, "nvar_wfg", std::to_string(nvar).c_str());
    KIV_Param_set(&param, "npos", std::to_string(npos).c_str());
    for (const auto& [k, v] : keys) {
        const std::string ks = py::str(k), vs = py::str(v);
        if (ks.empty() || ks.find_first_of("=#\n\r") != std::string::npos || vs.find_first_of("#\n\r") != std::string::npos)
            throw py::value_error("invalid key or value " + ks + " = " + vs);
        KIV_Param_set(&param, ks.c_str(), vs.c_str());
    }
    std::vector<double> out;
    const int rows = guarded([&] {
        py::gil_scoped_release release;
        return KIV_Refront_make(&out, name.c_str(), nobj, n, param.parser.get());
    });
    KIV_Parser_free(param.parser.get());
    return matrix(std::move(out), rows, nobj > 0 ? nobj : (rows > 0 ? static_cast<int>(out.size() / rows) : 0));
}

py::array_t<double> weights(int nobj, int divisions, const py::object& inner) {
    if (nobj < 2) throw py::value_error("nobj must be at least 2");
    if (divisions < 1) throw py::value_error("divisions must be at least 1");
    const int h2 = inner.is_none() ? 0 : py::cast<int>(inner);
    if (!inner.is_none() && h2 < 1) throw py::value_error("inner must be at least 1");
    const double total = KIV_Lattice_size(nobj, divisions) + (h2 > 0 ? KIV_Lattice_size(nobj, h2) : 0.0);
    if (total > 10000000.0) throw py::value_error("too many weight vectors (more than 10000000)");
    std::vector<double> W;
    KIV_Lattice_append(&W, nobj, divisions, 1.0, 0.0, divisions);
    if (h2 > 0) KIV_Lattice_append(&W, nobj, h2, nobj, h2, 2.0 * nobj * h2);
    const int rows = static_cast<int>(W.size() / static_cast<std::size_t>(nobj));
    return matrix(std::move(W), rows, nobj);
}

py::array_t<double> read_matrix(const std::string& path) {
    std::vector<double> v;
    int rows = 0, cols = 0;
    guarded([&] {
        KIV_File_read(&v, &rows, &cols, path.c_str(), 0);
        return 0;
    });
    return matrix(std::move(v), rows, cols);
}

bool g_verbose = false;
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
dominated rows and duplicates add nothing. The engine is chosen by m:
sweeps for 2-4 objectives, slicing above.)");
    m.def("hv_contributions", &hv_contributions, py::arg("points"), py::arg("ref"),
          "Exclusive hypervolume contribution of every row: the total minus the hypervolume without it.");
    m.def("nondominated_ranks", &nondominated_ranks, py::arg("points"),
          "Non-dominated sorting: rank 0 for the first front, 1 for the next, ... (equal rows share a rank).");
    m.def("nondominated", &nondominated, py::arg("points"),
          "Boolean mask of the non-dominated rows (equal rows keep each other).");
    m.def("gd", [](const py::object& a, const py::object& r, double p) { return distance(Distance::GD, a, r, p); },
          py::arg("points"), py::arg("reference_set"), py::arg("p") = 1.0,
          "Generational distance: (mean over points of d(a, R)^p)^(1/p), d Euclidean.");
    m.def("igd", [](const py::object& a, const py::object& r, double p) { return distance(Distance::IGD, a, r, p); },
          py::arg("points"), py::arg("reference_set"), py::arg("p") = 1.0,
          "Inverted generational distance: (mean over the reference set of d(r, A)^p)^(1/p).");
    m.def("igd_plus",
          [](const py::object& a, const py::object& r) { return distance(Distance::IGDPlus, a, r, 1.0); },
          py::arg("points"), py::arg("reference_set"),
          "IGD+: mean over the reference set of the smallest d+(r, a) = ||max(a - r, 0)||.");
    m.def("delta_p", [](const py::object& a, const py::object& r, double p) { return distance(Distance::DeltaP, a, r, p); },
          py::arg("points"), py::arg("reference_set"), py::arg("p") = 1.0, "Averaged Hausdorff distance max(GD_p, IGD_p).");

    py::class_<Problem>(m, "Problem", "A benchmark problem of the registry, configured as optirun configures it.")
        .def(py::init<const std::string&, int, int, int, const py::dict&>(), py::arg("name"), py::arg("nobj") = 0,
             py::arg("nvar") = 0, py::arg("npos") = 0, py::arg("keys") = py::dict())
        .def("evaluate", &Problem::evaluate, py::arg("X"),
             "Objective vectors (n, nobj) of the decision vectors X (n, nvar).")
        .def_property_readonly("bounds", &Problem::bounds, "(lower, upper) bounds of the variables.")
        .def_property_readonly("nobj", &Problem::nobj)
        .def_property_readonly("nvar", &Problem::nvar)
        .def_property_readonly("npos", &Problem::npos)
        .def_property_readonly("name", &Problem::name)
        .def_property_readonly("evaluations", &Problem::evaluations, "Evaluations made so far.");
    m.def("reference_front", &reference_front, py::arg("name"), py::arg("nobj"), py::arg("n"), py::arg("nvar") = 0,
          py::arg("npos") = 0, py::arg("keys") = py::dict(),
          "About n points of the true Pareto front of a registry problem, spread evenly.");
    m.def("weights", &weights, py::arg("nobj"), py::arg("divisions"), py::arg("inner") = py::none(),
          "Simplex-lattice weight vectors (as weightgen writes them).");
    m.def("read_matrix", &read_matrix, py::arg("path"), "A matrix text file (run files, result files, weight files).");
}
