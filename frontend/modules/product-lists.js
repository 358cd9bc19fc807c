// On-Line Apps is a shop window; MY On-Line Apps is a table to work with.

import { formatEnglishDate } from './date-format.js';
import { html } from './html.js';
import { accessLabel, emptyState, factList, productVisual, standingActions, standingSummary } from './product-parts.js';
import { refreshProducts } from './product-standing.js';
import { preferredRelease } from './release-decision.js';

const PLACEHOLDER_ROWS = 3;

const NOTHING_TO_SHOW = {
  failed: {
    name: 'offline',
    glyph: '☁',
    title: 'Products could not be loaded',
    text: 'Velmora Cloud did not answer as expected. Check your internet connection, then try again.',
    action: { ...refreshProducts, label: 'Try Again' },
  },
  all: { name: 'empty', glyph: '▦', title: 'There are no products yet', text: 'Published products will appear here.' },
  my: {
    name: 'empty',
    glyph: '★',
    title: 'Your account has no products yet',
    text: 'The products of your subscriptions will appear here, ready to install.',
    action: { label: 'Browse On-Line Apps', data: { route: 'products' } },
  },
};

function nameLink({ key, product }) {
  return html`<button class="product-link" data-product-open="${key}">${product.name}</button>`;
}

export function offeredVersion({ owned, record, product }) {
  return (owned && preferredRelease(owned, record)?.version) || product.currentVersion;
}

function storefrontFacts(item) {
  const { product, owned, record, account } = item;
  const yesOrNo = (value) => (value ? ['Yes', 'yes'] : ['No', 'no']);
  return factList('cx-storefront-facts', [
    ['Category', product.category],
    ['Version', offeredVersion(item)],
    ['Access', accessLabel(product)],
    ['In your account', ...(account === 'known' ? yesOrNo(owned) : [])],
    ['Installed', ...yesOrNo(record)],
  ]);
}

function storefrontCard(item) {
  const { key, product, standing } = item;
  return html`
    <article class="card cx-storefront-card" data-key="${key}" data-product="${key}" data-standing="${standing.name}">
      <div class="cx-storefront-banner" data-product-open="${key}">${productVisual(item)}</div>
      <div class="cx-storefront-body">
        <div class="cx-storefront-head">
          <h3>${nameLink(item)}</h3>
          <strong class="product-status ${standing.tone}">${standing.name !== 'signed-out' && standing.label}</strong>
          <button class="ghost-btn compact-btn" data-product-open="${key}"
            aria-label="View ${product.name}">View Product</button>
        </div>
        <p class="cx-storefront-summary">${product.shortDescription || product.description || product.subtitle}</p>
        ${storefrontFacts(item)}
      </div>
    </article>`;
}

function tableRow(item) {
  const { key, product, record, standing } = item;
  return html`
    <tr data-key="${key}" data-product="${key}" data-standing="${standing.name}">
      <td data-label="Product">
        <div class="product-identity">
          ${productVisual(item)}
          <div>${nameLink(item)}<small>${product.subtitle || product.category}</small></div>
        </div>
      </td>
      <td data-label="Status">${standingSummary(item)}</td>
      <td data-label="Installed">
        <div>${record?.version ?? '—'}<small>${record?.installedAt && formatEnglishDate(record.installedAt)}</small></div>
      </td>
      <td data-label="Actions">${standingActions(item)}</td>
    </tr>`;
}

function productTable(items) {
  return html`
    <div class="cx-product-table-wrap" data-key="table">
      <table class="cx-product-table products-table">
        <thead><tr><th>Product</th><th>Status</th><th>Installed</th><th>Actions</th></tr></thead>
        <tbody>${items.map(tableRow)}</tbody>
      </table>
    </div>`;
}

function storefront(items) {
  return html`<div class="cx-storefront-list" data-key="storefront">${items.map(storefrontCard)}</div>`;
}

export function loadingPlaceholder() {
  const row = html`<div class="card"><i></i><div><i></i><i></i><i></i></div></div>`;
  return html`
    <div class="products-loading" data-key="loading" data-products-state="loading" aria-hidden="true">
      ${Array(PLACEHOLDER_ROWS).fill(row)}
    </div>`;
}

export function productList(mode, state, items) {
  if (state === 'loading') return loadingPlaceholder();
  if (!items.length) return emptyState(NOTHING_TO_SHOW[state] ?? NOTHING_TO_SHOW[mode]);
  return mode === 'my' ? productTable(items) : storefront(items);
}
