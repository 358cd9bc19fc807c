// The developer's Updates page: the Platform's own update above the installed products that have another release.

import { jobCard } from './download-job-view.js';
import { findProductJob } from './download-jobs.js';
import { emptyState, liveBody, loadDownloadCatalog, refreshButton } from './download-page.js';
import { html, paint } from './html.js';
import { findInstalledRecord, getOwnedProducts } from './package-manager.js';
import { mountPlatformUpdateAuthority, renderPlatformUpdateAuthority } from './platform-update-authority.js';
import { releaseMove } from './release-decision.js';
import { productSection, releaseCards } from './release-views.js';
import { sectionHead } from './section-head.js';

function otherReleases(product) {
  const record = findInstalledRecord(product);
  return record ? product.releases.filter((release) => releaseMove(record, release) !== 'reinstall') : [];
}

function productUpdates(product) {
  const job = findProductJob(product);
  const showsJob = job && job.state !== 'installed';
  return productSection(product, [showsJob && jobCard(job), releaseCards(product, otherReleases(product))]);
}

const renderBody = liveBody('product-updates-body', () => {
  const products = getOwnedProducts().filter((product) => otherReleases(product).length);
  if (products.length) return products.map(productUpdates);
  return emptyState('✓', 'Nothing to update', 'No installed product has another release.');
});

export async function mountUpdates(host) {
  const head = sectionHead({
    caption: 'PRODUCT UPDATE ENGINE',
    title: 'Product Updates',
    text: 'Move an installed product to a newer or an older release.',
    action: refreshButton('Check for Product Updates'),
    className: 'product-updates-head',
  });
  paint(host, html`${renderPlatformUpdateAuthority('administrator')}${head}${renderBody()}`);
  await Promise.all([mountPlatformUpdateAuthority(), loadDownloadCatalog(false)]);
}
