#include "files/output_set.h"

#include <vector>

Error CannotWrite(const std::string &path, const Error &reason) {
    return Error("cannot write " + path + ": " + reason.message());
}

ErrorOr<OutputFile *> OutputSet::Open(const std::string &path, OutputFile::Temporary temporary) {
    Entry &entry = entries_.emplace_back();
    entry.path = path;
    if (ErrorOr<void> opened = entry.file.Open(path, temporary); opened.is_error()) {
        entries_.pop_back();
        return CannotWrite(path, opened.error());
    }
    return &entry.file;
}

ErrorOr<void> OutputSet::Commit() {
    std::vector<OutputFile *> files;
    for (Entry &entry : entries_)
        files.push_back(&entry.file);
    size_t failed = 0;
    if (ErrorOr<void> committed = OutputFile::CommitTogether(files, &failed, &placedAny_);
        committed.is_error())
        return CannotWrite(entries_[failed].path, committed.error());
    return {};
}
