// Where a product stands for this customer on this computer, and what can be done about it.
//
// A standing is { name, label, tone, detail, actions }. It has at most two actions, the main one first. An action
// is { label, data, waiting }: `data` are the data attributes of its control, and one that is `waiting` only holds the
// place, and the keyboard focus, of the action that will follow.

import { isFinished, isStoppable, isWorking } from './download-jobs.js';
import { preferredRelease, releaseMove } from './release-decision.js';
import { isOfficialAddress } from './trusted-links.js';

const waiting = (label) => ({ label, data: {}, waiting: true });
const play = (record) => ({ label: 'Play Now', data: { 'product-launch': record.id } });
const signIn = { label: 'Cloud Sign In', data: { route: 'cloud' } };
const contactSupport = { label: 'Contact Support', data: { route: 'support' } };
export const refreshProducts = { label: 'Refresh Products', data: { 'product-refresh': '' } };

export function jobAction(label, action, job) {
  return { label, data: { 'download-action': action, 'download-id': job.id } };
}

export function linkAction(label, address) {
  return isOfficialAddress(address) && { label, data: { action: 'open-account-popup', 'popup-url': address } };
}

function installAction(label, owned, { packageId }) {
  return {
    label,
    data: { 'download-action': 'customer-download', 'product-id': owned.raw.id, 'package-id': packageId },
  };
}

function publishedAs(record, owned) {
  return owned?.releases.find((release) => releaseMove(record, release) === 'reinstall');
}

/** A customer who chose a release newer than the recommended one keeps it, unless it has been withdrawn. */
export function findUpdate({ owned, record }) {
  const release = owned && record && preferredRelease(owned, record);
  if (!release) return null;
  const move = releaseMove(record, release);
  return move === 'update' || (move === 'rollback' && !publishedAs(record, owned)) ? release : null;
}

export const isDamaged = ({ record, runtime }) => Boolean(record) && (runtime.damaged || !record.verified);
const playIfSound = (facts) => facts.record && !isDamaged(facts) && play(facts.record);

function failureRemedy({ job }) {
  const remedies = { 'sign-in': signIn, 'refresh-products': refreshProducts };
  return remedies[job.error.action] ?? (!job.error.recoverable && contactSupport);
}

// The first that applies is the product's standing.
const STANDINGS = [
  {
    name: 'installing',
    applies: ({ job }) => job && isWorking(job),
    describe: ({ job }) => ({
      label: `Installing ${job.version}`,
      tone: 'busy',
      detail: job.detail,
      actions: [waiting('Installing…'), { ...jobAction('Cancel', 'cancel', job), waiting: !isStoppable(job) }],
    }),
  },
  {
    name: 'starting',
    applies: ({ runtime }) => runtime.activity === 'starting',
    describe: () => ({
      label: 'Starting',
      tone: 'busy',
      detail: 'Checking and unlocking the product…',
      actions: [waiting('Starting…')],
    }),
  },
  {
    name: 'running',
    applies: ({ record, runtime }) => record && runtime.running,
    describe: ({ record, runtime }) => ({
      label: 'Running',
      tone: 'active',
      detail: 'Open in its own window.',
      actions: [
        { label: 'Focus', data: { 'product-focus': record.id } },
        { label: 'Stop', data: { 'product-stop': record.id }, waiting: runtime.activity === 'stopping' },
      ],
    }),
  },
  {
    name: 'signed-out',
    applies: ({ account }) => account === 'signed-out',
    describe: ({ product, record }) => ({
      label: 'Sign In Required',
      tone: 'muted',
      detail: `Sign in to ${record ? 'play' : 'install'} this product.`,
      actions: [signIn, !record && linkAction('View Offer', product.purchaseUrl)],
    }),
  },
  {
    name: 'checking',
    applies: ({ account }) => account === 'loading',
    describe: () => ({
      label: 'Checking',
      tone: 'muted',
      detail: 'Looking up your products…',
      actions: [waiting('Checking…')],
    }),
  },
  {
    name: 'offline',
    applies: ({ account, record }) => account === 'failed' && !record,
    describe: () => ({
      label: 'Not Available',
      tone: 'warning',
      detail: 'Your products could not be loaded from Velmora Cloud.',
      actions: [refreshProducts],
    }),
  },
  {
    name: 'not-entitled',
    applies: ({ account, owned }) => account === 'known' && !owned,
    describe: ({ product }) => ({
      label: 'Not in Your Account',
      tone: 'muted',
      detail: 'Your subscriptions do not include this product.',
      actions: [linkAction('View Offer', product.purchaseUrl) || contactSupport],
    }),
  },
  {
    name: 'failed',
    applies: ({ job }) => job?.state === 'failed',
    describe: (facts) => ({
      label: facts.record ? 'Update Failed' : 'Installation Failed',
      tone: 'danger',
      detail: `Version ${facts.job.version} was not installed.`,
      actions: [jobAction('Try Again', 'retry', facts.job), playIfSound(facts) || failureRemedy(facts)],
    }),
  },
  {
    name: 'paused',
    applies: ({ job }) => job && !isFinished(job),
    describe: ({ job }) => ({
      label: 'Installation Paused',
      tone: 'warning',
      detail: `Version ${job.version} is not installed yet.`,
      actions: [jobAction('Resume', 'resume', job), jobAction('Cancel', 'cancel', job)],
    }),
  },
  {
    name: 'repair-required',
    applies: isDamaged,
    describe({ owned, record }) {
      const release = owned && (publishedAs(record, owned) ?? preferredRelease(owned, record));
      return {
        label: 'Repair Required',
        tone: 'danger',
        detail: 'The installed files are damaged.',
        actions: [release ? installAction('Repair', owned, release) : refreshProducts],
      };
    },
  },
  {
    name: 'update-available',
    applies: findUpdate,
    describe(facts) {
      const release = findUpdate(facts);
      return {
        label: 'Update Available',
        tone: 'warning',
        detail: `Version ${release.version} is recommended.`,
        actions: [installAction('Update', facts.owned, release), play(facts.record)],
      };
    },
  },
  {
    name: 'ready',
    applies: ({ record }) => record,
    describe: ({ record }) => ({
      label: 'Ready to Play',
      tone: 'active',
      detail: `Version ${record.version} is installed.`,
      actions: [play(record)],
    }),
  },
  {
    name: 'not-installed',
    applies: ({ owned }) => owned.releases.length > 0,
    describe({ owned }) {
      const release = preferredRelease(owned);
      return {
        label: 'Not Installed',
        tone: '',
        detail: `Version ${release.version} is ready to install.`,
        actions: [installAction('Install', owned, release)],
      };
    },
  },
  {
    name: 'unreleased',
    applies: () => true,
    describe: () => ({ label: 'Coming Soon', tone: 'muted', detail: 'No release is published yet.', actions: [] }),
  },
];

/** The facts are a catalogue entry with the `account`'s state, the product's download `job` and its `runtime`. */
export function standingOf(facts) {
  const { name, describe } = STANDINGS.find(({ applies }) => applies(facts));
  const standing = describe(facts);
  return { ...standing, name, actions: standing.actions.filter(Boolean) };
}

const MOVE_LABELS = { install: 'Install', update: 'Update', rollback: 'Roll Back', reinstall: 'Reinstall' };

/** The action beside one release. A product's files are left alone while it is installed, started or running. */
export function releaseAction({ owned, record, standing }, release) {
  const action = installAction(MOVE_LABELS[releaseMove(record, release)], owned, release);
  return { ...action, waiting: ['installing', 'starting', 'running'].includes(standing.name) };
}
