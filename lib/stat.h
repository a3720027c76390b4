/*
 * Array statistics; compute the mean first, as both spread functions take it.
 */
#pragma once

double KIV_mean(const double* x, int n);
double KIV_var(const double* x, int n, double mean);   // divisor n
double KIV_std(const double* x, int n, double mean);
