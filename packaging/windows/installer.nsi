; The Windows installer: the zip's files into Program Files, a Start-menu entry for the window,
; on request egg-render on the PATH, and an uninstaller that removes exactly what was installed
; (a file a user put beside them stays, and so does the folder then), with the folders the
; installer made for it where they are left empty.
;   makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DICON=egg.ico -DFILES=<files.nsh> -DOUTFILE=...
;            -DSETUP_NAME=<setup.exe's name> -DVERSION_STRINGS=version-strings.pl [-DWINDOW_PROGRAM]
; (WINDOW_PROGRAM where egg.exe is among the files).
; A silent install (/S) puts egg-render on the PATH when /ADDTOPATH is given or the install it
; replaces had put it there. Whatever a silent run could not do it writes as a line to its
; standard error, where it has one, and a run that leaves no working install exits with 2.
Unicode true
; A 64-bit installer, so that a system without 32-bit support (as Wine can be) runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
; Themed controls (Common Controls 6), sharp text at every scale, and the Windows versions it
; was made for, in setup.exe's manifest and so in the uninstaller's.
XPStyle on
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
ManifestSupportedOS all
; A file that cannot be written stops the install: never an "Ignore" that keeps a stale one.
AllowSkipFiles off
!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrbelinsEgg"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "Orbelin's Egg ${VERSION}"
BrandingText "Orbelin's Egg by Quellbrook"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orbelin's Egg"
; An update goes where the program is, and the folder page proposes that folder.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

; setup.exe's own version information, which Explorer and the elevation prompt show.
VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Orbelin's Egg"
VIAddVersionKey /LANG=1033 "CompanyName" "Quellbrook"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2025-2026 Quellbrook"
VIAddVersionKey /LANG=1033 "FileDescription" "Orbelin's Egg ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "${SETUP_NAME}"
; The uninstaller is written with the same resources: its own texts replace setup.exe's.
!uninstfinalize 'perl "${VERSION_STRINGS}" "%1" "FileDescription=Orbelin$\'s Egg ${VERSION} Uninstaller" "OriginalFilename=uninstall.exe"'

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!ifdef WINDOW_PROGRAM
    !define MUI_FINISHPAGE_RUN "$INSTDIR\egg.exe"
    !define MUI_FINISHPAGE_RUN_TEXT "Run Orbelin's Egg"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The longest PATH that both the installer and the uninstaller can change: ";PATH;" and its
; terminating NUL must fit in one of their strings. The installer writes none longer, so the
; uninstaller can always take its entry out again.
!define /math PATH_LONGEST ${NSIS_MAX_STRLEN} - 3

; Writes $R0 as the system's PATH and tells running programs (Explorer, so new consoles).
!macro WritePath
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R0
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; The files of the install, one macro a file with its path below the folder (files.nsh, from
; the packing); FILE_ACTION names the macro. $R8 is the folder, $R9 the first file found.
!macro EggFileInUse FILE
    ; A running program's file cannot be opened for writing, nor replaced or deleted.
    ${If} $R9 == ""
    ${AndIf} ${FileExists} "$R8\${FILE}"
        ClearErrors
        FileOpen $0 "$R8\${FILE}" a
        ${If} ${Errors}
            StrCpy $R9 "$R8\${FILE}"
        ${Else}
            FileClose $0
        ${EndIf}
    ${EndIf}
!macroend
!macro EggFileLeft FILE
    ${If} $R9 == ""
    ${AndIf} ${FileExists} "$R8\${FILE}"
        StrCpy $R9 "$R8\${FILE}"
    ${EndIf}
!macroend
!macro EggFileDelete FILE
    Delete "$R8\${FILE}"
!macroend
!macro ForEachFile ACTION
    !define FILE_ACTION ${ACTION}
    !include "${FILES}"
    !undef FILE_ACTION
!macroend

; What the installer and the uninstaller share; UN is "un." for the uninstaller's copy.
!macro SharedFunctions UN
; The text on the stack into the details and, in a silent run, as a line in UTF-8 on the
; standard error where the run has one: what a script that ran it reads.
Function ${UN}Log
    Exch $0
    Push $1
    Push $2
    Push $3
    DetailPrint $0
    ${If} ${Silent}
        System::Call 'kernel32::GetStdHandle(i -12) p .r1'
        ${If} $1 != 0
        ${AndIf} $1 != -1
            StrCpy $0 "$0$\r$\n"
            System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
            System::Alloc $2
            Pop $3
            System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r3, i r2, p 0, p 0)'
            IntOp $2 $2 - 1
            System::Call 'kernel32::WriteFile(p r1, p r3, i r2, *i 0, p 0)'
            System::Free $3
        ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; Fails the run, with the text on the stack in a message box and in the log, and exit code 2.
Function ${UN}Fail
    Exch $0
    MessageBox MB_OK|MB_ICONSTOP $0 /SD IDOK
    Push $0
    Call ${UN}Log
    SetErrorLevel 2
    Abort
FunctionEnd

; Returns once no file of the install in $R8 is in use: a running egg.exe or egg-render.exe
; keeps its files, so nothing is changed until the user has closed it, or the run fails (at
; once in a silent one).
Function ${UN}WaitForTheProgram
    ${Do}
        StrCpy $R9 ""
        !insertmacro ForEachFile EggFileInUse
        ${If} $R9 == ""
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Orbelin's Egg is running: $R9 is in use.$\r$\n$\r$\nClose Orbelin's Egg and every egg-render, then choose Retry." \
            /SD IDCANCEL IDRETRY retry
        Push "Orbelin's Egg is running: $R9 is in use. Close it and every egg-render, then try again."
        Call ${UN}Log
        SetErrorLevel 2
        Abort
    retry:
    ${Loop}
FunctionEnd

; $R9: the first file of the install in $R8 that is still there, or "".
Function ${UN}FindFileLeft
    StrCpy $R9 ""
    !insertmacro ForEachFile EggFileLeft
FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

; Removes the earlier install in $R7 with its own uninstaller (its files, shortcut, PATH entry
; and Uninstall entry), run from a copy elsewhere so that it takes its uninstall.exe too.
Function RemoveEarlierInstall
    DetailPrint "Removing the earlier install in $R7"
    InitPluginsDir
    ClearErrors
    CopyFiles /SILENT "$R7\uninstall.exe" "$PLUGINSDIR\earlier-uninstall.exe"
    ExecWait '"$PLUGINSDIR\earlier-uninstall.exe" /S _?=$R7' $0
    ${If} ${Errors}
        StrCpy $0 "not run"
    ${EndIf}
    StrCpy $R8 $R7
    Call FindFileLeft
    ${If} $0 != 0
    ${OrIf} $R9 != ""
    ${OrIf} ${FileExists} "$R7\uninstall.exe"
        Push "The earlier install in $R7 could not be removed (its uninstaller: $0). Uninstall it, then run this again."
        Call Fail
    ${EndIf}
FunctionEnd

Section "Orbelin's Egg" SectionProgram
    SectionIn RO
    SetShellVarContext all
    ; Nothing changes while a program of this install, or of an earlier one elsewhere, runs;
    ; the earlier one goes first, so that no second copy stays behind.
    StrCpy $R8 $INSTDIR
    Call WaitForTheProgram
    ReadRegStr $R7 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R7 != ""
    ${AndIf} $R7 != $INSTDIR
    ${AndIf} ${FileExists} "$R7\uninstall.exe"
        StrCpy $R8 $R7
        Call WaitForTheProgram
        Call RemoveEarlierInstall
    ${EndIf}
    ; The folders this install makes, deepest first, for the uninstaller to remove where
    ; they are empty then: the chosen folder and those above it that did not exist.
    StrCpy $0 $INSTDIR
    StrCpy $1 0
    ${DoWhile} $0 != ""
        ${If} ${FileExists} "$0\*.*"
            ${Break}
        ${EndIf}
        IntOp $1 $1 + 1
        WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder$1" $0
        ${GetParent} $0 $0
    ${Loop}
    ; An install into a new folder over an earlier one elsewhere leaves none of the earlier
    ; list past its own; one into the same folder keeps the list of the install that made it.
    ${If} $1 > 0
        ${Do}
            IntOp $1 $1 + 1
            ClearErrors
            ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedFolder$1"
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            DeleteRegValue HKLM "${UNINSTALL_KEY}" "CreatedFolder$1"
        ${Loop}
    ${EndIf}
    !define INSTALL_FILES
    !include "${FILES}"
    !undef INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The window starts in the installation folder, not in the last one files went to.
    SetOutPath "$INSTDIR"
    ${If} ${FileExists} "$INSTDIR\egg.exe"
        CreateShortcut "$SMPROGRAMS\Orbelin's Egg.lnk" "$INSTDIR\egg.exe" "" \
            "$INSTDIR\egg.exe" 0 SW_SHOWNORMAL "" "Orbelin's Egg by Quellbrook"
        WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\egg.exe,0"
    ${Else}
        WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\egg-render.exe,0"
    ${EndIf}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Orbelin's Egg"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quellbrook"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In kilobytes, as Apps & features shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Off unless chosen: a program on every console's PATH is the user's call.
Section /o "Add egg-render to the PATH" SectionPath
    ; A value longer than the installer's strings reads as an error and nothing; one that
    ; would grow past PATH_LONGEST could not be written whole, or taken out again. Either way,
    ; writing back what was read would lose the rest of the user's PATH.
    ClearErrors
    ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $0 $R0
    ${If} ${Errors}
        StrCpy $0 ${NSIS_MAX_STRLEN}
    ${EndIf}
    ${If} $0 <= ${PATH_LONGEST}
        ClearErrors
        ${WordFind} ";$R0;" ";$INSTDIR;" "E#" $2
        ${IfNot} ${Errors}
            DetailPrint "The PATH names $INSTDIR already."
            Return
        ${EndIf}
    ${EndIf}
    StrLen $1 $INSTDIR
    IntOp $1 $1 + $0
    IntOp $1 $1 + 1
    ${If} $1 > ${PATH_LONGEST}
        MessageBox MB_OK|MB_ICONINFORMATION \
            "The PATH is too long to change safely, so egg-render was not added to it.$\r$\n$\r$\nIn a console, start it by its full path: $\"$INSTDIR\egg-render.exe$\"" \
            /SD IDOK
        Push "The PATH is too long to change safely: egg-render was not added to it."
        Call Log
        Return
    ${EndIf}
    ${If} $R0 == ""
        StrCpy $R0 "$INSTDIR"
    ${Else}
        StrCpy $R0 "$R0;$INSTDIR"
    ${EndIf}
    !insertmacro WritePath
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
SectionEnd

Function .onInit
    SetRegView 64
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/ADDTOPATH" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionPath}
    ${EndIf}
    ; An update keeps egg-render on the PATH where the install it replaces had put it there.
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 == 1
        !insertmacro SelectSection ${SectionPath}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    ; Files first: a file that stays (a program still running, which the check before cannot
    ; rule out) keeps the uninstaller and its entry, for the user to try again.
    StrCpy $R8 $INSTDIR
    Call un.WaitForTheProgram
    !insertmacro ForEachFile EggFileDelete
    Call un.FindFileLeft
    ${If} $R9 != ""
        Push "$R9 could not be removed: close every program that uses it and uninstall again."
        Call un.Fail
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 == 1
        ClearErrors
        ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
        StrLen $0 $R0
        ${If} ${Errors}
        ${OrIf} $0 > ${PATH_LONGEST}
            MessageBox MB_OK|MB_ICONINFORMATION \
                "The PATH is too long to change safely: remove $INSTDIR from it by hand (Edit the system environment variables)." \
                /SD IDOK
            Push "The PATH is too long to change safely: remove $INSTDIR from it by hand."
            Call un.Log
        ${Else}
            ; Every entry that is the folder itself, and no other that merely begins with it.
            ${WordReplace} ";$R0;" ";$INSTDIR;" ";" "+" $R0
            StrCpy $R0 $R0 "" 1
            StrCpy $R0 $R0 -1
            !insertmacro WritePath
        ${EndIf}
    ${EndIf}
    Delete "$SMPROGRAMS\Orbelin's Egg.lnk"
    Delete "$INSTDIR\uninstall.exe"
    ; Only empty folders go: RMDir without /r.
    RMDir "$INSTDIR\licences"
    RMDir "$INSTDIR"
    StrCpy $1 1
    ${Do}
        ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedFolder$1"
        ${If} $0 == ""
            ${Break}
        ${EndIf}
        RMDir $0
        IntOp $1 $1 + 1
    ${Loop}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
