# Sourced by the demo and benchmark scripts: start_replica DIR starts the replica server on a free
# port, logging into DIR, sets replica_pid and port, and stops the server when the script exits.
# Expects $replica (the server's path) and a die function.
start_replica() {
  local dir=$1
  "$replica" --port 0 >"$dir/replica.out" 2>"$dir/replica.err" &
  replica_pid=$!
  trap 'kill "$replica_pid" 2>/dev/null || true' EXIT
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^port \([0-9][0-9]*\)$/\1/p' "$dir/replica.out" 2>/dev/null | head -n 1)
    [ -n "$port" ] && return 0
    kill -0 "$replica_pid" 2>/dev/null || die "the replica server did not start: $(cat "$dir/replica.err")"
    sleep 0.1
  done
  die "the replica server announced no port"
}
