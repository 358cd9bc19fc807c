import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importModule } from './support/page.js';

const { diagnosisView } = await importModule('diagnosis-view.js');
const { verificationView } = await importModule('build-verification-view.js');

const textOf = (markup) =>
  String(markup)
    .replace(/<[^>]*>/g, '')
    .replace(/\s+/g, ' ');

test('the headline of a diagnosis is its first failure, else its first warning', () => {
  const warning = { status: 'warning', id: 'vault', detail: 'Not there yet.' };
  const failure = { status: 'FAIL', label: 'Logs', detail: 'A path.', reason: 'Missing.' };
  assert.match(textOf(diagnosisView({ checks: [warning, failure] })), /0 failed Logs: Missing\. /);
  assert.match(
    textOf(diagnosisView({ overallStatus: 'passed_with_warnings', checks: [{ status: 'PASS' }, warning] })),
    /^ DIAGNOSIS PASSED WITH WARNINGS .* 0 failed vault: Not there yet\. /,
  );
});

test('what a diagnosis leaves out counts as failed', () => {
  assert.match(
    textOf(diagnosisView({ failed: null })),
    /^ DIAGNOSIS FAILED 0 passed · 0 warnings · 0 failed .* NOT READY No detailed checks were returned\./,
  );
  assert.match(textOf(diagnosisView({ checks: [{}] })), /✕ FAIL Check 1 Check ID — Detail No detail provided\./);
});

test('a build fails its verification on a computer without its sources', () => {
  const build = { verificationCommandRegistered: true, debugAssertions: false, sourceEntryPath: '/src/lib.cpp' };
  const text = textOf(verificationView(build));
  assert.match(text, /Build verification FAILED No build marker .*Debug Assertions false/);
  assert.match(text, /FAIL lib\.cpp \/src\/lib\.cpp · SHA-256 —/);
});
