import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeBridge, importModule } from './support/page.js';

const { pickAttachments } = await importModule('support-attachments.js');

function dialogGives(choice) {
  const stat = ({ path }) => ({ size: path.includes('huge') ? 3_000_000 : 10 });
  return fakeBridge({ 'plugin:dialog|open': choice, 'plugin:fs|stat': stat });
}

test('the dialog may answer nothing, one path or several', async () => {
  const names = async (choice) => (dialogGives(choice), (await pickAttachments(1)).map(({ name }) => name));
  assert.deepEqual(await names(null), []);
  assert.deepEqual(await names('C:\\Users\\ada\\a.txt'), ['a.txt']);
  assert.deepEqual(await names(['/a.b/c.JPG', '/d.docx']), ['c.JPG', 'd.docx']);
});

test('one unsuitable file refuses the whole choice', async () => {
  const wrongKind = 'is not an allowed TXT, PDF, Word or picture file.';
  const cases = [
    [0, ['/a.txt', '/b.txt', '/c.txt', '/d.txt'], 'You can attach a maximum of 3 files.'],
    [2, ['/a.txt', '/huge.txt'], 'You can attach a maximum of 3 files.'],
    [0, ['/a.exe', '/huge.txt'], 'huge.txt exceeds the 2 MB limit.'],
    [0, ['/a.txt', '/b.txt/README'], `README ${wrongKind}`],
    [0, ['/a.pdf.gz'], `a.pdf.gz ${wrongKind}`],
  ];
  for (const [selected, choice, message] of cases) {
    dialogGives(choice);
    await assert.rejects(pickAttachments(selected), { message });
  }
});

test('with three files selected the dialog does not open', async () => {
  const { calls } = dialogGives('/a.txt');
  await assert.rejects(pickAttachments(3), /maximum of 3 files/);
  assert.deepEqual(calls, []);
});
