; The frame's three buttons (Back, Next, Cancel) widened, from right to left, to hold the
; longest text any page gives them in the font the dialog has at the system's resolution.
; The template's 50 dialog units are too few for Japanese in the fonts Windows (or Wine)
; puts in for "MS Shell Dlg": "インストール(&I)" lost a character on each side.

!macro ZorplinMeasureButtonText TEXT
  StrCpy $9 "${TEXT}"
  System::Call "*$1(i 0, i 0, i 0, i 0)"
  ; DT_CALCRECT | DT_SINGLELINE; the "&" is left out as when the button draws it.
  System::Call "user32::DrawTextW(p r0, w r9, i -1, p r1, i 0x420)"
  System::Call "*$1(i, i, i .r9, i)"
  ${If} $9 > $2
    StrCpy $2 $9
  ${EndIf}
!macroend

; $0 the button's window, $1 a RECT: $3 to $6 its left, top, right and bottom in the
; frame's client coordinates.
!macro ZorplinButtonRect ID
  GetDlgItem $0 $HWNDPARENT ${ID}
  System::Call "user32::GetWindowRect(p r0, p r1)"
  System::Call "user32::MapWindowPoints(p 0, p $HWNDPARENT, p r1, i 2)"
  System::Call "*$1(i .r3, i .r4, i .r5, i .r6)"
!macroend

!macro ZorplinWidenButtons PREFIX
  Function ${PREFIX}WidenButtons
    System::Call "*(i, i, i, i) p .r1"
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_GETFONT} 0 0 $7
    System::Call "user32::GetDC(p r0) p .r0"
    System::Call "gdi32::SelectObject(p r0, p r7) p .r8"
    StrCpy $2 0
    !insertmacro ZorplinMeasureButtonText "$(^BackBtn)"
    !insertmacro ZorplinMeasureButtonText "$(^NextBtn)"
    !insertmacro ZorplinMeasureButtonText "$(^InstallBtn)"
    !insertmacro ZorplinMeasureButtonText "$(^UninstallBtn)"
    !insertmacro ZorplinMeasureButtonText "$(^CancelBtn)"
    !insertmacro ZorplinMeasureButtonText "$(^CloseBtn)"
    !insertmacro ZorplinMeasureButtonText "$(MUI_BUTTONTEXT_FINISH)"
    System::Call "gdi32::SelectObject(p r0, p r8)"
    GetDlgItem $7 $HWNDPARENT 1
    System::Call "user32::ReleaseDC(p r7, p r0)"
    ; Five dialog units of room on each side of the text.
    System::Call "*$1(i 0, i 0, i 10, i 0)"
    System::Call "user32::MapDialogRect(p $HWNDPARENT, p r1)"
    System::Call "*$1(i, i, i .r9, i)"
    IntOp $2 $2 + $9
    ; $2 the width; $7 the right edge of the next button to the left; $8 the gap before it.
    !insertmacro ZorplinButtonRect 2
    IntOp $9 $5 - $3
    ${If} $2 > $9
      IntOp $7 $5 - $2
      IntOp $9 $6 - $4
      System::Call "user32::SetWindowPos(p r0, p 0, i r7, i r4, i r2, i r9, i 0x14)"
      StrCpy $8 $3
      !insertmacro ZorplinButtonRect 1
      IntOp $8 $8 - $5
      IntOp $7 $7 - $8
      IntOp $7 $7 - $2
      System::Call "user32::SetWindowPos(p r0, p 0, i r7, i r4, i r2, i r9, i 0x14)"
      StrCpy $8 $3
      !insertmacro ZorplinButtonRect 3
      IntOp $8 $8 - $5
      IntOp $7 $7 - $8
      IntOp $7 $7 - $2
      System::Call "user32::SetWindowPos(p r0, p 0, i r7, i r4, i r2, i r9, i 0x14)"
    ${EndIf}
    System::Free $1
  FunctionEnd
!macroend
