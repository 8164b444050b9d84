#!/bin/sh
# /usr/bin/kvodemo of the package: starts the demo in the folder of its
# assets (out.png, aac.xm, data/), wherever it is started from. A relative
# KVO_CAPTURE, KVO_TRACE_FILE or KVO_SCENE_TEXT names a path below the
# caller's own folder, as it would for any other command.
set -e
case "${KVO_CAPTURE:-}" in
  "" | /*) ;;
  *) KVO_CAPTURE="$PWD/$KVO_CAPTURE"; export KVO_CAPTURE ;;
esac
case "${KVO_TRACE_FILE:-}" in
  "" | /*) ;;
  *) KVO_TRACE_FILE="$PWD/$KVO_TRACE_FILE"; export KVO_TRACE_FILE ;;
esac
case "${KVO_SCENE_TEXT:-}" in
  "" | /*) ;;
  *) KVO_SCENE_TEXT="$PWD/$KVO_SCENE_TEXT"; export KVO_SCENE_TEXT ;;
esac
cd /usr/share/kvodemo
exec /usr/lib/kvodemo/kvodemo "$@"
