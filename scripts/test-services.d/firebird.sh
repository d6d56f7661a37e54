# Sourced by scripts/test.sh: starts a Firebird server on 127.0.0.1 for the server-mode tests
# and exports KOVA_TEST_FB_SERVER ("127.0.0.1", or "127.0.0.1/<port>" when 3050 is taken).
# The server runs from a root of its own in the build folder: its own firebird.conf, a copy of
# the installed security database where SYSDBA gets a fresh random password (never shown) and
# the update-database user its password, and its own lock folder, so it needs no system-wide
# server and leaves the installed one (and its security database) alone. The pid of its keeper
# goes to `pids`, so the server is stopped at the end.

kova_start_firebird_server() {
  local server=/usr/sbin/firebird
  local installed secdb
  installed=$(fb_config --confdir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/firebird/3.0)
  secdb=$(fb_config --securedbdir 2>/dev/null || echo /var/lib/firebird/3.0/system)/security3.fdb
  if [ ! -x "$server" ] || [ ! -r "$secdb" ] || [ ! -d "$installed" ]; then
    echo "firebird.sh: no Firebird server installed; the server-mode tests will be skipped" >&2
    return 0
  fi

  local user="${KOVA_TABEXE_USER:-}" password="${KOVA_TABEXE_PASSWORD:-}"
  [ -n "${user//[[:space:]]/}" ] || user=DBUKOVA8
  [ -n "${password//[[:space:]]/}" ] || password=mirt
  if [[ ! "$user" =~ ^[A-Za-z][A-Za-z0-9_\$]*$ ]]; then
    echo "firebird.sh: KOVA_TABEXE_USER must be a plain identifier" >&2
    return 1
  fi

  local port=3050
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
    if [ "$port" -gt 3150 ]; then
      echo "firebird.sh: no free port for the test server" >&2
      return 1
    fi
  done

  local root="${build:-/tmp}/test-firebird-server"
  rm -rf "$root"
  mkdir -p "$root/lock" "$root/intl"
  local f
  for f in "$installed"/*; do
    case "$(basename "$f")" in
      firebird.conf | databases.conf | intl) ;;
      *) ln -s "$f" "$root/" ;;
    esac
  done
  # The engine loads character-set libraries only from their real path: no symbolic links.
  for f in "$installed"/intl/*; do
    case "$f" in
      *.so*) ln "$f" "$root/intl/" 2>/dev/null || cp -p "$f" "$root/intl/" ;;
      *) ln -s "$f" "$root/intl/" ;;
    esac
  done
  cat >"$root/firebird.conf" <<CONF
# The first entry for a key wins: these come before the installed settings.
SecurityDatabase = $root/security3.fdb
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
include $installed/firebird.conf
CONF
  # The installed security database stays untouched: the server and the setup below use a copy.
  echo "security.db = $root/security3.fdb" >"$root/databases.conf"
  cp "$secdb" "$root/security3.fdb"
  chmod 600 "$root/security3.fdb"

  local sysdba
  sysdba=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  if ! FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" isql-fb -q -bail -user SYSDBA \
      "$root/security3.fdb" >"$root/setup.log" 2>&1 <<SQL; then
CREATE OR ALTER USER SYSDBA PASSWORD '$sysdba' USING PLUGIN Srp;
CREATE OR ALTER USER $user PASSWORD '${password//\'/\'\'}' USING PLUGIN Srp;
COMMIT;
SQL
    echo "firebird.sh: could not set the test server's users:" >&2
    cat "$root/setup.log" >&2
    return 1
  fi

  # The server does not always end on SIGTERM (not when it comes soon after start, not always
  # after a run), so a small keeper stands in its place in `pids`: asked to end, it passes the
  # request on and, if the server is still there after three seconds, kills it. Its databases
  # are the tests' scratch files.
  (
    FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" "$server" >"$root/server.log" 2>&1 &
    fb=$!
    stop() {
      kill -TERM "$fb" 2>/dev/null || exit 0
      for _ in $(seq 30); do
        kill -0 "$fb" 2>/dev/null || exit 0
        sleep 0.1
      done
      kill -KILL "$fb" 2>/dev/null
      exit 0
    }
    trap stop TERM
    wait "$fb"
  ) &
  local pid=$!
  pids+=("$pid")
  local i
  for i in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    if ! kill -0 "$pid" 2>/dev/null || [ "$i" -eq 100 ]; then
      echo "firebird.sh: the test server did not start:" >&2
      cat "$root/server.log" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ "$port" -eq 3050 ]; then
    export KOVA_TEST_FB_SERVER=127.0.0.1
  else
    export KOVA_TEST_FB_SERVER="127.0.0.1/$port"
  fi
  echo "firebird.sh: Firebird test server on $KOVA_TEST_FB_SERVER (pid $pid)" >&2
}

kova_start_firebird_server
