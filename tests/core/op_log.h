// A drawing surface for tests that keeps every operation it receives, in order.
#pragma once

#include <string>
#include <vector>

#include "core/drawing_surface.h"

// Each call on the surface appends one entry to a single list, so a test can check arguments and
// also the order of calls of different kinds. Nothing is drawn or clipped. Caption texts go to a
// second list, and a caption's entry holds its index there. Tests read the lists directly, or copy
// out or count one kind after the draw.
enum class OpKind {
    SetCaption,
    GetClientSize,
    EraseClientArea,
    SetWindowOrigin,
    SelectWhitePen,
    MoveTo,
    LineTo,
    SetPixel,
    OpenContext,
    CloseContext,
};

struct Op {
    OpKind kind;
    int32_t x = 0;
    int32_t y = 0;
    COLORREF colour = 0;
    // Compares all four fields. Those a kind does not use stay 0, so an expected entry can leave
    // them out.
    bool operator==(const Op &) const = default;
};

class OpLog : public DrawingSurface {
public:
    explicit OpLog(ClientSize size = {400, 400}) : size_(size) {}

    void SetCaption(const char *text) override {
        captions.emplace_back(text);
        // The text is appended first, so size - 1 is its own index: the first caption gets 0.
        ops.push_back({OpKind::SetCaption, int32_t(captions.size() - 1)});
    }
    ClientSize GetClientSize() override {
        ops.push_back({OpKind::GetClientSize, size_.width, size_.height});
        return size_;
    }
    void EraseClientArea() override { ops.push_back({OpKind::EraseClientArea}); }
    void SetWindowOrigin(int32_t x, int32_t y) override {
        ops.push_back({OpKind::SetWindowOrigin, x, y});
    }
    void SelectWhitePen() override { ops.push_back({OpKind::SelectWhitePen}); }
    void MoveTo(int32_t x, int32_t y) override { ops.push_back({OpKind::MoveTo, x, y}); }
    void LineTo(int32_t x, int32_t y) override { ops.push_back({OpKind::LineTo, x, y}); }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        ops.push_back({OpKind::SetPixel, x, y, colour});
    }
    void OpenDrawingContext() override { ops.push_back({OpKind::OpenContext}); }
    void CloseDrawingContext() override { ops.push_back({OpKind::CloseContext}); }

    size_t Count(OpKind kind) const {
        size_t n = 0;
        for (const Op &op : ops)
            n += op.kind == kind;
        return n;
    }
    // The operations of one kind, in order.
    std::vector<Op> Only(OpKind kind) const {
        std::vector<Op> out;
        for (const Op &op : ops) {
            if (op.kind == kind)
                out.push_back(op);
        }
        return out;
    }

    std::vector<Op> ops;
    std::vector<std::string> captions;

private:
    ClientSize size_;
};
