; The Windows installer: the zip's files into Program Files, a Start-menu entry for the window,
; and an uninstaller that removes exactly what was installed (a file a user put beside them
; stays, and so does the folder then).
;   makensis -DVERSION=1.0 -DSTAGE=<the unpacked zip's folder> -DFILES=<files.nsh> -DOUTFILE=...
Unicode true
; A 64-bit installer, so that a system without 32-bit support (as Wine can be) runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "x64.nsh"

Name "Orbelin's Egg ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orbelin's Egg"
RequestExecutionLevel admin
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrbelinsEgg"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Install"
    SetShellVarContext all
    !define INSTALL_FILES
    !include "${FILES}"
    !undef INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    IfFileExists "$INSTDIR\egg.exe" 0 +2
        CreateShortcut "$SMPROGRAMS\Orbelin's Egg.lnk" "$INSTDIR\egg.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Orbelin's Egg"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quellbrook"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    !include "${FILES}"
    Delete "$SMPROGRAMS\Orbelin's Egg.lnk"
    Delete "$INSTDIR\uninstall.exe"
    ; Only empty folders go: RMDir without /r.
    RMDir "$INSTDIR\licences"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
