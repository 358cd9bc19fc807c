// One product's page: who it is and where it stands, above its three tabs.

import { formatEnglishDate, formatEnglishDateTime } from './date-format.js';
import { html } from './html.js';
import { offeredVersion } from './product-lists.js';
import {
  accessLabel,
  actionButton,
  emptyState,
  factList,
  liveProgress,
  productVisual,
  standingActions,
  standingSummary,
} from './product-parts.js';
import { isDamaged, jobAction, linkAction, releaseAction } from './product-standing.js';
import { releaseMove } from './release-decision.js';
import { formatSize } from './size-format.js';

const HELP_LINKS = [
  ['productGuideUrl', 'Product Guide', 'What the product can do, and how.', 'Open Guide'],
  ['installationGuideUrl', 'Installation Guide', 'Setting the product up, step by step.', 'Open Guide'],
  ['videoUrl', 'Video', 'See the product at work.', 'Watch Video'],
  ['demoUrl', 'Demo', 'Try the product in your browser.', 'Open Demo'],
  ['supportUrl', 'Product Support', 'Known issues and answers for this product.', 'Open Page'],
];

function failureBox({ job }) {
  return html`
    <div class="product-failure" data-key="failure">
      <div><strong>Details for Support · ${job.error.code}</strong><small>${job.error.technicalError}</small></div>
      ${actionButton(jobAction('Dismiss', 'remove', job), { look: 'ghost-btn compact-btn' })}
    </div>`;
}

function hero(item) {
  const { product, standing } = item;
  return html`
    <section class="hero product-hero" data-key="hero">
      <div class="product-identity">
        ${productVisual(item)}
        <div>
          <div class="eyebrow">${(product.category || 'Velmora product').toUpperCase()}</div>
          <h1>${product.name}</h1>
          <p>${product.subtitle || product.shortDescription}</p>
        </div>
      </div>
      <div class="product-control">${standingSummary(item)}${standingActions(item)}</div>
      ${standing.name === 'failed' && failureBox(item)}
    </section>`;
}

function runtimeCard(item) {
  const { record, runtime, standing } = item;
  const isInstalling = standing.name === 'installing';
  const shortcut = {
    label: `${record.shortcutCreated ? 'Repair' : 'Create'} Desktop Shortcut`,
    data: { 'product-shortcut': record.id },
    waiting: isInstalling,
  };
  const verify = {
    label: 'Verify Files',
    data: { 'download-action': 'launcher:verify', 'product-id': record.id },
    waiting: isInstalling || runtime.activity !== '',
  };
  return html`
    <article class="card product-card product-runtime" data-key="runtime">
      <h3>On This Computer</h3>
      ${factList('product-runtime-facts', [
        ['Installed version', [record.version, record.buildNumber].filter(Boolean).join(' · ')],
        ['Integrity', ...(isDamaged(item) ? ['Repair Required', 'danger'] : ['Verified', 'yes'])],
        ['Protected runtime', ...(runtime.running ? ['Running', 'yes'] : ['Stopped', 'no'])],
        ['Installed on', formatEnglishDate(record.installedAt)],
        ['Last played', record.lastLaunchAt && formatEnglishDateTime(record.lastLaunchAt)],
        ['Desktop shortcut', ...(record.shortcutCreated ? ['On your Desktop', 'yes'] : ['Not created', 'no'])],
      ])}
      <div class="actions">${actionButton(shortcut, { key: 'shortcut' })}${actionButton(verify)}</div>
    </article>`;
}

function overviewTab(item) {
  const { product, record, account } = item;
  return html`
    <article class="card product-card" data-key="about">
      <h3>About ${product.name}</h3>
      <p class="product-text">${product.description || 'This product has no description yet.'}</p>
      ${factList('product-details', [
        ['Category', product.category],
        ['Current version', offeredVersion(item)],
        ['Access', accessLabel(product)],
        ['Product code', product.sku],
      ])}
    </article>
    ${record && account !== 'signed-out' && runtimeCard(item)}`;
}

function releaseBadges({ record }, release) {
  const badges = [
    [releaseMove(record, release) === 'reinstall', 'INSTALLED', 'active'],
    [release.recommended, 'RECOMMENDED', ''],
    [release.channel !== 'STABLE', release.channel, 'warning'],
  ];
  return badges.map(([shown, text, tone]) => shown && html`<span class="badge ${tone}">${text}</span>`);
}

function releaseCard(item, release) {
  const isInstalling = item.standing.name === 'installing' && item.job.packageId === release.packageId;
  const facts = [
    release.publishedAt && formatEnglishDate(release.publishedAt),
    release.releaseId,
    formatSize(release.packageSize),
    release.raw.minimumPlatform && `Platform ${release.raw.minimumPlatform} or later`,
  ];
  return html`
    <article class="card product-card product-release" data-key="${release.packageId}" data-release="${release.packageId}">
      <div>
        <h3>Version ${release.version} ${releaseBadges(item, release)}</h3>
        ${isInstalling ? liveProgress(item.job) : html`<div class="product-note">${facts.filter(Boolean).join(' · ')}</div>`}
        <p class="product-text">${release.releaseNotes || release.description || 'This release has no notes.'}</p>
      </div>
      ${actionButton(releaseAction(item, release), { key: 'action' })}
    </article>`;
}

function releasesTab(item) {
  const { owned, standing } = item;
  if (owned?.releases.length) {
    const newestFirst = [...owned.releases].sort((a, b) => b.revision - a.revision);
    return newestFirst.map((release) => releaseCard(item, release));
  }
  const text = owned
    ? standing.detail
    : 'Releases are listed once you are signed in and the product is in your account.';
  return emptyState({ name: 'no-releases', glyph: '⇩', title: 'No releases to show', text });
}

function helpTab({ product }) {
  const cards = [
    ...HELP_LINKS.map(([member, title, text, label]) => [title, text, linkAction(label, product[member])]),
    [
      'Platform Help',
      'Answers about signing in, installing and playing.',
      { label: 'Open Help', data: { route: 'help' } },
    ],
    [
      'Velmora Support',
      'Something is wrong? Tell us about it.',
      { label: 'Contact Support', data: { route: 'support' } },
    ],
  ];
  const card = ([title, text, action]) =>
    action && html`<article class="card product-card"><h3>${title}</h3><p>${text}</p>${actionButton(action)}</article>`;
  return html`<div class="product-help">${cards.map(card)}</div>`;
}

const TABS = {
  overview: { label: 'Overview', render: overviewTab },
  releases: { label: 'Releases', render: releasesTab },
  help: { label: 'Help', render: helpTab },
};

function tabStrip(current) {
  const tab = ([name, { label }]) =>
    html`<button class="${name === current ? 'active' : ''}" data-product-tab="${name}"
      aria-current="${name === current}">${label}</button>`;
  return html`<nav class="product-tabs" aria-label="Product sections">${Object.entries(TABS).map(tab)}</nav>`;
}

export function productPage(item, tab) {
  return html`
    <div data-key="product ${item.key}" data-product="${item.key}" data-standing="${item.standing.name}">
      ${hero(item)}
      ${tabStrip(tab)}
      <section class="product-tab" data-key="${tab}" aria-label="${TABS[tab].label}">${TABS[tab].render(item)}</section>
    </div>`;
}

export function missingProduct() {
  return emptyState({
    name: 'missing',
    glyph: '?',
    title: 'This product is not available',
    text: 'It is neither in the catalogue nor in your account.',
  });
}
