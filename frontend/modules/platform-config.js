import { BUILD_VERSION } from './build-settings.js';

const VERSION_FORM = /^\d+\.\d+\.\d+(-[\da-z.-]+)?(\+[\da-z.-]+)?$/i;

export const PLATFORM_SOURCE_VERSION = BUILD_VERSION;
export const PLATFORM_MILESTONE = `v${BUILD_VERSION} Published Release Rollback`;

/** The version that every page shows. A live binding: read it when rendering, not when loading. */
export let PLATFORM_VERSION = '—';

export function setInstalledPlatformVersion(value) {
  const version = String(value ?? '').trim();
  if (VERSION_FORM.test(version)) PLATFORM_VERSION = version;
  return PLATFORM_VERSION;
}
