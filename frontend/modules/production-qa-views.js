// The two forms of the QA and diagnostics panel, and of the self-test's result.

import { readingBuild } from './build-verification-view.js';
import { html } from './html.js';
import { notice } from './notice.js';
import { checkRow, countsLine, shown, summaryGrid, verdictBox } from './qa-markup.js';

function head({ caption, title, text, badge, badgeId }) {
  return html`
    <div class="qa-head">
      <div>
        <div class="eyebrow">${caption}</div>
        <h2>${title}</h2>
        <p>${text}</p>
      </div>
      <span ${badgeId && html`id="${badgeId}"`} class="status-badge verified">${shown(badge)}</span>
    </div>`;
}

function controls({ ready, testLabel, audience, noExport }) {
  return html`
    <div id="qa-result">${notice(ready, { tone: 'success' })}</div>
    <div class="installation-actions">
      <button id="run-platform-qa-button" class="secondary-btn" data-action="run-platform-qa">${testLabel}</button>
      <button id="run-diagnostic-export-button" class="primary-btn" data-action="run-diagnostic-export"
        data-diagnostic-audience="${audience}">Run Diagnosis &amp; Export Report</button>
    </div>
    <div id="diagnostic-export-result" class="diagnostic-export-result">${notice(noExport)}</div>`;
}

export function customerPanel() {
  return html`
    ${head({
      caption: 'CLIENT DIAGNOSTICS · PROTECTED PIPELINE',
      title: 'Run Diagnosis & Export Report',
      text: 'Run a read-only diagnosis of the complete protected pipeline and create a sanitized ZIP for Support.',
      badge: 'READY',
      badgeId: 'diagnostic-export-badge',
    })}
    ${controls({
      ready: 'Client Diagnostics are ready.',
      testLabel: 'Run Platform Test',
      audience: 'client',
      noExport: 'No diagnostic export has been generated yet.',
    })}`;
}

function buildVerificationSection() {
  return html`
    <section class="build-verification">
      ${head({
        caption: 'DEVELOPMENT BUILD · COMMAND REGISTRY VERIFICATION',
        title: 'Build & Command Registry Verification',
        text: 'Confirms which source tree, build manifest, source entry file, executable and command registry are active.',
        badge: 'M7',
      })}
      <div id="build-command-registry-verification">${readingBuild()}</div>
      <div class="installation-actions">
        <button id="refresh-build-verification-button" class="secondary-btn"
          data-action="refresh-build-verification">Refresh Build Verification</button>
      </div>
    </section>`;
}

export function administratorPanel(release) {
  return html`
    ${head({
      caption: 'PRODUCTION QA · ADMIN DIAGNOSTICS',
      title: 'Platform Diagnostics',
      text: 'Run the v2.7.6 commercial signed release candidate gate before building the final customer installer.',
      badge: release.releaseId,
    })}
    ${summaryGrid({
      'Platform Version': release.platformVersion,
      'Release Channel': release.releaseChannel,
      'Build ID': release.buildId,
      'Release Gate Freeze': release.frozen ? 'ACTIVE' : 'OPEN',
      'Build Mode': release.productionMode ? 'PRODUCTION' : 'DEVELOPMENT',
      'Installer Build': release.installerBuild,
    })}
    ${controls({
      ready: 'Admin diagnostics are ready. Press Run Full Platform Test.',
      testLabel: 'Run Full Platform Test',
      audience: 'administrator',
      noExport: 'No Administrator diagnostic export has been generated yet.',
    })}
    ${buildVerificationSection()}`;
}

const hasPassed = (report) => report.overallStatus?.toUpperCase() === 'PASS';

function customerSelfTest(report) {
  const { passed, failed, warnings } = report;
  const counts = [`${passed} checks passed`, failed && `${failed} need attention`, warnings && `${warnings} warnings`];
  const line = counts.filter(Boolean).join(' · ');
  return hasPassed(report)
    ? verdictBox('success', 'Platform Test: PASSED', line)
    : verdictBox('warning', 'Platform Test: ATTENTION REQUIRED', line);
}

function administratorSelfTest(report) {
  const row = ({ status, label, detail }) => checkRow({ chip: shown(status), title: label, detail: shown(detail) });
  return html`
    <div class="qa-report-head ${!hasPassed(report) && 'failed'}" role="status">
      <strong>Overall: ${shown(report.overallStatus)}</strong>
      <span>${countsLine(report)}</span>
    </div>
    <div class="qa-check-list">${report.checks?.map(row)}</div>
    <p class="qa-report-path">Report: ${shown(report.reportPath)}</p>`;
}

export function selfTestView(report, audience) {
  return audience === 'customer' ? customerSelfTest(report) : administratorSelfTest(report);
}
