// On-Line Apps, MY On-Line Apps and the page of one product: which of them shows, and what their controls do.

import { isAuthenticated } from './auth-state.js';
import { errorText, hasBridge } from './bridge.js';
import { performDownloadAction } from './download-actions.js';
import { findProductJob } from './download-jobs.js';
import { classifyError } from './error-recovery.js';
import { html } from './html.js';
import { notice } from './notice.js';
import { onAnnounced } from './page-events.js';
import { getCatalogue, loadCatalogue } from './product-catalogue.js';
import { loadingPlaceholder, productList } from './product-lists.js';
import { missingProduct, productPage } from './product-page.js';
import { actionButton, jobProgress } from './product-parts.js';
import * as runtimes from './product-runtime.js';
import { findUpdate, refreshProducts, standingOf } from './product-standing.js';
import { repaint } from './repaint.js';
import { sectionHead } from './section-head.js';

const HEADS = {
  all: { caption: 'VELMORA PRODUCTS', title: 'On-Line Apps', text: 'Browse all Velmora products.' },
  my: {
    caption: 'YOUR PRODUCTS',
    title: 'MY On-Line Apps',
    text: 'Install, update and play what your account includes.',
  },
};

// `outcome` is what came of the customer's last action. It holds the message line until the next one, and is told only
// on the page that the action concerns: one product's, or a list.
const view = { mode: 'all', productId: '', tab: 'overview', outcome: null, refreshing: false };
let pendingFrame = 0;

function itemOf(entry, account) {
  const job = entry.owned && findProductJob(entry.owned);
  const facts = { ...entry, account, job, runtime: runtimes.getRuntime(entry.record?.id ?? entry.key) };
  return { ...facts, standing: standingOf(facts) };
}

function problemText(problem) {
  const { category, message } = classifyError(problem);
  if (category === 'authentication') return message;
  if (category === 'network') return 'Velmora Cloud cannot be reached right now.';
  return problem;
}

function listSummary({ account, entries }) {
  const count = (number, noun) => `${number} ${noun}${number === 1 ? '' : 's'}`;
  const products = count(entries.length, 'product');
  if (account === 'signed-out') return `${products} · Sign in to install and play`;
  const installed = entries.filter(({ record }) => record).length;
  const updates = entries.filter(findUpdate).length;
  return [products, `${installed} installed`, updates && count(updates, 'update')].filter(Boolean).join(' · ');
}

function summary(catalogue, selected) {
  if (selected?.standing.name === 'failed') return { text: selected.job.error.message, tone: 'error' };
  if (catalogue.state === 'loading') return { text: 'Loading Velmora Products…' };
  if (catalogue.problem) return { text: problemText(catalogue.problem), tone: 'warning' };
  return { text: selected ? `${selected.product.name} · ${selected.standing.label}` : listSummary(catalogue) };
}

function head() {
  const action = actionButton({ ...refreshProducts, waiting: view.refreshing }, { look: 'ghost-btn compact-btn' });
  if (!view.productId) return sectionHead({ ...HEADS[view.mode], action });
  return html`
    <header class="product-header">
      <button class="product-link" data-product-back>← ${HEADS[view.mode].title}</button>${action}
    </header>`;
}

function withoutProduct({ state, account, entries }) {
  if (!view.productId || state === 'failed') {
    const items = view.productId ? [] : entries.map((entry) => itemOf(entry, account));
    return productList(view.mode, state, items);
  }
  return [state, account].includes('loading') ? loadingPlaceholder() : missingProduct();
}

function content() {
  const catalogue = getCatalogue(view.mode);
  const entry = catalogue.find(view.productId);
  const selected = entry && itemOf(entry, catalogue.account);
  const { text, tone } = view.outcome ?? summary(catalogue, selected);
  return [
    head(),
    notice(text, { id: 'products-message', tone }),
    selected ? productPage(selected, view.tab) : withoutProduct(catalogue),
  ];
}

function redraw() {
  const page = document.getElementById('products-page');
  if (page) repaint(page, content());
}

/** One step of the back end is often announced several times over. */
function redrawSoon() {
  pendingFrame ||= requestAnimationFrame(() => {
    pendingFrame = 0;
    redraw();
  });
}

function showProgress(job) {
  const bars = document.querySelectorAll(`[data-product-progress="${CSS.escape(job.id)}"]`);
  bars.forEach((bar) => repaint(bar, jobProgress(job)));
}

function render(mode) {
  view.mode = mode;
  return html`<div id="products-page">${content()}</div>`;
}

export const renderProducts = () => render('all');
export const renderMyProducts = () => render('my');

async function checkSelectedProduct() {
  const record = getCatalogue(view.mode).find(view.productId)?.record;
  if (record && isAuthenticated()) await runtimes.refreshRuntimeStatus(record.id);
}

export async function mountProducts() {
  await Promise.all([loadCatalogue(), runtimes.watchRuntimes()]);
  redraw();
  await checkSelectedProduct();
}

export function openProductFromCatalog(productId, mode) {
  Object.assign(view, { mode, productId, tab: 'overview', outcome: null });
}

export function resetProductCatalogView(mode) {
  openProductFromCatalog('', mode);
}

export function showProductFailure(text) {
  view.outcome = { text, tone: 'error' };
}

export async function launchStartupProduct(productId) {
  if (!String(productId ?? '').trim()) throw new Error('The Desktop shortcut did not provide a Product ID.');
  if (!hasBridge()) throw new Error('Desktop launch controls are available only inside the Velmora Platform.');
  return runtimes.launchProduct(productId);
}

function openProduct(productId) {
  openProductFromCatalog(productId, view.mode);
  redraw();
  window.scrollTo(0, 0);
  document.querySelector('[data-product-back]').focus({ preventScroll: true });
  return checkSelectedProduct();
}

function backToList() {
  const key = getCatalogue(view.mode).find(view.productId)?.key ?? '';
  resetProductCatalogView(view.mode);
  redraw();
  document.querySelector(`button[data-product-open="${CSS.escape(key)}"]`)?.focus();
}

async function refresh() {
  view.refreshing = true;
  redraw();
  await loadCatalogue(true);
  view.refreshing = false;
  await checkSelectedProduct();
}

async function launch(productId) {
  try {
    await runtimes.launchProduct(productId);
  } catch (error) {
    // If damaged files are the reason, the product should offer its repair, and say so in words of the customer's.
    await runtimes.refreshRuntimeStatus(productId);
    if (!runtimes.getRuntime(productId).damaged) throw error;
    console.warn('Product launch failed', errorText(error));
    const name = getCatalogue(view.mode).find(productId)?.product.name ?? 'The product';
    throw new Error(`${name} was not started: its installed files are damaged. Repair it to play again.`, {
      cause: error,
    });
  }
}

async function verify(productId) {
  const { accepted, errors } = await runtimes.verifyProduct(productId);
  if (!accepted) throw new Error(`The installed files did not pass the check. ${errors.join(' ')}`);
  return { text: 'The installed files are intact.', tone: 'success' };
}

async function download(action, { downloadId = '', productId = '', packageId = '' }) {
  if (action === 'launcher:verify') return verify(productId);
  await performDownloadAction(action, downloadId, { productId, packageId });
}

// By the data attribute that a control carries. Each gets the attribute's value, and then all of them, and may
// resolve to an outcome.
const CONTROLS = {
  productOpen: openProduct,
  productBack: backToList,
  productTab(tab) {
    view.tab = tab;
  },
  productRefresh: refresh,
  productLaunch: launch,
  async productFocus(productId) {
    await runtimes.focusProduct(productId);
  },
  productStop: runtimes.stopProduct,
  async productShortcut(productId) {
    return { text: (await runtimes.createShortcut(productId)).status, tone: 'success' };
  },
  downloadAction: download,
};

export async function handleProductControl({ dataset }) {
  const name = Object.keys(CONTROLS).find((candidate) => candidate in dataset);
  if (!name) return false;

  view.outcome = null;
  let page = view.productId;
  let outcome = null;
  try {
    const done = CONTROLS[name](dataset[name], dataset);
    // Opening a product or the list is the first thing that such a control does.
    page = view.productId;
    // At once, so that the second click of a double click finds the button waiting.
    redraw();
    outcome = await done;
  } catch (error) {
    outcome = { text: errorText(error), tone: 'error' };
  }
  // A long action, such as an installation, may end after the customer has gone on to another product.
  if (outcome && view.productId === page) {
    view.outcome = outcome;
    if (outcome.tone === 'error') document.getElementById('products-message')?.scrollIntoView({ block: 'nearest' });
  }
  redraw();
  return true;
}

for (const name of ['product-catalogue', 'package-state', 'manifest-state', 'download-state', 'runtime-state']) {
  onAnnounced(`qz:${name}`, redrawSoon);
}
onAnnounced('qz:download-progress', showProgress);
onAnnounced('qz:protected-product-installed', ({ productId, productName, version }) => {
  const { find } = getCatalogue(view.mode);
  // A list has a row of every product.
  if (view.productId && find(view.productId) !== find(productId)) return;
  view.outcome ??= { text: `${productName} ${version} is installed.`, tone: 'success' };
});
onAnnounced('qz:auth-state', (state) => {
  if (!state?.authenticated) view.outcome = null;
});
