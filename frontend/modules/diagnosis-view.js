// The result of the pipeline diagnosis, as both settings pages show it.

import { html } from './html.js';
import { localDate } from './installation-facts.js';
import { notice } from './notice.js';
import { countsLine, shown, summaryGrid, verdictBox } from './qa-markup.js';

const OUTCOMES = {
  PASSED: { tone: 'success', title: 'DIAGNOSIS PASSED', badge: 'PASSED', badgeTone: 'verified' },
  PASSED_WITH_WARNINGS: {
    tone: 'warning',
    title: 'DIAGNOSIS PASSED WITH WARNINGS',
    badge: 'WARNING',
    badgeTone: 'warning',
  },
  FAILED: { tone: 'error', title: 'DIAGNOSIS FAILED', badge: 'FAILED', badgeTone: 'error' },
};

const ROW_LOOKS = {
  PASS: { state: 'success', symbol: '✓' },
  WARNING: { state: 'warning', symbol: '!' },
  FAIL: { state: 'error', symbol: '✕' },
};

const EXPORTED =
  'The sanitized ZIP has been exported to Windows Downloads and is ready for manual attachment to Support.';

export function diagnosisOutcome(report) {
  return OUTCOMES[report.overallStatus?.toUpperCase()] ?? OUTCOMES.FAILED;
}

function headline(checks) {
  const first = (status) => checks.find((check) => check.status?.toUpperCase() === status);
  const worst = first('FAIL') ?? first('WARNING');
  if (!worst) return null;
  return html`<strong>${shown(worst.label || worst.id)}:</strong> ${worst.reason || worst.detail || 'Requires attention.'}`;
}

function diagnosisRow(check, index) {
  const status = check.status?.toUpperCase() || 'FAIL';
  const { state, symbol } = ROW_LOOKS[status] ?? ROW_LOOKS.FAIL;
  const fact = (label, value) => html`<div><span>${label}</span> <div>${value}</div></div>`;
  return html`
    <details class="diagnostic-check ${state}" ${status === 'FAIL' && 'open'}>
      <summary>
        <span class="diagnostic-check-status ${state}">${symbol} ${status}</span>
        <strong>${check.label || check.id || `Check ${index + 1}`}</strong>
      </summary>
      <div class="diagnostic-check-body">
        ${fact('Check ID', html`<code>${shown(check.id)}</code>`)}
        ${fact('Detail', check.detail || 'No detail provided.')}
        ${fact('Reason', check.reason || check.detail || 'No reason provided.')}
        ${fact('Recommended Action', check.recommendedAction || 'Review the exported report or contact Support.')}
      </div>
    </details>`;
}

function checkList(checks) {
  if (checks.length === 0) return notice('No detailed checks were returned.', { tone: 'warning' });
  return html`
    <div class="diagnostic-check-list">
      <div class="diagnostic-check-list-head">
        <strong>Diagnostic Checks</strong>
        <span>Open a check to view the reason and recommended action.</span>
      </div>
      ${checks.map(diagnosisRow)}
    </div>`;
}

export function diagnosisView(report) {
  const { tone, title } = diagnosisOutcome(report);
  const checks = report.checks ?? [];
  const summary = {
    'Report ID': report.reportId ?? report.report_id,
    Audience: report.audience,
    // As the panels above it write their times, not as the back end's "unix:" stamp.
    Generated: localDate(report.generatedAt),
    'Support Attachment': report.supportAttachmentReady ? 'READY' : 'NOT READY',
  };
  return html`
    ${verdictBox(tone, title, countsLine(report), headline(checks))}
    ${summaryGrid(summary, 'diagnostic-export-summary')}
    ${checkList(checks)}
    <p class="qa-report-path"><strong>Windows Downloads ZIP:</strong> ${shown(report.downloadsZipPath)}</p>
    ${notice(EXPORTED, { tone: 'success' })}`;
}

export function diagnosisError(text) {
  return verdictBox('error', 'DIAGNOSIS ERROR', text);
}
