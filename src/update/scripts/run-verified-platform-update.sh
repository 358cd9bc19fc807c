#!/bin/sh
# Installs a verified Platform update once the Platform has ended, reports the outcome and starts the Platform again.
# No failure stops the script: whatever happens, the customer gets the Platform back if it is there.
# Descriptor 3 holds the pending plan, so that no start of the Platform judges it before the outcome is reported. It is
# not the installer's to keep, nor the next Platform's, which has to judge it.

parent_pid='{PID}'
installer='{INSTALLER}'
installer_sha256='{INSTALLER_SHA256}'
current_exe='{CURRENT_EXE}'
backup_exe='{BACKUP_EXE}'
report_path='{REPORT_PATH}'
target_version='{TARGET_VERSION}'

now() {
    date -u +%Y-%m-%dT%H:%M:%S.%7NZ
}

json_string() {
    printf %s "$1" | od -An -v -tu1 | LC_ALL=C awk '
        BEGIN { printf "\"" }
        { for (i = 1; i <= NF; i++) printf(($i < 32 || $i == 34 || $i == 92) ? "\\u%04x" : "%c", $i + 0) }
        END { printf "\"" }'
}

# `kill -0` would also wait for a process that has ended but that nobody has collected yet.
parent_is_running() {
    grep -qs '^State:[[:space:]]*[^ZX[:space:]]' /proc/"$parent_pid"/task/*/status
}

# Decided before the installer runs, since it may remove the folder.
if [ -w "${current_exe%/*}/" ]; then
    with_write_access() { "$@"; }
else
    with_write_access() { pkexec "$@"; }
fi

exception() {
    status=INSTALLER_EXCEPTION exit_code=-1 error=$1
}

run_installer() {
    if ! problem=$(chmod u+x -- "$installer" 2>&1); then
        exception "$problem"
        return
    fi
    # Whatever lies here runs as administrator: only the bytes that were verified may.
    if [ "$(sha256sum <"$installer" 2>/dev/null)" != "$installer_sha256  -" ]; then
        exception "The installer is not the one that was verified, so it was not started."
        return
    fi
    with_write_access "$installer" /S 3<&-
    exit_code=$?
    case $exit_code in
    0) status=INSTALLER_COMPLETED ;;
    # How both the shell and pkexec say that the command never ran.
    126 | 127) exception "The installer could not be started, or approval was not given (code $exit_code)." ;;
    *) status=INSTALLER_FAILED ;;
    esac
}

# A failed installer may have taken the executable away, or left it half written.
restore_executable() {
    if [ -e "$backup_exe" ] && ! cmp -s -- "$backup_exe" "$current_exe"; then
        problem=$(with_write_access install -D -m 755 -- "$backup_exe" "$current_exe" 2>&1) ||
            exception "Cannot restore the rollback snapshot: $problem"
    fi
}

report() {
    printf '{\n  "schemaVersion": 1,\n  "status": "%s",\n  "exitCode": %s,\n' "$status" "$exit_code"
    if [ "$status" = INSTALLER_EXCEPTION ]; then
        printf '  "error": %s,\n' "$(json_string "$error")"
    fi
    printf '  "startedAt": "%s",\n  "completedAt": "%s",\n' "$started_at" "$(now)"
    printf '  "targetVersion": %s,\n  "rollbackUsed": %s\n}\n' "$(json_string "$target_version")" "$rollback_used"
}

started_at=$(now)
while parent_is_running; do
    sleep 0.1
done

run_installer
rollback_used=false
if [ "$status" != INSTALLER_COMPLETED ]; then
    rollback_used=true
    restore_executable
fi
# They were copies for this run alone; the workspace keeps the installer and the snapshot.
rm -f -- "$installer" "$backup_exe"
# Another user who may write in the workspace could put a link at the report's name, or at a temporary one: the
# report goes into a file that noclobber lets the shell only create, never open where something is, and that file is
# renamed over the report's name.
if report_file=$(mktemp -u -- "$report_path.XXXXXXXX"); then
    if ! (set -C && report >"$report_file") || ! mv -f -T -- "$report_file" "$report_path"; then
        rm -f -- "$report_file"
    fi
fi
exec 3<&-

if [ -e "$current_exe" ]; then
    exec "$current_exe"
fi
