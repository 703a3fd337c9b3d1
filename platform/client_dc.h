// A drawing context over the client area of a window: window origin, pen, move-to, line-to and
// set-pixel onto the window's own picture, through the same raster code as the image surface.
// What it draws reaches the screen in batches while it works, and all of it by the time the
// window's caption next changes or the context ends.
#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "core/colour.h"
#include "core/raster.h"
#include "platform/open_context.h"
#include "platform/win_types.h"

class ClientArea;
class CWnd;

class CClientDC final : private OpenContext {
public:
    using Clock = std::chrono::steady_clock;
    // The time now; tests hand in a clock of their own.
    using ClockReading = Clock::time_point (*)();

    // While a long draw goes on, what it has drawn reaches the screen once this much time has
    // passed since it last did, within kOperationsPerClockCheck operations.
    static constexpr Clock::duration kShowInterval = std::chrono::milliseconds(30);
    // The clock is read once per this many operations, which keeps it off the pixel path.
    static constexpr unsigned kOperationsPerClockCheck = 2048;

    // Raises CResourceException when the window has no client area to draw on.
    explicit CClientDC(CWnd *window, ClockReading now = &Clock::now);
    CClientDC(const CClientDC &) = delete;
    CClientDC &operator=(const CClientDC &) = delete;
    ~CClientDC();

    void SetWindowOrg(int32_t x, int32_t y) { context_.SetWindowOrigin(x, y); }
    // Takes a stock pen; returns the pen it replaces (null for the context's own first pen),
    // or null without a change when the object is not a pen this context can draw with.
    HGDIOBJ SelectObject(HGDIOBJ object);
    void MoveTo(int32_t x, int32_t y) { context_.MoveTo(x, y); }
    BOOL LineTo(int32_t x, int32_t y);
    COLORREF SetPixel(int32_t x, int32_t y, COLORREF colour);
    // A run of SetPixel calls at once, as the grid renderer hands them over.
    void SetPixels(const PixelRun &run);

    // From BeginPixelsFromAnyThread to EndPixelsFromAnyThread, SetPixels may be called from
    // several threads at once, with pixels that come out the same in any order, as the
    // grid's do; those of other threads reach the picture when this thread shows what has
    // been drawn. Every other call comes from the thread that made the context.
    void BeginPixelsFromAnyThread();
    void EndPixelsFromAnyThread();
    // Puts what has been drawn on the screen once the show interval has passed since it
    // last was; on the thread that made the context.
    void ShowIfDue();

    // Puts everything drawn so far on the screen.
    void Flush() override;

private:
    void Counted(unsigned operations = 1);

    ClientArea *area_;
    ClockReading now_;
    RasterContext context_;
    std::optional<PixelLayer> fromAnyThread_;  // what other threads have set
    std::thread::id owner_ = std::this_thread::get_id();
    HGDIOBJ pen_ = nullptr;
    unsigned operations_ = 0;
    Clock::time_point lastShown_;
};
