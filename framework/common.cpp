#include <kiv/framework/common.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <kiv/framework/parallel.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/list.h>
#include <kiv/lib/random.h>

namespace {

// Moves a per-row side entry along with its row; absent vectors are skipped.
template <typename T>
void copy_side(T* v, int dst, int src) {
    if (v != nullptr) v[dst] = v[src];
}

template <typename T>
void swap_side(T* v, int a, int b) {
    if (v == nullptr) return;
    const T t = v[a];
    v[a] = v[b];
    v[b] = t;
}

void copy_row(double* m, int cols, int dst, int src) {
    // The cast makes the product a std::size_t one, so a large row index times cols does not
    // overflow int.
    double* d = m + static_cast<std::size_t>(dst) * cols;
    const double* s = m + static_cast<std::size_t>(src) * cols;
    for (int j = 0; j < cols; ++j) d[j] = s[j];
}

// Exchanges two rows through a scratch row, as the record's swap contract says.
void swap_rows(double* m, double* tmp, int cols, int a, int b) {
    double* ra = m + static_cast<std::size_t>(a) * cols;
    double* rb = m + static_cast<std::size_t>(b) * cols;
    // tmp needs room for cols values, which is why the population keeps a scratch row for each
    // matrix.
    for (int j = 0; j < cols; ++j) tmp[j] = ra[j];
    for (int j = 0; j < cols; ++j) ra[j] = rb[j];
    for (int j = 0; j < cols; ++j) rb[j] = tmp[j];
}

// rows x cols as a vector length; a product beyond what a vector can hold is
// reported as the allocation failure it would be.
std::size_t cells(int rows, int cols) {
    const auto r = static_cast<std::size_t>(rows < 0 ? 0 : rows);
    const auto c = static_cast<std::size_t>(cols < 0 ? 0 : cols);
    // Dividing the limit avoids the overflow that testing r * c itself could cause, and c != 0
    // guards the division.
    if (c != 0 && r > std::vector<double>().max_size() / c) throw std::bad_alloc();
    return r * c;
}

// Objectives and constraint values of row i from its decision vector.
void eval_row(KIV_Population* pop, KIV_MOP* mop, int i) {
    const auto row = static_cast<std::size_t>(i);
    KIV_MOP_eval(mop, pop->obj.data() + row * mop->nobj,
                 mop->ncon > 0 ? pop->g.data() + row * mop->ncon : nullptr,
                 pop->var.data() + row * mop->nvar);
}

}  // namespace

void KIV_MOP_eval(KIV_MOP* mop, double* f, double* g, const double* x) {
    mop->f(mop, f, x);
    if (mop->ncon > 0) mop->con(mop, g, f, x);
}

double KIV_MOP_violation(const double* g, int ncon) {
    double cv = 0.0;
    for (int j = 0; j < ncon; ++j)
        if (!(g[j] <= 0.0)) cv += g[j];  // a value that is not a number makes CV one: never feasible
    return cv;
}

void KIV_Population_alloc(KIV_Population* pop, const KIV_MOP* mop, int mu, int lambda) {
    // Added as long long because mu + lambda could overflow int before it could be tested.
    const long long total = static_cast<long long>(mu) + lambda;
    if (total > std::numeric_limits<int>::max()) throw std::bad_alloc();
    pop->mu = mu;
    pop->lambda = lambda;
    pop->size = static_cast<int>(total);
    // assign, unlike resize, also overwrites old cells, so a population allocated again starts
    // with zeros in every row.
    pop->obj.assign(cells(pop->size, mop->nobj), 0.0);
    pop->otmp.assign(cells(1, mop->nobj), 0.0);
    // Copy and swap decide by mop->ncon, not by whether g is empty, so ncon must not change after
    // this allocation.
    if (mop->ncon > 0) {
        pop->g.assign(cells(pop->size, mop->ncon), 0.0);
        pop->gtmp.assign(cells(1, mop->ncon), 0.0);
    } else {
        pop->g.clear();
        pop->gtmp.clear();
    }
    pop->vtmp.assign(cells(1, mop->nvar), 0.0);
    pop->var.assign(cells(pop->size, mop->nvar), 0.0);
}

void KIV_Population_init(KIV_Population* pop, KIV_Rand* rand, KIV_MOP* mop, KIV_Parallel* par) {
    kiv::messagef("Random inicialization of population.\n");
    kiv::messagef("mu %d, var %d, obj %d\n", pop->mu, mop->nvar, mop->nobj);
    if (mop->coding == 1) kiv::messagef("Codificacion real\n");
    if (mop->coding == 0) kiv::messagef("Codificacion binaria\n");
    KIV_Population_draw(pop, rand, mop, par);
}

void KIV_Population_draw(KIV_Population* pop, KIV_Rand* rand, KIV_MOP* mop, KIV_Parallel* par) {
    const int nvar = mop->nvar;
    if (mop->coding != 0 && mop->coding != 1) return;
    // Every row is drawn before any is evaluated: evaluation draws nothing,
    // so the values are those of drawing and evaluating row by row.
    for (int i = 0; i < pop->mu; ++i) {
        double* x = pop->var.data() + static_cast<std::size_t>(i) * nvar;
        if (mop->coding == 1) {
            for (int j = 0; j < nvar; ++j) x[j] = KIV_Rand_real1(rand, mop->xmin[j], mop->xmax[j]);
        } else {
            for (int j = 0; j < nvar; ++j)
                x[j] = KIV_Rand_int1(rand, static_cast<int>(mop->xmin[j]), static_cast<int>(mop->xmax[j]));
        }
    }
    KIV_Population_evaluate(pop, mop, 0, pop->mu, par);
}

int KIV_Population_init_from_file(KIV_Population* pop, KIV_MOP* mop, const char* path, int start) {
    kiv::messagef("mu %d, var %d, obj %d\n", pop->mu, mop->nvar, mop->nobj);
    kiv::messagef("Reading population from file %s.\n", path);
    int n = pop->mu;
    // A population made for no variables has no matrix yet: the reader makes
    // one and stores the file from row 0; it is then widened to every row.
    const bool fresh = pop->var.empty();
    KIV_File_read(&pop->var, &n, &mop->nvar, path, start);
    // Without parent rows the reader saw a capacity of 0, which it takes as no
    // limit: no row of the file has a place in the population.
    if (pop->mu <= 0) kiv::fatalf("Error, not enough space %s %d vs %d.\n", path, start + n, pop->mu);
    if (fresh) {
        start = 0;
        pop->var.resize(cells(pop->size, mop->nvar), 0.0);
        pop->vtmp.assign(cells(1, mop->nvar), 0.0);
    }
    kiv::messagef("mu %d, size %d, var %d, obj %d\n", pop->mu, n, mop->nvar, mop->nobj);
    for (int i = start; i < start + n; ++i) eval_row(pop, mop, i);
    return n;
}

void KIV_Population_write(const KIV_Population* pop, const int* filter, const KIV_MOP* mop, const char* prefix,
                          int run) {
    const std::string p = prefix != nullptr ? prefix : "";
    const std::string stem = run != 0 ? p + kiv::format("%.2d", run) : p;
    const auto name = [&](const char* ext) { return p == "stdout" ? p : stem + ext; };
    KIV_File_write(pop->var.data(), filter, pop->mu, mop->nvar, name(".pos").c_str(), "%e ");
    KIV_File_write(pop->obj.data(), filter, pop->mu, mop->nobj, name(".pof").c_str(), "%e ");
    // Constraint values only for a constrained problem: none is written otherwise.
    if (mop->ncon > 0) KIV_File_write(pop->g.data(), filter, pop->mu, mop->ncon, name(".pcv").c_str(), "%e ");
}

// Overwrites row dst, whose old content is lost; KIV_Population_swap keeps both rows.
void KIV_Population_copy(KIV_Population* pop, int* iv, double* dv, const KIV_MOP* mop, int dst, int src) {
    if (dst == src) return;
    copy_row(pop->var.data(), mop->nvar, dst, src);
    copy_row(pop->obj.data(), mop->nobj, dst, src);
    if (mop->ncon > 0) copy_row(pop->g.data(), mop->ncon, dst, src);
    copy_side(iv, dst, src);
    copy_side(dv, dst, src);
}

void KIV_Population_swap(KIV_Population* pop, int* iv, double* dv, const KIV_MOP* mop, int a, int b) {
    if (a == b) return;
    swap_rows(pop->var.data(), pop->vtmp.data(), mop->nvar, a, b);
    swap_rows(pop->obj.data(), pop->otmp.data(), mop->nobj, a, b);
    if (mop->ncon > 0) swap_rows(pop->g.data(), pop->gtmp.data(), mop->ncon, a, b);
    swap_side(iv, a, b);
    swap_side(dv, a, b);
}

void KIV_Population_survive(KIV_Population* pop, int* iv, double* dv, const KIV_MOP* mop, KIV_List* survivors,
                            KIV_List* vacancies, const int* keep) {
    KIV_clear(survivors);
    KIV_clear(vacancies);
    for (int i = 0; i < pop->size; ++i) {
        if (i < pop->mu) {
            if (keep[i] == 0) KIV_queue(vacancies, i);
        } else if (keep[i] == 1) {
            KIV_queue(survivors, i);
        }
    }
    // More kept offspring than vacated places (keep marks more than mu rows):
    // the surplus offspring stay where they are instead of being swapped with
    // a place that does not exist.
    while (survivors->size > 0 && vacancies->size > 0) {
        const int s = KIV_dequeue(survivors);
        const int v = KIV_dequeue(vacancies);
        KIV_Population_swap(pop, iv, dv, mop, s, v);
    }
    if (vacancies->size > 0)
        kiv::fatalf("Error in KIV_Population_survive, parent places left empty: %d\n", vacancies->size);
}

void KIV_Population_free(KIV_Population* pop) {
    *pop = KIV_Population{};
}

// Only these two spellings match, so "Default" does not. KIV_Param_alloc_from_file allocates no
// benchmark for them and expects a problem record that is already filled.
bool KIV_MOP_is_builtin(const char* name) {
    return std::strcmp(name, "DEFAULT") == 0 || std::strcmp(name, "default") == 0;
}

void myMOP_alloc(KIV_MOP* mop) {
    mop->nvar = 2;
    mop->nobj = 2;
    mop->ncon = 0;
    mop->npos = 0;
    mop->xmin.assign({0.0, 0.0});
    mop->xmax.assign({1.0, 1.0});
    mop->name = "WING_DESIGN";
    mop->coding = 1;
    mop->feval = 0;
    mop->f = myMOP_eval;
    mop->thread_safe = true;
}

// Only x[0] counts; x[1] has no effect. The objectives conflict over the whole range 0 to 1: x[0]
// = 0 gives (0, 1), 0.5 gives (0.25, 0.25) and 1 gives (1, 0).
void myMOP_eval(KIV_MOP* mop, double* f, const double* x) {
    f[0] = x[0] * x[0];
    f[1] = (x[0] - 1.0) * (x[0] - 1.0);
    mop->feval += 1;
}
