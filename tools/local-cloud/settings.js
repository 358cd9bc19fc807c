import { createPrivateKey } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

/** What the program in a build folder expects of its cloud, and the throw-away key that it trusts. */
export function readBuildSettings(buildDir) {
  const cache = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8');
  const setting = (name) => cache.match(new RegExp(`^VELMORA_${name}:\\w+=(.*)$`, 'm'))[1];
  if (setting('UPDATE_PUBLIC_KEY') !== '') {
    throw new Error(`${buildDir} was configured with a real signing key, so it accepts nothing the local cloud signs.`);
  }
  return {
    domain: setting('OFFICIAL_DOMAIN'),
    accountComponent: setting('ACCOUNT_COMPONENT'),
    productComponent: setting('PRODUCT_COMPONENT'),
    keyId: setting('UPDATE_KEY_IDS').split(/[;,]/)[0].trim(),
    signingKey: createPrivateKey(readFileSync(join(buildDir, 'signing-key.pem'))),
  };
}

export function componentOf(settings, task) {
  return task.startsWith('desktop.') ? settings.accountComponent : settings.productComponent;
}
