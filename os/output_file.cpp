// What every system's output files share: the steps of putting several in place, one by one.
#include "os/output_file.h"

#include "os/signals.h"

ErrorOr<void> OutputFile::PlaceEach(std::span<OutputFile *const> files, size_t *failed,
                                    bool *placedAny) {
    const HeldSignals held;
    *placedAny = false;
    for (size_t i = 0; i < files.size(); ++i) {
        *failed = i;
        TRY(files[i]->Place());
        *placedAny = true;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        *failed = i;
        TRY(files[i]->SyncFolder());
    }
    return {};
}
