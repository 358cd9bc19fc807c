// The page opens nothing outside itself but the maker's web site and support address. The back end checks again.

import { errorText, hasBridge, invoke } from './bridge.js';
import { OFFICIAL_DOMAIN, SUPPORT_ADDRESS } from './build-settings.js';

const OFFICIAL_HOSTS = [OFFICIAL_DOMAIN, `www.${OFFICIAL_DOMAIN}`];
const SUPPORT_LINK = `mailto:${SUPPORT_ADDRESS}`;

export const OFFICIAL_LINK_SELECTOR = [
  ...OFFICIAL_HOSTS.map((host) => `a[href^="https://${host}/"]`),
  `a[href="${SUPPORT_LINK}"]`,
].join();

function isTrusted(url) {
  if (url.protocol === 'https:') return OFFICIAL_HOSTS.includes(url.hostname);
  return url.href.toLowerCase() === SUPPORT_LINK.toLowerCase();
}

export function isOfficialAddress(address) {
  return URL.canParse(address) && isTrusted(new URL(address));
}

export async function openTrustedExternalUrl(rawUrl) {
  const address = String(rawUrl ?? '').trim();
  if (!address) return;
  try {
    const url = new URL(address);
    if (!isTrusted(url)) throw new Error('Only official Velmora links are allowed.');
    if (!hasBridge()) throw new Error('Desktop link service is unavailable.');
    await invoke('open_external_url', { url: url.href });
  } catch (error) {
    console.error('External link could not be opened', error);
    window.alert(errorText(error));
  }
}
