# Sourced by scripts that need root for a few commands (mounting, entering a chroot, making and
# removing a Debian root): those commands alone run as root, through sudo where the caller is not
# root, so that everything else they leave in the cache and the build folder is the user's.
#   as_root COMMAND [ARG...]   runs the command as root, keeping VANTREL_* and the proxy settings

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo --preserve-env=VANTREL_CACHE,VANTREL_DEBIAN_MIRROR,http_proxy,https_proxy "$@"
  fi
}
