; The Windows installer: Tonsel.exe and tonsel-cli.exe in Program Files, a Start-menu entry,
; mapping files (.vask) opening in the editor, and an uninstaller that takes all of it away
; (the user's settings and downloaded firmware stay, as they are the user's).
;
; makensis -DVERSION=1.19.0 -DPROGRAMS=<folder of the .exe files> -DSOURCE=<source folder> -DOUTFILE=<setup.exe> Tonsel.nsi

Unicode true
; A 64-bit installer: the programs are 64-bit, and a 64-bit system (or Wine without its
; 32-bit half) runs it.
Target amd64-unicode
!include "x64.nsh"

Name "Tonsel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orvik\Tonsel"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonsel"
!define FILE_TYPE "Orvik.Tonsel.Mapping"

LicenseData "${SOURCE}\LICENSE"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Tonsel"
    SetOutPath "$INSTDIR"
    File "${PROGRAMS}\Tonsel.exe"
    File "${PROGRAMS}\tonsel-cli.exe"
    File /oname=LICENSE.txt "${SOURCE}\LICENSE"
    File /oname=copyright.txt "${SOURCE}\packaging\copyright"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\Tonsel.lnk" "$INSTDIR\Tonsel.exe" "" "$INSTDIR\Tonsel.exe" 0 SW_SHOWNORMAL "" \
                   "Editor and firmware upgrader for Tonvela S (Harmek III) MIDI keyboards"

    ; Mapping files open in the editor.
    WriteRegStr HKCR ".vask" "" "${FILE_TYPE}"
    WriteRegStr HKCR ".vask" "Content Type" "application/x-vask"
    WriteRegStr HKCR "${FILE_TYPE}" "" "Tonsel mapping"
    WriteRegStr HKCR "${FILE_TYPE}\DefaultIcon" "" "$INSTDIR\Tonsel.exe,0"
    WriteRegStr HKCR "${FILE_TYPE}\shell\open\command" "" '"$INSTDIR\Tonsel.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tonsel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orvik"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tonsel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\Tonsel.exe"
    Delete "$INSTDIR\tonsel-cli.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\copyright.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."
    Delete "$SMPROGRAMS\Tonsel.lnk"

    ; The file type only while it is still ours.
    ReadRegStr $0 HKCR ".vask" ""
    StrCmp $0 "${FILE_TYPE}" 0 +2
        DeleteRegKey HKCR ".vask"
    DeleteRegKey HKCR "${FILE_TYPE}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
