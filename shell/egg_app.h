// The application: its start-up creates and shows the one main window.
#pragma once

#include "platform/app.h"

class CEggApp : public CWinApp {
public:
    CEggApp() : CWinApp(nullptr) {}
    ~CEggApp() override = default;

    // Creates the main window and shows it as the starter asked. FALSE, which ends start-up,
    // when the window could not be created.
    BOOL InitInstance() override;
};

extern CEggApp theApp;
