// Every identifier of the program's resources: menu commands, dialog templates, controls.
#pragma once

// Commands of the main menu.
#define IDM_DRAW 200
#define IDM_PARAMETERS 300
#define IDM_EQUATION 400

// Commands on the picture, reached by keys and the client area's context menu, not the menu bar.
#define IDM_SAVE_PICTURE 500
#define IDM_COPY_PICTURE 501
#define IDM_COPY_COMMAND 502
// On the web page only: the link of a page that draws the picture now shown.
#define IDM_COPY_LINK 503

// Dialog templates.
#define IDD_PARAMETERS 100
#define IDD_EQUATION 200

// Controls of the Parameters dialog.
#define IDC_RESOLUTION_LABEL 101
#define IDC_RADIUS_LABEL 102
#define IDC_ALPHA_LABEL 103
#define IDC_MODULUS_LABEL 104
#define IDC_RESOLUTION 105
#define IDC_RADIUS 106
#define IDC_ALPHA 107
#define IDC_MODULUS 108

// Controls of the Equation dialog.
#define IDC_EQUATION_GROUP 201
#define IDC_EQUATION_SINE 202
#define IDC_EQUATION_SQUARES 203
