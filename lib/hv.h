// Exact hypervolume (minimization) by dimension sweep.
#pragma once

double KIV_hv2(const double* data, int n, const double* ref, int d);
double hv_filter(const double* data, const int* mask, int n, int d, const double* ref);
double KIV_hv2_contribution(double* contrib, const double* data, int* mask, int n, const double* ref, int d);
