// The QA and diagnostics panel of both settings pages: the self-test, the diagnosis and the build verification.

import { errorText, hasBridge, invoke } from './bridge.js';
import { readingBuild, verificationView } from './build-verification-view.js';
import { diagnosisError, diagnosisOutcome, diagnosisView } from './diagnosis-view.js';
import { html, paint } from './html.js';
import { notice } from './notice.js';
import { administratorPanel, customerPanel, selfTestView } from './production-qa-views.js';

const byId = (id) => document.getElementById(id);

let currentAudience = 'administrator';

function invokeQa(command, args) {
  if (!hasBridge()) throw new Error('The QA interface of the host bridge is unavailable.');
  return invoke(command, args);
}

// A disabled button is all that keeps a second run of the same kind from starting.
async function whileBusy(button, busyLabel, run) {
  const label = button.textContent;
  const hadFocus = document.activeElement === button;
  button.disabled = true;
  button.setAttribute('aria-busy', 'true');
  button.textContent = busyLabel;
  try {
    return await run();
  } finally {
    button.disabled = false;
    button.removeAttribute('aria-busy');
    button.textContent = label;
    if (hadFocus && document.activeElement === document.body) button.focus({ preventScroll: true });
  }
}

function reveal(area, markup) {
  paint(area, markup);
  area.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
}

function setBadge(badge, text, tone) {
  if (!badge) return;
  badge.textContent = text;
  badge.className = `status-badge ${tone}`;
}

export function renderProductionQa(audience = 'administrator') {
  currentAudience = audience;
  return html`
    <section id="production-qa-card" class="card production-qa-card">
      <div class="loading-state">Loading admin diagnostics…</div>
    </section>`;
}

export async function mountProductionQa(audience = 'administrator') {
  currentAudience = audience;
  const card = byId('production-qa-card');
  if (!card) return;
  try {
    const release = await invokeQa('get_release_candidate_info');
    paint(card, audience === 'customer' ? customerPanel() : administratorPanel(release));
  } catch (error) {
    paint(card, notice(errorText(error), { tone: 'error' }));
  }
  await refreshBuildCommandRegistryVerification();
}

export async function runProductionQa() {
  const [card, button, area] = ['production-qa-card', 'run-platform-qa-button', 'qa-result'].map(byId);
  if (!card || !button || !area) throw new Error('Admin diagnostics controls are unavailable.');
  if (button.disabled) return;

  await whileBusy(button, 'Running Platform Test…', async () => {
    paint(area, notice('Running all Platform diagnostics. Please wait…', { tone: 'warning' }));
    try {
      reveal(area, selfTestView(await invokeQa('run_platform_qa'), currentAudience));
    } catch (error) {
      paint(area, notice(`Platform test failed to run: ${errorText(error)}`, { tone: 'error' }));
      throw error;
    }
  });
}

export async function runProtectedPipelineDiagnosticExport(audience) {
  const [area, button, badge] = [
    'diagnostic-export-result',
    'run-diagnostic-export-button',
    'diagnostic-export-badge',
  ].map(byId);
  if (!area || !button) throw new Error('Diagnostic Export controls are unavailable.');
  if (button.disabled) return;

  return whileBusy(button, 'Running Diagnosis…', async () => {
    setBadge(badge, 'RUNNING', 'warning');
    paint(area, notice('Collecting and sanitizing the complete protected pipeline report…', { tone: 'warning' }));
    try {
      const report = await invokeQa('run_protected_pipeline_diagnostics', {
        audience: audience || currentAudience || 'client',
      });
      const outcome = diagnosisOutcome(report);
      setBadge(badge, outcome.badge, outcome.badgeTone);
      reveal(area, diagnosisView(report));
      return report;
    } catch (error) {
      setBadge(badge, 'ERROR', 'error');
      paint(area, diagnosisError(errorText(error)));
      throw error;
    }
  });
}

export async function refreshBuildCommandRegistryVerification() {
  const area = byId('build-command-registry-verification');
  if (!area) return;
  paint(area, readingBuild());
  try {
    paint(area, verificationView(await invokeQa('get_build_command_registry_verification')));
  } catch (error) {
    paint(area, notice(`Build verification failed: ${errorText(error)}`, { tone: 'error' }));
  }
}
