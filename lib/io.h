// Matrix text files ("# rows cols" header, then the numbers row by row), and
// the one whole-or-nothing writer of any file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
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

// Writes `content` to `path` whole or not at all: through a temporary of its
// own in the target's directory, synced to the disk and then renamed over the
// target, so no reader, killed writer or concurrent writer ever sees part of
// it. `durable` also syncs the directory (the rename survives a crash of the
// machine). A symbolic link at `path` is replaced, not followed. Returns false
// with *error naming the file on failure; the temporary never stays behind.
bool KIV_File_write_whole(const std::string& path, std::string_view content, bool durable, std::string* error);

namespace kiv {

// A file written in pieces and published whole, for content too large to
// hold: the pieces go to a temporary beside `path` (as KIV_File_write_whole's
// do) through stream(), and commit syncs it and renames it over `path`. A
// writer destroyed or opened again before commit removes its temporary, so a
// failed or interrupted write leaves the old file or none.
class WholeFile {
public:
    WholeFile();
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    // Starts a write of `path` (dropping any unfinished one); false with
    // *error naming the file when no temporary can be made. The stream is
    // fully buffered in `buffer_size` bytes allocated here, so the writes
    // themselves allocate nothing.
    bool open(const std::string& path, std::size_t buffer_size, std::string* error);
    // The open temporary's stream; null when no write is under way.
    std::FILE* stream() const;
    // Flushes and renames, as KIV_File_write publishes the run files;
    // `durable` first syncs the data and afterwards the directory (the file
    // survives a crash of the machine). False with *error naming the file on
    // any failure (a write that failed earlier included), the temporary removed.
    bool commit(bool durable, std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kiv
