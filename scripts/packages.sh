# Shared by the install scripts (sourced): reading a package list and
# installing the packages of it that are missing.

# The packages of a list file, one a line; '#' starts a comment.
list_packages() {
  sed -e 's/#.*//' -e 's/[[:space:]]//g' "$1" | grep -v '^$' || true
}

# The packages of the list files that are not installed, one a line.
missing_packages() {
  local list package
  for list in "$@"; do
    for package in $(list_packages "$list"); do
      if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        echo "$package"
      fi
    done
  done
}

# apt-get, through sudo for a user other than root.
apt_get() {
  if [ "$(id -u)" -ne 0 ]; then
    sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"
  else
    DEBIAN_FRONTEND=noninteractive apt-get "$@"
  fi
}

# Installs the packages given, without the recommended ones.
install_packages() {
  apt_get update
  apt_get install -y --no-install-recommends "$@"
}
