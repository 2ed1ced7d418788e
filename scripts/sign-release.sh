#!/bin/sh
# Signs a release archive with an Ed25519 private key (made once with
# `openssl genpkey -algorithm ed25519 -out release-key.pem`, and kept out of the repository): writes the
# detached signature ARCHIVE.sig that is published beside the archive, and prints the public key that the
# application must be built with (cmake -DTVX_UPDATE_PUBLIC_KEY=...).
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 ARCHIVE PRIVATE-KEY.pem" >&2
    exit 64
fi
archive=$1
key=$2
openssl pkeyutl -sign -rawin -inkey "$key" -in "$archive" -out "$archive.sig"
# The raw key is the last 32 bytes of its DER form.
echo "TVX_UPDATE_PUBLIC_KEY=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)"
