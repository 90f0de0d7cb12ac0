; Installer for Zorbanex Player on 64-bit Windows. makensis gets VERSION,
; STAGE (the folder holding every file to install), OUTFILE, and
; UNINSTALL_FILES (a list of Delete lines for each file installed).
; A 64-bit installer: it runs only where the programs can.
Target amd64-unicode
SetCompressor /SOLID lzma

Name "Zorbanex Player ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zorbanex"
InstallDirRegKey HKLM "Software\Zorbanex" "InstallDir"
RequestExecutionLevel highest

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbanex"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\*.exe"
  File "${STAGE}\*.dll"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\plugins"
  File "${STAGE}\plugins\*.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\Zorbanex" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zorbanex Player"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; .dmo documents open in the toolbox's viewer.
  WriteRegStr HKLM "Software\Classes\.dmo" "" "Zorbanex.Document"
  WriteRegStr HKLM "Software\Classes\Zorbanex.Document" "" "Zorbanex demo document"
  WriteRegStr HKLM "Software\Classes\Zorbanex.Document\DefaultIcon" "" '"$INSTDIR\zorbanex-player.exe",0'
  WriteRegStr HKLM "Software\Classes\Zorbanex.Document\shell\open\command" "" '"$INSTDIR\zorbanex.exe" play "%1"'

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Zorbanex"
  CreateShortcut "$SMPROGRAMS\Zorbanex\Zorbanex Player.lnk" "$INSTDIR\zorbanex-player.exe"
  CreateShortcut "$SMPROGRAMS\Zorbanex\Uninstall Zorbanex.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\Zorbanex\Zorbanex Player.lnk"
  Delete "$SMPROGRAMS\Zorbanex\Uninstall Zorbanex.lnk"
  RMDir "$SMPROGRAMS\Zorbanex"

  ; Only what the installer put there: a file the user added stays, and so
  ; does its folder.
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\plugins"
  RMDir "$INSTDIR"

  ReadRegStr $0 HKLM "Software\Classes\.dmo" ""
  StrCmp $0 "Zorbanex.Document" 0 +2
    DeleteRegKey HKLM "Software\Classes\.dmo"
  DeleteRegKey HKLM "Software\Classes\Zorbanex.Document"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Zorbanex"
SectionEnd

Function .onInit
  SetRegView 64
FunctionEnd
