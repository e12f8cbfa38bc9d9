#!/usr/bin/env bash
# Remakes the test-only TLS certificates of this folder. They serve the tests' https server on
# 127.0.0.1 and nothing else: the private keys are public, so no program may ever trust them.
#   trusted_loopback    127.0.0.1 and localhost; the tests add it to their trusted CAs
#   untrusted_loopback  the same names, never trusted: a stranger's certificate
#   trusted_other_host  trusted, but made out for another host name only
# Self-signed EC P-256, valid from 2020 for 100 years, so that neither a machine whose clock is
# behind nor the passing years make the suite fail. `openssl ca` is used because it is the
# OpenSSL 3.0 command that takes a start date.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/index.txt"
cat >"$work/ca.cnf" <<CNF
[ ca ]
default_ca = fixture
[ fixture ]
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[ anything ]
organizationName = optional
commonName = supplied
CNF
make_pair() {
  openssl rand -hex 16 >"$work/serial"
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -subj "/O=Ombrel tests/CN=$2" -addext "subjectAltName=$3" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -keyout "$1.key" -out "$work/$1.csr" 2>/dev/null
  openssl ca -batch -config "$work/ca.cnf" -selfsign -keyfile "$1.key" -in "$work/$1.csr" \
    -startdate 20200101000000Z -enddate 21200101000000Z -notext -out "$1.pem" 2>/dev/null
}
make_pair trusted_loopback "Ombrel test fixture (trusted)" "IP:127.0.0.1,DNS:localhost"
make_pair untrusted_loopback "Ombrel test fixture (untrusted)" "IP:127.0.0.1,DNS:localhost"
make_pair trusted_other_host "Ombrel test fixture (other host)" "DNS:other.invalid"
