// Tells a developer which sources and which executable are behind this window.

import { html } from './html.js';
import { notice } from './notice.js';
import { checkRow, shown, summaryGrid, verdictBox } from './qa-markup.js';

export function readingBuild() {
  return notice('Reading the active build and command registry…', { tone: 'warning' });
}

const shortHash = (hash) => (hash ? `${hash.slice(0, 16)}…${hash.slice(-8)}` : '—');

function verdict(build) {
  const marker = build.buildMarker || 'No build marker';
  return build.verificationCommandRegistered && build.buildManifestExists && build.sourceEntryExists
    ? verdictBox('success', 'Build verification PASS', marker)
    : verdictBox('error', 'Build verification FAILED', marker);
}

function locations(build) {
  const file = (title, exists, detail) => checkRow({ chip: exists ? 'PASS' : 'FAIL', title, detail });
  const info = (title, detail) => checkRow({ chip: 'INFO', state: 'pass', title, detail: shown(detail) });
  const sourceEntry = `${shown(build.sourceEntryPath)} · SHA-256 ${shortHash(build.sourceEntrySha256)}`;
  return html`
    <div class="qa-check-list">
      ${file('CMakeLists.txt', build.buildManifestExists, shown(build.buildManifestPath))}
      ${file('lib.cpp', build.sourceEntryExists, sourceEntry)}
      ${info('Compiled workspace', build.buildManifestDir)}
      ${info('Running executable', build.currentExecutable)}
    </div>`;
}

function commandList({ registeredCommands, registeredCommandCount }) {
  const rows = registeredCommands?.map((title) => checkRow({ chip: 'CMD', state: 'pass', title }));
  return html`
    <details class="qa-command-list">
      <summary>All registered commands (${shown(registeredCommandCount)})</summary>
      <div class="qa-check-list">${rows?.length ? rows : 'None reported.'}</div>
    </details>`;
}

export function verificationView(build) {
  if (!build) return notice('The build verification command returned no data.', { tone: 'error' });
  return html`
    ${verdict(build)}
    ${summaryGrid({
      Package: `${shown(build.packageName)} ${shown(build.packageVersion)}`,
      'Build Profile': build.buildProfile,
      'Debug Assertions': build.debugAssertions,
      'Registered Commands': build.registeredCommandCount,
      'Verification Command Registered': build.verificationCommandRegistered ? 'YES' : 'NO',
    })}
    ${locations(build)}
    ${commandList(build)}`;
}
