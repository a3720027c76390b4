// WFG1-WFG9, their bounds and set-up.
#include <kiv/benchmark/wfg.h>

#include <new>
#include <vector>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/wfg_toolkit.h>
#include <kiv/lib/error.h>

namespace {

// Common tail of an evaluation, run after the last reduction has filled t: calc_x reads t, Shape
// reads xs, calc_f reads xs and h. wfg1 and wfg2 spell it out because they replace h_M between the
// last two calls.
template <void (*Shape)(KIV_MOP*)>
void finish(KIV_MOP* mop, double* f) {
    calc_x(mop);
    Shape(mop);
    calc_f(mop, f);
    mop->feval++;
}

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace

void wfgRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }

int mallocWFG(KIV_MOP* mop) {
    const int M = mop->nobj;
    const int k = mop->npos;
    const int n = mop->nvar;
    if (M < 2) {
        kiv::messagef("Error, nobj must be greather than 2 in wfg\n");
        return 1;
    }
    if (k <= 0) {
        kiv::messagef("Error, npos must be greather than 1 in wfg\n");
        return 1;
    }
    if (k > n) {
        kiv::messagef("Error, npos must be less than nvar in wfg\n");
        return 1;
    }
    // Position variables are split into M − 1 groups of equal size: M = 3 and k = 4 give two
    // groups of 2. The check on M must come first, since M = 1 would make this a division by zero.
    if (k % (M - 1) != 0) {
        kiv::messagef("Error, npos must be in {nobj-1, 2(nobj-1), 3(nobj-1),...} in wfg\n");
        return 1;
    }
    try {
        // Working storage is sized once here; the evaluation functions only write into it, so
        // set-up must succeed before any of them runs.
        mop->t.assign(n, 0.0);
        mop->xs.assign(M, 0.0);
        mop->h.assign(M, 0.0);
        mop->S.assign(M, 0.0);
        mop->A.assign(M - 1, 0.0);
        mop->ytmp.assign(n, 0.0);
        mop->wtmp.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        kiv::messagef("Not enough memory in wfg\n");
        return 1;
    }
    for (int m = 0; m < M; ++m) mop->S[m] = 2.0 * (m + 1);
    mop->A[0] = 1.0;
    const bool degenerate = mop->name == "WFG3";
    if (degenerate) kiv::messagef("degenerate wfg3, v %f\n", 0.0);
    // A zero makes calc_x pull that coordinate to 0.5 as the distance value nears 0, so for WFG3
    // only the first coordinate still varies on the front, which becomes a curve.
    for (int i = 1; i < M - 1; ++i) mop->A[i] = degenerate ? 0.0 : 1.0;
    return 0;
}

void freeWFG(KIV_MOP* mop) {
    release(mop->t);
    release(mop->xs);
    release(mop->h);
    release(mop->S);
    release(mop->A);
    release(mop->ytmp);
    release(mop->wtmp);
}

// The first step reads x and the later ones transform t in place. The pointer stays valid because
// no step resizes t.
void wfg1(KIV_MOP* mop, double* f, const double* x) {
    const double* t = mop->t.data();
    wfg1_t1(mop, x);
    wfg1_t2(mop, t);
    wfg1_t3(mop, t);
    wfg1_t4(mop, t);
    calc_x(mop);
    sh_convex(mop);
    // Must follow sh_convex, which also writes h_M and would undo this value, and precede calc_f,
    // which reads it.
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
    // Replaces the convex h_M with the wavy one that splits the front into separate pieces.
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

// Differs from wfg4 only in the first step, deceptive instead of multimodal.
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

// The bias step comes first because its exponents depend on the raw variables; wfg1_t1 then shifts
// the biased distance values in place.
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
