// From the launch command to the first script of a large product, against the least that a launch has to do: hash the
// payload and its plaintext, decrypt, unpack, and open a window.

import { execFile } from 'node:child_process';
import { createDecipheriv, randomBytes } from 'node:crypto';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { becomeCustomer, installNewProduct, launch } from '../tests/e2e/support/installed-products.js';
import { inTurns, milliseconds, peakGrowthMib, report, startBareWebView, withDesktop } from './support/bench.js';

const MIB = 1024 * 1024;
const PAYLOAD_MIB = 256;
const run = promisify(execFile);

// What the bytes are makes no difference to the cipher, and checking the tag takes no time.
function decrypt() {
  const piece = Buffer.alloc(MIB / 16);
  const decipher = createDecipheriv('chacha20-poly1305', randomBytes(32), randomBytes(12), { authTagLength: 16 });
  for (let done = 0; done < PAYLOAD_MIB * MIB; done += piece.length) decipher.update(piece);
}

async function unzip(archive, folder) {
  const time = await milliseconds(() => run('unzip', ['-q', archive, '-d', folder]));
  rmSync(folder, { recursive: true });
  return time;
}

async function openBareWindow(desktop) {
  const start = performance.now();
  const { child, answer } = startBareWebView(desktop);
  await answer;
  const time = performance.now() - start;
  await child.dispose();
  return time;
}

async function launchAndStop(app) {
  const start = Date.now();
  await launch(app, 'large');
  const ranAt = await (await app.productPage('large')).evaluate(() => window.ranAt);
  await app.invoke('stop_secure_runtime', { productId: 'large' });
  return ranAt - start;
}

await withDesktop({ cloud: { samples: false } }, async (desktop) => {
  const app = await desktop.start();
  await becomeCustomer(app);
  const files = { 'index.html': '<script>window.ranAt = Date.now()</script>' };
  await installNewProduct(app, { id: 'large', name: 'Large' }, { files, fillerBytes: PAYLOAD_MIB * MIB });
  const [{ installPath, entryPoint }] = (await app.invoke('get_product_packages')).products;
  const archive = join(installPath, entryPoint);

  const growth = await peakGrowthMib(app.process.pid, () => launchAndStop(app));
  const times = await inTurns(7, {
    launch: () => launchAndStop(app),
    hash: () => milliseconds(() => run('openssl', ['dgst', '-sha256', archive])),
    decryption: () => milliseconds(decrypt),
    unzip: () => unzip(archive, join(desktop.root, 'unpacked')),
    window: () => openBareWindow(desktop),
  });

  const floor = 2 * times.hash + times.decryption + times.unzip + times.window;
  report(`launch of a ${PAYLOAD_MIB} MiB product`, { value: times.launch, floor, unit: 'ms', limit: 1.5 });
  report('its memory, against the payload and 64 MiB', {
    value: growth,
    floor: PAYLOAD_MIB + 64,
    unit: 'MiB',
    limit: 1,
  });
});
