// Output files in WebAssembly: a page has no files of the user's to write. What it saves goes
// to the browser as a download, so every write here is refused, and nothing is ever created.
#include "os/output_file.h"

struct OutputFile::State {};

namespace {

Error NoFiles() {
    return Error("a web page writes no files; its pictures are downloads");
}

}  // namespace

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

ErrorOr<void> OutputFile::Open(const std::string &, Temporary, Waiting) {
    return NoFiles();
}

ErrorOr<void> OutputFile::Check(const std::string &, std::optional<OutputDestination> *) {
    return NoFiles();
}

int OutputFile::fd() const {
    return -1;
}

const std::optional<OutputDestination> &OutputFile::destination() const {
    static const std::optional<OutputDestination> none;
    return none;
}

std::optional<OutputDestination> OutputFile::StandardOutput() {
    return std::nullopt;
}

ErrorOr<void> OutputFile::Commit() {
    return NoFiles();
}

ErrorOr<void> OutputFile::Finish() {
    return NoFiles();
}

ErrorOr<void> OutputFile::Place() {
    return NoFiles();
}

ErrorOr<void> OutputFile::SyncFolder() {
    return NoFiles();
}

ErrorOr<void> OutputFile::Close() {
    return NoFiles();
}

ErrorOr<void> OutputFile::CommitTogether(std::span<OutputFile *const>, size_t *failed,
                                         bool *placedAny) {
    *failed = 0;
    *placedAny = false;
    return NoFiles();
}

void OutputFile::SetRecoveryReport(void (*)(const std::string &)) {}
