// The download manager as the other pages see it.

export { installRelease, performDownloadAction as handleDownloadAction } from './download-actions.js';
