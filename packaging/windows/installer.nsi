; The Windows installer: the zip's files into Program Files, a Start-menu entry for the window,
; on request egg-render on the PATH, and an uninstaller that removes exactly what was installed
; (a file a user put beside them stays, and so does the folder then), with the folders the
; installer made for it where they are left empty.
;   makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DICON=egg.ico -DFILES=<files.nsh> -DOUTFILE=...
; A silent install (/S) puts egg-render on the PATH only when /ADDTOPATH is given too.
Unicode true
; A 64-bit installer, so that a system without 32-bit support (as Wine can be) runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"

Name "Orbelin's Egg ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orbelin's Egg"
RequestExecutionLevel admin
ShowInstDetails show
Icon "${ICON}"
UninstallIcon "${ICON}"

; setup.exe's own version information, which Explorer and the elevation prompt show.
VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Orbelin's Egg"
VIAddVersionKey /LANG=1033 "CompanyName" "Quellbrook"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2025-2026 Quellbrook"
VIAddVersionKey /LANG=1033 "FileDescription" "Orbelin's Egg ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrbelinsEgg"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Page directory
Page components
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Writes $R0 as the system's PATH and tells running programs (Explorer, so new consoles).
!macro WritePath
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R0
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Section "Orbelin's Egg" SectionProgram
    SectionIn RO
    SetShellVarContext all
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
    ; would grow past them could not be written whole. Either way, writing back what was read
    ; would lose the rest of the user's PATH.
    ClearErrors
    ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $0 $R0
    StrLen $1 $INSTDIR
    IntOp $1 $1 + $0
    IntOp $1 $1 + 2
    ${If} ${Errors}
    ${OrIf} $1 >= ${NSIS_MAX_STRLEN}
        DetailPrint "The PATH is too long to change safely: egg-render was not added to it."
        Return
    ${EndIf}
    ClearErrors
    ${WordFind} ";$R0;" ";$INSTDIR;" "E#" $2
    ${IfNot} ${Errors}
        DetailPrint "The PATH names $INSTDIR already."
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
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 == 1
        ClearErrors
        ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
        StrLen $0 $R0
        IntOp $0 $0 + 2
        ${If} ${Errors}
        ${OrIf} $0 >= ${NSIS_MAX_STRLEN}
            DetailPrint "The PATH is too long to change safely: remove $INSTDIR from it by hand."
        ${Else}
            ; Every entry that is the folder itself, and no other that merely begins with it.
            ${WordReplace} ";$R0;" ";$INSTDIR;" ";" "+" $R0
            StrCpy $R0 $R0 "" 1
            StrCpy $R0 $R0 -1
            !insertmacro WritePath
        ${EndIf}
    ${EndIf}
    !include "${FILES}"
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
