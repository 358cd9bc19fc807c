// The signed-in customer's products: from the back end's cache, or from the cloud when a refresh is forced.

import { invoke } from './bridge.js';
import { PRODUCT_COMPONENT } from './build-settings.js';
import { taskUrl } from './cloud-api.js';

export const DEFAULT_MANIFEST_URL = taskUrl(PRODUCT_COMPONENT, 'api.platformManifest');

export function loadCloudProductManifest(url = DEFAULT_MANIFEST_URL, forceRefresh = false) {
  return invoke('load_cloud_product_manifest', { url, forceRefresh });
}
