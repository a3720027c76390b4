// The external evaluator: a user's program as the problem. Each of N worker
// processes (the command run directly, no shell) reads batches of decision
// vectors on its standard input, one row of nvar numbers a line and an empty
// line after the batch, and answers each batch on its standard output with
// one line per row (nobj objectives, then ncon constraint values, g <= 0)
// and an empty line.
// A batch (a generation's offspring) is split into N contiguous shares.
#pragma once

#include <string>
#include <vector>

struct KIV_MOP;
struct KIV_Parser;

// Whether the parameters name an evaluator (the key `evaluator`).
bool KIV_Evaluator_named(KIV_Parser* parser);

// Makes `mop` the evaluator's problem `name` from the keys evaluator,
// evaluator_workers (default 1), evaluator_timeout (seconds per batch,
// default none), nvar, nobj, ncon (default 0), lower and upper (one bound for
// every variable, or nvar of them). The workers start at the first
// evaluation and end with the record's last copy.
void KIV_Evaluator_alloc(KIV_MOP* mop, KIV_Parser* parser, const char* name);
