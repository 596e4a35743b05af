#!/bin/sh
# Signs a Windows program in place (Authenticode, SHA-256): sign.sh <key.pem> <certificate.pem> <file>
# No time stamp is asked for here (CI has no network); a release adds one with osslsigncode's -ts.
set -eu
osslsigncode sign -key "$1" -certs "$2" -n KorvaneVPN -h sha256 -in "$3" -out "$3.signed" >/dev/null
mv "$3.signed" "$3"
