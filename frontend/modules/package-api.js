// The back end's commands for obtaining and installing products.

import { invoke } from './bridge.js';
import { DOWNLOAD_SESSION_URL } from './cloud-api.js';

export function getProductPackages() {
  return invoke('get_product_packages');
}

export function createDownloadSession({ productId, packageId, revision }) {
  return invoke('create_package_download_session', { url: DOWNLOAD_SESSION_URL, productId, packageId, revision });
}

export function downloadPackage(jobId, { downloadUrl, token, filename, size, packageId, revision }) {
  const args = { jobId, downloadUrl, token, filename, expectedSize: size, packageId, revision };
  return invoke('download_secure_package', args);
}

export function cancelPackageDownload(jobId) {
  return invoke('cancel_secure_package_download', { jobId });
}

export function verifyPackageIntegrity({ localPath, sha256, totalBytes, packageId, revision }) {
  const args = { localPath, expectedSha256: sha256, expectedSize: totalBytes, packageId, revision };
  return invoke('verify_package_integrity', args);
}

export function installProtectedPackage({ localPath, packageId, revision }) {
  return invoke('install_protected_product_package', { packagePath: localPath, packageId, revision });
}

export function verifyInstalledProduct(productId) {
  return invoke('verify_installed_protected_product', { productId });
}

export function recordDownloadFailure({ productId, packageId, revision }, phase, { code, technicalError }) {
  const args = { productId, packageId, revision, phase, errorCode: code, technicalError };
  return invoke('record_product_download_failure', args);
}
