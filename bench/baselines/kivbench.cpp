// The toolkit's problems and hypervolume behind a C interface, so that the
// peer frameworks of the comparison (pagmo2 from C++, DEAP through ctypes)
// evaluate exactly the problem definitions the toolkit's own runs use.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>

extern "C" {

struct kivb_problem {
    KIV_MOP mop;
};

// The registry's problem `name` with nobj objectives and its default sizes;
// null when the registry refuses it.
kivb_problem* kivb_open(const char* name, int nobj) {
    auto p = std::make_unique<kivb_problem>();
    KIV_Param param;
    KIV_Param_alloc(&param, 8);
    KIV_Param_set(&param, "nvar", "0");
    KIV_Param_set(&param, "nvar_wfg", "0");
    KIV_Param_set(&param, "nobj", std::to_string(nobj).c_str());
    KIV_Param_set(&param, "npos", "0");
    try {
        std::string upper(name);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        KIV_Benchmark_alloc(&p->mop, &param, upper.c_str());
    } catch (const kiv::FatalError&) {
        return nullptr;
    }
    return p.release();
}

int kivb_nvar(const kivb_problem* p) { return p->mop.nvar; }
int kivb_nobj(const kivb_problem* p) { return p->mop.nobj; }

void kivb_bounds(const kivb_problem* p, double* lo, double* hi) {
    std::memcpy(lo, p->mop.xmin.data(), sizeof(double) * p->mop.nvar);
    std::memcpy(hi, p->mop.xmax.data(), sizeof(double) * p->mop.nvar);
}

// Objectives of the n rows of X (n x nvar) into F (n x nobj).
void kivb_eval(kivb_problem* p, const double* X, int n, double* F) {
    for (int i = 0; i < n; ++i)
        p->mop.f(&p->mop, F + static_cast<std::size_t>(i) * p->mop.nobj, X + static_cast<std::size_t>(i) * p->mop.nvar);
}

void kivb_close(kivb_problem* p) {
    if (p == nullptr) return;
    KIV_Benchmark_free(&p->mop);
    delete p;
}

// Exact hypervolume of the n rows of F (n x m) from ref; rows must be better than ref.
double kivb_hv(const double* F, int n, int m, const double* ref) {
    KIV_Hypervolume hv;
    KIV_Hypervolume_alloc(&hv, n > 0 ? n : 1, m);
    const double v = n > 0 ? KIV_Hypervolume_run(&hv, F, nullptr, n, ref) : 0.0;
    KIV_Hypervolume_free(&hv);
    return v;
}

}  // extern "C"
