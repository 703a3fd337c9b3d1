// Putting several output files in place as one. Each is finished first, several at a time, so
// that every byte, mode and access list is durable; then a journal of the set is made durable
// in each of its folders, under the folders' locks; then the files are renamed into place,
// where no signal comes between the renames; then the journals go. A kill or a power cut at
// any point leaves the old files, or a journal that the next run in any of the set's folders
// finishes (see folder_recovery.h).
#pragma once

#include <cstddef>
#include <span>

#include "base/error_or.h"
#include "os/output_file.h"

// Commits files together. On failure, *failed is the index of the file it concerns and
// *placedAny whether any file was put in place.
ErrorOr<void> CommitTogether(std::span<OutputFile *const> files, size_t *failed, bool *placedAny);
