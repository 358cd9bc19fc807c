import { invoke } from './bridge.js';

const getStatus = () => invoke('get_programdata_status');
const getPath = (kind = 'root') => invoke('get_programdata_path', { kind });

/** The workspace. Only `initialize` writes, and it is called only with the customer's consent. */
export const ProgramData = Object.freeze({
  initialize: () => invoke('initialize_programdata'),
  validate: getStatus,
  getStatus,
  getPath,
  getDownloadsPath: () => getPath('downloads'),
  getPackagesPath: () => getPath('packages'),
  getProductsPath: () => getPath('products'),
  getBackupsPath: () => getPath('backups'),
  getRegistryPath: () => getPath('registry'),
  getLogsPath: () => getPath('logs'),
  getTempPath: () => getPath('temp'),
  getPlatformPath: () => getPath('platform'),
});

export default ProgramData;
