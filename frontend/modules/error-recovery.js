// Turns the back end's error texts into something that a customer can act on.

import { errorText } from './bridge.js';

const TECHNICAL_TEXT_LIMIT = 4000;

// The first class whose pattern fits is taken. A status counts only as a number of its own: digests and byte counts
// contain "401" too.
const CLASSES = [
  {
    code: 'QZ-CANCELLED',
    pattern: /cancel/,
    category: 'cancelled',
    recoverable: true,
    action: 'retry',
    message: 'The download was cancelled. You can start it again at any time.',
  },
  {
    code: 'QZ-AUTH',
    pattern: /\b401\b(?! bytes)|not authenticated|authenticate your|unauthori[sz]ed|session has expired/,
    category: 'authentication',
    recoverable: true,
    action: 'sign-in',
    message: 'Your sign-in is no longer valid. Sign in again on the Cloud page, then try again.',
  },
  {
    code: 'QZ-DELIVERY-IDENTITY',
    pattern: /delivery identity|another computer/,
    category: 'delivery-identity',
    recoverable: true,
    action: 'sign-in',
    message:
      'The package could not be prepared for this computer. Sign out and in again; if that does not help, contact Support.',
  },
  {
    code: 'QZ-ACCESS',
    pattern: /\b403\b(?! bytes)|entitle|forbidden/,
    category: 'access',
    recoverable: false,
    action: 'contact-support',
    message: 'Your account does not include this product. Check your subscription or contact Support.',
  },
  {
    code: 'QZ-RELEASE',
    pattern: /\b404\b(?! bytes)|release was not found|no secure download grant|does not match the selected package/,
    category: 'release',
    recoverable: true,
    action: 'refresh-products',
    message: 'This release is no longer available. Refresh the products and choose another release.',
  },
  {
    code: 'QZ-INTEGRITY',
    pattern: /sha-256|integrity|mismatch|signature|exceeded the authorized size|too large to download/,
    category: 'integrity',
    recoverable: true,
    action: 'retry',
    message:
      'The download did not pass the security check and was not installed. Try again; if it happens again, contact Support.',
  },
  {
    code: 'QZ-AUTH-TIMEOUT',
    pattern: /authorization timed out/,
    category: 'network',
    recoverable: true,
    action: 'retry',
    message: 'Velmora Cloud took too long to authorize the download. Try again in a moment.',
  },
  {
    code: 'QZ-NETWORK',
    pattern:
      /network|timeout|timed out|connection|(request|transfer) failed|package stream|incomplete package|http 5\d\d/,
    category: 'network',
    recoverable: true,
    action: 'retry',
    message: 'The connection to Velmora Cloud failed. Check your internet connection and try again.',
  },
  {
    code: 'QZ-STORAGE',
    pattern:
      /access is denied|permission|no space left|quota exceeded|read-only file system|package cache|package file:/,
    category: 'storage',
    recoverable: true,
    action: 'check-storage',
    message:
      'The product could not be saved on this computer. Check the free disk space and your access rights, then try again.',
  },
  {
    code: 'QZ-INSTALL',
    pattern: /staging|install|commit protected|package was rejected/,
    category: 'installation',
    recoverable: true,
    action: 'retry',
    message: 'The product could not be installed. Try again; if it happens again, contact Support.',
  },
];

const UNKNOWN = {
  code: 'QZ-UNKNOWN',
  category: 'unknown',
  recoverable: true,
  action: 'contact-support',
  message: 'Something went wrong. Try again; if it happens again, send Support a diagnostic report.',
};

const SECRET_NAME = /authorization|token|password|secret|content_?key|private_?key/.source;
const SECRET_VALUE = /"(?:[^"\\]|\\.)*"|(?:bearer |basic )?[^\s,;&]+/.source;
const NAMED_SECRET = new RegExp(`((?:${SECRET_NAME})"?\\s*[:=]\\s*)(?:${SECRET_VALUE})`, 'gi');
const BARE_SECRET = /\bbearer\s+\S+|\bqzd_[0-9a-f]+/gi;

function redact(text) {
  return text.replace(NAMED_SECRET, '$1[REDACTED]').replace(BARE_SECRET, '[REDACTED]');
}

// What the transport said after a request that got no answer is for Support: its words, such as "after 404 ms" or a
// certificate's "signature failure", must not choose the class.
const TRANSPORT_REASON = /(error sending request for url \(.*?\)): .*$/s;

/** Gives `{ code, category, recoverable, action, message, technicalError }`; the last is safe to show and to store. */
export function classifyError(error) {
  const text = errorText(error);
  const sorted = text.replace(TRANSPORT_REASON, '$1').toLowerCase();
  const found = CLASSES.find(({ pattern }) => pattern.test(sorted)) ?? UNKNOWN;
  const { code, category, recoverable, action, message } = found;
  // Cut by characters: the back end refuses half a surrogate pair.
  const technicalError = [...redact(text)].slice(0, TECHNICAL_TEXT_LIMIT).join('');
  return { code, category, recoverable, action, message, technicalError };
}
