// The main window: a black frame window with the menu bar "DRAW", "Parameters", "Equasion",
// whose commands draw the egg and open the two dialogs.
#pragma once

#include <array>

#include "platform/frame_wnd.h"

inline constexpr const char *EGG_WINDOW_TITLE = "Orbelin's Egg by Quellbrook";

class CEggWindow : public CFrameWnd {
public:
    // Creates the system window with its menu, hidden.
    CEggWindow();
    ~CEggWindow() override = default;

    const CommandMap *GetMessageMap() const override { return &messageMap; }

    void OnDrawEgg();
    void OnParameters();
    void OnEquation();

private:
    static const std::array<CommandMapEntry, 3> messageEntries;
    static const CommandMap messageMap;
};
