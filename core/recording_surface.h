// A drawing surface that writes each operation as one line of text, for traces and tests.
//   SetCaption <text> | GetClientSize W H | EraseClientArea | SetWindowOrigin X Y |
//   SelectWhitePen | MoveTo X Y | LineTo X Y | SetPixel X Y 0x00BBGGRR (eight hex digits)
#pragma once

#include <cstdio>

#include "core/drawing_surface.h"

class RecordingSurface : public DrawingSurface {
public:
    // Writes to out, which the caller keeps open; size is what GetClientSize reports.
    RecordingSurface(std::FILE *out, ClientSize size) : out_(out), size_(size) {}

    void SetCaption(const char *text) override;
    ClientSize GetClientSize() override;
    void EraseClientArea() override;
    void SetWindowOrigin(int32_t x, int32_t y) override;
    void SelectWhitePen() override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override;

private:
    std::FILE *out_;
    ClientSize size_;
};
