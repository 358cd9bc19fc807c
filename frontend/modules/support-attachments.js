// Choosing the files of a support request. The page learns their paths and sizes, never their content.

import { hasBridge, invoke } from './bridge.js';
import { SUPPORT_API_CONTRACT } from './support-contract.js';

const { maximumAttachments, maximumAttachmentBytes, allowedAttachmentExtensions } = SUPPORT_API_CONTRACT;

const TOO_MANY = `You can attach a maximum of ${maximumAttachments} files.`;

const DIALOG = {
  multiple: true,
  directory: false,
  title: 'Select Support Attachments',
  filters: [{ name: 'Support files', extensions: allowedAttachmentExtensions }],
};

async function describe(path) {
  const name = path.split(/[\\/]/).at(-1);
  const facts = await invoke('plugin:fs|stat', { path });
  return { path, name, size: facts?.size ?? 0, extension: name.split('.').at(-1).toLowerCase() };
}

function refuseUnsuitable(files) {
  const tooLarge = files.find(({ size }) => size > maximumAttachmentBytes);
  if (tooLarge) throw new Error(`${tooLarge.name} exceeds the 2 MB limit.`);
  const wrongKind = files.find(({ extension }) => !allowedAttachmentExtensions.includes(extension));
  if (wrongKind) throw new Error(`${wrongKind.name} is not an allowed TXT, PDF, Word or picture file.`);
}

/** Opens the file dialog and gives the files chosen: none after a cancel. A choice is taken or refused as a whole. */
export async function pickAttachments(alreadySelected) {
  const freePlaces = maximumAttachments - alreadySelected;
  if (freePlaces <= 0) throw new Error(TOO_MANY);
  if (!hasBridge()) throw new Error('Desktop attachment service is unavailable.');

  const paths = [(await invoke('plugin:dialog|open', { options: DIALOG })) ?? []].flat();
  if (paths.length > freePlaces) throw new Error(TOO_MANY);

  const files = [];
  for (const path of paths) files.push(await describe(path));
  refuseUnsuitable(files);
  return files;
}
