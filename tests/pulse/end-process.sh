# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the stop scripts: end PIDFILE NAME ends the process named in a pid file, and only
# when it still is that program (a pid may have been taken by another since).

# True while pid runs (a zombie waiting for its parent no longer does).
running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

# Ends the process in pidfile if it still is the program named.
end() {
    local pidfile=$1 name=$2 pid
    [[ -f $pidfile ]] || return 0
    pid=$(cat "$pidfile")
    if [[ $pid =~ ^[0-9]+$ && $(cat "/proc/$pid/comm" 2>/dev/null) == "$name" ]]; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do
            running "$pid" || break
            sleep 0.1
        done
        running "$pid" && kill -KILL "$pid" 2>/dev/null
    fi
    rm -f "$pidfile"
}
