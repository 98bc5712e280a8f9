# Sourced by the release scripts: archives that hold the same bytes whatever the folder, the
# time, the user, the umask and the locale of the build. SOURCE_DATE_EPOCH must be set.
#   release_times DIR         every file and folder under DIR gets the commit's time and plain
#                             permissions (folders 755, files 644; name executables after it)
#   tar_xz DIR NAME OUT       the folder DIR/NAME as a tarball OUT: names in byte order, the
#                             commit's time, owner and group 0, xz with one thread
#   zip_folder DIR NAME OUT   the folder DIR/NAME as a zip OUT (Info-ZIP): names in byte order, no
#                             extra fields (owners, extended times) and no folder entries; its
#                             times are local times, so TZ must be UTC
# Each archive is written under a temporary name beside OUT and then renamed to OUT, so that what
# reads OUT meanwhile (a test unpacking the last build's) sees the old archive or the new one,
# whole, never one half written.

release_times() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
}

tar_xz() {
  local dir=$1 name=$2 out=$3 part
  part=$(mktemp "$out.part.XXXXXX")
  tar -C "$dir" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | xz -T1 -6 -c >"$part" ||
    { rm -f "$part"; return 1; }
  chmod 644 "$part"
  mv -f "$part" "$out"
}

zip_folder() {
  local dir=$1 name=$2 out=$3 part
  part=$(mktemp -u "$(realpath -m "$out").part.XXXXXX")
  # zip adds to an archive that is there: it starts from none.
  (cd "$dir" && find "$name" -type f | LC_ALL=C sort | zip -q -X -D "$part" -@) ||
    { rm -f "$part"; return 1; }
  chmod 644 "$part"
  mv -f "$part" "$out"
}
