// Dominance relations (minimization), the non-dominated subset, and
// non-dominated sorting with ranking dominance.
#pragma once

#include <vector>

#include <kiv/lib/list.h>
#include <kiv/lib/sort.h>

// 1: a dominates b, -1: b dominates a, 0 otherwise.
using KIV_Relation = int (*)(const double* a, const double* b, int n);

// The three plain tests share the KIV_Relation signature, as does KIV_Dominance_indifferent, so
// they can be passed wherever a relation is taken.
int KIV_Dominance_weak(const double* a, const double* b, int n);
int KIV_Dominance_strong(const double* a, const double* b, int n);
int KIV_Dominance_strict(const double* a, const double* b, int n);
// The extra g and A keep both alpha variants from serving as a KIV_Relation. g is not const, so
// don't pass values that must survive the call.
int KIV_Dominance_alpha(const double* a, const double* b, double* g, const double* A, int n);
int KIV_Dominance_alpha2(const double* a, const double* b, double* g, const double* A, int n);
int KIV_Dominance_incomparable(const double* a, const double* b, int n, KIV_Relation relation);
int KIV_Dominance_indifferent(const double* a, const double* b, int n);
int KIV_Dominance_feasible(const double* g, int ncon);
// a and b go with length n, ga and gb with ncon. All four pointers have one type, so the compiler
// won't notice swapped pairs.
int KIV_Dominance_constraint(const double* a, const double* b, int n, const double* ga, const double* gb, int ncon,
                             KIV_Relation relation);
int KIV_Dominance_constraint2(const double* a, const double* b, int n, const double* ga, const double* gb,
                              int ncon, KIV_Relation relation);
// F is const, so results come back through mask and the return value.
int KIV_Dominance_ndset(int* mask, const double* F, int n, int dim, KIV_Relation relation);

// A default object has zero counts and empty vectors, which own their storage.
struct KIV_NDSort {
    int nlists = 0;
    std::vector<int> ndom;
    std::vector<int> rank;
    int nfront = 0;
    std::vector<KIV_List> dom;
    std::vector<KIV_List> front;
};

void KIV_NDSort_alloc(KIV_NDSort* nd, int cap);
void KIV_NDSort_run(KIV_NDSort* nd, const double* F, const int* mask, int n, int nobj);
void KIV_NDSort_free(KIV_NDSort* nd);
void KIV_rankingDominance_sum(double* out, KIV_SortItem** items, const double* F, int n, int m);
void KIV_rankingDominance_min(double* out, KIV_SortItem** items, const double* F, int n, int m);
