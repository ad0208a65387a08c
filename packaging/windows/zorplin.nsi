; The Windows installer of Zorplin. By default it installs for the current user alone, without
; administrator rights, into %LOCALAPPDATA%\Programs\Zorplin; for all users it installs into
; Program Files (after the system's elevation prompt). The "installed" file it leaves beside
; the program makes the program keep its settings in %APPDATA%\Zorplin\zorplin.ini, which
; the uninstaller leaves alone.
;
; Command line: /S silent, /CurrentUser or /AllUsers instead of the choice page,
; /D=FOLDER (last) another folder. The uninstaller takes /S and the mode it was installed in.
;
; Neither changes anything while the program runs in this session: they ask the user to close
; it (Retry, Cancel); silent, or cancelled there, they end with exit code 3. The program's exe
; goes first, so that a copy started meanwhile, which holds it, stops them before anything
; else has changed.
;
; The uninstall key's commands end with _?=FOLDER, which makes the uninstaller run where it
; lies, so that whoever starts them waits for the uninstall and gets its exit code; its own
; exe and the folder go just after it has ended (un.RemoveUninstaller). (uninstall.exe started
; without _?= ends with 0 at once: NSIS copies it to the temporary folder and starts the copy,
; whose exit code only a caller of that copy would see.)
;
; Built by CMake (packaging/windows/CMakeLists.txt), which defines VERSION (the program's),
; PACKAGE_VERSION and REVISION (the packaging release's: 3.11-1 and 1), EXE, HELP, ICON,
; STAGE (the licence texts of licenses.py, the help pages per context) and OUTFILE.

Unicode true
ManifestDPIAware true
; Elevation is asked for only when the user chooses all users.
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include "${STAGE}/licenses.nsh"
!include "${STAGE}/help_pages.nsh"

!define PROGRAM_JA "ゾープリン"
!define PUBLISHER "The Zorplin developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorplin"
; The Start-menu entry has the program's Japanese name, as the Linux menu entry has.
!define SHORTCUT "$SMPROGRAMS\${PROGRAM_JA}.lnk"

Name "$(ProgramName)"
OutFile "${OUTFILE}"
BrandingText "Zorplin ${VERSION}"

VIProductVersion "${VERSION}.${REVISION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Zorplin"
VIAddVersionKey /LANG=0 "ProductVersion" "${PACKAGE_VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${PACKAGE_VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Zorplin ${PACKAGE_VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\zorplin.exe"
!define MUI_CUSTOMFUNCTION_GUIINIT WidenButtons
!define MUI_CUSTOMFUNCTION_UNGUIINIT un.WidenButtons

Var Mode          ; CurrentUser or AllUsers
Var ModeGiven     ; 1 when the command line chose the mode: no choice page
Var FolderGiven   ; the /D= folder, or empty
Var ChoiceAll     ; the choice page's radio buttons
Var ChoiceMe

Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: the language for systems in neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

!include "${__FILEDIR__}\buttons.nsh"
!insertmacro ZorplinWidenButtons ""
!insertmacro ZorplinWidenButtons "un."

LangString ProgramName ${LANG_ENGLISH} "Zorplin"
LangString ProgramName ${LANG_JAPANESE} "${PROGRAM_JA}"
LangString ModeTitle ${LANG_ENGLISH} "Choose Users"
LangString ModeTitle ${LANG_JAPANESE} "ユーザーの選択"
LangString ModeSubtitle ${LANG_ENGLISH} "Choose for whom to install Zorplin."
LangString ModeSubtitle ${LANG_JAPANESE} "ゾープリンを使うユーザーを選んでください。"
LangString ModeText ${LANG_ENGLISH} "Zorplin can be installed for you alone, which needs no administrator rights, or for every user of this computer, which does. Each user's settings are kept in their own %APPDATA%\Zorplin folder either way."
LangString ModeText ${LANG_JAPANESE} "ゾープリンは、自分だけ (管理者の権限は不要) にも、このコンピューターのすべてのユーザー (管理者の権限が必要) にもインストールできます。どちらでも、設定はユーザーごとの %APPDATA%\Zorplin フォルダーに保存されます。"
LangString ModeMe ${LANG_ENGLISH} "Only for &me"
LangString ModeMe ${LANG_JAPANESE} "自分だけ(&M)"
LangString ModeAll ${LANG_ENGLISH} "For &all users of this computer"
LangString ModeAll ${LANG_JAPANESE} "このコンピューターのすべてのユーザー(&A)"
LangString NeedAdmin ${LANG_ENGLISH} "Administrator rights are needed to install or remove Zorplin for all users."
LangString NeedAdmin ${LANG_JAPANESE} "すべてのユーザーのためにゾープリンをインストールまたは削除するには、管理者の権限が必要です。"
LangString Running ${LANG_ENGLISH} "Zorplin is running. Close it (all of its buttons), then choose Retry; Cancel leaves everything as it is."
LangString Running ${LANG_JAPANESE} "ゾープリンが実行中です。ゾープリンを終了 (ボタンをすべて閉じる) してから [再試行] を選んでください。[キャンセル] を選ぶと何も変更しません。"
LangString Comment ${LANG_ENGLISH} "A push-button $\"OK$\" that makes more of itself whenever it is pressed"
LangString Comment ${LANG_JAPANESE} "押すたびに増えていく「OK」ボタンのおもちゃ"

; Mode and default folder of both programs. The folder of an earlier install of the same
; mode is kept, unless /D= gave one.
!macro ApplyMode PREFIX
  Function ${PREFIX}ApplyMode
    ${If} $Mode == AllUsers
      SetShellVarContext all
    ${Else}
      SetShellVarContext current
    ${EndIf}
    !if "${PREFIX}" == ""
      ${If} $FolderGiven == ""
        ReadRegStr $INSTDIR SHCTX "${UNINST_KEY}" "InstallLocation"
        ${If} $INSTDIR == ""
        ${AndIf} $Mode == AllUsers
          StrCpy $INSTDIR "$PROGRAMFILES\Zorplin"
        ${ElseIf} $INSTDIR == ""
          GetKnownFolderPath $INSTDIR {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
          ${If} $INSTDIR == ""
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs"
          ${EndIf}
          StrCpy $INSTDIR "$INSTDIR\Zorplin"
        ${EndIf}
      ${EndIf}
    !endif
  FunctionEnd

  ; True (no error flag) when this process may write for all users.
  Function ${PREFIX}IsAdmin
    UserInfo::GetAccountType
    Pop $0
    ClearErrors
    ${If} $0 != "Admin"
      SetErrors
    ${EndIf}
  FunctionEnd

  ; Runs this program again, elevated, with the parameters in $1, waits for it and ends.
  ; Comes back with the error flag when the elevation was refused; a copy that is still
  ; without rights after the prompt (/Elevated given) ends with the box instead of asking again.
  Function ${PREFIX}Elevate
    ${${PREFIX}GetParameters} $0
    ClearErrors
    ${${PREFIX}GetOptions} $0 "/Elevated" $0
    ${IfNot} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    ClearErrors
    ExecShellWait "runas" "$EXEPATH" "/Elevated $1"
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      SetErrors
      Return
    ${EndIf}
    Quit
  FunctionEnd

  ; The mode from the command line (/AllUsers or /CurrentUser), CurrentUser by default.
  Function ${PREFIX}ModeFromCommandLine
    StrCpy $Mode CurrentUser
    StrCpy $ModeGiven 0
    ${${PREFIX}GetParameters} $R0
    ClearErrors
    ${${PREFIX}GetOptions} $R0 "/AllUsers" $0
    ${IfNot} ${Errors}
      StrCpy $Mode AllUsers
      StrCpy $ModeGiven 1
    ${EndIf}
    ClearErrors
    ${${PREFIX}GetOptions} $R0 "/CurrentUser" $0
    ${IfNot} ${Errors}
      StrCpy $Mode CurrentUser
      StrCpy $ModeGiven 1
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro ApplyMode ""
!insertmacro ApplyMode "un."

; Exit code of an install or uninstall stopped because the program runs.
!define EXIT_RUNNING 3

; A copy of the program in this session: this version by its single-instance mutex (held
; from its start to its end, before its first window and after its last), any version by
; its windows' classes. Comes back with the error flag set when one runs.
!macro Running PREFIX
  Function ${PREFIX}Running
    ClearErrors
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Zorplin${VERSION}") p.r0 ?e'
    Pop $1
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      SetErrors
    ${ElseIf} $1 == 5 ; ERROR_ACCESS_DENIED: it exists, another account's
      SetErrors
    ${EndIf}
    FindWindow $0 "Zorplin"
    ${If} $0 <> 0
      SetErrors
    ${EndIf}
    FindWindow $0 "Zorplin.Application"
    ${If} $0 <> 0
      SetErrors
    ${EndIf}
  FunctionEnd

  ; Asks the user to close it: comes back on Retry, ends with EXIT_RUNNING on Cancel (the
  ; answer of a silent run).
  Function ${PREFIX}AskToClose
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY +3
    SetErrorLevel ${EXIT_RUNNING}
    Quit
  FunctionEnd

  ; Asks until no copy runs.
  Function ${PREFIX}UntilClosed
    ${Do}
      Call ${PREFIX}Running
      ${IfNot} ${Errors}
        Return
      ${EndIf}
      Call ${PREFIX}AskToClose
    ${Loop}
  FunctionEnd
!macroend
!insertmacro Running ""
!insertmacro Running "un."

Function .onInit
  ; The folder of /D= (NSIS has taken it off the command line).
  StrCpy $FolderGiven $INSTDIR
  Call ModeFromCommandLine
  ${If} $Mode == AllUsers
    Call IsAdmin
    ${If} ${Errors}
      ${GetParameters} $1
      ${If} $FolderGiven != ""
        StrCpy $1 "$1 /D=$FolderGiven"
      ${EndIf}
      Call Elevate
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  Call ApplyMode
FunctionEnd

; An elevated copy may run as another account (the administrator's): starting the program
; from it would give that account the settings. The user starts it from the Start menu.
Function FinishShow
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/Elevated" $0
  ${IfNot} ${Errors}
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

Function ModePage
  ${If} $ModeGiven == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u "$(ModeText)"
  Pop $0
  ${NSD_CreateRadioButton} 10u 50u -10u 12u "$(ModeMe)"
  Pop $ChoiceMe
  ${NSD_CreateRadioButton} 10u 68u -10u 12u "$(ModeAll)"
  Pop $ChoiceAll
  ${If} $Mode == AllUsers
    ${NSD_Check} $ChoiceAll
  ${Else}
    ${NSD_Check} $ChoiceMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ChoiceAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Mode AllUsers
    Call IsAdmin
    ${If} ${Errors}
      ; The elevated copy asks the rest; this one ends with it, or stays on the page when
      ; the elevation was refused.
      StrCpy $1 "/AllUsers"
      Call Elevate
      Abort
    ${EndIf}
  ${Else}
    StrCpy $Mode CurrentUser
  ${EndIf}
  Call ApplyMode
FunctionEnd

Section
  Call UntilClosed
  SetOutPath "$INSTDIR"
  ; A copy started since holds its exe: nothing is written while it runs.
  SetOverwrite try
  ${Do}
    ClearErrors
    File "/oname=zorplin.exe" "${EXE}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    ; Held by a copy seen or not (one of another session).
    Call AskToClose
    Call UntilClosed
  ${Loop}
  SetOverwrite on
  File "/oname=zorplin.html" "${HELP}"
  !insertmacro InstallHelpPages
  File "/oname=LICENSE.txt" "${STAGE}/LICENSE.txt"
  SetOutPath "$INSTDIR\licenses"
  !insertmacro InstallLicences
  SetOutPath "$INSTDIR"
  ; The marker that tells the program it is installed (its settings go to %APPDATA%).
  FileOpen $0 "$INSTDIR\installed" w
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\zorplin.exe" "" "$INSTDIR\zorplin.exe" 0 SW_SHOWNORMAL "" "$(Comment)"

  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PROGRAM_JA}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${PACKAGE_VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\zorplin.exe,0"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  ; _?= last and unquoted, whatever spaces the folder has.
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$Mode _?=$INSTDIR'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$Mode /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  Call un.RemoveAfter
  Call un.ModeFromCommandLine
  ${If} $Mode == AllUsers
    Call un.IsAdmin
    ${If} ${Errors}
      ; The elevated one works on the same folder, and where this one runs from (NSIS leaves
      ; _?= out of the parameters).
      ${un.GetParameters} $1
      System::Call 'kernel32::GetCurrentProcessId() i .r2'
      StrCpy $1 "$1 /Parent=$2 _?=$INSTDIR"
      Call un.Elevate
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  Call un.ApplyMode
FunctionEnd

; The uninstaller's exe. The copy NSIS runs in the temporary folder deletes it; run in place
; (_?=), it cannot, nor rename it (NSIS reads the exe through a handle that forbids it): a
; copy of it in the temporary folder, given this process's handle, waits for this process
; to end and then removes the exe and the folder (un.onInit, /RemoveAfter=). That copy stays
; there, as NSIS's own does, until a restart that may remove it.
Function un.RemoveUninstaller
  ClearErrors
  Delete "$INSTDIR\uninstall.exe"
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  GetTempFileName $0
  Delete "$0"
  CreateDirectory "$0"
  ClearErrors
  CopyFiles /SILENT "$EXEPATH" "$0\uninstall.exe"
  ${IfNot} ${Errors}
    ; SYNCHRONIZE, inheritable.
    System::Call 'kernel32::GetCurrentProcess() p .r2'
    System::Call 'kernel32::DuplicateHandle(p r2, p r2, p r2, *p .r3, i 0x00100000, i 1, i 0) i .r4'
    ${If} $4 <> 0
      ; Run by an unelevated copy in place (/Parent=), which waits for this one: that one too.
      StrCpy $9 0
      ${un.GetParameters} $1
      ClearErrors
      ${un.GetOptions} $1 "/Parent=" $1
      ${IfNot} ${Errors}
        System::Call 'kernel32::OpenProcess(i 0x00100000, i 1, i r1) p .r9'
      ${EndIf}
      ; STARTUPINFOW and PROCESS_INFORMATION.
      System::Call '*(i 68, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, &i2 0, &i2 0, p 0, p 0, p 0, p 0) p .r5'
      System::Call '*(p 0, p 0, i 0, i 0) p .r6'
      System::Call 'kernel32::CreateProcessW(w "$0\uninstall.exe", w `"$0\uninstall.exe" /RemoveAfter=$3 /AndAfter=$9 _?=$INSTDIR`, p 0, p 0, i 1, i 0, p 0, w "$TEMP", p r5, p r6) i .r4'
      ${If} $4 <> 0
        System::Call '*$6(p .r7, p .r8, i, i)'
        System::Call 'kernel32::CloseHandle(p r7)'
        System::Call 'kernel32::CloseHandle(p r8)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r3)'
      System::Call 'kernel32::CloseHandle(p r9)'
      System::Free $5
      System::Free $6
      ${If} $4 <> 0
        Return
      ${EndIf}
    ${EndIf}
  ${EndIf}
  RMDir /r "$0"
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
FunctionEnd

; /RemoveAfter=HANDLE and /AndAfter=HANDLE (0, or the parent's): once the uninstallers that
; ran in place have ended, their exe and folder go.
Function un.RemoveAfter
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/RemoveAfter=" $0
  ${If} ${Errors}
    Return
  ${EndIf}
  ${un.GetOptions} $R0 "/AndAfter=" $1
  System::Call 'kernel32::WaitForSingleObject(p r0, i -1)'
  System::Call 'kernel32::CloseHandle(p r0)'
  ${If} $1 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r1, i -1)'
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  Delete /REBOOTOK "$EXEPATH"
  RMDir /REBOOTOK "$EXEDIR"
  Quit
FunctionEnd

; Exactly what the installer put there; the folder goes only if nothing else is left in it.
; The settings in %APPDATA%\Zorplin stay.
Section Uninstall
  Call un.UntilClosed
  ; A copy started since holds its exe: nothing is removed while it runs.
  ${Do}
    ClearErrors
    Delete "$INSTDIR\zorplin.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Call un.AskToClose
    Call un.UntilClosed
  ${Loop}
  Delete "$INSTDIR\zorplin.html"
  !insertmacro RemoveHelpPages
  Delete "$INSTDIR\LICENSE.txt"
  !insertmacro RemoveLicences
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\installed"
  ; Not the working folder, which cannot be removed.
  SetOutPath "$TEMP"
  Call un.RemoveUninstaller
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINST_KEY}"
SectionEnd
