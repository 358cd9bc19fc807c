$ErrorActionPreference = 'Stop'
$parentPid = {PID}
$installer = '{INSTALLER}'
$currentExe = '{CURRENT_EXE}'
$backupExe = '{BACKUP_EXE}'
$reportPath = '{REPORT_PATH}'
$startedAt = [DateTime]::UtcNow.ToString('o')
try {
  Wait-Process -Id $parentPid -ErrorAction SilentlyContinue
  $process = Start-Process -FilePath $installer -ArgumentList '/S' -Verb RunAs -Wait -PassThru
  $exitCode = $process.ExitCode
  if ($exitCode -eq 0) {
    $result = [ordered]@{ schemaVersion=1; status='INSTALLER_COMPLETED'; exitCode=$exitCode; startedAt=$startedAt; completedAt=[DateTime]::UtcNow.ToString('o'); targetVersion='{TARGET_VERSION}'; rollbackUsed=$false }
  } else {
    if (-not (Test-Path -LiteralPath $currentExe) -and (Test-Path -LiteralPath $backupExe)) { Copy-Item -LiteralPath $backupExe -Destination $currentExe -Force }
    $result = [ordered]@{ schemaVersion=1; status='INSTALLER_FAILED'; exitCode=$exitCode; startedAt=$startedAt; completedAt=[DateTime]::UtcNow.ToString('o'); targetVersion='{TARGET_VERSION}'; rollbackUsed=$true }
  }
} catch {
  if (-not (Test-Path -LiteralPath $currentExe) -and (Test-Path -LiteralPath $backupExe)) { Copy-Item -LiteralPath $backupExe -Destination $currentExe -Force }
  $result = [ordered]@{ schemaVersion=1; status='INSTALLER_EXCEPTION'; exitCode=-1; error=$_.Exception.Message; startedAt=$startedAt; completedAt=[DateTime]::UtcNow.ToString('o'); targetVersion='{TARGET_VERSION}'; rollbackUsed=$true }
}
$result | ConvertTo-Json -Depth 5 | Set-Content -LiteralPath $reportPath -Encoding UTF8
if (Test-Path -LiteralPath $currentExe) { Start-Process -FilePath $currentExe }
