// The addresses of the cloud's tasks, and the two tasks that need no session.

import { invoke } from './bridge.js';
import { ACCOUNT_COMPONENT, OFFICIAL_DOMAIN, PRODUCT_COMPONENT } from './build-settings.js';

export function taskUrl(component, task) {
  return `https://${OFFICIAL_DOMAIN}/index.php?${new URLSearchParams({ option: component, task, format: 'json' })}`;
}

export const LOGIN_URL = taskUrl(ACCOUNT_COMPONENT, 'desktop.login');
export const SESSION_URL = taskUrl(ACCOUNT_COMPONENT, 'desktop.session');
export const LOGOUT_URL = taskUrl(ACCOUNT_COMPONENT, 'desktop.logout');
export const DEFAULT_HEALTH_URL = taskUrl(PRODUCT_COMPONENT, 'api.health');
export const PUBLIC_PRODUCTS_URL = taskUrl(PRODUCT_COMPONENT, 'api.velmoraProducts');
export const DOWNLOAD_SESSION_URL = taskUrl(PRODUCT_COMPONENT, 'api.createPackageDownload');
export const SUPPORT_REQUEST_URL = taskUrl(PRODUCT_COMPONENT, 'api.createSupportRequest');

export function checkCloudHealth(url = DEFAULT_HEALTH_URL) {
  return invoke('cloud_health_check', { url });
}

export function getPublicProducts() {
  return invoke('load_public_product_catalog', { url: PUBLIC_PRODUCTS_URL });
}
