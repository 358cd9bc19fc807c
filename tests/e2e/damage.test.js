import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { openRoute, passWelcome, signIn } from './support/customer.js';
import { openDesktop, until } from './support/harness.js';

// Each state file in turn is damaged in one of these ways before a start.
const DAMAGE = {
  empty: (file) => writeFileSync(file, ''),
  truncated: (file) => writeFileSync(file, readFileSync(file).subarray(0, Math.floor(statSync(file).size / 2))),
  garbage: (file) => writeFileSync(file, Buffer.from('\u0000\u00ff{"schemaVersion": [}\n\u00fe', 'latin1')),
  folder: (file) => {
    rmSync(file);
    mkdirSync(join(file, 'inside'), { recursive: true });
  },
};

// Commands that answer from what is stored, without the cloud.
const PROBES = [
  ['get_programdata_status'],
  ['get_platform_installation_status'],
  ['get_installed_platform_version_authority'],
  ['get_commercial_installation_manifest'],
  ['get_cloud_auth_state'],
  ['inspect_remembered_cloud_session'],
  ['get_product_packages'],
  ['get_device_delivery_identity_status'],
  ['get_protected_runtime_capabilities'],
  ['verify_installed_protected_product', { productId: 'zenlo' }],
  ['get_platform_update_authority_status'],
  ['get_running_secure_runtimes'],
  ['get_window_mode'],
  ['run_protected_pipeline_diagnostics'],
];

function filesBelow(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

/**
 * What the program keeps: the workspace, the configuration folder, its keys and the shortcut; not the web view's, nor
 * the temporary sibling of a file whose replacement the exit cut short, which the next replacement clears.
 */
function stateFiles(desktop) {
  const keys = join(desktop.home, '.local/share', relative(join(desktop.home, '.config'), desktop.configFolder));
  return [desktop.workspace, desktop.configFolder, desktop.desktopFolder, keys]
    .flatMap(filesBelow)
    .filter((file) => !file.includes('/webview/') && !file.endsWith('.tmp'))
    .sort();
}

/** A customer who has signed in, installed a product and closed the window; its home is kept as `template`. */
async function preparedDesktop(t) {
  const desktop = await openDesktop(t, { cloud: true, installed: true });
  const app = await passWelcome(await desktop.start());
  await signIn(app);
  await app.click('[data-product="zenlo"] .primary-btn');
  await app.waitFor('[data-product="zenlo"][data-standing="ready"]');
  await openRoute(app, 'settings');
  const records = ['install-report.json', 'installation.json', 'platform-update.json'];
  await until(() => records.every((name) => existsSync(join(desktop.workspace, 'Platform', name))), 'the records');
  await app.quit();
  const template = join(desktop.root, 'template');
  cpSync(desktop.home, template, { recursive: true });
  return { desktop, template, files: stateFiles(desktop) };
}

async function answers(app, [command, args]) {
  try {
    await app.invoke(command, args);
  } catch (error) {
    assert.ok(error.message.length > 0 && error.message !== 'undefined', `${command} failed without a text`);
  }
}

/** Starts the program on the prepared home with `file` damaged, and asks every probe. */
async function startWith({ desktop, template }, damage, file) {
  rmSync(desktop.home, { recursive: true });
  cpSync(template, desktop.home, { recursive: true });
  if (file) damage(file);
  const app = await desktop.start();
  await until(async () => (await app.isVisible('.dashboard-hero')) || app.isVisible('#welcome-continue'));
  for (const probe of PROBES) await answers(app, probe);
  return app;
}

async function damageInTurn(t, kind, damage) {
  const prepared = await preparedDesktop(t);
  const { desktop, files } = prepared;
  assert.ok(files.length >= 20, `Only these state files: ${files}`);
  const before = new Map(files.map((file) => [file, readFileSync(file)]));

  // The logs, and what an undamaged start writes anew, need only be there afterwards; the rest must be as it was.
  const undamaged = await startWith(prepared, damage);
  const rewritten = new Set(
    files.filter((file) => file.includes('/Logs/') || !readFileSync(file).equals(before.get(file))),
  );
  await undamaged.quit();

  for (const file of files) {
    const where = `${kind} ${relative(desktop.home, file)}`;
    const app = await startWith(prepared, damage, file);
    for (const other of files.filter((each) => each !== file)) {
      const now = statSync(other, { throwIfNoEntry: false })?.isFile() ? readFileSync(other) : undefined;
      assert.ok(now?.length > 0, `${where} lost ${other}`);
      assert.ok(rewritten.has(other) || now.equals(before.get(other)), `${where} changed ${other}`);
    }
    await app.quit();
  }
}

test(
  'the program starts and answers with any one state file damaged, and keeps the others',
  { concurrency: true },
  (t) =>
    Promise.all(
      Object.entries(DAMAGE).map(([kind, damage]) => t.test(kind, (each) => damageInTurn(each, kind, damage))),
    ),
);
