#!/usr/bin/env bash
# Validates the AppStream metadata offline; exit 77 (skipped) where appstreamcli is missing.
set -u
if ! command -v appstreamcli >/dev/null; then
  echo "SKIP: appstreamcli is missing (package appstream)"
  exit 77
fi
appstreamcli validate --no-net "$1"
