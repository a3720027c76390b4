// Scalarizing functions, chosen by name.
#pragma once

#include <string>
#include <vector>

// Declared ahead because the function pointer type below names the record that in turn stores such
// a pointer.
struct KIV_Utility;
using KIV_ScalarFn = double (*)(KIV_Utility* utl, const double* w, const double* f);

struct KIV_Utility {
    std::string name;           // lower-case copy of the requested name
    int nobj = 0;
    std::vector<double> buf;    // work vector, only for "pbi"
    KIV_ScalarFn fn = nullptr;
};

// Matching ignores ASCII case; an unknown name ends in kiv::fatal.
void KIV_Utility_alloc(KIV_Utility* utl, int nobj, const char* name);
void KIV_Utility_free(KIV_Utility* utl);

// For this and the functions below, w and f must each hold at least nobj values.
double KIV_Utility_asf(KIV_Utility* utl, const double* w, const double* f);
double KIV_Utility_weighted_sum(KIV_Utility* utl, const double* w, const double* f);
double KIV_Utility_least_squares(KIV_Utility* utl, const double* w, const double* f);
double KIV_Utility_tchebycheff(KIV_Utility* utl, const double* w, const double* f);
double KIV_Utility_aug_tchebycheff(KIV_Utility* utl, const double* w, const double* f);
double KIV_Utility_mod_tchebycheff(KIV_Utility* utl, const double* w, const double* f);
// Overwrites buf when it is large enough, so concurrent calls must not share one record.
double KIV_Utility_pbi(KIV_Utility* utl, const double* w, const double* f);
