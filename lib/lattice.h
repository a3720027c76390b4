// Simplex-lattice points: every composition of h into m non-negative parts,
// mapped to weights. Weight sets of the R2 and decomposition algorithms.
#pragma once

#include <vector>

// Number of compositions C(h + m - 1, m - 1), as a double to spot huge sets.
double KIV_Lattice_size(int m, int h);

// Appends every composition of h into m parts, in lexicographic order of the
// parts, each part mapped to (part * scale + shift) / denom: one rounding per
// component, so each weight is the double nearest to its exact fraction.
// (1, 0, h) gives the plain lattice i/h.
void KIV_Lattice_append(std::vector<double>* out, int m, int h, double scale, double shift, double denom);
