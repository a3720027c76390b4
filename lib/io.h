// Matrix text files: a "# rows cols" header, then the numbers row by row.
#pragma once

#include <vector>

// Reads a matrix text file. `data` empty: it is sized to exactly the file's
// rows x cols and the file is stored from row 0. Otherwise the file's rows are
// stored from row `start` on (the vector is grown if it is too short).
// `rows` on entry: capacity in rows, or 0 for no limit; on return the file's rows.
// `cols` on entry: required columns, or 0 for any; on return the file's columns.
void KIV_File_read(std::vector<double>* data, int* rows, int* cols, const char* path, int start);

// Writes `rows` x `cols` (only the selected rows when `filter` is given) with
// `format` per number; "stdout" or an empty/null path writes to standard output.
int KIV_File_write(const double* data, const int* filter, int rows, int cols, const char* path,
                   const char* format);
