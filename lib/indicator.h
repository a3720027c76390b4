// Distance-based quality indicators, R2, spacing, the R2 ranking, and the
// table of the indicators the programs measure with.
// GD_p, IGD_p and Delta_p as power means of the averaged Hausdorff distance:
// Schütze et al., IEEE TEC 16(4), 2012.
// IGD+: H. Ishibuchi, H. Masuda, Y. Tanigaki, Y. Nojima, "Modified distance
// calculation in generational distance and inverted generational distance",
// EMO 2015. R2: D. Brockhoff, T. Wagner, H. Trautmann, "On the properties of
// the R2 indicator", GECCO 2012. Spacing: J. R. Schott, "Fault tolerant design
// using single and multicriteria genetic algorithm optimization", MSc thesis,
// MIT, 1995. Epsilon indicators: E. Zitzler, L. Thiele, M. Laumanns,
// C. M. Fonseca, V. Grunert da Fonseca, "Performance assessment of
// multiobjective optimizers: an analysis and review", IEEE TEC 7(2), 2003.
#pragma once

#include <span>
#include <string_view>

#include <kiv/lib/hypervolume.h>
#include <kiv/lib/sort.h>
#include <kiv/lib/utility.h>

double KIV_gd(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p);
void KIV_gdc(double* out, const double* A, const int* mask, int nA, const double* R, int nR, int dim);
double KIV_igd(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p);
double KIV_igd2(const double* A, const int* mask, int nA, const double* R, int nR, int dim);
double KIV_igd_plus(const double* A, const int* mask, int nA, const double* R, int nR, int dim);
void KIV_igdc(double* out, const double* A, int nA, const double* R, int nR, int dim, double p);
double KIV_deltap(const double* A, const int* mask, int nA, const double* R, int nR, int dim, double p);
double KIV_r2(const double* A, const int* mask, int nA, const double* W, int wsize, KIV_Utility* utl);
void KIV_r2_ranking(double* rank, KIV_SortItem** items, double* fnorm, double* scratch, const double* F, int n,
                    const double* W, int wsize, KIV_Utility* utl);
// Schott's spacing of the selected rows: the standard deviation (divisor n - 1)
// of each row's Manhattan distance to its nearest other row; 0 for fewer
// than two rows, nan when a row holds a NaN.
double KIV_spacing(const double* A, const int* mask, int nA, int dim);
// The unary epsilon indicators of the selected rows of A against the
// reference set R: the smallest eps by which A, shifted (additive) or scaled
// (multiplicative), weakly dominates every point of R,
//   eps+ = max_r min_a max_k (a_k - r_k),   eps* = max_r min_a max_k a_k / r_k.
// Smaller is better; eps+ <= 0 (eps* <= 1) when A already weakly dominates R.
// inf when no row is selected, nan for an empty R or a NaN in either set.
// The multiplicative one takes positive values only (a fatal error names the
// first other value). O(nA * nR * dim), no allocation.
double KIV_epsilon_additive(const double* A, const int* mask, int nA, const double* R, int nR, int dim);
double KIV_epsilon_multiplicative(const double* A, const int* mask, int nA, const double* R, int nR, int dim);
namespace kiv::detail {
double mindist(const double* x, const int* mask, const double* S, int nS, int dim);
double mindist_plus(const double* r, const double* S, const int* mask, int nS, int dim);
}  // namespace kiv::detail
using kiv::detail::mindist, kiv::detail::mindist_plus;

// The indicator table: one row per indicator that optistudy, the report,
// qualind and the Python module measure with. Adding an indicator is a row
// in indicator.cpp and its function.

// What an indicator measures a set against.
enum class KIV_IndicatorBasis {
    point,    // a reference point (HV)
    set,      // a reference set, e.g. points of the true front
    weights,  // weight vectors and a utility (R2)
    none,     // the set alone
};

// The operands of one measurement: the rows of A (nA x dim) whose mask entry
// is non-zero (every row when mask is null) and what the basis names.
struct KIV_IndicatorInput {
    const double* A = nullptr;
    const int* mask = nullptr;
    int nA = 0;
    int dim = 0;
    const double* R = nullptr;  // reference set or weight vectors, nR x dim
    int nR = 0;
    const double* point = nullptr;  // reference point, dim values
    double p = 1;                   // order of the power means
    KIV_Utility* utl = nullptr;     // utility of R2
    KIV_Hypervolume* hv = nullptr;  // HV working memory for nA x dim; null: made for the call
};

using KIV_IndicatorFn = double (*)(const KIV_IndicatorInput& in);

struct KIV_Indicator {
    const char* name;    // as study files, study.csv and qualind write it (read in any case)
    const char* title;   // what it is, in a word or three (usage texts)
    const char* suffix;  // of qualind's result file PREFIX.suffix
    KIV_IndicatorBasis basis;
    bool power;             // takes the order p of its power means
    bool larger_is_better;  // HV; the other indicators count smaller as better
    KIV_IndicatorFn fn;

    bool needs_reference_set() const { return basis == KIV_IndicatorBasis::set; }
};

// Every row, in the order usage texts list them.
std::span<const KIV_Indicator> KIV_Indicator_table();
// The row whose name equals `name` in any case; null when there is none.
const KIV_Indicator* KIV_Indicator_find(std::string_view name);
