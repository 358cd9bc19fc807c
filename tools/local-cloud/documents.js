// The JSON documents in which the cloud describes what it holds.

export const PACKAGE_PATH = '/downloads/packages/';
export const INSTALLER_PATH = '/downloads/platform/';

const fileUrl = (settings, path, file) => `https://${settings.domain}${path}${encodeURIComponent(file.name)}`;

export function sessionDocument({ account, id, expires }) {
  const { name, email, username, userId, customerId } = account;
  return {
    account: { name, email, username, user_id: userId, customer_id: customerId },
    session_id: id,
    expires_at: expires.toISOString(),
  };
}

export function publicProductDocument(settings, { listing, releases }) {
  return {
    status: listing.state,
    currentVersion: releases.find((release) => release.recommended)?.identity.version ?? '',
    purchaseUrl: `https://${settings.domain}/products/${listing.id}`,
    ...listing,
  };
}

export function releaseDocument(settings, release, file) {
  const { packageId, revision, recommended, identity } = release;
  return {
    packageId,
    revision,
    version: identity.version,
    title: `${identity.productName} ${identity.version}`,
    description: release.notes.split('\n')[0],
    releaseNotes: release.notes,
    buildNumber: String(1000 + revision),
    channel: identity.channel.toUpperCase(),
    policy: recommended ? 'RECOMMENDED' : 'OPTIONAL',
    installMode: 'UPGRADE',
    recommended,
    publishedAt: release.publishedAt,
    packageFile: file.name,
    packageType: release.packageType,
    packageUrl: fileUrl(settings, PACKAGE_PATH, file),
    downloadAuthorization: { method: 'SESSION', packageId, productId: identity.productId, revision },
    packageSize: file.size,
    sha256: file.sha256,
    minimumPlatform: '2.0.0',
    target: { os: 'windows', architecture: 'x86_64' },
    fileStatus: 'AVAILABLE',
    releaseStatus: recommended ? 'CURRENT' : 'AVAILABLE',
    signature: { status: 'SIGNED', algorithm: 'Ed25519', keyId: settings.keyId },
    ...release.entry,
  };
}

export function grantDocument(settings, release, { token, file, expires, seconds }, publicKeyHex) {
  return {
    token,
    url: fileUrl(settings, PACKAGE_PATH, file),
    expires_at: expires.toISOString(),
    expires_in: seconds,
    package_id: release.packageId,
    revision: release.revision,
    filename: file.name,
    size: file.size,
    sha256: file.sha256,
    package_type: release.packageType,
    recipient_public_key_hex: publicKeyHex,
    delivery_identity_status: 'REGISTERED',
  };
}

export function installerDocument(settings, installer) {
  return {
    latestVersion: installer.version,
    mandatory: installer.mandatory,
    releaseNotes: installer.notes,
    publishedAt: installer.publishedAt,
    installerUrl: fileUrl(settings, INSTALLER_PATH, installer.file),
    installerFilename: installer.file.name,
    installerSize: installer.file.size,
    sha256: installer.file.sha256,
    signature: installer.signature,
    signingKeyId: settings.keyId,
    ...installer.entry,
  };
}
