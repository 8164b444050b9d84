#!/bin/sh
# /usr/bin/kvodemo of the package: starts the demo in the folder of its
# assets (out.png, aac.xm, data/), wherever it is started from. A relative
# KVO_CAPTURE names a folder below the caller's own.
set -e
case "${KVO_CAPTURE:-}" in
  "" | /*) ;;
  *) KVO_CAPTURE="$PWD/$KVO_CAPTURE"; export KVO_CAPTURE ;;
esac
cd /usr/share/kvodemo
exec /usr/lib/kvodemo/kvodemo "$@"
