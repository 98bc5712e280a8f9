; The Windows installer: the portable folder for the current user, in
; %LOCALAPPDATA%\Programs\Vantrel, with no administrator rights; a Start-menu shortcut, a desktop
; shortcut (chosen by default) and an uninstall entry under HKCU. Built by
; scripts/release/installer.sh, which defines VERSION, DIST (the portable folder), ICON, WIZARD_BMP
; and HEADER_BMP (the pictures), OUTFILE and FILES (the include file that installs and removes
; exactly the portable folder's files).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The installer holds no file times: two builds of one commit give the same bytes.
SetDateSave off
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define APP_NAME "Vantrel"
!define SHORTCUT "Vantrel 音视频合并"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"
!define WINDOW_TITLE "Vantrel - 音视频合并"

Name "${SHORTCUT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vantrel"
BrandingText "Vantrel ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Vantrel"
VIAddVersionKey /LANG=0 "FileDescription" "Vantrel ${VERSION} Setup"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Vantrel"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The program's own pictures (scripts/release/installer.sh makes them from its icon).
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_BMP}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER_BMP}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\vantrel_gui.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: it is the language for every system whose language is not one listed here.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString PROGRAM_SECTION ${LANG_ENGLISH} "Vantrel (required)"
LangString PROGRAM_SECTION ${LANG_SIMPCHINESE} "Vantrel（必需）"
LangString DESKTOP_SECTION ${LANG_ENGLISH} "Desktop shortcut"
LangString DESKTOP_SECTION ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString RUNNING ${LANG_ENGLISH} "Vantrel is running. Close its window, then choose Retry."
LangString RUNNING ${LANG_SIMPCHINESE} "Vantrel 正在运行。请先关闭它的窗口，然后点击“重试”。"
LangString PUBLISHER ${LANG_ENGLISH} "The Vantrel developers"
LangString PUBLISHER ${LANG_SIMPCHINESE} "Vantrel 开发者"

; The program must not run while its files are replaced or removed: the user is asked to close
; it (in silent mode the run stops instead of failing half way).
!macro WAIT_UNTIL_CLOSED
  retry_running:
    FindWindow $0 "TkTopLevel" "${WINDOW_TITLE}"
    StrCmp $0 0 closed_running
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RUNNING)" /SD IDCANCEL IDRETRY retry_running
    SetErrorLevel 2
    Quit
  closed_running:
!macroend

Section "$(PROGRAM_SECTION)" SecProgram
  SectionIn RO
  !insertmacro WAIT_UNTIL_CLOSED
  ; An earlier install is removed first by its own uninstaller, which knows its files and keeps
  ; the settings file; then this version's files go in.
  IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
    InitPluginsDir
    CopyFiles /SILENT "$INSTDIR\uninstall.exe" "$PLUGINSDIR\old-uninstall.exe"
    ExecWait '"$PLUGINSDIR\old-uninstall.exe" /S _?=$INSTDIR'
  fresh:
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}.lnk" "$INSTDIR\vantrel_gui.exe" "" \
    "$INSTDIR\vantrel_gui.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${SHORTCUT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "$(PUBLISHER)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantrel_gui.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "$(DESKTOP_SECTION)" SecDesktop
  CreateShortcut "$DESKTOP\${SHORTCUT}.lnk" "$INSTDIR\vantrel_gui.exe" "" \
    "$INSTDIR\vantrel_gui.exe" 0
SectionEnd

Section "Uninstall"
  !insertmacro WAIT_UNTIL_CLOSED
  Delete "$SMPROGRAMS\${SHORTCUT}.lnk"
  Delete "$DESKTOP\${SHORTCUT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Exactly the files the installer put there; the folders go only when nothing else is left in
  ; them, so the settings file, and its folder, stay.
  !define UNINSTALLING
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
