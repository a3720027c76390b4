// Exact hypervolume (minimization) by dimension sweep.
#pragma once

double KIV_hv2(const double* data, int n, const double* ref, int d);
namespace kiv::detail {
double hv_filter(const double* data, const int* mask, int n, int d, const double* ref);
}  // namespace kiv::detail
using kiv::detail::hv_filter;
double KIV_hv2_contribution(double* contrib, const double* data, int* mask, int n, const double* ref, int d);
