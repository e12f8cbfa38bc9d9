#!/usr/bin/env bash
# Remakes the test-only TLS certificates of this folder. They serve the tests' https server on
# 127.0.0.1 and nothing else: the private keys are public, so no program may ever trust them.
#   trusted_loopback    127.0.0.1 and localhost; the tests add it to their trusted CAs
#   untrusted_loopback  the same names, never trusted: a stranger's certificate
#   trusted_other_host  trusted, but made out for another host name only
# Self-signed EC P-256, valid for 100 years so the suite does not start failing one day.
set -euo pipefail
cd "$(dirname "$0")"
make_pair() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -days 36500 -subj "/O=Ombrel tests/CN=$2" -addext "subjectAltName=$3" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
make_pair trusted_loopback "Ombrel test fixture (trusted)" "IP:127.0.0.1,DNS:localhost"
make_pair untrusted_loopback "Ombrel test fixture (untrusted)" "IP:127.0.0.1,DNS:localhost"
make_pair trusted_other_host "Ombrel test fixture (other host)" "DNS:other.invalid"
