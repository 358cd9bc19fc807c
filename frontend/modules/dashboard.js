// The start page: a greeting and the first products of the public catalogue.

import { getAuthState, isAuthenticated } from './auth-state.js';
import { getPublicProducts } from './cloud-api.js';
import { html, paint } from './html.js';
import { PLATFORM_VERSION } from './platform-config.js';
import { normalizeProduct } from './product-data-contract.js';
import { productPicture } from './product-picture.js';

const SHELF_SIZE = 10;

// The outcome of the last load outlives the page, so a revisit shows it at once.
let shelf = { products: null, failed: false };
let latestLoad = 0;

function featuredProducts(answer) {
  const entries = answer?.data?.products ?? answer?.body?.data?.products ?? answer?.products;
  const featured = new Map();
  for (const entry of Array.isArray(entries) ? entries : []) {
    const product = normalizeProduct(entry);
    if (product.id && !featured.has(product.id)) featured.set(product.id, product);
    if (featured.size === SHELF_SIZE) break;
  }
  return [...featured.values()];
}

function productCard(product) {
  return html`
    <article class="dashboard-product-card">
      <button class="dashboard-product-media" data-dashboard-product-open="${product.id}"
        aria-label="Open ${product.name}">${productPicture(product)}</button>
      <button class="dashboard-product-title" data-dashboard-product-open="${product.id}">${product.name}</button>
    </article>`;
}

function emptyShelf(headline, advice) {
  return html`<article class="dashboard-products-empty"><strong>${headline}</strong><span>${advice}</span></article>`;
}

function shelfMarkup() {
  const { products, failed } = shelf;
  if (failed) return emptyShelf('Products could not be loaded.', 'Open On-Line Apps and use Refresh Products.');
  if (!products) return html`<div class="dashboard-products-loading">Loading Velmora Products…</div>`;
  if (!products.length) return emptyShelf('There are no products yet.', 'Published products will appear here.');
  return html`<div class="dashboard-product-grid">${products.map(productCard)}</div>`;
}

function greeting() {
  if (isAuthenticated()) {
    return html`
      <h1>Welcome, ${getAuthState().customerName || 'Customer'}</h1>
      <p>Cloud is Online. Your licensed products are ready to manage and launch.</p>
      <div class="actions"><button class="primary-btn" data-route="my-products">Open MY On-Line Apps</button></div>`;
  }
  return html`
    <h1>One platform. Every Velmora product.</h1>
    <p>Open Cloud and Sign In when you want to use your licensed products.</p>
    <div class="actions"><button class="primary-btn" data-route="cloud">Cloud Sign In</button></div>`;
}

export function renderDashboard() {
  return html`
    <section class="hero dashboard-hero ${isAuthenticated() ? 'signed-in' : 'catalog-title'}">
      <div class="eyebrow">VELMORA PLATFORM · v${PLATFORM_VERSION}</div>
      ${greeting()}
    </section>
    <section class="dashboard-products-section">
      <div class="dashboard-products-head">
        <div><div class="eyebrow">VELMORA PRODUCTS</div><h2>Featured Apps</h2></div>
        <button class="ghost-btn compact-btn" data-route="products">View All Products</button>
      </div>
      <div id="dashboard-product-shelf">${shelfMarkup()}</div>
    </section>`;
}

export function paintDashboardProducts() {
  paint(document.getElementById('dashboard-product-shelf'), shelfMarkup());
}

export async function mountDashboard() {
  const thisLoad = ++latestLoad;
  const outcome = await getPublicProducts().then(
    (answer) => ({ products: featuredProducts(answer), failed: false }),
    () => ({ products: null, failed: true }),
  );
  if (thisLoad !== latestLoad) return;
  shelf = outcome;
  paintDashboardProducts();
}
