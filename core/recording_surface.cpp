/*
 * Answers drawing calls by printing them to the given stream in call order, so that a draw can be
 * compared as text. No pixels are kept, and the size reported is the one given at construction.
 */
#include "core/recording_surface.h"

#include <cinttypes>

void RecordingSurface::SetCaption(const char *text) {
    std::fprintf(out_, "SetCaption %s\n", text);
}

ClientSize RecordingSurface::GetClientSize() {
    // The query leaves a line too, so the trace shows at which point of the draw the size was
    // asked for.
    std::fprintf(out_, "GetClientSize %" PRId32 " %" PRId32 "\n", size_.width, size_.height);
    return size_;
}

void RecordingSurface::EraseClientArea() {
    std::fputs("EraseClientArea\n", out_);
}

void RecordingSurface::SetWindowOrigin(int32_t x, int32_t y) {
    std::fprintf(out_, "SetWindowOrigin %" PRId32 " %" PRId32 "\n", x, y);
}

void RecordingSurface::SelectWhitePen() {
    std::fputs("SelectWhitePen\n", out_);
}

void RecordingSurface::MoveTo(int32_t x, int32_t y) {
    std::fprintf(out_, "MoveTo %" PRId32 " %" PRId32 "\n", x, y);
}

void RecordingSurface::LineTo(int32_t x, int32_t y) {
    std::fprintf(out_, "LineTo %" PRId32 " %" PRId32 "\n", x, y);
}

void RecordingSurface::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    std::fprintf(out_, "SetPixel %" PRId32 " %" PRId32 " 0x%08" PRIX32 "\n", x, y, colour);
}
