// Settles at start-up which version the pages show, and whether this build may offer the developer view.

import { errorText, invoke } from './bridge.js';
import { PLATFORM_SOURCE_VERSION, PLATFORM_VERSION, setInstalledPlatformVersion } from './platform-config.js';
import { enforceRuntimeViewMode } from './view-mode.js';

const FALLBACK_USED = 'Installed Version Authority failed; source version fallback used.';

let productionRuntime = true;

export function isProductionRuntime() {
  return productionRuntime;
}

function enforceRuntime(production, version) {
  productionRuntime = production;
  document.title = `Velmora Platform v${version}`;
  document.documentElement.dataset.runtimeMode = production ? 'production' : 'development';
  enforceRuntimeViewMode(production ? 'customer' : 'developer');
}

async function adoptInstalledVersion() {
  const authority = await invoke('get_installed_platform_version_authority');
  const installedVersion = setInstalledPlatformVersion(authority?.version?.trim() || PLATFORM_SOURCE_VERSION);
  return { installedVersionAuthority: authority, installedVersion };
}

function adoptSourceVersion(error) {
  console.error(FALLBACK_USED, error);
  setInstalledPlatformVersion(PLATFORM_SOURCE_VERSION);
}

async function readBuildInfo() {
  try {
    const version = await adoptInstalledVersion();
    const release = await invoke('get_release_candidate_info');
    const development = release?.productionMode === false || release?.production_mode === false;
    const registered = version.installedVersionAuthority?.source === 'windows-uninstall-registry';
    return {
      ...release,
      ...version,
      runtimeMode: development ? 'DEVELOPMENT' : 'PRODUCTION',
      versionContract: registered ? 'INSTALLED_AUTHORITY' : 'FALLBACK_AUTHORITY',
    };
  } catch (error) {
    adoptSourceVersion(error);
    return {
      installedVersion: 'UNAVAILABLE',
      runtimeMode: 'PRODUCTION_FAIL_CLOSED',
      versionContract: 'AUTHORITY_UNAVAILABLE',
      error: errorText(error),
    };
  }
}

export async function enforceBuildAudience() {
  const build = { ...(await readBuildInfo()), sourceVersion: PLATFORM_SOURCE_VERSION };
  enforceRuntime(build.runtimeMode !== 'DEVELOPMENT', PLATFORM_VERSION);
  document.documentElement.dataset.versionContract = build.versionContract.toLowerCase();
  console.info('[Installed Version Authority]', build);
}

/** A direct launch is always a customer's. It needs the version too: the main window can be called up at any time. */
export async function enforceDirectLaunchAudience() {
  await adoptInstalledVersion().catch(adoptSourceVersion);
  enforceRuntime(true, PLATFORM_SOURCE_VERSION);
}
