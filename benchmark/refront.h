// Reference fronts: points of the true Pareto front of a registry problem,
// spread evenly over the front, made by evaluating points of the Pareto set
// through the problem's own evaluation function.
#pragma once

#include <vector>

struct KIV_Parser;

// Largest npoints accepted (the thinning of surfaces costs candidates x npoints).
constexpr int KIV_REFRONT_MAX_POINTS = 100000;

// Points of the true Pareto front of `problem` (registry name, any case) with
// nobj objectives (0: the problem's default), about npoints of them (exactly
// npoints for continuous fronts unless a final dominance check drops a few;
// at most the number of optimal points for a finite front), into out
// (rows x nobj, row-major); returns rows. The problem is configured from the
// keys nvar, nvar_wfg and npos of `parser` as optirun does (a missing key or a
// null parser counts as 0); nobj is the argument. Refuses with kiv::fatal:
// a problem whose front is not known in closed form (for that objective
// count), a fixed objective count other than nobj, npoints outside
// 1..KIV_REFRONT_MAX_POINTS, and whatever the registry refuses.
int KIV_Refront_make(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser);

// As KIV_Refront_make; *finite (if not null) receives the number of
// Pareto-optimal points when the front is a finite set (ZDT5, UF5, BNH3)
// and 0 when it is a continuum.
int KIV_Refront_make_counted(std::vector<double>* out, const char* problem, int nobj, int npoints,
                             KIV_Parser* parser, int* finite);
