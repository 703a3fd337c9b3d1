// The main window: a black frame window with the menu bar "DRAW", "Parameters", "Equasion",
// whose commands draw the egg and open the two dialogs. Keys and a context menu on the client
// area save the picture, copy it, or copy the egg-render command that draws it.
#pragma once

#include <array>

#include "core/cancellation.h"
#include "core/drawing_surface.h"
#include "core/settings.h"
#include "platform/frame_wnd.h"

class CWinApp;
class WindowSurface;

inline constexpr const char *EGG_WINDOW_TITLE = "Orbelin's Egg by Quellbrook";

// What a picture is drawn from: the settings, and the client size it fills.
struct PictureSettings {
    EggSettingsRecord settings;
    ClientSize size;
};

class CEggWindow : public CFrameWnd {
public:
    // Creates the system window with its menu, hidden.
    CEggWindow();
    ~CEggWindow() override = default;

    const CommandMap *GetMessageMap() const override { return &messageMap; }

    void OnDrawEgg();
    void OnParameters();
    void OnEquation();
    // Asks for a file name and writes the client area's picture there as a PNG; a failure is
    // told in a message box that names the file and the fault. An unfinished picture (its draw
    // was stopped) is saved, or copied, only once the user has said so to a question first.
    void OnSavePicture();
    void OnCopyPicture();
    // Copies the egg-render command of ShownPicture.
    void OnCopyRenderCommand();

    // What the picture on the screen was drawn from, though the settings have changed since;
    // with no drawn picture there (before the first DRAW, or once a resize wiped it), what the
    // next DRAW would draw from.
    PictureSettings ShownPicture();
    // Whether the picture on the screen is one whose draw was stopped before its end, and
    // nothing has changed it since.
    bool ShowsUnfinishedPicture();

protected:
    // DRAW's work: draws the egg with the current settings onto surface, the window's own or
    // one that passes everything on to it, and keeps the picture as the one shown. False when
    // a close request ended the draw early (the window's cancellation): what was drawn by then
    // stays, kept as an unfinished picture.
    bool DrawShownPicture(DrawingSurface &surface, const WindowSurface &window);
    // The draw itself, the engine's: a window of a test may hand out pixels at a pace of its
    // own.
    virtual void DrawPicture(DrawingSurface &surface, const Cancellation &cancel);

private:
    static const std::array<CommandMapEntry, 6> messageEntries;
    static const CommandMap messageMap;
};

// Makes a newly created window the application's main window and shows it as the starter
// asked. A window that could not be created is deleted and ends start-up (FALSE): without a
// window nothing would ever end the event loop.
BOOL StartMainWindow(CWinApp &app, CEggWindow *window);
