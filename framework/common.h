// The problem record that every problem, the population, the stop tracker and
// the algorithm share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KIV_MOP;

// Writes the nobj objectives of the decision vector x into f and adds 1 to feval.
using KIV_Eval = void (*)(KIV_MOP* mop, double* f, const double* x);

// Writes the ncon constraint values of x into g, each g_j(x) <= 0 when
// satisfied, from x and the objectives f that KIV_Eval has just written for it
// (most constrained problems bound their objectives). Counts no evaluation.
using KIV_Con = void (*)(KIV_MOP* mop, double* g, const double* f, const double* x);

// Writes the objectives and constraint values of n decision vectors (X, n x
// nvar, row-major) into F (n x nobj) and G (n x ncon; null when ncon = 0) and
// adds n to feval: a problem's optional batch form.
using KIV_EvalRows = void (*)(KIV_MOP* mop, int n, double* F, double* G, const double* X);

struct KIV_MOP {
    int nvar = 0;
    int nobj = 0;
    int ncon = 0;
    int npos = 0;
    std::vector<double> xmin;
    std::vector<double> xmax;
    KIV_Eval f = nullptr;
    KIV_Con con = nullptr;        // set when ncon > 0
    KIV_EvalRows rows = nullptr;  // when set, batches are evaluated through it
    // Copies of the record may evaluate at the same time on several threads,
    // each with its own scratch vectors and the shared data slot.
    bool thread_safe = false;
    std::string name;             // upper case
    int coding = 1;               // 1 real, 0 binary
    int nbits = 0;
    std::int64_t feval = 0;
    // The problem's own data (the KNAPSACK instance, a user problem's state),
    // released with the record. Copies of the record share it.
    std::shared_ptr<void> data;
    // Problem data (WFG; DTLZ5/DTLZ6 use t for their angles).
    std::vector<double> t;
    std::vector<double> xs;
    std::vector<double> h;
    std::vector<double> S;
    std::vector<double> A;
    std::vector<double> ytmp;
    std::vector<double> wtmp;
};

struct KIV_Rand;
struct KIV_List;

// mu parents followed by lambda offspring, as row-major matrices.
struct KIV_Population {
    std::vector<double> var;    // size x nvar
    std::vector<double> obj;    // size x nobj
    std::vector<double> g;      // size x ncon, empty when ncon = 0
    int mu = 0;
    int lambda = 0;
    int size = 0;
    std::vector<double> vtmp;
    std::vector<double> otmp;
    std::vector<double> gtmp;
};

void KIV_Population_alloc(KIV_Population* pop, const KIV_MOP* mop, int mu, int lambda);
struct KIV_Parallel;
// Random parents, evaluated (on par's threads when given), after optirun's
// messages on standard output.
void KIV_Population_init(KIV_Population* pop, KIV_Rand* rand, KIV_MOP* mop, KIV_Parallel* par = nullptr);
// The same draws and evaluations without the messages.
void KIV_Population_draw(KIV_Population* pop, KIV_Rand* rand, KIV_MOP* mop, KIV_Parallel* par = nullptr);
int KIV_Population_init_from_file(KIV_Population* pop, KIV_MOP* mop, const char* path, int start);
void KIV_Population_write(const KIV_Population* pop, const int* filter, const KIV_MOP* mop, const char* prefix,
                          int run);
void KIV_Population_copy(KIV_Population* pop, int* iv, double* dv, const KIV_MOP* mop, int dst, int src);
void KIV_Population_swap(KIV_Population* pop, int* iv, double* dv, const KIV_MOP* mop, int a, int b);
void KIV_Population_survive(KIV_Population* pop, int* iv, double* dv, const KIV_MOP* mop, KIV_List* survivors,
                            KIV_List* vacancies, const int* keep);
void KIV_Population_free(KIV_Population* pop);

// Objectives, then the constraint values when the problem has any (g may be
// null when ncon = 0).
void KIV_MOP_eval(KIV_MOP* mop, double* f, double* g, const double* x);
// The overall violation CV = sum_j max(0, g_j); a solution is feasible when it is 0
// (NaN when a g_j is NaN, so such a solution is never feasible).
double KIV_MOP_violation(const double* g, int ncon);

// The built-in user-defined problem, selected by the name "DEFAULT" or "default".
bool KIV_MOP_is_builtin(const char* name);
void myMOP_alloc(KIV_MOP* mop);
void myMOP_eval(KIV_MOP* mop, double* f, const double* x);
