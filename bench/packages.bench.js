// Download, integrity check and installation of a large package, each against the standard tools doing the least that
// the step has to do.

import { execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { becomeCustomer } from '../tests/e2e/support/installed-products.js';
import { inTurns, milliseconds, peakGrowthMib, report, withDesktop } from './support/bench.js';

const PACKAGE_MIB = 512;
const run = promisify(execFile);

await withDesktop({ cloud: { samples: false } }, async (desktop) => {
  const app = await desktop.start();
  const { cloud } = desktop;
  await becomeCustomer(app);
  await cloud.publishProduct({ id: 'large', files: { 'index.html': '<p>Large' } });
  const { packageId, revision } = await cloud.publishRelease('large', {
    version: '1.0.0',
    fillerBytes: PACKAGE_MIB * 1024 * 1024,
  });

  const url = cloud.urls['api.createPackageDownload'];
  const authorize = () =>
    app.invoke('create_package_download_session', { url, productId: 'large', packageId, revision });
  const { filename, size, sha256 } = await authorize();
  let ours; // Where the download put the package.
  const theirs = join(desktop.root, 'fetched.zip');
  const copy = join(desktop.root, 'copy.zip');
  const command = (name, args) => milliseconds(() => app.invoke(name, { packageId, revision, ...args }));
  const tool = (name, ...args) => milliseconds(() => run(name, args));
  const throughCloud = [
    '--proxy',
    cloud.environment.https_proxy,
    '--noproxy',
    '',
    '--cacert',
    cloud.environment.SSL_CERT_FILE,
  ];

  // Each round begins without these files, and no step pays for writing out what an earlier one left in memory.
  const steps = {
    async download() {
      const { downloadUrl, token } = await authorize();
      await run('sync');
      const args = { packageId, revision, jobId: 'job', downloadUrl, token, filename, expectedSize: size };
      return milliseconds(async () => {
        ours = (await app.invoke('download_secure_package', args)).localPath;
      });
    },
    async curl() {
      const { downloadUrl, token } = await authorize();
      await run('sync');
      return tool('curl', ...throughCloud, '--fail', '--oauth2-bearer', token, '--output', theirs, downloadUrl);
    },
    async integrity() {
      await run('sync');
      return command('verify_package_integrity', { localPath: ours, expectedSha256: sha256, expectedSize: size });
    },
    hash: () => tool('openssl', 'dgst', '-sha256', theirs),
    installation: () => command('install_protected_product_package', { packagePath: ours }),
    async syncedCopy() {
      await run('sync');
      const time = await tool('dd', `if=${theirs}`, `of=${copy}`, 'bs=1M', 'conv=fsync');
      for (const path of [theirs, copy, join(desktop.workspace, 'ProtectedRuntime', 'large')])
        rmSync(path, { recursive: true });
      return time;
    },
  };

  let times;
  const growth = await peakGrowthMib(app.process.pid, async () => (times = await inTurns(5, steps)));

  report(`download of ${PACKAGE_MIB} MiB, against curl`, {
    value: times.download,
    floor: times.curl,
    unit: 'ms',
    limit: 1.25,
  });
  report('its integrity check, against openssl dgst', {
    value: times.integrity,
    floor: times.hash,
    unit: 'ms',
    limit: 1.15,
  });
  const floor = 2 * times.hash + times.syncedCopy;
  report('its installation, against two hashes and a copy', {
    value: times.installation,
    floor,
    unit: 'ms',
    limit: 1.25,
  });
  report('growth of the native process, against 32 MiB', { value: growth, floor: 32, unit: 'MiB', limit: 1 });
});
