/*
 * Sets equal bounds on a problem's variables from one index onward.
 */
#include <kiv/benchmark/family.h>

void KIV_Benchmark_fill_range(KIV_MOP* mop, int from, double lo, double hi) {
    for (int i = from; i < mop->nvar; ++i) {
        mop->xmin[i] = lo;
        mop->xmax[i] = hi;
    }
}
