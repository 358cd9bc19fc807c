// Pages only mark their controls with data attributes. One listener finds the control of a click and acts on it.

import { isAuthenticated } from './auth-state.js';
import { errorText, invoke } from './bridge.js';
import { isProductionRuntime } from './build-audience.js';
import { continuePendingStartupLaunch, recoverInstalledProductShortcuts } from './direct-launch.js';
import { createLauncher } from './launcher.js';
import { showNotice } from './notice.js';
import { render } from './router.js';
import { closeMobileSidebar, dismissDrawer, toggleSidebar } from './sidebar.js';
import { OFFICIAL_LINK_SELECTOR, openTrustedExternalUrl } from './trusted-links.js';
import { isCustomerView, setViewMode } from './view-mode.js';

const launcher = createLauncher();

const cloud = () => import('./cloud.js');
const downloads = () => import('./download-manager.js');
const help = () => import('./help.js');
const installation = () => import('./platform-installation.js');
const packages = () => import('./package-manager.js');
const products = () => import('./products.js');
const qa = () => import('./production-qa.js');
const support = () => import('./support.js');

const CATALOGUE_MODES = { products: 'all', 'my-products': 'my' };

function navigate(route) {
  const mode = CATALOGUE_MODES[route];
  closeMobileSidebar();
  return render(route, mode && ((page) => page.resetProductCatalogView(mode)));
}

async function signIn() {
  await (await cloud()).runCloudAuthentication();
  if (!isAuthenticated() || (await continuePendingStartupLaunch())) return;
  await recoverInstalledProductShortcuts();
  await navigate('my-products');
}

async function launchLiveProduct() {
  if (!isAuthenticated()) return render('cloud');
  if (!(await packages()).isLiveDalvoryInstalled()) return render('products');
  launcher.launchLiveDalvory();
}

function toggleSupportConfirmation(control) {
  const checkbox = document.getElementById(control.dataset.supportCheckbox);
  if (!checkbox) return;
  checkbox.checked = !checkbox.checked;
  control.setAttribute('aria-checked', checkbox.checked);
  control.classList.toggle('checked', checkbox.checked);
  checkbox.dispatchEvent(new Event('change', { bubbles: true }));
}

async function runPlatformQa() {
  await (await qa()).runProductionQa().catch((error) => console.error('Platform QA failed', error));
}

async function runDiagnosticExport({ dataset }) {
  await (
    await qa()
  )
    .runProtectedPipelineDiagnosticExport(dataset.diagnosticAudience || 'client')
    .catch((error) => console.error('Protected pipeline diagnostic export failed', error));
}

async function openDiagnosticPath(command, { dataset }) {
  const path = dataset.diagnosticPath?.trim();
  if (path) await invoke(command, { path });
}

async function runDownloadAction(control) {
  if (control.getAttribute('aria-busy') === 'true') return;
  const { downloadAction, downloadId = '', productId = '', packageId = '' } = control.dataset;

  control.disabled = true;
  control.setAttribute('aria-busy', 'true');
  try {
    await (await downloads()).handleDownloadAction(downloadAction, downloadId, { productId, packageId });
  } catch (error) {
    showNotice('download-manager-message', errorText(error), 'error');
    console.error('Download action failed', error);
  } finally {
    control.disabled = false;
    control.removeAttribute('aria-busy');
    // Being disabled may have cost it the focus.
    if (document.activeElement === document.body) control.focus({ preventScroll: true });
  }
}

// By the value of `data-action`.
const ACTIONS = {
  'toggle-sidebar': toggleSidebar,
  'close-sidebar': closeMobileSidebar,
  'launch-live': launchLiveProduct,
  'toggle-help-faq': async (control) => (await help()).toggleHelpFaq(control),

  'cloud-authenticate': signIn,
  'cloud-signout': async () => (await cloud()).runCloudSignOut(),
  'toggle-remember': async () => (await cloud()).toggleRememberAccount(),
  'toggle-password': async (control) => (await cloud()).toggleCloudPasswordVisibility(control),
  'open-account-popup': (control) => openTrustedExternalUrl(control.dataset.popupUrl),
  'check-cloud': async () => (await cloud()).runCloudHealthCheck(),
  'copy-diagnostics': async () => (await cloud()).copyCloudDiagnostics(),

  'verify-platform-installation': async () => (await installation()).runPlatformInstallationAction('verify'),
  'repair-platform-installation': async () => (await installation()).runPlatformInstallationAction('repair'),
  'cancel-platform-update': async () => (await installation()).runPlatformInstallationAction('cancel-update'),

  'run-platform-qa': runPlatformQa,
  'run-diagnostic-export': runDiagnosticExport,
  'refresh-build-verification': async () => (await qa()).refreshBuildCommandRegistryVerification(),
  'open-diagnostic-zip': (control) => openDiagnosticPath('open_diagnostic_zip', control),
  'open-diagnostic-folder': (control) => openDiagnosticPath('open_diagnostic_folder', control),

  'toggle-support-confirmation': toggleSupportConfirmation,
  'validate-support-request': async () => (await support()).validateSupportRequest(),
  'select-support-attachments': async () => (await support()).selectSupportAttachments(),
  'remove-support-attachment': async ({ dataset }) => (await support()).removeSupportAttachment(dataset.supportRemove),
};

const PRODUCT_CONTROLS = ['shortcut', 'focus', 'stop', 'launch', 'back', 'open', 'tab', 'refresh'];

// What makes an element a control, and what then happens. The first that fits is taken.
const CONTROLS = [
  {
    selector: '[data-dashboard-product-open]',
    act: ({ dataset }) =>
      render('products', (page) => page.openProductFromCatalog(dataset.dashboardProductOpen, 'all')),
  },
  {
    // The product pages show the course of a download themselves, and keep its control under the keyboard focus.
    selector: [
      ...PRODUCT_CONTROLS.map((name) => `[data-product-${name}]`),
      '#products-page [data-download-action]',
    ].join(),
    act: async (control) => (await products()).handleProductControl(control),
  },
  { selector: '[data-route]', act: ({ dataset }) => navigate(dataset.route) },
  {
    // The body carries the attribute too, for the style sheet.
    selector: '[data-view-mode]:not(body)',
    act({ dataset }) {
      if (dataset.viewMode !== 'developer' || !isProductionRuntime()) setViewMode(dataset.viewMode);
    },
  },
  {
    selector: Object.keys(ACTIONS)
      .map((name) => `[data-action="${name}"]`)
      .join(),
    act: (control) => ACTIONS[control.dataset.action](control),
  },
  {
    selector: '[data-release-info-toggle]',
    act: async ({ dataset }) => (await downloads()).toggleReleaseInfo(dataset.releaseInfoToggle),
  },
  { selector: '[data-download-action]', act: runDownloadAction },
  { selector: OFFICIAL_LINK_SELECTOR, act: (link) => openTrustedExternalUrl(link.href) },
];

// An action that no page knows still makes a control, whose click then does nothing at all.
const ANY_CONTROL = [...CONTROLS.map(({ selector }) => selector), '[data-action]'].join();

async function handleControl(control) {
  try {
    await CONTROLS.find(({ selector }) => control.matches(selector))?.act(control);
  } catch (error) {
    console.error('Platform control failed', error);
  }
}

function handleClick(event) {
  const control = event.target.closest?.(ANY_CONTROL);
  if (!control) return;
  event.preventDefault();
  event.stopPropagation();
  handleControl(control);
}

function handleKey(event) {
  if (event.key === 'Escape') {
    if (!dismissDrawer()) launcher.closeProduct();
  } else if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 'd' && !isProductionRuntime()) {
    event.preventDefault();
    setViewMode(isCustomerView() ? 'developer' : 'customer');
    render(isCustomerView() ? 'dashboard' : 'administrator-settings');
  }
}

export function installControls() {
  document.addEventListener('click', handleClick, { capture: true });
  window.addEventListener('keydown', handleKey);
}
