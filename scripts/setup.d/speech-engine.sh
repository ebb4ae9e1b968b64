#!/usr/bin/env bash
# Installs the speech engine's prebuilt libraries (sherpa-onnx 1.13.8 from npm,
# pinned: the registry's newest is another major version) into .cache/, which is
# never committed. The build looks there. Safe to run again.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
version=1.13.8
shasum=662e009aaa10eec0baed989789d2a30ccfc5e0bf
dest="$top/.cache/sherpa-onnx-$version"

if [ -f "$dest/libsherpa-onnx-c-api.so" ] && [ -f "$dest/libonnxruntime.so" ]; then
    exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && npm pack --silent "sherpa-onnx-linux-x64@$version" >/dev/null)
tarball="$scratch/sherpa-onnx-linux-x64-$version.tgz"
echo "$shasum  $tarball" | sha1sum -c --quiet -
tar -xzf "$tarball" -C "$scratch"

mkdir -p "$dest.tmp"
cp "$scratch"/package/libsherpa-onnx-c-api.so "$scratch"/package/libonnxruntime.so "$dest.tmp/"
rm -rf "$dest"
mv "$dest.tmp" "$dest"
echo "sherpa-onnx $version installed in $dest"
