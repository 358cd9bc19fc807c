// The two settings pages. Both hold the same three panels, each of which loads its own data.

import { html } from './html.js';
import { notice } from './notice.js';
import { PLATFORM_MILESTONE, PLATFORM_VERSION } from './platform-config.js';
import { mountPlatformInstallation, renderPlatformInstallation } from './platform-installation.js';
import { mountPlatformUpdateAuthority, renderPlatformUpdateAuthority } from './platform-update-authority.js';
import { mountProductionQa, renderProductionQa } from './production-qa.js';
import { sectionHead } from './section-head.js';
import { getViewMode } from './view-mode.js';

const VIEWERS = [
  { mode: 'customer', icon: '👤', title: 'Customer View', subtitle: 'Commercial customer interface' },
  { mode: 'developer', icon: '🛠', title: 'Administrator View', subtitle: 'Full developer components' },
];

function renderPanels(audience) {
  return [renderPlatformInstallation(audience), renderPlatformUpdateAuthority(audience), renderProductionQa(audience)];
}

const MOUNT_FAILURES = {
  customer: 'Customer Settings mount failed',
  administrator: 'Administrator Settings mount failed',
};

// Each panel shows its own failure. A damaged installation is when the customer comes here to repair it, so one panel
// that fails leaves the others to load.
async function mountPanels(audience) {
  const mounts = [
    () => mountPlatformInstallation(audience),
    () => mountPlatformUpdateAuthority(),
    () => mountProductionQa(audience),
  ];
  for (const mount of mounts) {
    try {
      await mount();
    } catch (error) {
      console.error(MOUNT_FAILURES[audience], error);
    }
  }
}

function informationCard({ icon, caption, title, text, badge }) {
  return html`
    <article class="card customer-settings-card">
      <div class="customer-settings-icon" aria-hidden="true">${icon}</div>
      <div>
        <div class="eyebrow">${caption}</div>
        <h2>${title}</h2>
        <p>${text}</p>
        <span class="foundation-badge">${badge}</span>
      </div>
    </article>`;
}

export function renderSettings() {
  return html`
    ${sectionHead({
      caption: 'CUSTOMER SETTINGS',
      title: 'Settings',
      text: 'Essential Platform controls and information for everyday use.',
    })}
    <div class="customer-settings-stack">${renderPanels('customer')}</div>
    <section class="customer-settings-grid customer-settings-secondary">
      ${informationCard({
        icon: '⚙',
        caption: 'PREFERENCES',
        title: 'Platform Preferences',
        text: 'Customer preferences will be added after the installation and diagnostics controls are verified.',
        badge: 'Foundation Ready',
      })}
      ${informationCard({
        icon: 'QZ',
        caption: 'PRODUCT INFORMATION',
        title: 'About Platform',
        text: `Velmora Platform version ${PLATFORM_VERSION}. Official commercial Windows desktop platform.`,
        badge: 'Production Candidate',
      })}
    </section>`;
}

export { renderSettings as renderCustomerSettings };

function viewerCard() {
  const current = VIEWERS.find(({ mode }) => mode === getViewMode());
  const choice = (viewer) => html`
    <button class="viewer-choice ${viewer === current && 'selected'}" role="radio"
      aria-checked="${viewer === current}" data-view-mode="${viewer.mode}">
      <span class="viewer-icon" aria-hidden="true">${viewer.icon}</span>
      <strong>${viewer.title}</strong>
      <small>${viewer.subtitle}</small>
    </button>`;
  return html`
    <section class="viewer-mode-card card">
      <div class="eyebrow">PRESENTATION LAYER</div>
      <h2>Platform Viewer</h2>
      <p>Switch between the commercial Customer Components and the protected Developer Components without changing the shared Platform engines.</p>
      <div class="viewer-choice-grid" role="radiogroup" aria-label="Platform Viewer Mode">${VIEWERS.map(choice)}</div>
      ${notice(`Current mode: ${current.title}`, { id: 'viewer-mode-message', tone: 'success' })}
    </section>`;
}

export function renderAdministratorSettings() {
  return html`
    ${sectionHead({
      caption: 'ADMINISTRATOR SETTINGS',
      title: 'Administrator Settings',
      text: 'Full diagnostics, recovery and internal Platform controls.',
    })}
    ${viewerCard()}
    ${renderPanels('administrator')}
    <section class="placeholder-grid administrator-settings-cards">
      <article class="card placeholder">
        <h2>Platform</h2>
        <p>Version ${PLATFORM_VERSION}<br>Channel: ${PLATFORM_MILESTONE}<br>Architecture: Modular</p>
      </article>
      <article class="card placeholder">
        <h2>Package Storage</h2>
        <p>The local registry is stored in the Windows application configuration folder as <b>product-packages.json</b>.</p>
        <button class="ghost-btn" data-route="products">Open Package Manager</button>
      </article>
      <article class="card placeholder">
        <h2>Window Management</h2>
        <p>Always on Top and Window Mode remain available inside the Live Dalvory product module.</p>
        <button class="ghost-btn" data-action="launch-live">Open Product Settings</button>
      </article>
      <article class="card placeholder">
        <h2>Viewer Contract</h2>
        <p>View switching changes presentation only.</p>
      </article>
    </section>`;
}

export function mountSettings() {
  return mountPanels('customer');
}

export function mountAdministratorSettings() {
  return mountPanels('administrator');
}
