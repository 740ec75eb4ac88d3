# Sourced by the release builds: a zip that the same source makes byte for byte.

# Zips STAGE/NAME into ARCHIVE, every file dated by the last commit, written
# beside it first and put in place whole. usage: reproducible_zip STAGE NAME ARCHIVE
reproducible_zip() {
  local stage=$1 name=$2 archive=$3 stamp
  rm -f "$archive.partial"
  stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  (cd "$stage" && find "$name" -exec touch -d "@$stamp" {} + && TZ=UTC zip -qrX -9 "$archive.partial" "$name") ||
    return
  mv "$archive.partial" "$archive"
}
