// Shows one page at a time in the content region.

import { isAuthenticated } from './auth-state.js';
import * as dashboard from './dashboard.js';
import { syncNavigation } from './frame.js';
import { html, paint } from './html.js';
import { notice } from './notice.js';
import { sectionHead } from './section-head.js';
import { isCustomerView } from './view-mode.js';

const content = document.getElementById('platform-content');

function placeholder(title, text) {
  return html`
    ${sectionHead({ caption: 'PLATFORM MODULE', title, text })}
    <article class="card placeholder">
      <h2>Foundation Ready</h2>
      <p>Functional implementation follows in the roadmap.</p>
    </article>`;
}

const loadingUpdates = () => placeholder('Updates', 'Loading Product Update Engine…');

// `render` gives a page's markup at once; `mount` then loads what is slow. `failure` is the console's text for either.
const ROUTES = {
  dashboard: {
    module: './dashboard.js',
    render: (page) => page.renderDashboard(),
    mount: (page) => page.mountDashboard(),
    failure: 'Dashboard products load failed',
  },
  products: {
    module: './products.js',
    render: (page) => page.renderProducts(),
    mount: (page) => page.mountProducts(),
    failure: 'Product experience load failed',
  },
  'my-products': {
    module: './products.js',
    render: (page) => page.renderMyProducts(),
    mount: (page) => page.mountProducts(),
    failure: 'MY On-Line Apps load failed',
  },
  cloud: {
    module: './cloud.js',
    render: (page) => page.renderCloud(),
    failure: 'Cloud page load failed',
  },
  downloads: {
    developerOnly: true,
    module: './download-manager.js',
    render: (page) => page.renderDownloadManager(),
    mount: (page) => page.loadDownloadCatalog(false),
    failure: 'Download catalog load failed',
  },
  updates: {
    developerOnly: true,
    module: './updates.js',
    loading: loadingUpdates,
    unavailable: () =>
      placeholder('Updates', 'The Update Engine could not be loaded. The rest of the Platform remains available.'),
    render: loadingUpdates,
    mount: (page) => page.mountUpdates(content),
    failure: 'Update module load failed',
  },
  support: {
    module: './support.js',
    render: (page) => page.renderSupport(),
    mount: (page) => page.mountSupport(),
    failure: 'Support page load failed',
  },
  settings: {
    module: './settings.js',
    render: (page) => page.renderSettings(),
    mount: (page) => page.mountSettings(),
    failure: 'Customer Settings mount failed',
  },
  'administrator-settings': {
    developerOnly: true,
    module: './settings.js',
    render: (page) => page.renderAdministratorSettings(),
    mount: (page) => page.mountAdministratorSettings(),
    failure: 'Administrator Settings mount failed',
  },
  help: {
    module: './help.js',
    render: (page) => page.renderHelp(),
    failure: 'Help page load failed',
  },
};

const UNKNOWN_ROUTE = {
  module: './help.js',
  render: () => placeholder('Help', 'Platform documentation and verified support.'),
  failure: 'Help page load failed',
};

// Even a second import() is asynchronous, while those who announce a change count on the page being redrawn at once.
const loadedPages = new Map([['./dashboard.js', dashboard]]);

let currentRoute = 'dashboard';
let latestRender = 0;

function routeToShow(name) {
  if (ROUTES[name]?.developerOnly && isCustomerView()) return 'dashboard';
  if (name === 'my-products' && !isAuthenticated()) return 'cloud';
  return name;
}

async function loadPage(route, isCurrent) {
  paint(content, route.loading?.());
  try {
    loadedPages.set(route.module, await import(route.module));
  } catch (error) {
    console.error(route.failure, error);
    if (isCurrent()) paint(content, route.unavailable?.() ?? pageUnavailable());
  }
}

function pageUnavailable() {
  return notice('This page could not be loaded. The rest of the Platform remains available.', { tone: 'error' });
}

async function mountPage(route, page) {
  try {
    await route.mount?.(page);
  } catch (error) {
    console.error(route.failure, error);
  }
}

/**
 * Shows a route, and resolves once its markup is in the document. `prepare` gets the page's module first, to choose
 * what the page will show. Of two overlapping calls the later one wins.
 */
export async function render(name = 'dashboard', prepare = null) {
  const shown = routeToShow(name);
  if (shown !== currentRoute) window.scrollTo(0, 0);
  currentRoute = shown;
  syncNavigation(shown);

  const route = ROUTES[shown] ?? UNKNOWN_ROUTE;
  const thisRender = ++latestRender;
  const isCurrent = () => thisRender === latestRender;
  if (!loadedPages.has(route.module)) await loadPage(route, isCurrent);

  const page = loadedPages.get(route.module);
  if (page && shown === name) prepare?.(page);
  if (!page || !isCurrent()) return;

  paint(content, route.render(page));
  content.focus({ preventScroll: true });
  mountPage(route, page);
}

export function renderCurrentRoute() {
  return render(currentRoute);
}
