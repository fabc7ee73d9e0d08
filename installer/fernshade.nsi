; Setup of Bluetooth PC Fernshade!: one per-user installer for 32- and 64-bit Windows.
;
; Built by installer/build_installer.sh, which passes:
;   VERSION       the project's version, e.g. 1.0.0
;   STAGE         the staged, stripped program folders: STAGE\win32, STAGE\win64
;   RESOURCES     the resources folder (icons)
;   OUTFILE       the installer to write
;   EXIT_COMMAND  the command id of the tray menu's Exit
;   YEAR          the year of the build, for the copyright
;   LAUNCHER      uninstall.exe, built from uninstall_launcher.cpp

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinMessages.nsh
!include WordFunc.nsh

!define PRODUCT "Bluetooth PC Fernshade!"
!define FOLDER_NAME "Bluetooth PC Fernshade"
!define PUBLISHER "Fernshade"
!define PUBLISHER_FULL_NAME "The Fernshade project"
!define COPYRIGHT "Copyright (C) ${YEAR} ${PUBLISHER_FULL_NAME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fernshade"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Bluetooth PC Fernshade"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define HELP_SHORTCUT "$SMPROGRAMS\${PRODUCT} Help.lnk"
; uninstall.exe is a launcher that waits for the uninstaller proper, which NSIS
; would otherwise run as a copy of itself and return at once.
!define UNINSTALLER "dll\uninstaller.exe"
!define MAIN_WINDOW_CLASS "Fernshade.frmMain"
!define DATA_FOLDER "$APPDATA\${FOLDER_NAME}"
!define PASSWORD_KEY "Software\VB and VBA Program Settings\Fernshade"
; What the program's first run found before it changed the desktop values
; (firstrun/win32/first_run_actions.h): "value:<text>" or "missing".
!define FIRST_RUN_RECORD_KEY "${PASSWORD_KEY}\FirstRun"
!define DESKTOP_KEY "Control Panel\Desktop"
; Exit code of a Setup or uninstall that could not close a running copy.
!define EXIT_PROGRAM_RUNNING 2
; Exit code of "fernshade.exe /restore" when a copy runs: it changed nothing.
!define RESTORE_COPY_RUNNING 2

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} Uninstall"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${FOLDER_NAME}"
; An earlier installation is updated where it is; /D= still wins.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "fernshade-setup-${VERSION}.exe"

!define MUI_ICON "${RESOURCES}\padlock_closed.ico"
!define MUI_UNICON "${RESOURCES}\padlock_open.ico"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION} for you, $\r$\n\
without administrator rights.$\r$\n$\r$\n\
${PRODUCT} guards your computer with your Bluetooth phone: when the phone goes away, it covers \
the screen; when the phone comes back, it opens it again.$\r$\n$\r$\n\
Your settings, chosen phones, security log and password from an earlier version are kept.$\r$\n$\r$\n\
Its first run switches off the screen saver's password, which would otherwise lock Windows behind its \
cover, and lets Windows end programs without asking at shut-down. Removing it puts both back.$\r$\n$\r$\n\
Click Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been installed. It starts by itself each time you sign in \
to Windows, and it is in the Start menu.$\r$\n$\r$\n\
The first time it starts it asks you for a password; then right-click the padlock at the bottom \
right of the screen and choose Settings... to choose your phone."
!define MUI_FINISHPAGE_RUN "$INSTDIR\fernshade.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.OptionsPage un.OptionsLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------- a running copy

; A running copy is asked to close through its own Exit command, so that it
; ends as its user ends it: with the access password set, the program asks for
; it and only its owner can close it. It is never killed. A copy whose cover is
; up, or that shows one of its windows, cannot be asked; the user closes it.
!macro CLOSE_RUNNING_PROGRAM un
Function ${un}CloseRunningProgram
    Push $R0
    Push $R1
    Push $R2
    Push $R3
    Push $R4
    Push $R5
    Push $R6
find:
    FindWindow $R0 "${MAIN_WINDOW_CLASS}" ""
    StrCmp $R0 0 closed
    System::Call "user32::IsWindowVisible(p R0) i .R1"
    System::Call "user32::IsWindowEnabled(p R0) i .R2"
    ${If} $R1 <> 0
    ${OrIf} $R2 = 0
        Goto ask
    ${EndIf}
    System::Call "user32::GetWindowThreadProcessId(p R0, *i .R3) i"
    ; SYNCHRONIZE: enough to wait for the process to end.
    System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i R3) p .R4"
    System::Call "user32::PostMessage(p R0, i ${WM_COMMAND}, p ${EXIT_COMMAND}, p 0) i"
    StrCpy $R5 0  ; 1 while its password prompt is open, 2 once that has closed
    StrCpy $R6 0  ; milliseconds waited in the present phase
wait:
    ${If} $R4 != 0
        System::Call "kernel32::WaitForSingleObject(p R4, i 250) i .R1"
        ${If} $R1 = 0
            System::Call "kernel32::CloseHandle(p R4)"
            Goto find
        ${EndIf}
    ${Else}
        Sleep 250
        IsWindow $R0 +2
        Goto find
    ${EndIf}
    IntOp $R6 $R6 + 250
    System::Call "user32::IsWindowEnabled(p R0) i .R2"
    ${If} $R2 = 0
        ${If} $R5 <> 1
            StrCpy $R5 1
            StrCpy $R6 0
        ${EndIf}
    ${ElseIf} $R5 = 1
        StrCpy $R5 2
        StrCpy $R6 0
    ${EndIf}
    ; Closing takes about three seconds; a person typing a password gets two minutes;
    ; after a refused password the program stays, and is given a few seconds to show that.
    ${If} $R5 = 0
    ${AndIf} $R6 >= 30000
        Goto gave_up
    ${EndIf}
    ${If} $R5 = 1
    ${AndIf} $R6 >= 120000
        Goto gave_up
    ${EndIf}
    ${If} $R5 = 2
    ${AndIf} $R6 >= 8000
        Goto gave_up
    ${EndIf}
    Goto wait
gave_up:
    ${If} $R4 != 0
        System::Call "kernel32::CloseHandle(p R4)"
    ${EndIf}
ask:
    ${If} ${Silent}
        SetErrorLevel ${EXIT_PROGRAM_RUNNING}
        Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is running and must be closed first.$\r$\n$\r$\n\
Close it with Exit in its menu (right-click the padlock at the bottom right of the screen), \
typing its password if it asks for one, then click Retry." IDRETRY find
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Quit
closed:
    Pop $R6
    Pop $R5
    Pop $R4
    Pop $R3
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM ""
!insertmacro CLOSE_RUNNING_PROGRAM "un."

; ---------------------------------------------------------------- install

; 1 when Setup closed a running copy: a silent upgrade starts the new one.
Var ProgramWasRunning

Section "Install"
    SetShellVarContext current
    StrCpy $ProgramWasRunning 0
    FindWindow $0 "${MAIN_WINDOW_CLASS}" ""
    ${If} $0 <> 0
        StrCpy $ProgramWasRunning 1
    ${EndIf}
    Call CloseRunningProgram

    SetOutPath "$INSTDIR"
    ${If} ${RunningX64}
        File "${STAGE}\win64\fernshade.exe"
        SetOutPath "$INSTDIR\dll"
        File "${STAGE}\win64\dll\keyblock.dll"
    ${Else}
        File "${STAGE}\win32\fernshade.exe"
        SetOutPath "$INSTDIR\dll"
        File "${STAGE}\win32\dll\keyblock.dll"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "${STAGE}\win32\fernshade.jpg"
    File "${STAGE}\win32\fernshade_square.jpg"
    SetOutPath "$INSTDIR\doc"
    File "${STAGE}\win32\doc\Help_Fernshade.chm"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    File "/oname=uninstall.exe" "${LAUNCHER}"

    ; The data folder, with an empty phone list so that a first start does not
    ; report a missing one. What is there already is never touched.
    CreateDirectory "${DATA_FOLDER}\doc"
    ${IfNot} ${FileExists} "${DATA_FOLDER}\doc\Favorites.log"
        FileOpen $0 "${DATA_FOLDER}\doc\Favorites.log" w
        FileClose $0
    ${EndIf}

    CreateShortcut "${SHORTCUT}" "$INSTDIR\fernshade.exe" "" "$INSTDIR\fernshade.exe" 0 \
        SW_SHOWNORMAL "" "Guards this computer with your Bluetooth phone"
    CreateShortcut "${HELP_SHORTCUT}" "$INSTDIR\doc\Help_Fernshade.chm" "" "" 0 \
        SW_SHOWNORMAL "" "How ${PRODUCT} works, and what to do when it does not"
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\fernshade.exe"'

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER_FULL_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "${COPYRIGHT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fernshade.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    ; A file address, which the installed-programs list opens like any link.
    ${WordReplace} "$INSTDIR\doc\Help_Fernshade.chm" "\" "/" "+" $0
    ${WordReplace} $0 " " "%20" "+" $0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "file:///$0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

    ; A person is offered the start on the last page; an administrator's silent
    ; upgrade leaves running what ran before.
    ${If} ${Silent}
    ${AndIf} $ProgramWasRunning = 1
        Exec '"$INSTDIR\fernshade.exe"'
    ${EndIf}
SectionEnd

; ---------------------------------------------------------------- uninstall

Var RemoveDataBox
Var RemoveData

Function un.OptionsPage
    !insertmacro MUI_HEADER_TEXT "Uninstall ${PRODUCT}" "Remove ${PRODUCT} from this computer."
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 36u "${PRODUCT} will be removed from $INSTDIR. If it is running, \
it is closed first (it may ask for its password).$\r$\n$\r$\nYour settings, chosen phones, security log \
and password are kept for a later installation, unless you tick the box."
    Pop $0
    ${NSD_CreateCheckbox} 0 48u 100% 12u "Also remove my settings, chosen phones, security log and password"
    Pop $RemoveDataBox
    ${NSD_SetState} $RemoveDataBox $RemoveData
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_SETTEXT} 0 "STR:&Uninstall"
    nsDialogs::Show
FunctionEnd

Function un.OptionsLeave
    ${NSD_GetState} $RemoveDataBox $RemoveData
FunctionEnd

Function un.onInit
    SetShellVarContext current
    StrCpy $RemoveData ${BST_UNCHECKED}
FunctionEnd

; Puts back a desktop value the first run changed, as the first run found it,
; unless it no longer holds what the first run wrote (the user changed it since).
!macro PUT_BACK_DESKTOP_VALUE NAME FIRST_RUN_VALUE
    ReadRegStr $0 HKCU "${FIRST_RUN_RECORD_KEY}" "${NAME}"
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "${NAME}"
    ${IfNot} ${Errors}
    ${AndIf} $1 S== "${FIRST_RUN_VALUE}"
        ${If} $0 S== "missing"
            DeleteRegValue HKCU "${DESKTOP_KEY}" "${NAME}"
        ${ElseIf} $0 != ""
            StrCpy $1 $0 6
            StrCpy $0 $0 "" 6
            ${If} $1 S== "value:"
                WriteRegStr HKCU "${DESKTOP_KEY}" "${NAME}" $0
            ${EndIf}
        ${EndIf}
    ${EndIf}
!macroend

Section "Uninstall"
    InitPluginsDir
    Call un.CloseRunningProgram
    ; A program ended while its cover was up leaves Windows' Lock, Task Manager,
    ; Change a password and Sign out switched off. The program puts back exactly what
    ; was there before its lock, from the record it keeps under the password's key:
    ; ask it before its files and that key go.
    ; It changes nothing while a copy runs (exit code 2): one that has just closed
    ; may hold on for a moment, so it is asked again for a few seconds.
    ${If} ${FileExists} "$INSTDIR\fernshade.exe"
        StrCpy $1 0
restore:
        StrCpy $0 ""
        ExecWait '"$INSTDIR\fernshade.exe" /restore' $0
        ${If} $0 = ${RESTORE_COPY_RUNNING}
        ${AndIf} $1 < 12
            Sleep 250
            IntOp $1 $1 + 1
            Goto restore
        ${EndIf}
    ${EndIf}
    !insertmacro PUT_BACK_DESKTOP_VALUE "AutoEndTasks" "1"
    !insertmacro PUT_BACK_DESKTOP_VALUE "ScreenSaverIsSecure" "0"
    DeleteRegKey HKCU "${FIRST_RUN_RECORD_KEY}"

    Delete "$INSTDIR\fernshade.exe"
    Delete "$INSTDIR\dll\keyblock.dll"
    Delete "$INSTDIR\fernshade.jpg"
    Delete "$INSTDIR\fernshade_square.jpg"
    Delete "$INSTDIR\doc\Help_Fernshade.chm"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; The launcher waits for this copy, which it started from a folder of its own
    ; in the temporary folder; it cannot be deleted while it runs, but moved there.
    Delete "$INSTDIR\uninstall.exe"
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        Rename "$INSTDIR\uninstall.exe" "$EXEDIR\uninstall.exe"
    ${EndIf}
    ; Folders go only when empty: whatever else someone put there stays.
    RMDir "$INSTDIR\dll"
    RMDir "$INSTDIR\doc"
    RMDir "$INSTDIR"

    Delete "${SHORTCUT}"
    Delete "${HELP_SHORTCUT}"
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    ${If} $RemoveData == ${BST_CHECKED}
        Delete "${DATA_FOLDER}\doc\settings.txt"
        Delete "${DATA_FOLDER}\doc\Favorites.log"
        Delete "${DATA_FOLDER}\doc\log.txt"
        Delete "${DATA_FOLDER}\doc\Sound.log"
        Delete "${DATA_FOLDER}\doc\ActionLock.log"
        Delete "${DATA_FOLDER}\doc\ActionUnlock.log"
        Delete "${DATA_FOLDER}\doc\Background.log"
        RMDir "${DATA_FOLDER}\doc"
        RMDir "${DATA_FOLDER}"
        DeleteRegKey HKCU "${PASSWORD_KEY}"
        DeleteRegKey /ifempty HKCU "Software\VB and VBA Program Settings"
    ${EndIf}
SectionEnd
