// Keeps the top bar and the sidebar's entries in line with the sign-in state, the view mode and the route.

import { getAuthState, isAuthenticated } from './auth-state.js';
import { PLATFORM_VERSION } from './platform-config.js';
import { getViewMode, isCustomerView } from './view-mode.js';

const CATALOGUE_ENTRIES = {
  products: {
    className: 'public-products-nav',
    title: 'Browse all Velmora products',
    label: 'On-Line Apps — all products',
  },
  'my-products': {
    className: 'my-products-nav',
    title: 'Open products included in my subscriptions',
    label: 'MY On-Line Apps — my subscribed products',
  },
};

const find = (selector) => document.querySelector(selector);

function customerName() {
  if (!isAuthenticated()) return '';
  const state = getAuthState();
  return (state.customerName || state.username || state.customerEmail || 'Customer').trim();
}

export function updateSharedHeader() {
  const name = customerName();
  Object.assign(find('[data-customer-identity]'), { textContent: name, title: name, hidden: !name });
  find('[data-administrator-badge]').hidden = isCustomerView();
}

export function applyViewMode() {
  document.body.dataset.viewMode = getViewMode();
  for (const element of document.querySelectorAll('.developer-only')) element.hidden = isCustomerView();
  find('[data-platform-version]').textContent = `v${PLATFORM_VERSION}`;
  updateSharedHeader();
}

export function showCloudStatus(status) {
  find('.topbar-meta .status-dot').classList.toggle('offline', !status?.online);
  find('[data-cloud-label]').textContent = status?.online ? 'Cloud Online' : 'Cloud Offline';
}

/** Every entry gets a name of its own, because the rail shows only the glyphs. */
export function syncNavigation(currentRoute) {
  for (const entry of document.querySelectorAll('.nav-item[data-route]')) {
    const { route } = entry.dataset;
    const caption = entry.querySelector('span').textContent;
    const { className, title = caption, label = caption } = CATALOGUE_ENTRIES[route] ?? {};

    if (className) entry.classList.add(className);
    entry.classList.toggle('active', route === currentRoute);
    entry.title = title;
    entry.setAttribute('aria-label', label);
    entry.setAttribute('aria-current', route === currentRoute ? 'page' : 'false');
  }
  find('.auth-only-nav').hidden = !isAuthenticated();
}
