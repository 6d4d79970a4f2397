# Sourced by the scripts that set up a build: messages under the script's name, and the install of
# the Debian packages that a fresh machine lacks.
#   tool=NAME; source scripts/packages.sh; install_packages "PURPOSE" WANTED
# WANTED names an associative array from each Debian package to a file it installs (or a pattern,
# where a folder is named for an exact version).

say() { printf '%s: %s\n' "$tool" "$*"; }
fail() {
  say "$*" >&2
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    fail "needs root (or sudo without a password) to run: $*"
  fi
}

present() { compgen -G "$1" >/dev/null; }

# Installs the packages whose file is missing, saying which, then fails if any file still is.
install_packages() {
  local purpose=$1
  local -n files=$2
  local package
  local missing=()
  for package in "${!files[@]}"; do
    present "${files[$package]}" || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    command -v apt-get >/dev/null || fail "cannot install ${missing[*]}: this is not a Debian machine."
    say "installing Debian packages: ${missing[*]}"
    # A new machine may still be running its own first upgrade: wait for dpkg rather than fail.
    local wait_for_dpkg=(-o DPkg::Lock::Timeout=600)
    as_root apt-get "${wait_for_dpkg[@]}" update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_dpkg[@]}" install -y -qq "${missing[@]}" </dev/null ||
      fail "could not install ${missing[*]}; $purpose needs them."
  fi
  for package in "${!files[@]}"; do
    present "${files[$package]}" ||
      fail "${files[$package]} is still missing after installing $package; $purpose cannot run."
  done
}
