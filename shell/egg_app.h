// The application: its start-up creates and shows the one main window.
#pragma once

#include "platform/app.h"

class CEggApp : public CWinApp {
public:
    // Hands the program's menu and dialog templates to the platform.
    CEggApp();
    ~CEggApp() override = default;

    // Creates the main window and shows it as the starter asked. FALSE, which ends start-up,
    // when the window could not be created.
    BOOL InitInstance() override;
};

extern CEggApp theApp;
