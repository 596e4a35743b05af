; The KorvaneVPN installer: a 64-bit NSIS installer for the whole machine (Program Files, the Start menu of all
; users, the uninstall entry). scripts/windows packs it from the laid-out client:
;   makensis -DVERSION=<x.y.z> -DDEPLOY=<layout folder> -DOUTFILE=<setup.exe> -DSIGN=<signing command> KorvaneVPN.nsi
; SIGN signs the file named by %1 in place; the uninstaller is signed with it while it is packed.
;
; Uninstall: /S for silent; /REMOVEUSERDATA also removes the settings of the user who uninstalls (kept otherwise).
Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define PRODUCT "KorvaneVPN"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The names the client gives the tunnel, its service and its tasks (src/service/wireguard/tunnel_names.h).
!define TUNNEL "KorvaneVPN"
!define TUNNEL_SERVICE "WireGuardTunnel$$KorvaneVPN"
!define PRIVILEGED_SERVICE "KorvaneVPNService"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"
!uninstfinalize '${SIGN} "%1"'

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

; Ends a running client, first by asking it, then by force.
!macro StopClient un
Function ${un}StopClient
    nsExec::Exec 'taskkill /IM KorvaneVPN.exe'
    Pop $0
    Sleep 1500
    nsExec::Exec 'taskkill /F /IM KorvaneVPN.exe'
    Pop $0
    Sleep 500
FunctionEnd
!macroend
!insertmacro StopClient ""
!insertmacro StopClient "un."

Section "Install"
    Call StopClient
    SetOutPath "$INSTDIR"
    File /r "${DEPLOY}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\KorvaneVPN.exe" "" "$INSTDIR\KorvaneVPN.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KorvaneVPN.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!macro DeleteKillSwitchRules
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowVPN'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowLAN'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowLocal'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowDNS'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowDHCP'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowWG'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowWGExe'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_AllowVPNCore'
    Pop $0
!macroend

Section "Uninstall"
    Call un.StopClient

    ; The tunnel goes as the client's own stop takes it down: its service stopped, then removed through WireGuard.
    nsExec::Exec 'net stop "${TUNNEL_SERVICE}"'
    Pop $0
    ${If} ${FileExists} "$PROGRAMFILES64\WireGuard\wireguard.exe"
        nsExec::Exec '"$PROGRAMFILES64\WireGuard\wireguard.exe" /uninstalltunnelservice ${TUNNEL}'
        Pop $0
    ${EndIf}
    ; The client's privileged helper service and the kill switch's tasks run from or for this program.
    nsExec::Exec 'sc stop ${PRIVILEGED_SERVICE}'
    Pop $0
    nsExec::Exec 'sc delete ${PRIVILEGED_SERVICE}'
    Pop $0
    nsExec::Exec 'schtasks /Delete /TN KorvaneVPN_KillSwitchOn /F'
    Pop $0
    nsExec::Exec 'schtasks /Delete /TN KorvaneVPN_KillSwitchOnLan /F'
    Pop $0
    nsExec::Exec 'schtasks /Delete /TN KorvaneVPN_KillSwitchOff /F'
    Pop $0

    ; The kill switch's block is lifted even when the user armed it: with the program gone nothing could lift it
    ; later, and the machine would stay offline. Only a block of ours is touched: the kill switch's own rules mark
    ; it (the same commands as its "off" script, src/service/wireguard/kill_switch_scripts.cpp). WireGuard's port
    ; rule is in every block, with or without the local network, of this version and earlier ones.
    nsExec::Exec 'netsh advfirewall firewall show rule name=KorvaneVPN_KillSwitch_AllowWG'
    Pop $0
    ${If} $0 == 0
        !insertmacro DeleteKillSwitchRules
        nsExec::Exec 'netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound'
        Pop $0
    ${EndIf}

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    RMDir /r "$INSTDIR"

    ; Settings stay unless asked for, so that a reinstall finds them.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/REMOVEUSERDATA" $R1
    ${IfNot} ${Errors}
        SetShellVarContext current
        RMDir /r "$APPDATA\${PRODUCT}"
        RMDir /r "$LOCALAPPDATA\${PRODUCT}"
    ${EndIf}
SectionEnd
