; The Windows setup program of xiema: installs into Program Files, with Start-menu and desktop
; shortcuts named 写码 and an uninstaller. An xiema.ini already installed is kept: the dealer
; may have set the dealer password in it.
; makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DSTAGE=<release folder> -DOUTFILE=<setup.exe>
;          -DFILE_LIST=<uninstall list> xiema.nsi
; The uninstaller removes only the files the setup put there (FILE_LIST, made from the release
; folder by windows.sh), then each folder only when it is empty: a dealer may have chosen a
; folder that holds other files.
; (-DPUBLISHER=... names another publisher; it should match the programs' XIEMA_PUBLISHER.)
; A 64-bit setup program, like the programs it installs (and wine64 runs it without 32-bit wine).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "写码"
!ifndef PUBLISHER
  !define PUBLISHER "写码项目组"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\xiema"

; Every page, the setup program's title and the Apps list say 写码; the version is in the Apps
; entry's own column and in the setup program's properties.
Name "${PRODUCT}"
Caption "${PRODUCT} 安装程序"
UninstallCaption "卸载${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\xiema"
InstallDirRegKey HKLM "Software\xiema" "InstallDir"
RequestExecutionLevel admin
BrandingText "${PRODUCT}  ${PUBLISHER}"
; The same artwork as the programs' icon (xiema.ico, made from the Linux icon).
!define MUI_ICON "xiema.ico"
!define MUI_UNICON "xiema.ico"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© ${PUBLISHER}"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE WarnOfForeignFiles
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\xiema.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; A folder that holds files and no earlier 写码 is someone else's: say so before installing there.
Function WarnOfForeignFiles
  IfFileExists "$INSTDIR\xiema.exe" done
  FindFirst $0 $1 "$INSTDIR\*.*"
  loop:
    StrCmp $1 "" close
    StrCmp $1 "." next
    StrCmp $1 ".." next
    FindClose $0
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "文件夹 $INSTDIR 里已有其他文件。$\r$\n写码仍可装在这里, 卸载时只删除写码自己的文件。$\r$\n$\r$\n是否仍装在这个文件夹?" /SD IDYES IDYES done
    Abort
  next:
    FindNext $0 $1
    Goto loop
  close:
  FindClose $0
  done:
FunctionEnd

Section "${PRODUCT}"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r /x xiema.ini "${STAGE}\*.*"
  SetOverwrite off
  File "${STAGE}\xiema.ini"
  SetOverwrite on

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\xiema.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\xiema.exe"

  WriteRegStr HKLM "Software\xiema" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\xiema.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$DESKTOP\${PRODUCT}.lnk"
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  !include "${FILE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\xiema"
SectionEnd
