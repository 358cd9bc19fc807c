// The card at the top of the Cloud page: the sign-in form, or the account once signed in.

import { getAuthState, isAuthenticated } from './auth-state.js';
import { OFFICIAL_DOMAIN } from './build-settings.js';
import { html } from './html.js';

const ACCOUNT_HELP = [
  { name: 'forgot-password', page: 'reset', text: 'Forgot your password?' },
  { name: 'forgot-username', page: 'remind', text: 'Forgot your username?' },
  { name: 'create-account', page: 'registration', text: "Don't have an account?" },
];

function accountHelpLink({ name, page, text }, index) {
  const url = `https://${OFFICIAL_DOMAIN}/index.php/component/users/${page}?Itemid=101`;
  return html`
    ${index > 0 && html`<span aria-hidden="true">·</span>`}
    <button type="button" data-action="open-account-popup" data-popup-name="${name}"
      data-popup-url="${url}">${text}</button>`;
}

// Enter in a field presses the submit button, which the click controller takes before the form can be sent anywhere.
function signInCard() {
  return html`
    <article class="card auth-card">
      <h2>Sign in to Velmora Cloud</h2>
      <p>Use the same Joomla username or email and password that you use on ${OFFICIAL_DOMAIN}.</p>
      <form class="auth-form auth-account-form" novalidate>
        <div class="auth-field">
          <label for="auth-identifier">Username or Email <span class="required-mark">*</span></label>
          <input id="auth-identifier" type="text" autocomplete="username" spellcheck="false" required
            placeholder="Username or name@example.com">
        </div>
        <div class="auth-field">
          <label for="auth-password">Password <span class="required-mark">*</span></label>
          <div class="password-field">
            <input id="auth-password" type="password" autocomplete="current-password" spellcheck="false" required
              placeholder="Your Joomla password">
            <button type="button" class="password-toggle" data-action="toggle-password" aria-label="Show password"
              aria-pressed="false">◉</button>
          </div>
        </div>
        <input id="auth-device" type="hidden" value="My Windows PC">
        <button type="submit" class="primary-btn auth-signin-button" data-action="cloud-authenticate">Sign In</button>
        <div class="auth-remember" role="group" aria-label="Remember account preference">
          <input id="auth-remember" type="checkbox" checked hidden>
          <button type="button" class="remember-toggle checked" data-action="toggle-remember" aria-pressed="true"
            aria-label="Remember this account on this device"><span class="remember-toggle-mark">☑</span></button>
          <label data-action="toggle-remember">Remember this account on this device</label>
        </div>
        <nav class="auth-support-links" aria-label="Account help">${ACCOUNT_HELP.map(accountHelpLink)}</nav>
        <div id="auth-message" class="auth-message" aria-live="polite"></div>
      </form>
    </article>`;
}

function signedInCard({ customerName, username, customerEmail, deviceName }) {
  return html`
    <article class="card auth-card authenticated">
      <h2>${customerName || username || customerEmail}</h2>
      <p>${[customerEmail, username].filter(Boolean).join(' · ')}</p>
      <div class="auth-facts">
        <div><span>ACCOUNT</span><strong>Authenticated</strong></div>
        <div><span>DEVICE</span><strong>${deviceName || 'Windows Desktop'}</strong></div>
      </div>
      <button class="ghost-btn" data-action="cloud-signout">Sign Out</button>
    </article>`;
}

export function authCard() {
  return isAuthenticated() ? signedInCard(getAuthState()) : signInCard();
}
