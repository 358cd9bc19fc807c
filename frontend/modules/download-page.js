// What the Downloads page and the Updates page have in common: a message line above a body that follows the jobs,
// the registry and the manifest.

import { isAuthenticated } from './auth-state.js';
import { errorText } from './bridge.js';
import { html } from './html.js';
import { notice, showNotice } from './notice.js';
import { getCatalogState, getManifestError, loadPackageManager } from './package-manager.js';
import { onAnnounced } from './page-events.js';
import { watchRuntimes } from './product-runtime.js';
import { repaint } from './repaint.js';

const MESSAGE_ID = 'download-manager-message';

export function showMessage(text, tone) {
  showNotice(MESSAGE_ID, text, tone);
}

export function showCatalogSummary() {
  const catalog = getCatalogState();
  if (!catalog && !isAuthenticated()) return showMessage('Sign in on the Cloud page to see your releases.', 'warning');
  if (!catalog) return showMessage(getManifestError(), 'error');
  if (catalog.warning) return showMessage(`Showing the saved manifest. ${catalog.warning}`, 'warning');
  const { manifestVersion, products } = catalog.manifest;
  const count = `${products.length} ${products.length === 1 ? 'product' : 'products'}`;
  showMessage(
    `Manifest v${manifestVersion} · ${count} · ${catalog.source === 'cloud' ? 'from Velmora Cloud' : 'saved on this computer'}`,
  );
}

/** A failure is shown on the page, not passed on. `force` asks the cloud even when a manifest is cached. */
export async function loadDownloadCatalog(force) {
  try {
    await Promise.all([loadPackageManager(force), watchRuntimes()]);
    showCatalogSummary();
  } catch (error) {
    showMessage(errorText(error), 'error');
  }
  return getCatalogState();
}

export function refreshButton(label) {
  return html`<button type="button" class="ghost-btn" data-download-action="refresh-catalog">${label}</button>`;
}

export function emptyState(glyph, title, text) {
  return html`
    <article class="card download-empty" data-key="empty">
      <div class="download-empty-icon" aria-hidden="true">${glyph}</div>
      <h3>${title}</h3>
      <p>${text}</p>
    </article>`;
}

/** Gives the function that renders the message line and `body`, and from now on repaints the body while it is shown. */
export function liveBody(id, body) {
  function update() {
    const element = document.getElementById(id);
    if (element) repaint(element, body());
  }
  for (const subject of ['download', 'package', 'manifest', 'runtime']) onAnnounced(`qz:${subject}-state`, update);
  return () => html`${notice('Loading your releases…', { id: MESSAGE_ID })}<div id="${id}">${body()}</div>`;
}
