/*
 * Checks the hand-off script in both languages: the PowerShell text is compared whole, while the
 * shell script is run in a sandbox. The shell tests share one set of values, and put_installer
 * stores the digest of what it writes there, so it has to come before the script is made.
 * Installer and Platform append lines to one notes file, whose order proves what ran and when, and
 * outcome() reads the report that the script left. A run uses up the installer, so a test with
 * several runs puts it back before each and clears notes that would otherwise add up.
 */
#include "update/handoff_script.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "os/files.h"
#include "os/hold.h"
#include "os/process.h"
#include "support/child_process.h"
#include "update_fixture.h"

#include <future>

namespace velmora {
namespace {

using os::ScriptLanguage;

// No PowerShell runs here, so the whole text is compared: every line of it is part of the hand-off.
TEST(PowerShellScript, DoublesEveryKindOfSingleQuoteAndNothingElse)
{
    // The values go by position: process ID, installer, current executable, snapshot, report,
    // target version. The braces inside the second path must come out unchanged, so text that was
    // put in for one value is not taken for the place of another.
    const auto script = make_handoff_script(ScriptLanguage::PowerShell,
        {42, R"(C:\It's\$(calc).exe)", "‘’‚‛\"{BACKUP_EXE}", "bad\xff", "report\n$env:TEMP.json", "3'; calc; '"});

    EXPECT_EQ(script.file_name, "run-verified-platform-update.ps1");
    // The byte 0xff is not valid UTF-8 and comes out as U+FFFD. The newline stays inside the
    // quoted report path, where PowerShell expands no variable. The version 3'; calc; ' becomes
    // '3''; calc; ''', which is still one string.
    EXPECT_EQ(script.text, R"($ErrorActionPreference = 'Stop'
$parentPid = 42
$installer = 'C:\It''s\$(calc).exe'
$currentExe = '‘‘’’‚‚‛‛"{BACKUP_EXE}'
$backupExe = 'bad�'
$reportPath = 'report
$env:TEMP.json'
$startedAt = [DateTime]::UtcNow.ToString('o')
try {
  Wait-Process -Id $parentPid -ErrorAction SilentlyContinue
  $process = Start-Process -FilePath $installer -ArgumentList '/S' -Verb RunAs -Wait -PassThru
  $exitCode = $process.ExitCode
  if ($exitCode -eq 0) {
    $result = [ordered]@{ schemaVersion=1; status='INSTALLER_COMPLETED'; exitCode=$exitCode; startedAt=$startedAt; completedAt=[DateTime]::UtcNow.ToString('o'); targetVersion='3''; calc; '''; rollbackUsed=$false }
  } else {
    if (-not (Test-Path -LiteralPath $currentExe) -and (Test-Path -LiteralPath $backupExe)) { Copy-Item -LiteralPath $backupExe -Destination $currentExe -Force }
    $result = [ordered]@{ schemaVersion=1; status='INSTALLER_FAILED'; exitCode=$exitCode; startedAt=$startedAt; completedAt=[DateTime]::UtcNow.ToString('o'); targetVersion='3''; calc; '''; rollbackUsed=$true }
  }
} catch {
  if (-not (Test-Path -LiteralPath $currentExe) -and (Test-Path -LiteralPath $backupExe)) { Copy-Item -LiteralPath $backupExe -Destination $currentExe -Force }
  $result = [ordered]@{ schemaVersion=1; status='INSTALLER_EXCEPTION'; exitCode=-1; error=$_.Exception.Message; startedAt=$startedAt; completedAt=[DateTime]::UtcNow.ToString('o'); targetVersion='3''; calc; '''; rollbackUsed=$true }
}
$result | ConvertTo-Json -Depth 5 | Set-Content -LiteralPath $reportPath -Encoding UTF8
if (Test-Path -LiteralPath $currentExe) { Start-Process -FilePath $currentExe }
)");
}

// The real shell runs the real script. Installer and Platform are scripts that note what happened to them.
class ShellScript : public Sandbox {
protected:
    // Every value that reaches the script holds this.
    static constexpr std::string_view HOSTILE = "'\"; touch pwned; $(touch pwned) `touch pwned`\n\\ %s é {PID} '";

    ShellScript()
    {
        // Installer scripts reach the Platform through this variable, so the hostile path needs no
        // quoting inside their text.
        set_environment("PLATFORM", values.current_executable.string());
        // The snapshot is a copy of the Platform as it was.
        for (const auto& program : {values.current_executable, values.snapshot})
            put_program(program, note("platform started"));
    }

    // The text lands between double quotes, so "installer $*" is expanded when the program runs
    // and notes its arguments. The closing newline lets more commands follow.
    static std::string note(std::string_view text) { return fmt::format("echo \"{}\" >>\"$HOME/notes\"\n", text); }

    static void put_program(const Path& path, const std::string& script)
    {
        put_file(path, "#!/bin/sh\n" + script);
        must(os::make_executable(path));
    }

    // As it was verified.
    void put_installer(const std::string& script)
    {
        // The digest covers the exact text on disk, first line and note included. Unlike
        // put_program, this does not make the file executable, so the script has to manage without
        // that.
        const auto text = "#!/bin/sh\n" + note("installer $*") + script;
        put_file(values.installer, text);
        values.installer_sha256 = sha256_hex(text);
    }

    // Gives the notes.
    std::string run() const
    {
        // The script runs with the home folder as its working directory. Had any part of HOSTILE
        // been executed, its "touch pwned" would have left a file just where the check below
        // looks.
        const auto script = make_handoff_script(ScriptLanguage::PosixShell, values);
        put_file(home() / script.file_name, script.text);
        must(os::run_and_capture({"env", "-C", home(), "sh", std::string(script.file_name)}));
        EXPECT_FALSE(path_exists(home() / "pwned"));
        return read_file(home() / "notes").value_or("");
    }

    std::string outcome() const
    {
        // Comparing the version after parsing shows that quotes, the tab, the newline and the
        // control character survived the JSON escaping. The rest becomes one short line, such as
        // ["INSTALLER_FAILED",3,true].
        const auto report = read_json(values.report);
        EXPECT_EQ(report["targetVersion"], values.target_version);
        return json::compact(json::Array{report["status"], report["exitCode"], report["rollbackUsed"]});
    }

    // Has to be declared before values, whose initializers read it. HOSTILE holds no slash, so it
    // makes a single folder name.
    const Path folder = home() / HOSTILE;
    // The largest int lies above the process IDs that Linux gives out, so the script finds no such
    // process and goes on at once unless a test sets a real one.
    HandoffValues values{
        .process_id = std::numeric_limits<int>::max(),
        .installer = folder / "setup.exe",
        .current_executable = folder / "bin/platform",
        .snapshot = folder / "snapshot",
        .report = folder / "report.json",
        .target_version = fmt::format("3.0.0-{}\t\x01\n", HOSTILE),
    };
};

TEST_F(ShellScript, InstallsReportsAndStartsTheNewPlatform)
{
    // The single quotes keep $HOME unexpanded until the new Platform runs. Writing into the
    // existing file keeps its executable mode.
    put_installer(fmt::format("printf '#!/bin/sh\\n{}' >\"$PLATFORM\"", note("new platform started")));
    EXPECT_EQ(run(), "installer /S\nnew platform started\n");
    EXPECT_EQ(outcome(), R"(["INSTALLER_COMPLETED",0,false])");
    EXPECT_FALSE(path_exists(values.installer) || path_exists(values.snapshot));
    // Seven digits after the seconds match what PowerShell's 'o' format gives, so both scripts
    // report times in the same form.
    EXPECT_THAT(must(read_file(values.report)),
        testing::ContainsRegex(R"("exitCode": 0,\s+"startedAt": "[-0-9]{10}T[:0-9]{8}\.[0-9]{7}Z",\s+"completedAt")"));
}

TEST_F(ShellScript, WaitsUntilThePlatformHasEndedEvenIfNobodyCollectsIt)
{
    // The child tells its process ID, then blocks on its input. Once that is closed it ends but
    // stays a zombie until its parent collects it, and a plain "kill -0" would still find it.
    ChildProcess platform({"sh", "-c", "echo $$; read -r _; " + note("platform ended")});
    values.process_id = parse_integer<int>(platform.read_line()).value();
    put_installer("");
    // This sleep returns at once and leaves a file, which tells the test that the script has begun
    // to wait.
    provide_program("sleep", R"(touch "$HOME/waiting")");

    auto notes = std::async(std::launch::async, [&] { return run(); });
    // Not an ASSERT: on an early return the future's destructor would wait for run(), while the
    // Platform's input was still open.
    EXPECT_TRUE(eventually([&] { return path_exists(home() / "waiting"); }));
    platform.close_input();
    EXPECT_EQ(notes.get(), "platform ended\ninstaller /S\nplatform started\n");
}

TEST_F(ShellScript, LeavesThePlatformAsItWasWhenTheInstallerFails)
{
    // The second removes the Platform's whole folder, so the restore has to make it again. The
    // third leaves 10 bytes, which is just "#!/bin/sh" and its newline. The fourth dies of signal
    // 9, which the shell gives as 128 + 9 = 137.
    const std::pair<const char*, const char*> installers[] = {
        {"exit 3", R"(["INSTALLER_FAILED",3,true])"},
        {R"(rm -r "${PLATFORM%/*}"; exit 1)", R"(["INSTALLER_FAILED",1,true])"},
        // Half written, as on a full disk: what is left of it starts, and does nothing.
        {R"(truncate -s 10 "$PLATFORM"; exit 1)", R"(["INSTALLER_FAILED",1,true])"},
        {R"(echo broken >"$PLATFORM"; kill -9 $$)", R"(["INSTALLER_FAILED",137,true])"},
    };
    // Read before the loop, since a run removes the snapshot.
    const auto platform = must(read_file(values.snapshot));
    for (const auto& [installer, outcome_of_it] : installers) {
        SCOPED_TRACE(installer);
        put_installer(installer);
        put_program(values.snapshot, note("platform started"));
        must(remove_if_present(home() / "notes"));
        EXPECT_EQ(run(), "installer /S\nplatform started\n");
        EXPECT_EQ(outcome(), outcome_of_it);
        EXPECT_EQ(must(read_file(values.current_executable)), platform);
        // The copies served this run alone.
        EXPECT_FALSE(path_exists(values.installer) || path_exists(values.snapshot));
    }
}

// Until the outcome is reported, no start may judge the plan; the next Platform has to, and the installer may leave
// programs running that must not keep it from that.
TEST_F(ShellScript, HoldsThePlanUntilItHasReportedAndGivesItToNoProgram)
{
    const auto plan = home() / "plan.json";
    put_file(plan, "{}");
    // Links under /proc show resolved paths, so the variable has to hold one too or the comparison
    // in look would miss.
    set_environment("PLAN", must(resolve_path(plan)).string());
    // An exclusive flock fails while anyone holds the plan, and the loop then searches the
    // program's own descriptors for an inherited one.
    const auto look = [](std::string_view program) {
        return fmt::format(R"sh(flock -n -x "$PLAN" true || echo "{0} finds the plan held" >>"$HOME/notes"
for open in /proc/$$/fd/*; do [ "$(readlink "$open")" != "$PLAN" ] || echo "{0} has it" >>"$HOME/notes"; done
)sh",
            program);
    };
    put_installer(look("installer"));
    // The look comes before the note: the test stops waiting at "started", and by then anything
    // found must have been written.
    for (const auto& program : {values.current_executable, values.snapshot})
        put_program(program, look("platform") + note("platform started"));

    const auto script = make_handoff_script(ScriptLanguage::PosixShell, values);
    must(os::start_script(home() / script.file_name, script.text, must(os::hold_in_use(plan))));
    EXPECT_TRUE(eventually([&] { return read_file(home() / "notes").value_or("").ends_with("started\n"); }));
    EXPECT_EQ(read_file(home() / "notes"), "installer /S\ninstaller finds the plan held\nplatform started\n");
    EXPECT_EQ(outcome(), R"(["INSTALLER_COMPLETED",0,false])");
    EXPECT_TRUE(must(os::hold_alone(plan)));
}

TEST_F(ShellScript, RunsNoInstallerButTheVerifiedOne)
{
    put_installer("");
    // Written past put_installer, so the stored digest is still that of the first text.
    put_file(values.installer, "#!/bin/sh\n" + note("intruder ran"));
    EXPECT_EQ(run(), "platform started\n");
    EXPECT_EQ(outcome(), R"(["INSTALLER_EXCEPTION",-1,true])");
    EXPECT_EQ(
        read_json(values.report)["error"], "The installer is not the one that was verified, so it was not started.");
}

TEST_F(ShellScript, ReportsAnInstallerThatCannotBeStarted)
{
    // No installer was put there, so the file is missing altogether.
    EXPECT_EQ(run(), "platform started\n");
    EXPECT_EQ(outcome(), R"(["INSTALLER_EXCEPTION",-1,true])");
    EXPECT_THAT(read_json(values.report)["error"].as_string().value(), HasSubstr("setup.exe"));
}

TEST_F(ShellScript, AsksForApprovalWhereTheUserCannotWrite)
{
    // Not even root can write to a folder that is not there.
    must(remove_tree(values.current_executable.parent_path()));
    put_installer("exit 1");

    // 126 is what pkexec gives when its dialog is dismissed. The restore needs approval as well,
    // so no Platform is there to start, yet the outcome is reported.
    provide_program("pkexec", "exit 126");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(outcome(), R"(["INSTALLER_EXCEPTION",-1,true])");

    provide_program("pkexec", note("approved") + R"(exec "$@")");
    put_installer("exit 1");
    put_program(values.snapshot, note("platform started"));
    // Approval is asked for twice, once to run the installer and once to restore the snapshot.
    EXPECT_EQ(run(), "approved\ninstaller /S\napproved\nplatform started\n");
}

TEST_F(ShellScript, StartsThePlatformWhenTheReportCannotBeWritten)
{
    // A folder lies where the report should go. Moving a finished file onto it would put the file
    // inside, hence the check that it stays empty.
    must(make_folders(values.report));
    put_installer("");
    EXPECT_EQ(run(), "installer /S\nplatform started\n");
    EXPECT_TRUE(must(list_folder(values.report)).empty());
}

// Others who may write in the workspace could put a link there.
TEST_F(ShellScript, WritesTheReportThroughNoLink)
{
    const auto customers = home() / "customer's file";
    put_file(customers, "kept");
    put_installer("");
    std::filesystem::create_symlink(customers, values.report);
    EXPECT_EQ(run(), "installer /S\nplatform started\n");
    EXPECT_EQ(outcome(), R"(["INSTALLER_COMPLETED",0,false])");
    EXPECT_EQ(read_file(customers), "kept");
    // The report gets its name by a rename, which replaces the link itself, and no temporary file
    // may be left over.
    for (const auto& entry : must(list_folder(folder)))
        EXPECT_FALSE(entry.filename().string().starts_with("report.json.")) << entry;
}

// The name that mktemp chose may be taken before the shell creates the file.
TEST_F(ShellScript, WritesTheReportThroughNoLinkAtItsTemporaryName)
{
    const auto taken = folder / "report.json.taken";
    set_environment("TAKEN", taken.string());
    provide_program("mktemp", R"(printf '%s\n' "$TAKEN")");
    const auto customers = home() / "customer's file";
    // Writing through the first link would overwrite the customer's file; through the second it
    // would create one. Either way the script gives up the report but still starts the Platform.
    for (const bool is_there : {true, false}) {
        SCOPED_TRACE(is_there ? "a link to a file" : "a link to nothing");
        put_installer("");
        must(remove_if_present(customers));
        if (is_there)
            put_file(customers, "kept");
        must(remove_if_present(taken));
        std::filesystem::create_symlink(customers, taken);
        must(remove_if_present(home() / "notes"));

        EXPECT_EQ(run(), "installer /S\nplatform started\n");
        EXPECT_EQ(read_file(customers).value_or("(none)"), is_there ? "kept" : "(none)");
        EXPECT_FALSE(path_exists(values.report));
    }
}

TEST_F(ShellScript, StartsWhatIsThereWhenTheRestoreFails)
{
    put_installer(R"(mv "$PLATFORM" "$HOME/aside"; exit 1)");
    // This install puts the Platform back and then fails, so there is something to start although
    // the script was told that the restore went wrong. Its error output ends up in the report.
    provide_program("install", R"(mv "$HOME/aside" "$PLATFORM"; echo Input/output error >&2; exit 1)");
    EXPECT_EQ(run(), "installer /S\nplatform started\n");
    EXPECT_EQ(read_json(values.report)["error"], "Cannot restore the rollback snapshot: Input/output error");
}

} // namespace
} // namespace velmora
