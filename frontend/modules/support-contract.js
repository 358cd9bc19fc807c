import { SUPPORT_REQUEST_URL } from './cloud-api.js';

/** How the cloud will take a support request. It does not yet, so nothing is sent. */
export const SUPPORT_API_CONTRACT = Object.freeze({
  version: '1.0',
  endpoint: SUPPORT_REQUEST_URL,
  transport: 'NATIVE_HTTPS_POST',
  active: false,
  maximumAttachments: 3,
  maximumAttachmentBytes: 2 * 1024 * 1024,
  allowedAttachmentExtensions: Object.freeze(['txt', 'pdf', 'doc', 'docx', 'jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp']),
});
